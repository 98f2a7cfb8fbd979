// The window base on windows of the tests' own: skin loading, translation of the listed
// controls, the drag zone and the types that never drag (six for top-level windows, five for
// dialogs), the maximise and restore buttons, maximising within the work area, rounded corners.

#include "MainWindowTestSupport.h"
#include "i18n/LanguageManager.h"
#include "toolkit/PngFile.h"

namespace uitest {
namespace {

using namespace DuiLib;

// A layout whose controls sit at fixed places for the hit-test cases. %CORNER% is filled in by
// Layout to give the window's roundcorner size.
const char* const kLayout = R"(<Window size="400,300" caption="10,0,10,40" roundcorner="%CORNER%">
  <Font id="0" name="DejaVu Sans" size="13" default="true"/>
  <VerticalLayout name="bg" bkcolor="#FFFFFFFF">
    <Button name="button" float="true" pos="20,50,80,80" text="b"/>
    <Option name="option" float="true" pos="90,50,150,80" text="o"/>
    <Text name="text" float="true" pos="160,50,220,80" text="t"/>
    <CheckBox name="check" float="true" pos="230,50,290,80"/>
    <Combo name="combo" float="true" pos="300,50,380,80"><ListLabelElement text="a"/></Combo>
    <Edit name="edit" float="true" pos="20,100,80,130"/>
    <Label name="label" float="true" pos="90,100,150,130" text="l"/>
    <Label name="keyed" float="true" pos="160,100,300,130" userdata="Install Now"/>
    <Label name="unkeyed" float="true" pos="160,140,300,170" text="set by the layout"/>
    <Button name="maxbtn" float="true" pos="300,8,330,38"/>
    <Button name="restorebtn" float="true" pos="300,8,330,38" visible="false"/>
  </VerticalLayout>
</Window>)";

std::string Layout(const char* corner) {
    std::string text = kLayout;
    // 8 is the length of "%CORNER%"; only the first occurrence is replaced.
    text.replace(text.find("%CORNER%"), 8, corner);
    return text;
}

// A top-level window on CBaseImpi with the message rules of the installer's top-level windows.
class CTopLevelWindow : public CWindowWnd, public INotifyUI, public CBaseImpi {
public:
    LPCTSTR GetWindowClassName() const override { return L"TestTopLevel"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        LRESULT lRes = 0;
        if (uMsg == WM_CREATE) {
            m_pRoot = LoadSkin(*this, *this, L"TestSkin.xml");
            return 0;
        }
        if (HandleTopLevelMessage(m_hWnd, uMsg, wParam, lParam, lRes)) return lRes;
        if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    void Notify(TNotifyUI&) override {}
    CControlUI* m_pRoot = nullptr;
};

// A dialog on CBaseImpiEx with the dialogs' message rules.
class CTestDialog : public WindowImplBase, public CBaseImpiEx {
public:
    // WindowImplBase is the first base class, so its m_PaintManager is already constructed when
    // CBaseImpiEx receives it.
    CTestDialog() : CBaseImpiEx(m_PaintManager) {}
    LPCTSTR GetWindowClassName() const override { return L"TestDialog"; }
    std::wstring GetSkinFile() override { return L"TestSkin.xml"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_NCHITTEST) return CaptionHitTest(m_hWnd, lParam, DialogNoDragTypes());
        // Every WM_SYSCOMMAND goes through SyncMaxRestoreButtons, and its result is returned as
        // is.
        if (uMsg == WM_SYSCOMMAND) return SyncMaxRestoreButtons(m_hWnd, uMsg, wParam, lParam);
        return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) override {
        LoadSkin(*this, *this, GetSkinFile());
        return 0;
    }
};

class CBaseImpiTest : public CSkinnedWindowTest {
protected:
    void SetUp() override {
        CSkinnedWindowTest::SetUp();
        // The skin is written with 16,16 corners before the driver starts. The screen is 1280x800,
        // with a work area that stops at 760.
        WriteSkin("16,16");
        StartDriver();
        m_driver.SetScreen(RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 760});
    }
    void TearDown() override {
        // The windows are destroyed on the UI thread before the base teardown. IsWindow skips a
        // window a test has already destroyed.
        Ui([this] {
            for (CWindowWnd* window :
                 {static_cast<CWindowWnd*>(m_top.get()), static_cast<CWindowWnd*>(m_dialog.get())}) {
                if (window != nullptr && ::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
            }
            m_top.reset();
            m_dialog.reset();
        });
        CSkinnedWindowTest::TearDown();
    }

    void WriteSkin(const char* corner) { testsupport::WriteFile(SkinDir() / "TestSkin.xml", Layout(corner)); }

    HWND OpenTopLevel() {
        return Ui([this] {
            m_top = std::make_unique<CTopLevelWindow>();
            // The requested 650x520 does not last: loading the skin resizes the window to the
            // layout's 400x300.
            return m_top->Create(nullptr, L"top", kSkinnedWindowStyle, 0, 100, 100, 650, 520);
        });
    }
    HWND OpenDialog() {
        return Ui([this] {
            m_dialog = std::make_unique<CTestDialog>();
            return m_dialog->Create(nullptr, L"dialog", kSkinnedWindowStyle, 0, 100, 100, 454, 242);
        });
    }

    // The hit-test answer for a client point of the window.
    LRESULT HitTest(HWND hWnd, POINT pt) {
        // WM_NCHITTEST takes screen coordinates, so the client point is converted first and then
        // packed as x low, y high.
        return Ui([&] {
            ::ClientToScreen(hWnd, &pt);
            return ::SendMessageW(hWnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        });
    }

    // The opacity of a pixel of the window as the screen shows it (its region applied).
    unsigned AlphaOnScreen(const wchar_t* window, int x, int y) {
        const fs::path shot = m_platform.Dir() / "shot.png";
        // 999 lies outside the 0..255 alpha range, so it marks a failed screenshot or load.
        if (!m_driver.Screenshot(window, shot.string())) return 999;
        auto picture = toolkit::LoadPng(shot.string());
        // The alpha is the top byte of the 0xAARRGGBB pixel.
        return picture ? picture->PixelAt(x, y) >> 24 : 999;
    }

    std::unique_ptr<CTopLevelWindow> m_top;
    std::unique_ptr<CTestDialog> m_dialog;
};

TEST_F(CBaseImpiTest, LoadSkinDropsTheFrameTakesTheLayoutSizeAndAttachesTheTree) {
    HWND hWnd = OpenTopLevel();
    ASSERT_NE(hWnd, nullptr);
    Ui([&] {
        const DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, GWL_STYLE));
        EXPECT_EQ(style & (WS_BORDER | WS_DLGFRAME), 0u);
        EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        EXPECT_NE(style & WS_POPUP, 0u);
        RECT rc;
        ::GetWindowRect(hWnd, &rc);
        EXPECT_EQ(rc.right - rc.left, 400);
        EXPECT_EQ(rc.bottom - rc.top, 300);
        ASSERT_NE(m_top->m_pRoot, nullptr);
        EXPECT_EQ(m_top->GetPaintManager().GetRoot(), m_top->m_pRoot);
    });

    // A layout that is not there leaves an empty window, not a failed one.
    fs::remove(SkinDir() / "TestSkin.xml");
    HWND empty = OpenTopLevel();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Ui([this] { return m_top->m_pRoot; }), nullptr);
}

TEST_F(CBaseImpiTest, TranslateControlsSkipsMissingNamesAndEmptiesControlsWithoutAKey) {
    ASSERT_NE(OpenTopLevel(), nullptr);
    Ui([this] {
        // The German catalogue is switched back to English at the end so that later tests see
        // English texts.
        CLanguageManager::Instance()->UseCatalogue("de", CLanguageManager::CatalogueRoot(ProgramFolder()));
        for (const wchar_t* name : {L"keyed", L"not in the layout", L"unkeyed", L"keyed"}) {
            m_top->AddTranslatedControl(name);
        }
        // The name that is not in the layout and the duplicate "keyed" are both listed.
        // Translating skips the missing name instead of failing.
        EXPECT_EQ(m_top->GetTranslatedControls().size(), 4u) << "duplicates are kept";
        m_top->TranslateControls();
        CPaintManagerUI& pm = m_top->GetPaintManager();
        EXPECT_EQ(pm.FindControl(L"keyed")->GetText(), L"Jetzt installieren");
        // A listed control without userdata has no key, so its layout text is cleared.
        EXPECT_EQ(pm.FindControl(L"unkeyed")->GetText(), L"");
        EXPECT_EQ(pm.FindControl(L"label")->GetText(), L"l") << "an unlisted control keeps its text";
        CLanguageManager::Instance()->UseCatalogue("en", CLanguageManager::CatalogueRoot(ProgramFolder()));
    });
}

TEST_F(CBaseImpiTest, TheDragZoneReachesTheBottomAndSkipsTheExcludedTypes) {
    HWND top = OpenTopLevel();
    HWND dialog = OpenDialog();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(dialog, nullptr);
    struct Case {
        POINT pt;
        LRESULT topLevel;
        LRESULT dialog;
        const char* what;
    };
    // The top-level window and the dialog differ only for the Text control, which matches six
    // no-drag types against five. The caption margins are 10 pixels on the left and right: x 10
    // and x 390 stay client, while x 11 drags. Row 0 also stays client, and the drag zone reaches
    // the bottom row at y 298.
    const Case cases[] = {
        {{50, 65}, HTCLIENT, HTCLIENT, "button"},
        {{120, 65}, HTCLIENT, HTCLIENT, "option"},
        {{190, 65}, HTCLIENT, HTCAPTION, "text: drags a dialog only"},
        {{260, 65}, HTCLIENT, HTCLIENT, "check box"},
        {{340, 65}, HTCLIENT, HTCLIENT, "combo box"},
        {{50, 115}, HTCLIENT, HTCLIENT, "edit"},
        {{120, 115}, HTCAPTION, HTCAPTION, "label"},
        {{200, 220}, HTCAPTION, HTCAPTION, "background"},
        {{200, 298}, HTCAPTION, HTCAPTION, "bottom row, far below the caption rectangle"},
        {{10, 200}, HTCLIENT, HTCLIENT, "left caption margin"},
        {{11, 200}, HTCAPTION, HTCAPTION, "just inside the left margin"},
        {{390, 200}, HTCLIENT, HTCLIENT, "right caption margin"},
        {{200, 0}, HTCLIENT, HTCLIENT, "the caption's top row"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitTest(top, c.pt), c.topLevel) << c.what;
        EXPECT_EQ(HitTest(dialog, c.pt), c.dialog) << c.what;
    }
}

TEST_F(CBaseImpiTest, MaximiseAndRestoreToggleTheirButtonsAndFillTheWorkArea) {
    HWND top = OpenTopLevel();
    HWND dialog = OpenDialog();
    // The same checks run on the top-level window and on the dialog.
    for (HWND hWnd : {top, dialog}) {
        auto visible = [&](const wchar_t* name) {
            return Ui([&] { return toolkit::CTestDriver::ControlOf(hWnd, name)->IsVisible(); });
        };
        Ui([&] { ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0); });
        EXPECT_FALSE(visible(L"maxbtn"));
        EXPECT_TRUE(visible(L"restorebtn"));
        RECT rc = Ui([&] {
            RECT r;
            ::GetWindowRect(hWnd, &r);
            return r;
        });
        EXPECT_EQ(rc.left, 0);
        EXPECT_EQ(rc.right, 1280);
        // Maximising fills the work area, 0..1280 wide with its bottom at 760, not the whole
        // 800-pixel screen.
        EXPECT_EQ(rc.bottom, 760);

        Ui([&] { ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0); });
        EXPECT_TRUE(visible(L"maxbtn"));
        EXPECT_FALSE(visible(L"restorebtn"));

        // A command that leaves the zoom state as it was leaves the buttons alone.
        Ui([&] {
            toolkit::CTestDriver::ControlOf(hWnd, L"restorebtn")->SetVisible(true);
            ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        });
        EXPECT_TRUE(visible(L"maxbtn"));
        EXPECT_TRUE(visible(L"restorebtn"));
    }
}

TEST_F(CBaseImpiTest, AMaximisedWindowStaysInsideAWorkAreaThatDoesNotStartAtTheCorner) {
    // A work area offset to 64,30 checks that the maximised rectangle follows the work area's
    // origin, not the screen's corner.
    m_driver.SetScreen(RECT{0, 0, 1280, 800}, RECT{64, 30, 1280, 800});
    HWND top = OpenTopLevel();
    const RECT rc = Ui([&] {
        ::SendMessageW(top, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        RECT r;
        ::GetWindowRect(top, &r);
        return r;
    });
    EXPECT_EQ(rc.left, 64);
    EXPECT_EQ(rc.top, 30);
    EXPECT_EQ(rc.right, 1280);
    EXPECT_EQ(rc.bottom, 800);
}

TEST_F(CBaseImpiTest, CornersAreRoundedOnlyWhenTheLayoutGivesACornerSize) {
    ASSERT_NE(OpenTopLevel(), nullptr);
    // With 16,16 corners, the corner pixel 0,0 lies outside the window region and shows as fully
    // transparent, while the centre is opaque.
    EXPECT_EQ(AlphaOnScreen(L"TestTopLevel", 0, 0), 0u) << "outside the rounded region";
    EXPECT_EQ(AlphaOnScreen(L"TestTopLevel", 200, 150), 0xFFu);
    Ui([this] { ::DestroyWindow(m_top->GetHWND()); });

    // With 0,0 the same corner pixel stays opaque.
    WriteSkin("0,0");
    ASSERT_NE(OpenTopLevel(), nullptr);
    EXPECT_EQ(AlphaOnScreen(L"TestTopLevel", 0, 0), 0xFFu) << "a square window";
}

}  // namespace
}  // namespace uitest
