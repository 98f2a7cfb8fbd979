/*
 * Turns the argument list into LaunchOptions and builds the usage text, both from one switch
 * table. ParseCommandLine walks the arguments left to right: AsSwitch splits each into a name and
 * a glued value, FindSwitch looks the name up case-folded, a value-taking switch with no glued
 * value borrows the next argument, and the switch's own case then fills the options. The first
 * refusal ends the walk and returns default options with the error sentence, so a caller gets
 * either options or an error. UsageText prints the same table and the exit-code table in aligned
 * columns.
 */
#include "app/InstallerSwitches.h"

#include <algorithm>
#include <cwctype>
#include <optional>

#include "platform/Paths.h"
#include "platform/TextConv.h"
#include "state/ExitCode.h"

namespace {

enum class Switch { Quiet, Passive, Log, Dir, Lang, NoRestart, Improve, NoImprove, Help };

// One row of the switch table: name is matched against lower-cased input; valueName appears in the
// usage text and in the missing-value error, meaning only in the usage text.
struct SwitchSpec {
    const wchar_t* name;
    Switch which;
    bool takesValue;
    const char* valueName;
    const char* meaning;
};

// Built on first use and never changed afterwards; the row order is the order of the usage text.
// Help has two rows so that both names parse, and UsageText folds the "?" row into the help row.
const std::vector<SwitchSpec>& Switches() {
    static const std::vector<SwitchSpec> kSwitches = {
        {L"quiet", Switch::Quiet, false, "", "install with no window at all; the exit code tells the result"},
        {L"passive", Switch::Passive, false, "", "show only the progress window and ask nothing"},
        {L"log", Switch::Log, true, "<file>", "write the installer log to this file as well"},
        {L"dir", Switch::Dir, true, "<folder>", "install into this folder (a full path)"},
        {L"lang", Switch::Lang, true, "<code>", "the language of the windows and the log (de, ja, ...)"},
        {L"norestart", Switch::NoRestart, false, "", "never restart the machine"},
        {L"improve", Switch::Improve, false, "", "take part in the customer experience programme"},
        {L"noimprove", Switch::NoImprove, false, "",
         "do not take part (the default with /quiet and /passive)"},
        {L"help", Switch::Help, false, "", "show this text"},
        {L"?", Switch::Help, false, "", "show this text"},
    };
    return kSwitches;
}

// Folds case one character at a time with towlower, so "/QUIET" and "/Quiet" both match the
// lower-case table names.
std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    return text;
}

// Linear search of the table; nullptr for an unknown name, which ParseCommandLine turns into a
// refusal.
const SwitchSpec* FindSwitch(const std::wstring& name) {
    const std::wstring lower = Lower(name);
    for (const SwitchSpec& spec : Switches())
        if (lower == spec.name) return &spec;
    return nullptr;
}

// The switch name of an argument that is written as one ("/x", "--x"), with the value glued to
// it after "=" or ":" when there is one; nullopt for an argument that is no switch.
struct SwitchArg {
    std::wstring name;
    std::optional<std::wstring> value;
};
// A lone "--" or "/" is no switch, because each needs at least one character after its prefix.
// Only the first "=" or ":" splits, so "/dir:C:\Apps" gives name "dir" and value "C:\Apps", while
// "/dir=" gives an engaged but empty value.
std::optional<SwitchArg> AsSwitch(const std::wstring& arg) {
    std::wstring body;
    if (arg.size() > 2 && arg.compare(0, 2, L"--") == 0)
        body = arg.substr(2);
    else if (arg.size() > 1 && arg[0] == L'/')
        body = arg.substr(1);
    else
        return std::nullopt;
    SwitchArg out;
    const size_t glue = body.find_first_of(L"=:");
    if (glue == std::wstring::npos) {
        out.name = body;
    } else {
        out.name = body.substr(0, glue);
        out.value = body.substr(glue + 1);
    }
    return out;
}

// A language code: two or three letters, then parts of two to eight letters or digits after "-"
// or "_" ("de", "pt-BR", "zh_Hans_CN"). It is never a path: it chooses a catalogue by name.
bool IsLanguageCode(const std::wstring& code) {
    // Anything longer than 35 characters is refused before it is split.
    if (code.size() > 35) return false;
    size_t start = 0;
    // Each turn checks one part: the first allows two or three letters, every later part two to
    // eight letters or digits.
    for (bool first = true;; first = false) {
        size_t end = code.find_first_of(L"-_", start);
        if (end == std::wstring::npos) end = code.size();
        const size_t length = end - start;
        const size_t high = first ? 3 : 8;
        // An empty part, as in "de-" or "de--AT", has length 0 and fails here, as does an empty
        // code.
        if (length < 2 || length > high) return false;
        for (size_t i = start; i < end; ++i) {
            const wchar_t c = code[i];
            const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
            const bool digit = c >= L'0' && c <= L'9';
            if (!letter && !(digit && !first)) return false;
        }
        // Trace "pt-BR": "pt" ends at 2, start becomes 3, "BR" ends at the string's end, and the
        // code is accepted.
        if (end == code.size()) return true;
        start = end + 1;
    }
}

// Puts an argument into the English error sentence in quotes, converted to UTF-8.
std::string Quoted(const std::wstring& text) {
    return "\"" + platform::WideToUtf8(text) + "\"";
}

}  // namespace

bool IsKnownSwitch(const std::wstring& name) {
    return FindSwitch(name) != nullptr;
}

CommandLineParse ParseCommandLine(const std::vector<std::wstring>& args) {
    CommandLineParse parse;
    LaunchOptions& options = parse.options;
    bool modeGiven = false, logGiven = false, dirGiven = false, langGiven = false;
    // Every refusal resets the options, so a refused line never carries a half-filled set, and
    // hands back a copy of parse for the caller to return at once.
    auto refuse = [&parse](std::string why) {
        parse.error = std::move(why);
        parse.options = LaunchOptions();
        return parse;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::optional<SwitchArg> arg = AsSwitch(args[i]);
        // A bare word, or a lone "/" or "--", ends parsing here.
        if (!arg) return refuse("unexpected argument " + Quoted(args[i]));
        const SwitchSpec* spec = FindSwitch(arg->name);
        if (!spec) return refuse("unknown switch " + Quoted(args[i]));
        std::wstring value;
        // A glued value wins over the next argument; "/log=" with nothing after "=" stays empty
        // and is refused below.
        if (spec->takesValue) {
            if (arg->value) {
                value = *arg->value;
            } else if (i + 1 < args.size() &&
                       !(AsSwitch(args[i + 1]) && FindSwitch(AsSwitch(args[i + 1])->name))) {
                // The next argument is the value, unless it is itself one of our switches: "/dir
                // /quiet" lacks its folder (a Linux folder may start with "/", so only our own
                // switch names count as missing).
                value = args[++i];
            }
            if (value.empty())
                return refuse("the switch " + Quoted(args[i]) + " needs a value " + spec->valueName);
        } else if (arg->value) {
            return refuse("the switch " + Quoted(args[i]) + " takes no value");
        }
        // True only the first time a given flag is passed, so /log, /dir and /lang can each appear
        // once.
        auto once = [&](bool& given) {
            const bool first = !given;
            given = true;
            return first;
        };
        switch (spec->which) {
            case Switch::Quiet:
            // The same mode given twice is accepted; only a change of mode is refused.
            case Switch::Passive: {
                const UiMode mode = spec->which == Switch::Quiet ? UiMode::Quiet : UiMode::Passive;
                if (modeGiven && options.mode != mode)
                    return refuse("/quiet and /passive cannot be given together");
                modeGiven = true;
                options.mode = mode;
                break;
            }
            case Switch::Log:
                if (!once(logGiven)) return refuse("/log is given twice");
                options.logFile = value;
                break;
            case Switch::Dir:
                if (!once(dirGiven)) return refuse("/dir is given twice");
                // Checked after the repetition test, so a second /dir is reported as given twice,
                // whatever its path.
                if (!platform::IsAbsolutePath(value))
                    return refuse("/dir needs a full path, not " + Quoted(value));
                options.installDir = value;
                break;
            case Switch::Lang:
                if (!once(langGiven)) return refuse("/lang is given twice");
                if (!IsLanguageCode(value)) return refuse(Quoted(value) + " is not a language code");
                options.language = platform::WideToUtf8(value);
                break;
            // Repeating /norestart is accepted and changes nothing.
            case Switch::NoRestart:
                options.noRestart = true;
                break;
            case Switch::Improve:
            // As with the modes: the same choice twice is accepted, opposite choices are refused.
            case Switch::NoImprove: {
                const ImproveChoice choice =
                    spec->which == Switch::Improve ? ImproveChoice::Yes : ImproveChoice::No;
                if (options.improve != ImproveChoice::Unset && options.improve != choice)
                    return refuse("/improve and /noimprove cannot be given together");
                options.improve = choice;
                break;
            }
            // Help does not stop the walk: a later bad argument still refuses the whole line.
            case Switch::Help:
                options.help = true;
                break;
        }
    }
    return parse;
}

std::string UsageText() {
    std::string text =
        "Vantorel Movelo Setup\n"
        "\n"
        "Usage: VantorelMoveloSetup [switches]\n"
        "\n";
    for (const SwitchSpec& spec : Switches()) {
        // The "?" row is skipped here and named beside /help instead, so help takes one line.
        if (spec.which == Switch::Help && std::wstring(spec.name) == L"?") continue;
        std::string left = "  /" + platform::WideToUtf8(spec.name);
        if (spec.which == Switch::Help) left += ", /?";
        if (spec.takesValue) left += std::string(" ") + spec.valueName;
        left.resize(std::max<size_t>(left.size() + 2, 20), ' ');
        text += left + spec.meaning + "\n";
    }
    text +=
        "\n"
        "Switches may also be written with \"--\" (--quiet), in any case. Running with /quiet or\n"
        "/passive accepts the licence agreement, installs over an earlier installation in its\n"
        "folder, and never ends a running program without saying so in the log.\n"
        "\n"
        "Exit codes (Windows, Linux):\n";
    for (const ExitCodeRow& row : ExitCodeTable()) {
        std::string left = "  " + std::to_string(row.windowsCode) + ", " + std::to_string(row.linuxStatus);
        // The same rule with a 14-character column for the pair of codes: a 6-character left part
        // gets 8 spaces.
        left.resize(std::max<size_t>(left.size() + 2, 14), ' ');
        text += left + row.meaning + "\n";
    }
    return text;
}
