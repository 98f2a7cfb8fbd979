// The download window's page control and builder callback: the control types the callback makes,
// the starting figures of the shipped content, the texts and bar of progress records, the look
// between download and installation, and content that lacks parts.
#include <gtest/gtest.h>

#include <cmath>

#include "DownloadHostWindow.h"
#include "support/ScratchDir.h"
#include "ui/DownloadUI.h"
#include "ui/transitions/AnimLayout.h"

namespace dltest {
namespace {

using namespace DuiLib;

// Layout text with one page control floating at 40,394 to 610,464; InitPage is expected to make
// its content fill exactly that rectangle.
const wchar_t* kPageLayout =
    LR"(<Window size="650,520">
  <Font id="1" name="DejaVu Sans" size="12"/>
  <Font id="2" name="DejaVu Sans" size="13" bold="true"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <DownloadCtrl name="DownloadCtrl" float="true" pos="40,394,610,464"/>
  </VerticalLayout></Window>)";

enum { STATUS = 0, BAR = 1, TIME = 2, SPEED = 3, PERCENT = 4, SIZE = 5 };

// Fixture for one page control per window. OpenPage may run more than once in a test: each call
// opens a new window that the base fixture keeps until TearDown, and m_pPage then points at the
// newest page.
class DownloadPage : public CHostTest {
protected:
    // Opens a window with a page control and runs InitPage on it.
    void OpenPage() {
        // Built with the fixture's CDownload callback, because no callback is passed.
        m_pWindow = Open(kPageLayout);
        ASSERT_NE(m_pWindow, nullptr);
        Ui([this] {
            // The cast is null unless the builder made a CDownloadUI for the "DownloadCtrl"
            // element.
            m_pPage = dynamic_cast<CDownloadUI*>(m_pWindow->Find(L"DownloadCtrl"));
            ASSERT_NE(m_pPage, nullptr);
            m_pPage->InitPage();
            // Without a layout pass, GetPos would not yet give the rectangles that the tests
            // compare.
            m_pWindow->m_pm.UpdateLayout();
        });
    }

    // UI thread.
    CControlUI* Child(int index) const { return m_pPage->GetContent()->GetItemAt(index); }
    // These helpers touch controls, so they may only be called inside Ui.
    std::wstring TextOf(int index) const { return Child(index)->GetText(); }
    int BarValue() const {
        // The bar child is reached through its "Progress" interface, not by a cast of the control
        // itself.
        return static_cast<CProgressUI*>(Child(BAR)->GetInterface(L"Progress"))->GetValue();
    }
    int Width(int index) const { return Child(index)->GetPos().right - Child(index)->GetPos().left; }

    // Owned by the fixture's window list, so it stays valid until TearDown destroys the windows.
    CHostWindow* m_pWindow = nullptr;
    CDownloadUI* m_pPage = nullptr;  // UI thread
};

// CreateControl matches "DownloadCtrl" case-sensitively and "AnimLayout" in any case. A longer
// name such as "AnimLayoutUI", an unknown type or an empty string gives null.
TEST_F(DownloadPage, BuilderMakesThePageControlByExactNameAndTheAnimatedLayoutInAnyCase) {
    struct Case {
        const wchar_t* type;
        const char* made;  // "page", "anim" or "none"
    };
    const Case cases[] = {
        {L"DownloadCtrl", "page"}, {L"downloadctrl", "none"},
        {L"DOWNLOADCTRL", "none"}, {L"AnimLayout", "anim"},
        {L"animlayout", "anim"},   {L"ANIMLAYOUT", "anim"},
        {L"aNiMlAyOuT", "anim"},   {L"AnimLayoutUI", "none"},
        {L"Button", "none"},       {L"", "none"},
    };
    // Controls made outside a layout belong to no manager, so the unique_ptr frees each one.
    Ui([&] {
        CDownload builder;
        for (const Case& c : cases) {
            std::unique_ptr<CControlUI> control(builder.CreateControl(c.type));
            // The page type is tried before the animated layout. "other" means a control of an
            // unexpected type, which no case accepts.
            const std::string made = control == nullptr                          ? "none"
                                     : dynamic_cast<CDownloadUI*>(control.get()) ? "page"
                                     : dynamic_cast<AnimLayout*>(control.get())  ? "anim"
                                                                                 : "other";
            EXPECT_EQ(made, c.made) << platform::WideToUtf8(c.type);
            if (made == "anim") {
                // The class name that is reported differs from the element name that is matched.
                EXPECT_STREQ(control->GetClass(), L"AnimLayoutUI");
                EXPECT_EQ(control->GetInterface(L"AnimLayout"), control.get());
            }
        }
    });
    // In a layout: the lower-case animated layout is built, the lower-case page control is not.
    CHostWindow* window = Open(
        LR"(<Window size="300,200"><VerticalLayout name="root">
        <animlayout name="anim" float="true" pos="0,0,100,100"/>
        <downloadctrl name="page" float="true" pos="0,100,100,200"/></VerticalLayout></Window>)");
    // Lower-case elements go through the same callback. "downloadctrl" gets no control, so no
    // control named "page" exists.
    ASSERT_NE(window, nullptr);
    Ui([&] {
        ASSERT_NE(window->Find(L"anim"), nullptr);
        EXPECT_NE(window->Find(L"anim")->GetInterface(L"AnimLayout"), nullptr);
        EXPECT_EQ(window->Find(L"page"), nullptr);
    });
}

TEST_F(DownloadPage, InitPageShowsTheStartingFiguresOfTheShippedContent) {
    // Chosen before OpenPage, so InitPage writes its starting texts from the German catalogue.
    UseLanguage("de");
    OpenPage();
    Ui([this] {
        // The page holds exactly one unnamed container, loaded from the skin's Download_SubUI.xml.
        ASSERT_EQ(m_pPage->GetCount(), 1);
        ASSERT_NE(m_pPage->GetContent(), nullptr);
        EXPECT_EQ(m_pPage->GetContent()->GetName(), L"");
        EXPECT_EQ(TextOf(STATUS), L"Wird heruntergeladen...");
        ASSERT_NE(Child(BAR)->GetInterface(L"Progress"), nullptr);
        EXPECT_EQ(BarValue(), 0);
        EXPECT_EQ(TextOf(TIME), L"00:00:00");
        EXPECT_EQ(TextOf(SPEED), L"0KB/s");
        EXPECT_EQ(TextOf(PERCENT), L"0%");
        // The content fills the page control in the window.
        EXPECT_EQ(m_pPage->GetContent()->GetPos(), (RECT{40, 394, 610, 464}));
    });
}

// The bar and percent text take the percentage truncated toward zero and clamped to 0..100. So
// 99.9 gives 99 and 0.4 gives 0, NaN and negative values give 0, and infinity or 1e10 give 100.
// Kind 0 is shown as installation, like KIND_INSTALL.
TEST_F(DownloadPage, ProgressRecordsSetBarAndTextsByKindAndTruncatedPercent) {
    struct Case {
        double percent;
        int kind;
        std::string remain;
        std::string speed;
        int bar;
        std::wstring percentText;
        std::wstring status;
        std::wstring time;
        std::wstring speedText;
    };
    // Remaining time and speed are shown as given. The speed bytes in the fifth case come out as
    // an empty label.
    const Case cases[] = {
        {99.9, KIND_DOWNLOAD, "00:01:02", "1.50MB/s", 99, L"99%", L"Downloading...", L"00:01:02",
         L"1.50MB/s"},
        {100.0, KIND_DOWNLOAD, "00:00:00", "0.00B/s", 100, L"100%", L"Downloading...", L"00:00:00",
         L"0.00B/s"},
        {42.7, KIND_INSTALL, "", "", 42, L"42%", L"Installing...", L"", L""},
        {0.4, 0, "01:02:05", "1024.00B/s", 0, L"0%", L"Installing...", L"01:02:05", L"1024.00B/s"},
        {7.0, KIND_DOWNLOAD, "00:00:01", "\xff\xfe", 7, L"7%", L"Downloading...", L"00:00:01", L""},
        // No percentage: the nearer end, never a wrapped integer.
        {std::nan(""), KIND_INSTALL, "", "", 0, L"0%", L"Installing...", L"", L""},
        {INFINITY, KIND_INSTALL, "", "", 100, L"100%", L"Installing...", L"", L""},
        {-INFINITY, KIND_INSTALL, "", "", 0, L"0%", L"Installing...", L"", L""},
        {1e10, KIND_INSTALL, "", "", 100, L"100%", L"Installing...", L"", L""},
        {-5.0, KIND_INSTALL, "", "", 0, L"0%", L"Installing...", L"", L""},
    };
    // The catalogue is English here, because TearDown resets the language to "".
    OpenPage();
    Ui([&] {
        for (const Case& c : cases) {
            _tagDownloadInfo info;
            info.dPercent = c.percent;
            info.nKind = c.kind;
            info.strRemain = c.remain;
            info.strSpeed = c.speed;
            m_pPage->ShowProgress(info);
            // The trace names the failing percentage, because all cases share one page.
            SCOPED_TRACE(c.percent);
            EXPECT_EQ(BarValue(), c.bar);
            EXPECT_EQ(TextOf(PERCENT), c.percentText);
            EXPECT_EQ(TextOf(STATUS), c.status);
            EXPECT_EQ(TextOf(TIME), c.time);
            EXPECT_EQ(TextOf(SPEED), c.speedText);
        }
    });
}

// The first installation record that carries a status makes the hidden time label visible. It also
// widens the label to the right by kStatusWidening. Later records and relayouts do not widen it
// again.
TEST_F(DownloadPage, TheFirstInstallationStatusWidensTheHiddenTimeLabelOnce) {
    OpenPage();
    Ui([this] {
        _tagDownloadInfo download;
        download.dPercent = 63.2;
        download.nKind = KIND_DOWNLOAD;
        download.strRemain = "00:00:12";
        download.strSpeed = "2.00MB/s";
        m_pPage->ShowProgress(download);
        // The label's rectangle while downloading, which the widening is measured against.
        const RECT before = Child(TIME)->GetPos();

        // ResetForInstall shows the wait key and sets the bar and percent to zero. It also hides
        // the time and speed labels.
        m_pPage->ResetForInstall();
        EXPECT_EQ(TextOf(STATUS), L"Please wait a moment...");
        EXPECT_EQ(BarValue(), 0);
        EXPECT_FALSE(Child(TIME)->IsVisible());
        EXPECT_FALSE(Child(SPEED)->IsVisible());
        EXPECT_EQ(TextOf(PERCENT), L"0%");

        // An installation record without a status writes its empty time into the hidden label.
        _tagDownloadInfo install;
        // No strStatus is set, so the record carries an empty status.
        install.nKind = KIND_INSTALL;
        install.dPercent = 10.0;
        m_pPage->ShowProgress(install);
        EXPECT_FALSE(Child(TIME)->IsVisible());
        EXPECT_EQ(TextOf(TIME), L"");
        EXPECT_EQ(TextOf(STATUS), L"Installing...");

        install.strStatus = L"Vantorel Movelo";
        install.dPercent = 20.0;
        m_pPage->ShowProgress(install);
        // A layout pass is needed before the widened rectangle can be read back.
        m_pWindow->m_pm.UpdateLayout();
        EXPECT_TRUE(Child(TIME)->IsVisible());
        EXPECT_EQ(TextOf(TIME), L"Vantorel Movelo");
        const RECT widened = Child(TIME)->GetPos();
        EXPECT_EQ(widened.left, before.left);
        EXPECT_EQ(widened.top, before.top);
        EXPECT_EQ(widened.bottom, before.bottom);
        EXPECT_EQ(widened.right, before.right + CDownloadUI::kStatusWidening);
        // Speed stays hidden during installation, even once the time label shows the status.
        EXPECT_FALSE(Child(SPEED)->IsVisible());

        // Later reports change only the text, also after the window lays out again.
        install.strStatus = L".NET Framework 4.5.2";
        m_pPage->ShowProgress(install);
        ::SetWindowPos(m_pWindow->GetHWND(), nullptr, 0, 0, 651, 520, SWP_NOMOVE | SWP_NOZORDER);
        m_pWindow->m_pm.UpdateLayout();
        EXPECT_EQ(Child(TIME)->GetPos(), widened);
        EXPECT_EQ(TextOf(TIME), L".NET Framework 4.5.2");
        EXPECT_EQ(TextOf(PERCENT), L"20%");
    });
}

// Language is switched after InitPage, so texts are translated when each call writes them.
TEST_F(DownloadPage, CheckingShowsNoFiguresAndTheManagersFiguresShowAsWordsBesideTheBar) {
    OpenPage();
    UseLanguage("de");
    Ui([this] {
        // A download shown, then a check again (a retry): nothing of the download stays.
        _tagDownloadInfo download;
        download.nKind = KIND_DOWNLOAD;
        download.dPercent = 12.3;
        download.strRemain = "00:01:45";
        download.strSpeed = "1.00MB/s";
        // With bFigures set, the page builds time and size as words from the numeric fields, while
        // speed still comes from strSpeed. Here 105 seconds left reads as about 2 minutes, and the
        // bytes read as 12,4 MB of 101,0 MB in decimal megabytes with German commas.
        download.bFigures = true;
        download.dSpeed = 1048576.0;
        download.nBytesDone = 12'400'000;
        download.nBytesTotal = 101'000'000;
        download.dSecondsLeft = 105.0;
        m_pPage->ShowProgress(download);
        EXPECT_EQ(TextOf(STATUS), L"Wird heruntergeladen...");
        EXPECT_EQ(TextOf(TIME), L"Noch etwa 2 Min.");
        EXPECT_EQ(TextOf(SIZE), L"12,4 MB von 101,0 MB");
        EXPECT_EQ(TextOf(SPEED), L"1.00MB/s");
        EXPECT_EQ(TextOf(PERCENT), L"12%");
        EXPECT_EQ(BarValue(), 12);

        // ShowChecking clears every figure and sets the bar to zero, so nothing from the earlier
        // download stays.
        m_pPage->ShowChecking();
        EXPECT_EQ(TextOf(STATUS), L"Suche nach Updates\u2026");
        EXPECT_EQ(BarValue(), 0);
        for (int part : {TIME, SPEED, PERCENT, SIZE}) EXPECT_EQ(TextOf(part), L"") << part;

        m_pPage->ShowDownloading();
        EXPECT_EQ(TextOf(STATUS), L"Wird heruntergeladen...");
        EXPECT_EQ(TextOf(PERCENT), L"0%");
        EXPECT_EQ(TextOf(TIME), L"");
        EXPECT_EQ(TextOf(SIZE), L"");

        // Nothing arrived lately: no time is said rather than a wrong one.
        download.dSecondsLeft = -1.0;
        download.strSpeed = "0.00B/s";
        m_pPage->ShowProgress(download);
        EXPECT_EQ(TextOf(TIME), L"");
        EXPECT_EQ(TextOf(SIZE), L"12,4 MB von 101,0 MB");

        // The size label is hidden for installation and stays hidden for installation records.
        m_pPage->ResetForInstall();
        EXPECT_FALSE(Child(SIZE)->IsVisible());

        // Installation records name the setup and count it among the others.
        _tagDownloadInfo install;
        install.nKind = KIND_INSTALL;
        install.dPercent = 30.0;
        install.strStatus = L".NET Framework 4.5.2";
        install.bFigures = true;
        // Setup 1 of 2 is folded into the translated status text.
        install.nSetup = 1;
        install.nSetups = 2;
        m_pPage->ShowProgress(install);
        EXPECT_EQ(TextOf(STATUS), L".NET Framework 4.5.2 wird installiert (1 von 2)");
        EXPECT_EQ(TextOf(TIME), L".NET Framework 4.5.2");
        EXPECT_FALSE(Child(SIZE)->IsVisible());
    });
}

TEST_F(DownloadPage, StatusKeysAreTranslatedWhenShown) {
    OpenPage();
    UseLanguage("ja");
    Ui([this] {
        // ShowStatus takes the English key and looks it up in the current catalogue. Kind-based
        // statuses from ShowProgress are looked up the same way.
        m_pPage->ShowStatus(L"Please wait a moment...");
        EXPECT_EQ(TextOf(STATUS), L"\u3057\u3070\u3089\u304F\u304A\u5F85\u3061\u304F\u3060\u3055\u3044...");
        _tagDownloadInfo info;
        info.nKind = KIND_INSTALL;
        m_pPage->ShowProgress(info);
        EXPECT_EQ(TextOf(STATUS), L"\u30A4\u30F3\u30B9\u30C8\u30FC\u30EB\u4E2D...");
    });
}

// Each part of the content is looked up before use, so absent or short content leaves the calls
// with nothing to update.
TEST_F(DownloadPage, ContentThatIsMissingOrShortIsSkippedPartByPart) {
    testsupport::ScratchDir other;
    // Resources point at an empty scratch folder. The page loads no content, and every call
    // afterwards has nothing to change.
    UseResources(other.Path());  // no Download_SubUI.xml at all
    OpenPage();
    Ui([this] {
        EXPECT_EQ(m_pPage->GetCount(), 0);
        EXPECT_EQ(m_pPage->GetContent(), nullptr);
        _tagDownloadInfo info;
        info.dPercent = 50.0;
        m_pPage->ShowProgress(info);
        m_pPage->ShowStatus(L"Please wait a moment...");
        m_pPage->ResetForInstall();
        EXPECT_EQ(m_pPage->GetCount(), 0);
    });

    // Two children, the second no progress bar: the status still changes, the rest is skipped.
    testsupport::WriteFile(other.Path() / "Download_SubUI.xml",
                           "<Container><Label name=\"s\"/><Label name=\"notabar\" text=\"x\"/></Container>");
    // A second window, whose page now loads the two-label file.
    OpenPage();
    Ui([this] {
        ASSERT_NE(m_pPage->GetContent(), nullptr);
        EXPECT_EQ(m_pPage->GetContent()->GetCount(), 2);
        // Index 0 is a plain label, and it still gets the starting status.
        EXPECT_EQ(TextOf(STATUS), L"Downloading...");
        EXPECT_EQ(TextOf(BAR), L"x");
        _tagDownloadInfo info;
        info.dPercent = 50.0;
        info.nKind = KIND_INSTALL;
        info.strStatus = L"Vantorel Movelo";
        m_pPage->ShowProgress(info);
        EXPECT_EQ(TextOf(STATUS), L"Installing...");
        // The second child is no progress bar, so the record leaves its text alone. Time, speed
        // and percent indexes do not exist and are skipped.
        EXPECT_EQ(TextOf(BAR), L"x");
        m_pPage->ResetForInstall();
        EXPECT_EQ(TextOf(STATUS), L"Please wait a moment...");
    });
}

}  // namespace
}  // namespace dltest

namespace dltest {
namespace {

// The files-in-use dialog's message comes after the program's fixed keys in every catalogue.
TEST_F(DownloadPage, EveryShippedLanguageTranslatesTheFilesInUseMessage) {
    // The English text itself is the catalogue key.
    const std::wstring key =
        L"Some programs that are open use files the setup must update. Close them now? Choose Retry after "
        L"closing "
        L"them yourself.";
    // A separate manager only lists the languages; translations go through the shared instance
    // that UseLanguage switches.
    CLanguageManager languages;
    ASSERT_TRUE(languages.LoadLanguageList(platform::Utf8ToWide(m_dir.Path().string() + "/")));
    int translated = 0;
    for (const auto& [name, code] : languages.GetLanguages()) {
        // English is skipped, since its text is the key.
        if (code == L"en") continue;
        UseLanguage(platform::WideToUtf8(code));
        const std::wstring text = CLanguageManager::Instance()->TranslateW(key);
        // An unchanged text means the catalogue has no entry for the key.
        EXPECT_NE(text, key) << platform::WideToUtf8(code);
        // It names the Retry button as that language does.
        EXPECT_NE(text.find(CLanguageManager::Instance()->TranslateW(L"Retry")), std::wstring::npos)
            << platform::WideToUtf8(code);
        ++translated;
    }
    // Eight non-English catalogues are expected in the list.
    EXPECT_EQ(translated, 8);
}

}  // namespace
}  // namespace dltest
