// The three yes-or-no dialogs on the shipped skin, opened modally from a parent window as their
// openers do: each answer's result code (written before the dialog closes), closing by other
// means answering "no" (0), placement over the parent (also a parent smaller than the
// dialog), translated texts and pictures, a layout without a picture, dragging by the texts;
// screenshots of each dialog; and a desktop folder chooser found in PATH.
#include <atomic>
#include <cstdlib>
#include <functional>

#include "DialogOpener.h"
#include "MainWindowTestSupport.h"
#include "i18n/LanguageManager.h"
#include "ui/CloseDialog.h"
#include "ui/FolderChooser.h"
#include "ui/InstallCheckDialog.h"
#include "ui/QuitDialog.h"

namespace uitest {
namespace {

using namespace DuiLib;

struct CKind {
    const char* name;
    const wchar_t* title;      // what the opener names the window
    const wchar_t* className;  // the dialog's window class
    const wchar_t* picture;
    std::function<int(HWND)> open;
};

const CKind kKinds[] = {
    {"quit", L"CQuitDialog", L"CQuitDialog", L"file='inquiry.png'",
     [](HWND parent) {
         CQuitDialog dialog;
         return dialog.RunOver(parent, L"CQuitDialog");
     }},
    {"close", L"CloseDialog", L"CloseDialog", L"file='inquiry.png'",
     [](HWND parent) {
         CCloseDialog dialog;
         return dialog.RunOver(parent, L"CCloseDialog");
     }},
    {"installcheck", L"CInstallCheckDialog", L"CInstallCheckDialog", L"file='Sigh.png'",
     [](HWND) {
         CInstallCheckDialog dialog;
         return dialog.RunCentred(L"CInstallCheckDialog");
     }},
};

class CDialogsTest : public CSkinnedWindowTest {
protected:
    void SetUp() override {
        CSkinnedWindowTest::SetUp();
        StartDriver();
    }
    void TearDown() override {
        // The opener goes while the driver still runs the UI thread: a call after the driver has
        // stopped would run once the fixture is already gone.
        CloseOpener(m_driver, m_opener);
        CSkinnedWindowTest::TearDown();
    }

    // Opens the parent window at the rectangle and presses its button: the dialog is up on return.
    void OpenOver(const CKind& kind, RECT rcParent = RECT{100, 100, 750, 620}) {
        CloseOpener(m_driver, m_opener);
        Ui([&] {
            m_opener = std::make_unique<COpener>(kind.open);
            m_opener->Create(nullptr, L"opener", kSkinnedWindowStyle, 0, rcParent.left, rcParent.top,
                             rcParent.right - rcParent.left, rcParent.bottom - rcParent.top);
        });
        ASSERT_TRUE(m_driver.Click(L"Opener", L"open"));
        ASSERT_NE(m_driver.FindWindow(kind.title), nullptr) << kind.name;
    }
    bool Answered() {
        return Ui([this] { return m_opener->m_bAnswered; });
    }
    int Answer() {
        return Ui([this] { return m_opener->m_nAnswer; });
    }
    void UseLanguage(const char* code) {
        Ui([&] {
            CLanguageManager::Instance()->UseCatalogue(code,
                                                       CLanguageManager::CatalogueRoot(ProgramFolder()));
        });
    }

    std::unique_ptr<COpener> m_opener;
};

TEST_F(CDialogsTest, EachAnswerWritesItsResultCodeBeforeTheDialogCloses) {
    struct CReply {
        const wchar_t* button;
        int result;
    };
    for (const CKind& kind : kKinds) {
        for (const CReply a : {CReply{L"Quitbtn", 1}, CReply{L"Cancelbtn", 2}, CReply{L"closebtn", 0}}) {
            const std::string label = std::string(kind.name) + " " + platform::WideToUtf8(a.button);
            CInstallPublic::Instance()->SetResult(7);
            OpenOver(kind);
            ASSERT_TRUE(m_driver.Click(kind.title, a.button)) << label;
            EXPECT_EQ(m_driver.FindWindow(kind.title), nullptr) << label;
            ASSERT_TRUE(Answered()) << label;
            EXPECT_EQ(Answer(), a.result) << label;
            EXPECT_EQ(CInstallPublic::Instance()->GetResult(), a.result) << label;
            EXPECT_TRUE(Ui([this] { return ::IsWindowEnabled(m_opener->GetHWND()) != FALSE; })) << label;
        }
    }
}

TEST_F(CDialogsTest, ClosingByOtherMeansAnswersNoWhateverTheCodeWasBefore) {
    for (const CKind& kind : kKinds) {
        for (int way = 0; way < 3; ++way) {
            const std::string label = std::string(kind.name) + " way " + std::to_string(way);
            CInstallPublic::Instance()->SetResult(1);  // as "Install Now" leaves it
            OpenOver(kind);
            HWND dialog = m_driver.FindWindow(kind.title);
            if (way == 0) {
                ASSERT_TRUE(m_driver.PressKey(kind.title, VK_F4, CInputEvent::kAlt)) << label;
            } else {
                Ui([&] {
                    if (way == 1) ::SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                    if (way == 2) ::PostMessageW(dialog, WM_CLOSE, 0, 0);
                });
                ASSERT_TRUE(m_driver.WaitIdle());
            }
            EXPECT_EQ(m_driver.FindWindow(kind.title), nullptr) << label;
            ASSERT_TRUE(Answered()) << label;
            EXPECT_EQ(Answer(), 0) << label;
            EXPECT_EQ(CInstallPublic::Instance()->GetResult(), 0) << label;
        }
    }
}

TEST_F(CDialogsTest, ADialogIsCentredOverItsParentEvenWhenTheParentIsSmaller) {
    struct Case {
        RECT parent;
        POINT expected;
    };
    // (650 - 454) / 2 + 100, (520 - 242) / 2 + 100; then halves of negative sizes round toward zero.
    for (const Case c :
         {Case{RECT{100, 100, 750, 620}, POINT{198, 239}}, Case{RECT{50, 60, 350, 260}, POINT{-27, 39}},
          Case{RECT{0, 0, 453, 241}, POINT{0, 0}}}) {
        for (int k = 0; k < 2; ++k) {
            OpenOver(kKinds[k], c.parent);
            const RECT rc = m_driver.GetWindowRect(kKinds[k].title).value();
            EXPECT_EQ(rc.left, c.expected.x) << kKinds[k].name;
            EXPECT_EQ(rc.top, c.expected.y) << kKinds[k].name;
            EXPECT_EQ(rc.right - rc.left, CMessageDialog::kWidth);
            EXPECT_EQ(rc.bottom - rc.top, CMessageDialog::kHeight);
            ASSERT_TRUE(m_driver.Click(kKinds[k].title, L"Cancelbtn"));
        }
    }
    // The previous-installation dialog has no parent: it is centred on the work area.
    m_driver.SetScreen(RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040});
    OpenOver(kKinds[2]);
    const RECT rc = m_driver.GetWindowRect(kKinds[2].title).value();
    EXPECT_EQ(rc.left, (1920 - CMessageDialog::kWidth) / 2);
    EXPECT_EQ(rc.top, (1040 - CMessageDialog::kHeight) / 2);
}

TEST_F(CDialogsTest, TextsAreTranslatedAndEachDialogShowsItsPicture) {
    struct Texts {
        const wchar_t* title;
        const wchar_t* heading;
        const wchar_t* message;
        const wchar_t* first;
        const wchar_t* second;
    };
    const Texts german[] = {
        {L"Beenden", L"Installation abbrechen", L"Möchten Sie die Installation wirklich abbrechen?", L"Ja",
         L"Nein"},
        {L"Schließen", L"Vantorel Movelo", L"Setup beenden und Vantorel Movelo sofort starten.", L"Später",
         L"Jetzt starten"},
        {L"Vantorel Movelo", L"Installation",
         L"Das Setup muss zuerst die vorherige Installation von Vantorel Movelo entfernen. Möchten Sie "
         L"fortfahren?",
         L"Ja", L"Nein"},
    };
    UseLanguage("de");
    for (int k = 0; k < 3; ++k) {
        const CKind& kind = kKinds[k];
        OpenOver(kind);
        EXPECT_EQ(m_driver.GetText(kind.title, L"TipTitle"), german[k].title) << kind.name;
        EXPECT_EQ(m_driver.GetText(kind.title, L"TipstextTitle"), german[k].heading) << kind.name;
        EXPECT_EQ(m_driver.GetText(kind.title, L"Tipstext"), german[k].message) << kind.name;
        EXPECT_EQ(m_driver.GetText(kind.title, L"Quitbtn"), german[k].first) << kind.name;
        EXPECT_EQ(m_driver.GetText(kind.title, L"Cancelbtn"), german[k].second) << kind.name;
        HWND dialog = m_driver.FindWindow(kind.title);
        EXPECT_EQ(Ui([&] { return toolkit::CTestDriver::ControlOf(dialog, L"msg_img")->GetBkImage(); }),
                  kind.picture);
        EXPECT_EQ(m_driver.FindWindow(kind.className), dialog) << "the window class names the dialog";
        ASSERT_TRUE(m_driver.Click(kind.title, L"closebtn"));
    }
    UseLanguage("en");
}

TEST_F(CDialogsTest, ALayoutWithoutThePictureStillTranslates) {
    std::string layout = testsupport::ReadFile(SkinDir() / "QuitUI.xml");
    const size_t at = layout.find("<Control name=\"msg_img\"");
    ASSERT_NE(at, std::string::npos);
    layout.erase(at, layout.find("/>", at) + 2 - at);
    testsupport::WriteFile(SkinDir() / "QuitUI.xml", layout);
    UseLanguage("de");
    OpenOver(kKinds[0]);
    EXPECT_EQ(m_driver.GetText(L"CQuitDialog", L"Tipstext"),
              L"Möchten Sie die Installation wirklich abbrechen?");
    EXPECT_EQ(m_driver.GetText(L"CQuitDialog", L"msg_img"), std::nullopt);
    ASSERT_TRUE(m_driver.Click(L"CQuitDialog", L"Quitbtn"));
    EXPECT_EQ(Answer(), 1);
    UseLanguage("en");
}

TEST_F(CDialogsTest, TheDialogsTextsDragItButItsButtonsDoNot) {
    OpenOver(kKinds[0]);
    const RECT start = m_driver.GetWindowRect(L"CQuitDialog").value();
    const RECT heading = m_driver.GetPos(L"CQuitDialog", L"TipstextTitle").value();
    ASSERT_TRUE(
        m_driver.Drag(L"CQuitDialog", POINT{heading.left + 5, (heading.top + heading.bottom) / 2}, 30, 20));
    EXPECT_EQ(m_driver.GetWindowRect(L"CQuitDialog")->left, start.left + 30);
    EXPECT_EQ(m_driver.GetWindowRect(L"CQuitDialog")->top, start.top + 20);
    EXPECT_NE(m_driver.FindWindow(L"CQuitDialog"), nullptr);
    ASSERT_TRUE(m_driver.Click(L"CQuitDialog", L"Cancelbtn"));
    EXPECT_EQ(Answer(), 2);
}

#ifndef _WIN32
// A desktop chooser found in PATH (the own folder dialog has tests of its own). Linux only: zenity
// and kdialog are Linux desktops' tools; Windows has no such tool (ui/win32/DesktopFolderTool.cpp).
class CFolderChoiceTest : public CDialogsTest {
protected:
    void TearDown() override {
        if (!m_strOldPath.empty()) ::setenv("PATH", m_strOldPath.c_str(), 1);
        CDialogsTest::TearDown();
    }
    // Only the folder's programs are found from now on (set while the UI thread is idle).
    fs::path UsePathOf(const char* folder) {
        const char* old = std::getenv("PATH");
        if (m_strOldPath.empty()) m_strOldPath = old != nullptr ? old : "/usr/bin:/bin";
        const fs::path dir = m_platform.Dir() / folder;
        fs::create_directories(dir);
        ::setenv("PATH", dir.string().c_str(), 1);
        return dir;
    }
    // The kind that asks the desktop chooser, keeping the folder it gives.
    CKind Chooser(std::shared_ptr<std::wstring> chosen) {
        return CKind{"chooser", L"CFolderDialog", L"CFolderDialog", L"", [chosen](HWND parent) {
                         CDesktopFolderChooser chooser;
                         return chooser.Choose(parent, L"Select the path:", L"/opt/start", *chosen) ? 1 : 0;
                     }};
    }
    std::string m_strOldPath;
};

TEST_F(CFolderChoiceTest, ADesktopChooserRunsAsAChildWhileTheOwnerWaits) {
    const fs::path bin = UsePathOf("desktop-bin");
    const fs::path args = m_platform.Dir() / "zenity-args";
    testsupport::WriteFile(bin / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() +
                                               "'\n[ -e '" + (m_platform.Dir() / "cancel").string() +
                                               "' ] && exit 1\necho '/home/user/Vantorel Programs'\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    auto chosen = std::make_shared<std::wstring>();
    CKind kind = Chooser(chosen);
    kind.title = L"opener";  // the chooser is no window of ours: wait on the opener
    Ui([&] {
        m_opener = std::make_unique<COpener>(kind.open);
        m_opener->Create(nullptr, L"opener", kSkinnedWindowStyle, 0, 100, 100, 300, 200);
    });
    ASSERT_TRUE(m_driver.Click(L"Opener", L"open"));
    ASSERT_TRUE(m_driver.WaitUntil([this] { return m_opener->m_bAnswered; }));
    EXPECT_EQ(Answer(), 1);
    EXPECT_EQ(Ui([&] { return *chosen; }), L"/home/user/Vantorel Programs");
    EXPECT_EQ(testsupport::ReadFile(args),
              "--file-selection\n--directory\n--title=Select the path:\n--filename=/opt/start/\n");
    EXPECT_TRUE(Ui([this] { return ::IsWindowEnabled(m_opener->GetHWND()) != FALSE; }));

    testsupport::WriteFile(m_platform.Dir() / "cancel", "");
    Ui([this] { m_opener->m_bAnswered = false; });
    ASSERT_TRUE(m_driver.Click(L"Opener", L"open"));
    ASSERT_TRUE(m_driver.WaitUntil([this] { return m_opener->m_bAnswered; }));
    EXPECT_EQ(Answer(), 0) << "the chooser was cancelled";
}
#endif

// Screenshots for a person to look at: each dialog in English and in the longest languages.
TEST_F(CDialogsTest, Screenshots) {
    const fs::path dir = ScreenshotDir();
    for (const char* code : {"en", "de", "ru", "fr", "ja"}) {
        UseLanguage(code);
        for (const CKind& kind : kKinds) {
            OpenOver(kind);
            const std::string file = std::string("dialog_") + kind.name + "_" + code + ".png";
            EXPECT_TRUE(m_driver.Screenshot(kind.title, (dir / file).string()));
            ASSERT_TRUE(m_driver.Click(kind.title, L"closebtn"));
        }
    }
    UseLanguage("en");
}

}  // namespace
}  // namespace uitest
