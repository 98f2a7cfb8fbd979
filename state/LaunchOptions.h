#pragma once
// How this run was asked to go, from its command line: with windows for a person (Full), with
// only the progress window and no questions (Passive), or with no window at all (Quiet); and the
// choices a person would otherwise make on screen. Empty texts mean "the usual choice".
#include <string>

enum class UiMode { Full, Passive, Quiet };

// The customer-experience choice: asked on screen when Unset in Full mode; off when Unset in
// Passive and Quiet mode, because nobody saw the question.
enum class ImproveChoice { Unset, Yes, No };

struct LaunchOptions {
    UiMode mode = UiMode::Full;
    std::wstring logFile;     // the installer log is copied here too
    std::wstring installDir;  // an absolute folder
    std::string language;     // a language code ("de", "zh-CN"), checked for its shape only
    bool noRestart = false;
    ImproveChoice improve = ImproveChoice::Unset;
    bool help = false;

    bool Unattended() const { return mode != UiMode::Full; }
    // Whether the customer-experience box is ticked before anyone sees it.
    bool ImproveByDefault() const { return improve == ImproveChoice::Yes; }
};
