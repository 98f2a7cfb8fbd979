/*
 * Parses the setup's arguments by prefix, skipping argv[0]. A known prefix fills its string field
 * with the rest of the argument, and two exact flags set booleans.
 */
#include "demo/SetupCommandLine.h"

namespace demo {
namespace {

bool TakeValue(const std::string& arg, const std::string& prefix, std::string& out) {
    // rfind at position 0 only matches at the start, so this tests for the prefix; matching is
    // case-sensitive, so /dir= is not taken.
    if (arg.rfind(prefix, 0) != 0) return false;
    out = arg.substr(prefix.size());
    return true;
}

}  // namespace

CSetupCommandLine CSetupCommandLine::Parse(int argc, char** argv) {
    CSetupCommandLine args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (TakeValue(arg, "/progress=", args.strProgress) || TakeValue(arg, "/LOG=", args.strLog) ||
            TakeValue(arg, "/DIR=", args.strDir) || TakeValue(arg, "/LANG=", args.strLanguage) ||
            TakeValue(arg, "agreeImprove=", args.strImprove))
            continue;
        if (arg == "/VERYSILENT") args.bVerySilent = true;
        if (arg == "/installnet") args.bInstallNet = true;
    }
    return args;
}

}  // namespace demo
