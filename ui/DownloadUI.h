#pragma once
// The download window's page control: one compound control that shows what the installer is
// doing (status line, progress bar, time left or the setup's status text, speed, percentage, and
// the size done of the total). Its content comes from "Download_SubUI.xml", whose root's first six
// children are, by position: status label, progress bar, time label, speed label, percentage
// label, size label. Names, fonts and anything after the sixth child are the layout's business.
//
// Every operation runs on the UI thread and does nothing when the content is missing; a missing
// child (or a child 1 that is no progress bar) is skipped. Texts that are message keys are
// translated when shown, so they follow the language applied last.
#include <string>

#include "download/DownloadInfo.h"
#include "toolkit/ContainerUI.h"

class CDownloadUI : public DuiLib::CContainerUI {
public:
    static constexpr const wchar_t* kContentLayout = L"Download_SubUI.xml";
    // How far the time label grows when it first shows a setup's status text.
    static constexpr int kStatusWidening = 100;

    CDownloadUI() = default;
    ~CDownloadUI() override;

    // Builds the content layout (without a paint manager: it joins the window's when added) and
    // adds it as the only child, showing "Downloading...", 0, 00:00:00, 0KB/s and 0%. A layout
    // that cannot be built leaves the control empty.
    void InitPage();
    // Shows a progress record: bar and percentage from dPercent (truncated; NaN and values below 0
    // show 0, values above 100 show 100), "Downloading..." for a download record and
    // "Installing..." for any other kind, the remaining time or (when the record carries one) the
    // setup's status text in the time label, and the speed.
    // A record with figures (bFigures) says more: a download record puts "About 2 min left" in the
    // time label (nothing when the time is not known) and "12.4 MB of 101.0 MB" in the size label;
    // an installation record that names its setup reads "Installing <name> (1 of 2)".
    void ShowProgress(const _tagDownloadInfo& info);
    // While the update check runs: "Checking for updates…", bar 0, and no percentage, time, speed
    // or size.
    void ShowChecking();
    // A download about to begin: "Downloading...", bar 0, "0%", "0KB/s", no time or size yet.
    void ShowDownloading();
    // The status line shows the translation of the key.
    void ShowStatus(const std::wstring& key);
    // The look between download and installation: "Please wait a moment...", bar 0, time, speed
    // and size hidden, "0%".
    void ResetForInstall();

    // The content root (child 0), or null before InitPage or when the layout was missing.
    DuiLib::CContainerUI* GetContent() const;

private:
    enum EPart {
        PART_STATUS = 0,
        PART_BAR = 1,
        PART_TIME = 2,
        PART_SPEED = 3,
        PART_PERCENT = 4,
        PART_SIZE = 5
    };

    DuiLib::CControlUI* Part(EPart part) const;
    void SetPartText(EPart part, const std::wstring& text) const;
    void SetBarValue(int value) const;
    void ShowSetupStatus(const std::wstring& status) const;
};
