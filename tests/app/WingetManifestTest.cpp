// The package manager's manifest names our switches and return codes by hand: each switch it
// passes must be one our command line accepts, and each code it explains must be one we end with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/InstallerSwitches.h"
#include "state/ExitCode.h"

namespace {

std::vector<std::string> ManifestLines() {
    std::ifstream in(std::filesystem::path(MOVELO_WINGET_MANIFEST));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The arguments of one switch line as Windows would split it: spaces part them, quotes group.
std::vector<std::wstring> SplitArguments(const std::string& text) {
    std::vector<std::wstring> args;
    std::wstring current;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += static_cast<wchar_t>(static_cast<unsigned char>(c));
            any = true;
        }
    }
    if (any) args.push_back(current);
    return args;
}

// The placeholders the package manager fills in, with values of the kind it gives.
std::vector<std::wstring> Filled(std::vector<std::wstring> args) {
    for (std::wstring& arg : args) {
        if (arg == L"<LOGPATH>") arg = L"C:\\Users\\admin\\AppData\\Local\\Temp\\movelo.log";
#ifdef _WIN32
        if (arg == L"<INSTALLPATH>") arg = L"C:\\Program Files\\Vantorel Movelo";
#else
        if (arg == L"<INSTALLPATH>") arg = L"/opt/Vantorel Movelo";
#endif
    }
    return args;
}

TEST(WingetManifest, EverySwitchItPassesIsAcceptedByOurCommandLine) {
    const std::vector<std::string> lines = ManifestLines();
    ASSERT_FALSE(lines.empty()) << "the manifest could not be read";
    bool inSwitches = false;
    std::set<std::string> kinds;
    for (const std::string& line : lines) {
        if (line.rfind("InstallerSwitches:", 0) == 0) {
            inSwitches = true;
            continue;
        }
        if (inSwitches && !line.empty() && line[0] != ' ') inSwitches = false;
        if (!inSwitches) continue;
        const size_t colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string kind = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        kinds.insert(kind);
        const CommandLineParse parse = ParseCommandLine(Filled(SplitArguments(value)));
        EXPECT_TRUE(parse.Accepted()) << kind << ": " << value << ": " << parse.error;
        if (kind == "Silent") {
            EXPECT_EQ(parse.options.mode, UiMode::Quiet);
        } else if (kind == "SilentWithProgress") {
            EXPECT_EQ(parse.options.mode, UiMode::Passive);
        } else if (kind == "Log") {
            EXPECT_FALSE(parse.options.logFile.empty());
        } else if (kind == "InstallLocation") {
            EXPECT_FALSE(parse.options.installDir.empty());
        }
    }
    for (const char* kind : {"Silent", "SilentWithProgress", "Log", "InstallLocation"})
        EXPECT_EQ(kinds.count(kind), 1u) << kind << " is missing from the manifest";
}

TEST(WingetManifest, EveryReturnCodeItExplainsIsOneWeEndWith) {
    std::set<int> ours;
    for (const ExitCodeRow& row : ExitCodeTable()) ours.insert(row.windowsCode);
    std::set<int> listed;
    for (const std::string& line : ManifestLines()) {
        const std::string text = Trim(line);
        const std::string key = "- InstallerReturnCode:";
        if (text.rfind(key, 0) != 0) continue;
        const int code = std::stoi(text.substr(key.size()));
        EXPECT_TRUE(ours.count(code)) << code << " is not in the exit-code table";
        listed.insert(code);
    }
    // Every failure code a deployment tool can act on is explained (0 needs no entry).
    for (int code : ours) {
        if (code != 0) {
            EXPECT_TRUE(listed.count(code)) << code << " is not explained in the manifest";
        }
    }
}

}  // namespace
