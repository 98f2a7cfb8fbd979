// The installer's own switches, from whatever a deployment tool or a script passes: any line is
// either refused whole (nothing of it kept) or accepted with a full /dir and a /lang that can only
// be a language code, never a path.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/InstallerSwitches.h"
#include "platform/CommandLine.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::wstring> args = platform::SplitArguments(platform::Utf8ToWideLenient(bytes));

    const CommandLineParse parse = ParseCommandLine(args);
    const LaunchOptions& options = parse.options;
    if (!parse.Accepted()) {
        FUZZ_CHECK(options.mode == UiMode::Full && options.logFile.empty() && options.installDir.empty() &&
                   options.language.empty() && !options.noRestart &&
                   options.improve == ImproveChoice::Unset && !options.help);
        return 0;
    }
    FUZZ_CHECK(args.empty() || !args[0].empty());
    FUZZ_CHECK(options.installDir.empty() || platform::IsAbsolutePath(options.installDir));
    for (char c : options.language) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        FUZZ_CHECK(letter || digit || c == '-' || c == '_');
    }
    // The same line is read the same way twice.
    FUZZ_CHECK(ParseCommandLine(args).error == parse.error);
    return 0;
}
