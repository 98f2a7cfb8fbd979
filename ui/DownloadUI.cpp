/*
 * Drives the page's six parts by position under the content root. Each setter finds child N of the
 * content through Part, so every call quietly does nothing before InitPage has added the content
 * or when that child is absent. InitPage builds the layout and resets the parts. The Show methods
 * then overwrite the texts and the bar from progress records or from the flow's stage.
 * ResetForInstall hides time, speed and size, and ShowSetupStatus brings the time label back,
 * wider, when a setup first reports status text.
 */
#include "ui/DownloadUI.h"

#include <cstdio>

#include "i18n/LanguageManager.h"
#include "platform/TextConv.h"
#include "toolkit/DialogBuilder.h"
#include "toolkit/ProgressUI.h"
#include "ui/ProgressTexts.h"

using namespace DuiLib;

namespace {

std::wstring Translated(const wchar_t* key) {
    return CLanguageManager::Instance()->TranslateW(key);
}

// Toward zero (99.9 shows 99). The figure comes from another process's file in the end, so a
// value that is no percentage (NaN, infinite, out of range) shows as the nearer end.
int WholePercent(double percent) {
    // A negated comparison, so NaN, which compares false with everything, also lands here and
    // shows 0.
    if (!(percent > 0.0)) return 0;
    if (percent >= 100.0) return 100;
    return static_cast<int>(percent);
}

std::wstring PercentText(int percent) {
    wchar_t text[32];
    // 32 wide characters hold any int plus the percent sign; 57 becomes "57%".
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%d%%", percent);
    return text;
}

}  // namespace

CDownloadUI::~CDownloadUI() = default;

void CDownloadUI::InitPage() {
    CDialogBuilder builder;
    CControlUI* root = builder.Create(kContentLayout, nullptr, nullptr, nullptr, nullptr);
    if (root == nullptr) return;
    root->SetName(L"");
    // The parts are found through the content, so it goes in first.
    RemoveAll();
    Add(root);
    SetPartText(PART_STATUS, Translated(L"Downloading..."));
    SetBarValue(0);
    SetPartText(PART_TIME, L"00:00:00");
    SetPartText(PART_SPEED, L"0KB/s");
    SetPartText(PART_PERCENT, L"0%");
    SetPartText(PART_SIZE, L"");
}

void CDownloadUI::ShowProgress(const _tagDownloadInfo& info) {
    // Returns before reading the record when InitPage has not added content.
    if (GetContent() == nullptr) return;
    const int percent = WholePercent(info.dPercent);
    const bool download = info.nKind == KIND_DOWNLOAD;
    SetBarValue(percent);
    if (download) {
        SetPartText(PART_STATUS, Translated(L"Downloading..."));
    } else if (info.bFigures && info.nSetups > 0 && !info.strStatus.empty()) {
        SetPartText(PART_STATUS, InstallingText(info.strStatus, info.nSetup, info.nSetups));
    } else {
        SetPartText(PART_STATUS, Translated(L"Installing..."));
    }
    // Status text takes precedence over time: while a record carries status text, the time label
    // shows it instead of the remaining time, whatever the record's kind.
    if (!info.strStatus.empty()) {
        ShowSetupStatus(info.strStatus);
    } else if (download && info.bFigures) {
        SetPartText(PART_TIME, TimeLeftText(info.dSecondsLeft));
    } else {
        SetPartText(PART_TIME, platform::Utf8ToWide(info.strRemain));
    }
    // Only download records with figures write the size, so during installation the label keeps
    // its last text (ResetForInstall hides it).
    if (download && info.bFigures)
        SetPartText(PART_SIZE, SizeProgressText(info.nBytesDone, info.nBytesTotal));
    SetPartText(PART_SPEED, platform::Utf8ToWide(info.strSpeed));
    SetPartText(PART_PERCENT, PercentText(percent));
}

void CDownloadUI::ShowChecking() {
    SetPartText(PART_STATUS, Translated(L"Checking for updates\u2026"));
    SetBarValue(0);
    SetPartText(PART_TIME, L"");
    SetPartText(PART_SPEED, L"");
    SetPartText(PART_PERCENT, L"");
    SetPartText(PART_SIZE, L"");
}

void CDownloadUI::ShowDownloading() {
    SetPartText(PART_STATUS, Translated(L"Downloading..."));
    SetBarValue(0);
    SetPartText(PART_TIME, L"");
    SetPartText(PART_SPEED, L"0KB/s");
    SetPartText(PART_PERCENT, L"0%");
    SetPartText(PART_SIZE, L"");
}

void CDownloadUI::ShowStatus(const std::wstring& key) {
    SetPartText(PART_STATUS, CLanguageManager::Instance()->TranslateW(key));
}

void CDownloadUI::ResetForInstall() {
    SetPartText(PART_STATUS, Translated(L"Please wait a moment..."));
    SetBarValue(0);
    // Hiding, not clearing, is what ShowSetupStatus later checks to decide whether to widen the
    // time label.
    if (CControlUI* time = Part(PART_TIME)) time->SetVisible(false);
    if (CControlUI* speed = Part(PART_SPEED)) speed->SetVisible(false);
    if (CControlUI* size = Part(PART_SIZE)) size->SetVisible(false);
    SetPartText(PART_PERCENT, L"0%");
}

CContainerUI* CDownloadUI::GetContent() const {
    CControlUI* root = GetItemAt(0);
    if (root == nullptr) return nullptr;
    // The root counts as content only if it answers to the Container interface; otherwise null
    // comes back and every part lookup finds nothing.
    return static_cast<CContainerUI*>(root->GetInterface(L"Container"));
}

CControlUI* CDownloadUI::Part(EPart part) const {
    CContainerUI* content = GetContent();
    // Parts are indexed by EPart value, so the layout's child order is the contract: swapping
    // children in the XML swaps what each setter writes to.
    return content == nullptr ? nullptr : content->GetItemAt(part);
}

void CDownloadUI::SetPartText(EPart part, const std::wstring& text) const {
    if (CControlUI* control = Part(part)) control->SetText(text.c_str());
}

void CDownloadUI::SetBarValue(int value) const {
    CControlUI* bar = Part(PART_BAR);
    if (bar == nullptr) return;
    // A child 1 that is not a progress bar yields null here and is left alone.
    if (auto* progress = static_cast<CProgressUI*>(bar->GetInterface(L"Progress"))) progress->SetValue(value);
}

void CDownloadUI::ShowSetupStatus(const std::wstring& status) const {
    CControlUI* time = Part(PART_TIME);
    if (time == nullptr) return;
    // Only a hidden label is widened; once visible, later status texts just replace the text, so
    // the widening happens once per hiding.
    if (!time->IsVisible()) {
        // The status text is longer than a time: the label grows once, to the right, when it
        // comes back after the download.
        RECT rc = time->GetPos();
        // For a floating label the position is rebuilt from the parent's position plus the float
        // offsets: parent left 20 with offsets left 30 and right 130 gives left 50, right 150,
        // then 250 after widening by 100.
        if (time->IsFloat() && time->GetParent() != nullptr) {
            const RECT& parent = time->GetParent()->GetPos();
            const RECT& offsets = time->GetFloatPos();
            rc = RECT{parent.left + offsets.left, parent.top + offsets.top, parent.left + offsets.right,
                      parent.top + offsets.bottom};
        }
        rc.right += kStatusWidening;
        time->SetPos(rc);
        time->SetVisible(true);
    }
    time->SetText(status.c_str());
}
