// The download window against nginx on 127.0.0.1 and the stand-in setups: when the update check
// starts, what its result decides, the pages of the flow and their buttons, the close rule, the
// close question, a failed range resumed from its part file, the framework installer's
// files-in-use question, and a gallery of every page in three languages (with a name for every
// button and focusable control).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <thread>

#include "AccessibleNames.h"
#include "DownloadWindowFixture.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "flow/MsgManager.h"
#include "i18n/LanguageManager.h"
#include "platform/InstallLog.h"
#include "platform/TextConv.h"
#include "runners/OLInteractFactory.h"
#include "servers/FaultServer.h"
#include "state/InstallPublic.h"
#include "support/ScratchDir.h"
#include "toolkit/InputEvent.h"
#include "toolkit/UiScale.h"
#include "ui/DownloadUI.h"
#include "ui/transitions/SlideShow.h"

namespace dltest {
namespace {

using namespace DuiLib;
using testsupport::PeerKind;

// True when part occurs anywhere in text. An empty part always matches, so the callers pass fixed
// request prefixes and error strings.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Helpers shared by the window tests. The ones that read the window or the shared singletons do so
// through Ui, so each value is taken on the UI thread between two of its messages. OnPage polls
// with WaitFor, because pages change on the flow's own threads.
class DownloadFrame : public CDownloadWindowTest {
protected:
    // UI thread: the working page as the window starts with it and as "Restartdownload" brings
    // it back.
    void ExpectWorkingPage() const {
        // Visible and Background read controls directly, so every caller wraps this in Ui. The
        // same check runs for the start state and after "Restartdownload", so both must show
        // exactly this set.
        for (const wchar_t* shown :
             {L"DownloadCtrl", L"HorzontalLayout_Download_Nomal", L"AnimLayout", L"minbtn"})
            EXPECT_TRUE(Visible(shown)) << platform::WideToUtf8(shown);
        for (const wchar_t* hidden :
             {L"HorzontalLayout_Download_Offline", L"HorzontalLayout_Install_Error", L"Title",
              L"Download_Page_Offline", L"Download_Page_Over", L"Download_Page_Error", L"StartNow",
              L"closebtn", L"Download_Failure_Reason", L"Download_Log_Path", L"Download_Installed_In"})
            EXPECT_FALSE(Visible(hidden)) << platform::WideToUtf8(hidden);
        // The working page sets no background picture. The failed and finished pages set one, and
        // OnPage matches that string exactly, for example "file='NetFaild.png'".
        EXPECT_EQ(Background(), L"");
    }
    // The flow status is read on the UI thread, so it agrees with what the window last handled,
    // such as FLOW_FAILED right after the failed page appears.
    int FlowStatus() {
        return Ui([] { return CInstallPublic::Instance()->GetFlowStatus(); });
    }
    int Result() {
        return Ui([] { return CInstallPublic::Instance()->GetResult(); });
    }
    // Waits until the background equals the given string exactly, and gives false if WaitFor gives
    // up first. The "file='...'" wrapping is part of the expected text.
    bool OnPage(const wchar_t* background) {
        return WaitFor([&] { return Background() == background; });
    }
    // Adds up the bytes each planned range holds. The sum is uint32_t, so a total above 4 GiB
    // would wrap; the staged files here stay in the tens of MiB.
    uint32_t HeldBytes() {
        return Ui([this] {
            uint32_t held = 0;
            for (const auto& file : m_pFrame->GetFiles()) held += file->GetBytesHeld();
            return held;
        });
    }
    // URLs are built from the same server and path the update-check file lists, so the maps the
    // tests pass match the strings the window compares.
    std::string ProductUrl() const { return m_nginx->Url(std::string("files/") + kProductFile); }
    std::string FrameworkUrl() const { return m_nginx->Url(std::string("files/") + kFrameworkFile); }
    // Looked for as a substring of the access log, so a query string or protocol after it does not
    // matter.
    static constexpr const char* kCheckRequest = "GET /version-checking/zq/movelo-update-checking.ini";
};

// Full success path: failed first check, retry, download, install, then "Start Now". The fake
// clock decides every timer, so each delay is checked one millisecond short of firing and then at
// the exact moment.
TEST_F(DownloadFrame, EmptyCheckFailsThenRetryChecksAgainDownloadsInstallsAndStartNowEndsTheLoop) {
    StagePeers(kSmallPadding);
    InstallFramework();
    StartServerForWindow();  // no update-check file yet: the check gives nothing usable
    StartDriver();
    ASSERT_NE(OpenFrame(), nullptr);
    Ui([this] { ExpectWorkingPage(); });

    // The first check waits a whole second.
    m_driver.AdvanceTime(999);
    // Real time lets the window's threads act if the check had fired early. The fake clock alone
    // could not show an early request that has not reached the log yet.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(Has(m_nginx->AccessLogText(), kCheckRequest));
    // The 1000th fake millisecond fires the first check. With no check file on the server, it ends
    // on the failed page.
    m_driver.AdvanceTime(1);
    ASSERT_TRUE(OnPage(L"file='NetFaild.png'"));
    EXPECT_TRUE(Has(m_nginx->AccessLogText(), kCheckRequest));
    EXPECT_EQ(FlowStatus(), CDownloadFrame::FLOW_FAILED);
    Ui([this] {
        for (const wchar_t* shown :
             {L"HorzontalLayout_Download_Offline", L"Title", L"Download_Page_Offline", L"closebtn"})
            EXPECT_TRUE(Visible(shown)) << platform::WideToUtf8(shown);
        for (const wchar_t* hidden :
             {L"DownloadCtrl", L"HorzontalLayout_Download_Nomal", L"AnimLayout", L"minbtn"})
            EXPECT_FALSE(Visible(hidden)) << platform::WideToUtf8(hidden);
        // Why, and where the log is.
        EXPECT_TRUE(Visible(L"Download_Failure_Reason"));
        // The check file is missing, so the server answers 404 and the page names that code.
        EXPECT_EQ(Text(L"Download_Failure_Reason"), L"The update server answered 404.");
        EXPECT_TRUE(Visible(L"Download_Log_Path"));
        EXPECT_EQ(Text(L"Download_Log_Path"), L"Installer log: " + platform::InstallLogPath());
        EXPECT_EQ(fs::path(platform::WideToUtf8(platform::InstallLogPath())).parent_path(), LogFolder());
    });
    // A click on the log's path opens its folder.
    ASSERT_TRUE(m_driver.Click(kFrame, L"Download_Log_Path"));
    // The recording opener keeps each request instead of opening it. This first entry is the log's
    // folder, marked as a local folder.
    ASSERT_EQ(m_opener->Opened().size(), 1u);
    EXPECT_TRUE(m_opener->Opened()[0].localFolder);
    EXPECT_EQ(m_opener->Opened()[0].target, platform::Utf8ToWide(LogFolder().string()));
    // Twenty fake seconds would pass several slide intervals. The unchanged slide number shows the
    // slide timer is off on the failed page.
    const int slide = CSlideShow::Current();
    m_driver.AdvanceTime(20000);
    EXPECT_EQ(CSlideShow::Current(), slide) << "no slides on the failed page";

    // The retry shows the working page at once and checks again half a second later.
    WriteUpdateCheckFile(ProductSection());
    // Only requests after this log offset count, so the first check's request cannot satisfy the
    // retry's check.
    const size_t before = m_nginx->AccessLogText().size();
    ASSERT_TRUE(m_driver.Click(kFrame, L"Restartdownload"));
    Ui([this] { ExpectWorkingPage(); });
    EXPECT_EQ(FlowStatus(), CDownloadFrame::FLOW_GOING);
    // The retry waits half a second. At 499 ms plus real time, no new check request may appear.
    m_driver.AdvanceTime(499);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(Has(AccessSince(before), kCheckRequest));
    m_driver.AdvanceTime(1);
    ASSERT_TRUE(WaitFor([this] { return !m_pFrame->GetUpdateMarker().empty(); }));
    // Four slides cycle 1 to 4: from slide 4 the next is 1, from slide 2 it is 3. Taking the check
    // result shows the next slide at once.
    EXPECT_EQ(CSlideShow::Current(), slide % 4 + 1) << "the first slide comes at once";
    EXPECT_EQ(Ui([this] { return m_pFrame->GetUpdateMarker(); }), platform::Utf8ToWide(UpdateCheckUrl()));

    // Download, join, install: the finished page.
    ASSERT_TRUE(OnPage(L"file='Download.png'")) << m_nginx->AccessLogText();
    Ui([this] {
        for (const wchar_t* shown : {L"Title", L"Download_Page_Over", L"StartNow", L"closebtn"})
            EXPECT_TRUE(Visible(shown)) << platform::WideToUtf8(shown);
        for (const wchar_t* hidden : {L"DownloadCtrl", L"AnimLayout", L"Download_Page_Offline", L"minbtn",
                                      L"Download_Failure_Reason", L"Download_Log_Path"})
            EXPECT_FALSE(Visible(hidden)) << platform::WideToUtf8(hidden);
        EXPECT_TRUE(Visible(L"Download_Installed_In"));
        EXPECT_EQ(Text(L"Download_Installed_In"),
                  L"Vantorel Movelo was installed in " + platform::Utf8ToWide(InstallDir().string()) + L".");
    });
    // The framework is recorded as installed, so only the product file may be requested.
    EXPECT_FALSE(Has(m_nginx->AccessLogText(), std::string("GET /files/") + kFrameworkFile))
        << "with the framework present only the product is looked for";
    EXPECT_TRUE(fs::is_regular_file(InstallDir() / "MoveloApp.exe"));
    EXPECT_EQ(CMsgManager::Instance()->GetState(), STATE_FINISHED);

    // "Start Now": the product is opened, result 1, and the loop ends without closing the window.
    ASSERT_TRUE(m_driver.Click(kFrame, L"StartNow"));
    // Entry 0 is the log folder from the click above, so the product start is entry 1.
    const auto opened = m_opener->Opened();
    ASSERT_EQ(opened.size(), 2u);  // the log's folder, then the product
    const std::wstring installDir = platform::Utf8ToWide(InstallDir().string());
    EXPECT_EQ(opened[1].target, W(InstallDir() / "MoveloApp.exe"));
    EXPECT_EQ(opened[1].folder, installDir);
    EXPECT_EQ(opened[1].nShow, SW_SHOW);
    EXPECT_TRUE(opened[1].program) << "the product is started, not opened as an address";
    EXPECT_EQ(Result(), 1);
    // "Start Now" asks the loop to end exactly once while the window still exists.
    EXPECT_EQ(m_driver.QuitCount(), 1);
    EXPECT_NE(m_driver.FindWindow(kFrame), nullptr);
}

// Calls OnUpdateCheckResult directly with hand-built maps. No check request is needed, so each
// case sees only its own map.
TEST_F(DownloadFrame, UpdateCheckResultPicksTheNeededFilesInTheMapsOrder) {
    StagePeers(kSmallPadding);
    // A slow server keeps the planned ranges alive while GetFiles is read. A fast one could finish
    // and drop them before the check.
    StartServerForWindow("limit_rate 64k;");  // the ranges stay busy while the case is looked at
    const std::string product = ProductUrl();
    const std::string framework = FrameworkUrl();
    // The sizes are cast to the map's uint32_t, so they must fit under 4 GiB.
    const auto productSize = static_cast<uint32_t>(fs::file_size(m_www / "files" / kProductFile));
    const auto frameworkSize = static_cast<uint32_t>(fs::file_size(m_www / "files" / kFrameworkFile));
    const std::string productB = m_nginx->Url(std::string("files/b/") + kProductFile);
    const std::string productA = m_nginx->Url(std::string("files/a/") + kProductFile);
    struct Case {
        const char* label;
        bool bFramework;
        UrlSizeMap map;
        bool taken;
        // One URL per planned file, with consecutive ranges of the same file collapsed (see the
        // loop below).
        std::vector<std::string> urls;  // of the planned ranges, in order
    };
    // "two matches" lists files/b/ first but expects files/a/. The map's own order decides, not
    // the order of the initializer. A size of 0 anywhere refuses the whole map, even after a
    // framework entry was already planned.
    const std::vector<Case> cases = {
        {"framework missing: framework first",
         false,
         {{framework, frameworkSize}, {product, productSize}},
         true,
         {framework, product}},
        {"framework present: product only",
         true,
         {{framework, frameworkSize}, {product, productSize}},
         true,
         {product}},
        {"two matches: the first in order",
         true,
         {{productB, productSize}, {productA, productSize}},
         true,
         {productA}},
        {"size 0 fails", true, {{product, 0}}, false, {}},
        {"framework missing and not listed", false, {{product, productSize}}, false, {}},
        {"a later size 0 drops the planned framework",
         false,
         {{framework, frameworkSize}, {product, 0}},
         false,
         {}},
        {"empty map", true, {}, false, {}},
    };
    StartDriver();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the framework record before each case, so only cases with bFramework see it
        // installed again.
        m_scratch.Registry().DeleteTree(platform::RegHive::LocalMachine,
                                        L"SOFTWARE\\Microsoft\\NET Framework Setup", 0);
        if (c.bFramework) InstallFramework();
        ASSERT_NE(OpenFrame(), nullptr);
        const int slide = CSlideShow::Current();
        EXPECT_EQ(Ui([&] { return m_pFrame->OnUpdateCheckResult(c.map); }), c.taken);
        Ui([&] {
            std::vector<std::string> urls;
            for (const auto& file : m_pFrame->GetFiles()) {
                // A file is split into several ranges that share a URL. For example, framework,
                // framework, product, product collapses to {framework, product}.
                if (urls.empty() || urls.back() != file->GetUrl()) urls.push_back(file->GetUrl());
            }
            EXPECT_EQ(urls, c.urls);
            EXPECT_EQ(m_pFrame->GetUpdateMarker().empty(), !c.taken);
            // Only an accepted map moves the slide show on.
            EXPECT_EQ(CSlideShow::Current(), c.taken ? slide % 4 + 1 : slide);
        });
        if (c.taken) {
            EXPECT_EQ(DownloadTotals::FileCount(), static_cast<int>(c.urls.size()));
            EXPECT_EQ(CMsgManager::Instance()->GetState(), STATE_DOWNLOADING);
        } else {
            EXPECT_EQ(DownloadTotals::FileCount(), 0);
            EXPECT_TRUE(OnPage(L"file='NetFaild.png'"));
        }
        // The frame, the message manager and the download totals are all reset. Without this, the
        // next case would count the previous case's files and state.
        CloseFrame();
        CMsgManager::Release();
        DownloadTotals::Reset();
    }
}

// A complete earlier download must be reused without any GET of the file, and the install still
// runs.
TEST_F(DownloadFrame, EverythingAlreadyDownloadedWaitsThenInstallsWithoutDownloading) {
    StagePeers(kSmallPadding);
    InstallFramework();
    StartServerForWindow();
    WriteUpdateCheckFile(ProductSection());
    // A complete earlier download: same bytes, and the server's time as its own.
    fs::create_directories(Downloads());
    fs::copy_file(m_www / "files" / kProductFile, Downloads() / kProductFile);
    // The copy gets the server's modification time as well as the same bytes, so the window treats
    // it as the same complete file.
    fs::last_write_time(Downloads() / kProductFile, fs::last_write_time(m_www / "files" / kProductFile));
    // The check runs from the test to get the exact map the window would get, before the window
    // exists.
    const UrlSizeMap map = RunUpdateCheck(UpdateCheckUrl());
    ASSERT_FALSE(map.empty());
    // Only requests after this offset count, so the test's own check request is ignored.
    const size_t before = m_nginx->AccessLogText().size();

    StartDriver();
    ASSERT_NE(OpenFrame(), nullptr);
    Ui([&] {
        ASSERT_TRUE(m_pFrame->OnUpdateCheckResult(map));
        // Nothing is left to fetch, so no ranges are planned. The status asks the user to wait,
        // with the bar at 0 and parts 2 and 3 hidden.
        EXPECT_TRUE(m_pFrame->GetFiles().empty());
        EXPECT_EQ(Part(0)->GetText(), L"Please wait a moment...");
        EXPECT_EQ(static_cast<CProgressUI*>(Part(1)->GetInterface(L"Progress"))->GetValue(), 0);
        EXPECT_FALSE(Part(2)->IsVisible());
        EXPECT_FALSE(Part(3)->IsVisible());
        EXPECT_EQ(Part(4)->GetText(), L"0%");
        EXPECT_TRUE(Visible(L"AnimLayout"));
    });
    ASSERT_TRUE(OnPage(L"file='Download.png'"));
    // Requests after the offset must include no file download, whatever else the window asks for.
    EXPECT_FALSE(Has(AccessSince(before), "GET /files/")) << AccessSince(before);
    EXPECT_TRUE(fs::is_regular_file(InstallDir() / "MoveloApp.exe"));
}

// The close rule: Alt+F4 closes when nothing is running or the flow has failed, and is ignored
// while downloading.
TEST_F(DownloadFrame, AltF4ClosesOnlyWhenNothingIsGoingOrTheFlowFailed) {
    // 8 MiB at 256 KiB/s takes about 32 seconds, long enough for the window to still be
    // downloading when Alt+F4 is pressed.
    StagePeers(8u << 20);
    InstallFramework();
    StartServerForWindow("limit_rate 256k;");
    WriteUpdateCheckFile(ProductSection());
    StartDriver();

    // Nothing started yet: the window closes.
    ASSERT_NE(OpenFrame(), nullptr);
    ASSERT_TRUE(m_driver.PressKey(kFrame, VK_F4, CInputEvent::kAlt));
    EXPECT_EQ(m_driver.FindWindow(kFrame), nullptr);
    EXPECT_EQ(Result(), 0);
    // Cleans up the closed window's object before the next OpenFrame.
    CloseFrame();

    // Downloading: it stays.
    ASSERT_NE(OpenFrame(), nullptr);
    // The fake second starts the check. The wait then lasts until ranges are planned, meaning the
    // download has begun.
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(WaitFor([this] { return !m_pFrame->GetFiles().empty(); }));
    ASSERT_TRUE(m_driver.PressKey(kFrame, VK_F4, CInputEvent::kAlt));
    EXPECT_NE(m_driver.FindWindow(kFrame), nullptr);
    EXPECT_EQ(CMsgManager::Instance()->GetState(), STATE_DOWNLOADING);

    // A failure while downloading: it closes.
    ASSERT_TRUE(m_pFrame->PostMessage(CDownloadFrame::WM_DOWNLOAD_FAILED, CDownloadFrame::WM_DOWNLOAD_FAILED,
                                      STEP_DOWNLOAD));
    // The posted failure for the download step moves the flow to the failed page. After that,
    // Alt+F4 is allowed to close the window.
    ASSERT_TRUE(OnPage(L"file='NetFaild.png'"));
    ASSERT_TRUE(m_driver.PressKey(kFrame, VK_F4, CInputEvent::kAlt));
    EXPECT_EQ(m_driver.FindWindow(kFrame), nullptr);
}

// Opens nothing, as the elevated installer's opener when the desktop's shell cannot be reached.
class CFailingOpener : public IShellOpen {
public:
    // Each open fails, so every request falls back to the copy dialog.
    bool OpenAddress(const std::wstring&, int) override { return false; }
    bool StartProgram(const std::wstring&, const std::wstring&, int) override { return false; }
    bool OpenFolder(const std::wstring&, int) override { return false; }
};

// What the desktop could not open for the person (the log's folder, the offline page) is shown
// to them to copy instead, and the page stays as it was.
TEST_F(DownloadFrame, WhatTheDesktopCannotOpenIsShownToCopy) {
    // No check file: one fake second later the failed page comes. Its log-path and offline buttons
    // are the two openers tried.
    StagePeers(kSmallPadding);
    StartServerForWindow();  // no update-check file: the failed page
    StartDriver();
    ASSERT_NE(OpenFrame(), nullptr);
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(OnPage(L"file='NetFaild.png'"));
    // The failing opener is set only after the failed page is reached, so only the clicks below
    // use it.
    SetShellOpener(std::make_shared<CFailingOpener>());
    // Gives "message|field" from the copy dialog. It gives an empty string when the dialog or
    // either control is missing, so a failed lookup compares unequal instead of reading a null
    // control.
    const auto shown = [this] {
        return Ui([] {
            HWND dialog = ::FindWindowW(L"ManualOpenDialog", nullptr);
            CControlUI* field = toolkit::CTestDriver::ControlOf(dialog, L"OpenTarget");
            CControlUI* message = toolkit::CTestDriver::ControlOf(dialog, L"Tipstext");
            return field == nullptr || message == nullptr ? std::wstring()
                                                          : message->GetText() + L"|" + field->GetText();
        });
    };
    ASSERT_TRUE(m_driver.Click(kFrame, L"Download_Log_Path"));
    ASSERT_NE(m_driver.FindWindow(L"ManualOpenDialog"), nullptr);
    EXPECT_EQ(shown(), L"This folder could not be opened from here. Open it yourself:|" +
                           platform::Utf8ToWide(LogFolder().string()));
    ASSERT_TRUE(m_driver.Click(L"ManualOpenDialog", L"closebtn"));
    EXPECT_EQ(m_driver.FindWindow(L"ManualOpenDialog"), nullptr);

    // The double quotes in the address come back percent-encoded as %22 in the field the user
    // copies.
    Ui([] { CInstallPublic::Instance()->SetOfflineUrl(L"https://host.example/offline?q=\"x\""); });
    ASSERT_TRUE(m_driver.Click(kFrame, L"Offlinedownload"));
    ASSERT_NE(m_driver.FindWindow(L"ManualOpenDialog"), nullptr);
    EXPECT_EQ(shown(),
              L"Your browser could not be opened from here. Copy this address into it:|"
              L"https://host.example/offline?q=%22x%22");
    // "Quitbtn" also dismisses the copy dialog. The failed page and flow status stay as they were.
    ASSERT_TRUE(m_driver.Click(L"ManualOpenDialog", L"Quitbtn"));
    EXPECT_EQ(m_driver.FindWindow(L"ManualOpenDialog"), nullptr);
    EXPECT_EQ(FlowStatus(), CDownloadFrame::FLOW_FAILED);
    EXPECT_TRUE(OnPage(L"file='NetFaild.png'"));
    // Every request went to the failing opener, so the recording opener saw none.
    EXPECT_TRUE(m_opener->Opened().empty());
    // The flow has failed, so Alt+F4 ends the window. This also shows the page's state survived
    // both dialogs.
    ASSERT_TRUE(m_driver.PressKey(kFrame, VK_F4, CInputEvent::kAlt));
}

TEST_F(DownloadFrame, FailedPageOpensTheOfflinePageAndClosesWithoutAQuestion) {
    StagePeers(kSmallPadding);
    StartServerForWindow();
    // Only the offline page is listed: nothing to download.
    WriteUpdateCheckFile("[Movelo]\r\nDownLoadUrl=" + m_nginx->Url("offline.html") + "\r\n");
    StartDriver();
    ASSERT_NE(OpenFrame(), nullptr);
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(OnPage(L"file='NetFaild.png'"));

    ASSERT_TRUE(m_driver.Click(kFrame, L"Offlinedownload"));
    auto opened = m_opener->Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].target, platform::Utf8ToWide(m_nginx->Url("offline.html")));
    // No folder, SW_SHOWNORMAL and program false: the address is opened as an address, not started
    // as a program.
    EXPECT_EQ(opened[0].folder, L"");
    EXPECT_EQ(opened[0].nShow, SW_SHOWNORMAL);
    EXPECT_FALSE(opened[0].program);
    // Without an offline address from the server, or with one that is no web address, the button
    // opens the built-in offline page; the refused address never reaches the opener.
    const struct {
        // server is the address set with SetOfflineUrl, setting is the one set with
        // SetOfflineDownloadUrl, and opened is what must reach the opener. A non-web server value,
        // such as a file URL, a path or a leading dash, falls back to the built-in page.
        const wchar_t* server;
        const wchar_t* setting;
        const wchar_t* opened;
    } cases[] = {
        {L"", L"", L"https://www.vantorel.com/movelo/download"},
        {L"", L"http://127.0.0.1:9/offline.html", L"http://127.0.0.1:9/offline.html"},
        {L"file:///etc/passwd", L"", L"https://www.vantorel.com/movelo/download"},
        {L"/usr/bin/xterm", L"", L"https://www.vantorel.com/movelo/download"},
        {L"-x", L"", L"https://www.vantorel.com/movelo/download"},
    };
    // Each click adds one entry, so the last entry belongs to the current case.
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.server));
        Ui([this, &c] {
            CInstallPublic::Instance()->SetOfflineUrl(c.server);
            CInstallPublic::Instance()->SetOfflineDownloadUrl(c.setting);
        });
        ASSERT_TRUE(m_driver.Click(kFrame, L"Offlinedownload"));
        opened = m_opener->Opened();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back().target, c.opened);
        EXPECT_FALSE(opened.back().program);
    }
    // One open from the first click plus five from the cases makes six.
    EXPECT_EQ(m_opener->Opened().size(), 1u + std::size(cases)) << "one page a click";

    // On the failed page, closing asks nothing, ends the loop once and leaves the result at 0.
    ASSERT_TRUE(m_driver.Click(kFrame, L"closebtn"));
    EXPECT_EQ(m_driver.FindWindow(L"CloseDialog"), nullptr);
    EXPECT_EQ(m_driver.FindWindow(kFrame), nullptr);
    EXPECT_EQ(Result(), 0);
    EXPECT_EQ(m_driver.QuitCount(), 1);
}

TEST_F(DownloadFrame, CloseQuestionOnTheFinishedPageKeepsClosesOrStartsTheProduct) {
    struct Case {
        const wchar_t* answer;  // the dialog's button
        bool closes;
        bool starts;
    };
    // closebtn dismisses the question and keeps the window. Quitbtn closes it. Cancelbtn closes it
    // and also starts the product.
    const Case cases[] = {{L"closebtn", false, false}, {L"Quitbtn", true, false}, {L"Cancelbtn", true, true}};
    StartDriver();
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.answer));
        // The recording opener keeps entries across cases, so each case counts only what it added.
        const size_t openedBefore = m_opener->Opened().size();
        ASSERT_NE(OpenFrame(), nullptr);
        Ui([this] {
            // The result is set to 7 first, so a result of 0 afterwards shows each answer wrote
            // it.
            CInstallPublic::Instance()->SetResult(7);
            m_pFrame->ShowFinishedPage();
        });
        ASSERT_TRUE(m_driver.Click(kFrame, L"closebtn"));
        ASSERT_NE(m_driver.FindWindow(L"CloseDialog"), nullptr) << "the flow is going: the question comes";
        ASSERT_TRUE(m_driver.Click(L"CloseDialog", c.answer));
        EXPECT_EQ(m_driver.FindWindow(L"CloseDialog"), nullptr);
        EXPECT_EQ(m_driver.FindWindow(kFrame) == nullptr, c.closes);
        EXPECT_EQ(m_opener->Opened().size() - openedBefore, c.starts ? 1u : 0u);
        if (c.starts) {
            EXPECT_TRUE(m_opener->Opened().back().program);
        }
        EXPECT_EQ(Result(), 0);
        CloseFrame();
    }
}

// A range broken by the server stopping must resume from its part file. The slide after a retry
// waits a full eight seconds.
TEST_F(DownloadFrame, FailedRangeResumesFromItsPartFileAndTheNextSlideFollowsEightSecondsLater) {
    // 24 MiB at 3 MiB/s lasts about eight seconds, so the server can be stopped mid-download.
    StagePeers(24u << 20);
    InstallFramework();
    StartServerForWindow("limit_rate 3m;");
    WriteUpdateCheckFile(ProductSection());
    StartDriver();
    ASSERT_NE(OpenFrame(), nullptr);
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(WaitFor([this] { return !m_pFrame->GetFiles().empty(); }));
    // Waits for more than 3 MiB (3,145,728 bytes) held, so a resume offset well above zero is
    // checked.
    ASSERT_TRUE(WaitFor([this] {
        uint32_t held = 0;
        for (const auto& file : m_pFrame->GetFiles()) held += file->GetBytesHeld();
        return held > (3u << 20);
    }));

    // The server goes away: the range gives up and the failed page comes.
    const int port = m_nginx->Port();
    // The port is kept first, because the check file's URLs include it and a restart must answer
    // at the same address.
    m_nginx->Stop();
    ASSERT_TRUE(OnPage(L"file='NetFaild.png'"));
    // Gives the stop-all thread time to collect the range before the held bytes are read.
    std::this_thread::sleep_for(300ms);  // the stop-all thread collects the range
    const uint32_t held = HeldBytes();
    EXPECT_GT(held, 0u);
    // The first range's part file is named after the product file with "_0".
    const fs::path part = Downloads() / (std::string(kProductFile) + "_0");
    ASSERT_TRUE(fs::exists(part));
    // The part file's size equals the held bytes, and this is where the resume must start.
    EXPECT_EQ(fs::file_size(part), held);

    // The server restarts on the same port, so the URLs the window already has still reach it.
    ASSERT_TRUE(m_nginx->StartOnPort(port)) << m_nginx->ErrorLogText();
    const int slide = CSlideShow::Current();
    ASSERT_TRUE(m_driver.Click(kFrame, L"Restartdownload"));
    Ui([this] { ExpectWorkingPage(); });
    ASSERT_TRUE(WaitFor([this] { return Has(m_nginx->AccessLogText(), "GET /files/"); }));
    const std::string access = m_nginx->AccessLogText();
    // The Range request starts at the held count. For example, 3,500,000 held gives
    // "bytes=3500000-".
    EXPECT_TRUE(Has(access, "\"bytes=" + std::to_string(held) + "-")) << access;
    // 7,999 fake milliseconds after the retry show no new slide; the 8,000th shows the next one.
    m_driver.AdvanceTime(7999);
    EXPECT_EQ(CSlideShow::Current(), slide) << "no slide at once";
    m_driver.AdvanceTime(1);
    EXPECT_EQ(CSlideShow::Current(), slide % 4 + 1);

    ASSERT_TRUE(OnPage(L"file='Download.png'"));
    EXPECT_EQ(testsupport::ReadFile(Downloads() / kProductFile),
              testsupport::ReadFile(m_www / "files" / kProductFile));
    // The part file is gone once the download is joined into the whole file.
    EXPECT_FALSE(fs::exists(part));
}

// Checking shows only the status text. Downloading shows done and total sizes and the time left.
// Installing names the one setup. All of it is in German, with a screenshot of each stage.
TEST_F(DownloadFrame, CheckingShowsNoPercentageThenTheDownloadSaysSizeAndTimeLeftAndTheSetupIsNamed) {
    StagePeers(kSmallPadding, "normal", 150);
    InstallFramework();
    StartServerForWindow("limit_rate 512k;");  // a few seconds of download to watch
    // The update check goes to a server that holds its answer back until the check gives up.
    testsupport::CFaultServer checkServer(*m_certs);
    ASSERT_TRUE(checkServer.Start());
    checkServer.SetFile("/check.ini", ProductSection());
    // The first GET stalls until the check gives up, so the checking state can be seen while the
    // request is open.
    checkServer.PushGetFault(testsupport::EFault::Stall);
    CInstallPublic::Instance()->SetUpdateCheckUrl(platform::Utf8ToWide(checkServer.Url("check.ini")));
    UseLanguage("de");
    StartDriver();
    ASSERT_NE(OpenFrame(), nullptr);
    // The German status ends with a single ellipsis character, not three dots.
    const std::wstring checking = L"Suche nach Updates\u2026";
    auto expectChecking = [&] {
        EXPECT_EQ(Part(0)->GetText(), checking);
        EXPECT_EQ(static_cast<CProgressUI*>(Part(1)->GetInterface(L"Progress"))->GetValue(), 0);
        for (int part : {2, 3, 4, 5}) EXPECT_EQ(Part(part)->GetText(), L"") << "part " << part;
    };
    Ui(expectChecking);  // from the start: the check follows in a second

    m_driver.AdvanceTime(1000);
    // Confirms the request is open before the checking state is compared again.
    ASSERT_TRUE(checkServer.WaitForRequests("GET", 1, 30));
    Ui(expectChecking);  // while the check waits for its answer
    EXPECT_TRUE(m_driver.Screenshot(kFrame, (ScreenshotDir() / "checking_de.png").string()));

    // The check gives up: the failed page; Retry checks again and this time gets its answer.
    ASSERT_TRUE(OnPage(L"file='NetFaild.png'"));
    ASSERT_TRUE(m_driver.Click(kFrame, L"Restartdownload"));
    Ui(expectChecking);
    // Half a second fires the retry's check. The stall fault was used up by the first request, so
    // this check is answered.
    m_driver.AdvanceTime(500);

    // Downloading: the size done of the total under the bar, and the time left in words.
    char total[32];
    // Megabytes are decimal with one digit. For example, 2,460,000 bytes prints "2.5 MB", and the
    // swap below makes the German "2,5 MB".
    std::snprintf(total, sizeof total, "%.1f MB",
                  static_cast<double>(fs::file_size(m_www / "files" / kProductFile)) / 1e6);
    std::wstring totalText = platform::Utf8ToWide(total);
    std::replace(totalText.begin(), totalText.end(), L'.', L',');
    EXPECT_TRUE(SnapshotWhen(
        kFrame,
        [&] {
            // Part 5 holds "done MB von total MB", part 2 the time left starting "Noch etwa ", and
            // part 4 must not be empty.
            const std::wstring size = Part(5)->GetText();
            return Part(0)->GetText() == L"Wird heruntergeladen..." && Part(5)->IsVisible() &&
                   size.find(L" MB von " + totalText) != std::wstring::npos &&
                   Part(2)->GetText().rfind(L"Noch etwa ", 0) == 0 && Part(4)->GetText() != L"";
        },
        ScreenshotDir() / "downloading_de.png"))
        << "size " << platform::WideToUtf8(Ui([this] { return Part(5)->GetText(); })) << ", time "
        << platform::WideToUtf8(Ui([this] { return Part(2)->GetText(); }));

    // Installing: the one setup named in the status line.
    EXPECT_TRUE(SnapshotWhen(
        kFrame, [this] { return Part(0)->GetText() == L"Vantorel Movelo wird installiert"; },
        ScreenshotDir() / "installing_de.png"));
    // Waits for the finished page, so the install is over before the test ends.
    ASSERT_TRUE(OnPage(L"file='Download.png'"));
}

// The real framework installer's files-in-use question is shown in the window's dialog and
// answered from it. The installer writes each answer it got to a file.
TEST_F(DownloadFrame, FrameworkInstallersFilesInUseQuestionIsAnsweredInTheWindowsDialog) {
    // No framework record, so the framework setup runs and asks the question.
    StagePeers(kSmallPadding);  // no framework recorded: both setups are needed
    StartServerForWindow();
    WriteUpdateCheckFile(ProductSection());
    UseLanguage("de");
    StartDriver();
    ASSERT_NE(OpenFrame(), nullptr);
    m_driver.AdvanceTime(1000);

    // Asked twice: "Retry" makes the installer look again, then "Yes". After "Retry" the next
    // question may open at once under the same class, so the answer is seen where the framework
    // installer records it, and only the last dialog is awaited gone.
    const std::filesystem::path answers = m_scratch.Dir() / "netfx-answers.txt";
    // Counts answered questions as lines in the file, one line per answer.
    const auto answered = [&answers] {
        const std::string text = testsupport::ReadFile(answers);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    size_t asked = 0;
    // Each pass waits until the file holds one more line. A new dialog under the same class may
    // already be open after "Retry", so the window alone cannot tell whether the answer arrived.
    for (const wchar_t* answer : {L"Retrybtn", L"Yesbtn"}) {
        ++asked;
        ASSERT_TRUE(WaitFor([] { return ::FindWindowW(L"FilesInUseDialog", nullptr) != nullptr; }));
        // GetText gives an optional, which compares equal only when the control exists and has
        // this text.
        EXPECT_EQ(m_driver.GetText(L"FilesInUseDialog", L"TipstextTitle"), L".NET Framework 4.5.2");
        EXPECT_EQ(m_driver.GetText(L"FilesInUseDialog", L"Yesbtn"), L"Ja");
        EXPECT_EQ(m_driver.GetText(L"FilesInUseDialog", L"Nobtn"), L"Nein");
        EXPECT_EQ(m_driver.GetText(L"FilesInUseDialog", L"Retrybtn"), L"Erneut versuchen");
        EXPECT_EQ(m_driver.GetText(L"FilesInUseDialog", L"TipTitle"),
                  CLanguageManager::Instance()->TranslateW(L"Warning"));
        const std::wstring message = *m_driver.GetText(L"FilesInUseDialog", L"Tipstext");
        EXPECT_FALSE(message.empty());
        // The message is checked only for one German word, since its full wording comes from the
        // installer.
        EXPECT_NE(platform::WideToUtf8(message).find("Programme"), std::string::npos)
            << platform::WideToUtf8(message);
        // answer is a pointer into the list, so it is compared as a string rather than by address.
        if (answer == std::wstring(L"Retrybtn"))
            m_driver.Screenshot(L"FilesInUseDialog", (ScreenshotDir() / "files_in_use_de.png").string());
        ASSERT_TRUE(m_driver.Click(L"FilesInUseDialog", answer));
        EXPECT_TRUE(WaitFor([&] { return answered() == asked; }))
            << "the dialog's answer reached the installer";
    }
    EXPECT_TRUE(WaitFor([] { return ::FindWindowW(L"FilesInUseDialog", nullptr) == nullptr; }));
    ASSERT_TRUE(OnPage(L"file='Download.png'"));
    // Both answers, in order, as the installer recorded them, and nothing more.
    EXPECT_EQ(testsupport::ReadFile(answers), "code=17235969 response=4\ncode=17235969 response=6\n");
}

// The prompt blocks its calling thread until the dialog is answered, and closebtn counts as "N".
TEST_F(DownloadFrame, FilesInUseQuestionWaitsForTheDialogsAnswer) {
    struct Case {
        const wchar_t* button;
        wchar_t answer;
    };
    // closebtn gives the same 'N' as Nobtn.
    const Case cases[] = {{L"Yesbtn", L'Y'}, {L"Nobtn", L'N'}, {L"Retrybtn", L'R'}, {L"closebtn", L'N'}};
    StartDriver();
    ASSERT_NE(OpenFrame(), nullptr);
    // The prompt is taken after the window opens, because only runners made after that are
    // answered by the window.
    std::shared_ptr<IFilesInUsePrompt> prompt = COLInteractFactory::Instance()->GetFilesInUsePrompt();
    ASSERT_NE(prompt, nullptr) << "the window answers the runners made after it opened";
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.button));
        // Written on the install thread and read on the test thread, so it is atomic. 0 means no
        // answer yet.
        std::atomic<wchar_t> answer{0};
        std::thread install([&] { answer = prompt->AskFilesInUse(L".NET Framework 4.5.2"); });
        ASSERT_TRUE(WaitFor([] { return ::FindWindowW(L"FilesInUseDialog", nullptr) != nullptr; }));
        // Still 0 while the dialog is up, so the thread is blocked on the user.
        EXPECT_EQ(answer.load(), 0) << "the install thread waits for the user";
        ASSERT_TRUE(m_driver.Click(L"FilesInUseDialog", c.button));
        // Joining before the check makes sure the answer was written after the click.
        install.join();
        EXPECT_EQ(answer.load(), c.answer);
        EXPECT_EQ(m_driver.FindWindow(L"FilesInUseDialog"), nullptr);
    }
    // Once the window has gone, a question is answered "N" at once.
    CloseFrame();
    // With the window gone, the call returns 'N' at once on this thread, with no dialog to wait
    // for.
    EXPECT_EQ(prompt->AskFilesInUse(L".NET Framework 4.5.2"), L'N');
}

// Every page in English, German and Japanese, for a person to look at; the translated controls
// carry the catalogue's texts.
// The installation-failed page in the user's language names the setup that failed and its code,
// from a real setup that ended with code 5.
TEST_F(DownloadFrame, SetupEndingWithCodeFiveIsNamedOnTheInstallationFailedPage) {
    // Both staged setups end with code 5, so the product setup fails the install.
    StagePeers(kSmallPadding);
    ConfigurePeers("exit-code", 5, 5);
    InstallFramework();
    StartServerForWindow();
    WriteUpdateCheckFile(ProductSection());
    StartDriver();
    UseLanguage("de");
    ASSERT_NE(OpenFrame(), nullptr);
    m_driver.AdvanceTime(1000);
    // An install failure gets its own page picture, separate from the download-failed one.
    ASSERT_TRUE(OnPage(L"file='InstallFaild.png'"));
    Ui([this] {
        EXPECT_TRUE(Visible(L"Download_Page_Error"));
        EXPECT_TRUE(Visible(L"Download_Failure_Reason"));
        EXPECT_EQ(Text(L"Download_Failure_Reason"), L"Das Setup von Vantorel Movelo endete mit Code 5.");
        EXPECT_TRUE(Visible(L"Download_Log_Path"));
        EXPECT_EQ(Text(L"Download_Log_Path"), L"Installationsprotokoll: " + platform::InstallLogPath());
        EXPECT_FALSE(Visible(L"Download_Installed_In"));
    });
    EXPECT_TRUE(m_driver.Screenshot(kFrame, (ScreenshotDir() / "install_failed_exit_code_de.png").string()));
    // The log line names the failure class, the file, the component and the code.
    const std::string log = testsupport::ReadFile(platform::WideToUtf8(platform::InstallLogPath()));
    EXPECT_TRUE(Has(log, "page: installation failed: setup-exit-code file=" + std::string(kProductFile) +
                             " component=Vantorel Movelo code=5"))
        << log;
}

// Screenshots of each page. Each shot also fails for every control the accessibility tree leaves
// unnamed.
TEST_F(DownloadFrame, GalleryOfEveryPageInThreeLanguages) {
    StartDriver();
    // An empty code selects the default catalogue. The files are labelled "en" for it.
    for (const std::string code : {"", "de", "ja"}) {
        SCOPED_TRACE(code);
        UseLanguage(code);
        const std::string suffix = code.empty() ? "en" : code;
        // Each page's picture, and a name for each of its buttons and focusable controls.
        auto shot = [&](const wchar_t* window, const std::string& page) {
            EXPECT_TRUE(m_driver.Screenshot(
                window, (ScreenshotDir() / ("gallery_" + page + "_" + suffix + ".png")).string()));
            // A missing tree becomes empty and fails here, so an unreadable window cannot pass the
            // name check.
            const std::wstring tree = m_driver.AccessibleTree(window).value_or(L"");
            EXPECT_FALSE(tree.empty()) << page;
            // Each unnamed control found is reported as its own failure, with the page's name.
            for (const std::wstring& line : uitest::UnnamedControls(tree))
                ADD_FAILURE() << page << ": " << platform::WideToUtf8(line);
        };

        // The road of a successful installation, from the second before the update check.
        ASSERT_NE(OpenFrame(), nullptr);
        shot(kFrame, "opening");
        _tagDownloadInfo download;
        download.nKind = KIND_DOWNLOAD;
        download.dPercent = 37.6;
        download.strRemain = "00:01:42";
        download.strSpeed = "2.47MB/s";
        download.bFigures = true;
        // 2.47 × 1,048,576 ≈ 2,589,983 bytes a second, matching the "2.47MB/s" text.
        download.dSpeed = 2.47 * 1048576;
        // 38,000,000 of 101,000,000 is about 37.6%, the same as dPercent, so the bar and the
        // figures agree.
        download.nBytesDone = 38'000'000;
        download.nBytesTotal = 101'000'000;
        download.dSecondsLeft = 102.0;
        // With four slides, four calls to ShowNextSlide show each slide once. The file name takes
        // the slide's number.
        for (int i = 0; i < 4; ++i) {
            Ui([&] {
                m_pFrame->ShowNextSlide();
                m_pFrame->GetDownloadUI()->ShowProgress(download);
            });
            shot(kFrame, "working_slide" + std::to_string(CSlideShow::Current()));
        }
        // At 100% the done bytes equal the total, and the time left is zero, for the joining
        // state.
        Ui([&] {
            download.dPercent = 100.0;
            download.nBytesDone = download.nBytesTotal;
            download.dSecondsLeft = 0.0;
            m_pFrame->GetDownloadUI()->ShowProgress(download);
            m_pFrame->GetDownloadUI()->ShowStatus(L"Preparing\u2026");
        });
        shot(kFrame, "joining");
        Ui([&] {
            // The download display is reset before install progress, so nothing from the download
            // stays on screen.
            m_pFrame->GetDownloadUI()->ResetForInstall();
            _tagDownloadInfo install;
            install.nKind = KIND_INSTALL;
            install.dPercent = 64.0;
            install.strStatus = L".NET Framework 4.5.2";
            install.bFigures = true;
            // The second of two setups, so the counter shows the last step.
            install.nSetup = 2;
            install.nSetups = 2;
            m_pFrame->GetDownloadUI()->ShowProgress(install);
        });
        shot(kFrame, "installing");
        // The question blocks this thread until the dialog is answered. Clicking Nobtn below
        // releases it before the join.
        std::thread question([] {
            COLInteractFactory::Instance()->GetFilesInUsePrompt()->AskFilesInUse(L".NET Framework 4.5.2");
        });
        ASSERT_TRUE(WaitFor([] { return ::FindWindowW(L"FilesInUseDialog", nullptr) != nullptr; }));
        shot(L"FilesInUseDialog", "files_in_use");
        ASSERT_TRUE(m_driver.Click(L"FilesInUseDialog", L"Nobtn"));
        question.join();
        Ui([&] { m_pFrame->ShowFinishedPage(); });
        shot(kFrame, "finished");
        CloseFrame();

        // The two failures, each on a window of its own as the flow reaches them.
        ASSERT_NE(OpenFrame(), nullptr);
        // An empty map with the unreachable class gives the failed page, with that reason
        // translated.
        FailureReason unreachable;
        unreachable.kind = FailureClass::CheckUnreachable;
        Ui([&] { m_pFrame->OnUpdateCheckResult({}, unreachable); });
        ASSERT_TRUE(OnPage(L"file='NetFaild.png'"));
        Ui([&] {
            EXPECT_EQ(Text(L"Download_Failure_Reason"),
                      CLanguageManager::Instance()->TranslateW(L"The update server could not be reached."));
        });
        shot(kFrame, "download_failed");
        CloseFrame();
        ASSERT_NE(OpenFrame(), nullptr);
        // A fresh window, so the install-failed page shows with nothing left from another page.
        Ui([&] { m_pFrame->ShowInstallErrorPage(); });
        shot(kFrame, "install_failed");
        Ui([&] {
            CLanguageManager* languages = CLanguageManager::Instance();
            EXPECT_EQ(Text(L"RestartInstall"), languages->TranslateW(L"Restart"));
            EXPECT_EQ(Text(L"Download_PageError_Text"),
                      languages->TranslateW(L"Failed to install Vantorel Movelo to your computer."));
            EXPECT_EQ(Text(L"OfflinedownloadInstall"), languages->TranslateW(L"Offline download"));
        });
        CloseFrame();
    }
}

// The window at screen scales 1 and 2: twice the size, each page's controls at twice the
// coordinates with the same look there, the slide show's transition on the scaled capture, and
// the title the desktop shows. Screenshots of each page at both scales go to screenshots/scale/.
TEST_F(DownloadFrame, PagesAtScaleTwoAreTwiceAsBigWithTheSameControlsAtTwiceTheCoordinates) {
    // fx and fy are fractions of the control's rectangle where a pixel is sampled, so the same
    // spot is found at both scales.
    struct CProbe {
        const char* page;
        const wchar_t* control;
        double fx;
        double fy;
    };
    const CProbe probes[] = {
        {"working", L"minbtn", 0.5, 0.5},
        {"working", L"closebtn", 0.5, 0.5},
        {"working", L"AnimLayout", 0.02, 0.02},
        {"working", L"AnimLayout", 0.9, 0.9},
        {"finished", L"StartNow", 0.05, 0.5},
        {"finished", L"StartNow", 0.95, 0.5},
        {"failed", L"Restartdownload", 0.05, 0.5},
        {"failed", L"Offlinedownload", 0.05, 0.5},
        {"install_failed", L"RestartInstall", 0.05, 0.5},
    };
    const fs::path dir = ScreenshotDir() / "scale";
    fs::create_directories(dir);
    // One list per scale. Pages and probes run in the same order in both runs, so entry i of each
    // list is the same probe.
    std::vector<std::pair<RECT, std::uint32_t>> samples[2];
    const double scales[] = {1.0, 2.0};
    for (int run = 0; run < 2; ++run) {
        const double scale = scales[run];
        SCOPED_TRACE(scale);
        const std::string suffix = run == 0 ? "1x" : "2x";
        // The scale is set before the UI starts, so the window is made at that scale from the
        // start.
        StartDriver([scale] { toolkit::SetScaleOverride(scale); });
        auto page = [&](const char* name, const std::function<void()>& show) {
            ASSERT_NE(OpenFrame(), nullptr);
            Ui(show);
            const SIZE screen = m_driver.GetScreenSize(kFrame).value_or(SIZE{});
            // 650 × 520 at scale 1 becomes 1300 × 1040 at scale 2.
            EXPECT_EQ(screen.cx, std::lround(650 * scale));
            EXPECT_EQ(screen.cy, std::lround(520 * scale));
            for (const CProbe& probe : probes) {
                if (std::string(probe.page) != name) continue;
                // Positions come back in unscaled units and only the pixel is read at scale. For
                // example, a button at {600,0,620,20} is sampled at (610,10) at 1× and (1220,20)
                // at 2×.
                const RECT rc = m_driver.GetPos(kFrame, probe.control).value_or(RECT{});
                const double x = rc.left + probe.fx * (rc.right - rc.left);
                const double y = rc.top + probe.fy * (rc.bottom - rc.top);
                samples[run].emplace_back(
                    rc, m_driver.PixelAt(kFrame, static_cast<int>(x * scale), static_cast<int>(y * scale)));
            }
            EXPECT_TRUE(m_driver.Screenshot(
                kFrame, (dir / ("download_" + std::string(name) + "_" + suffix + ".png")).string()));
        };
        _tagDownloadInfo download;
        download.nKind = KIND_DOWNLOAD;
        download.dPercent = 37.6;
        download.strRemain = "00:01:42";
        download.strSpeed = "2.47MB/s";
        page("working", [&] { m_pFrame->GetDownloadUI()->ShowProgress(download); });
        // The files-in-use question over the window, titled for the desktop.
        std::thread question([] {
            COLInteractFactory::Instance()->GetFilesInUsePrompt()->AskFilesInUse(L".NET Framework 4.5.2");
        });
        ASSERT_TRUE(WaitFor([] { return ::FindWindowW(L"FilesInUseDialog", nullptr) != nullptr; }));
        EXPECT_TRUE(m_driver.Screenshot(L"FilesInUseDialog",
                                        (dir / ("dialog_files_in_use_" + suffix + ".png")).string()));
        // The dialog's title, which the desktop shows in its task list.
        EXPECT_EQ(Ui([] {
                      wchar_t title[128] = {};
                      ::GetWindowTextW(::FindWindowW(L"FilesInUseDialog", nullptr), title, 128);
                      return std::wstring(title);
                  }),
                  L"Vantorel Movelo Setup: files in use");
        ASSERT_TRUE(m_driver.Click(L"FilesInUseDialog", L"Nobtn"));
        question.join();
        EXPECT_EQ(Ui([] {
                      wchar_t title[128] = {};
                      ::GetWindowTextW(::FindWindowW(kFrame, nullptr), title, 128);
                      return std::wstring(title);
                  }),
                  L"Vantorel Movelo Setup");
        // A transition runs on the capture in screen pixels; mid-way it still fills the window's place.
        Ui([&] { m_pFrame->ShowNextSlide(); });
        // 400 fake milliseconds land in the middle of the transition, when the capture must still
        // cover the window.
        m_driver.AdvanceTime(400);
        EXPECT_TRUE(m_driver.Screenshot(kFrame, (dir / ("download_transition_" + suffix + ".png")).string()));
        CloseFrame();
        page("finished", [&] { m_pFrame->ShowFinishedPage(); });
        CloseFrame();
        page("failed", [&] { m_pFrame->ShowOfflinePage(); });
        CloseFrame();
        page("install_failed", [&] { m_pFrame->ShowInstallErrorPage(); });
        CloseFrame();
        // The driver stops after each run, so the next StartDriver applies the new scale. It must
        // not have timed out.
        m_driver.Stop();
        EXPECT_FALSE(m_driver.TimedOut());
    }
    ASSERT_EQ(samples[0].size(), samples[1].size());
    for (std::size_t i = 0; i < samples[0].size(); ++i) {
        // Probes are checked in the order they were sampled, which is also the order of probes[],
        // so the traced name matches.
        SCOPED_TRACE(platform::WideToUtf8(probes[i].control));
        EXPECT_EQ(samples[0][i].first, samples[1][i].first);
        const std::uint32_t a = samples[0][i].second;
        const std::uint32_t b = samples[1][i].second;
        // A zero pixel would mean nothing was read.
        EXPECT_NE(a, 0u);
        // Each of the four bytes may differ by at most 24 between the scales, allowing for
        // smoothing at 2×.
        for (int shift : {0, 8, 16, 24}) {
            EXPECT_NEAR(static_cast<int>((a >> shift) & 0xFF), static_cast<int>((b >> shift) & 0xFF), 24)
                << std::hex << a << " at 1x, " << b << " at 2x";
        }
    }
    // Clears the override, so later tests run at the normal scale.
    toolkit::SetScaleOverride(0);
}

}  // namespace
}  // namespace dltest
