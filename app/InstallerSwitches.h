#pragma once
// The installer's switches, from its command line. Switches start with "/" or "--", in any case
// ("/Quiet", "--quiet"); a value follows its switch as the next argument, or after "=" or ":" in
// the same one ("/dir=C:\Apps", "--log:/tmp/x.log"). Nothing else is accepted: an unknown switch,
// a value missing or given twice, a bare argument, two modes at once, /improve with /noimprove, a
// relative /dir or a /lang that is no language code is refused with one English sentence that
// says which, and the run changes nothing. Thread-safe: works on its arguments only.
#include <string>
#include <vector>

#include "state/LaunchOptions.h"

struct CommandLineParse {
    LaunchOptions options;
    std::string error;  // empty when the line was accepted
    bool Accepted() const { return error.empty(); }
};

// `args` without the program's own name.
CommandLineParse ParseCommandLine(const std::vector<std::wstring>& args);

// The usage text: every switch, and the exit-code table.
std::string UsageText();

// Whether `name` (without "/" or "--", any case) is a switch of ours that takes a value; for the
// deployment manifests' checks.
bool IsKnownSwitch(const std::wstring& name);
