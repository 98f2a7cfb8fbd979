/*
 * Turns a failure record into one translated sentence. Each failure class picks a catalogue key,
 * the key is translated, and FillPlaces then puts the record's file, code, attempt count,
 * component or the install folder into the translated text. Because filling runs after
 * translation, a translation may move places freely. Signature refusals add a second translated
 * sentence chosen by the rule name; the log and install-folder lines take the same
 * translate-then-fill path.
 */
#include "ui/FailureText.h"

#include "i18n/LanguageManager.h"
#include "platform/TextConv.h"

namespace {

std::wstring Translated(const wchar_t* key, const std::map<std::wstring, std::wstring>& values) {
    return FillPlaces(CLanguageManager::Instance()->TranslateW(key), values);
}

std::wstring W(const std::string& utf8) {
    return platform::Utf8ToWide(utf8);
}

// Which signature rule refused the file, in words; empty for a rule without words of its own.
std::wstring SignatureRuleText(const std::string& rule) {
    // Rule names are matched exactly and case-sensitively; an unknown rule yields an empty string.
    static const struct {
        const char* rule;
        const wchar_t* text;
    } kRules[] = {
        {"not-signed", L"It carries no signature."},
        {"malformed", L"Its signature cannot be read."},
        {"bad-signature", L"Its contents do not match its signature."},
        {"untrusted-root", L"Its signature does not lead to a trusted root certificate."},
        {"wrong-publisher", L"It is signed by another publisher than expected."},
        {"revoked", L"Its signing certificate has been revoked."},
        {"revocation-unknown", L"Whether its signing certificate was revoked could not be checked."},
        {"expired", L"Its signing certificate has expired, and it has no valid time stamp."},
        {"weak-digest", L"Its signature uses a digest weaker than SHA-256."},
        {"not-for-code-signing", L"Its certificate is not meant for signing programs."},
    };
    for (const auto& entry : kRules) {
        // The sentence itself is the catalogue key and has no places to fill.
        if (rule == entry.rule) return Translated(entry.text, {});
    }
    return L"";
}

}  // namespace

std::wstring FillPlaces(const std::wstring& text, const std::map<std::wstring, std::wstring>& values) {
    std::wstring out;
    size_t pos = 0;
    // Scans left to right, pairing each '{' with the next '}' after it. "The server answered
    // {code} for {file}." with code 404 and file a.exe gives "The server answered 404 for a.exe."
    while (pos < text.size()) {
        const size_t open = text.find(L'{', pos);
        const size_t close = open == std::wstring::npos ? std::wstring::npos : text.find(L'}', open);
        // A '{' with no later '}', or no '{' at all, ends the scan; the rest is copied unchanged
        // below.
        if (close == std::wstring::npos) break;
        // The name runs from after the '{' to before the '}', so "{a{b}" looks up "a{b" and, being
        // unknown, is copied whole.
        const auto value = values.find(text.substr(open + 1, close - open - 1));
        out.append(text, pos, open - pos);
        // A value is put in as it is: a file name holding "{code}" is not filled again.
        if (value != values.end())
            out += value->second;
        else
            out.append(text, open, close - open + 1);
        // Resumes after the '}', so the text before the next place is copied by the next round's
        // append.
        pos = close + 1;
    }
    // The tail after the last place, or the whole text when no place was found.
    out.append(text, pos, std::wstring::npos);
    return out;
}

std::wstring FailureText(const FailureReason& failure, const std::wstring& installDir) {
    const std::wstring file = W(failure.file);
    // Turned to text up front for the cases that show it; the other cases ignore it.
    const std::wstring code = std::to_wstring(failure.code);
    switch (failure.kind) {
        case FailureClass::None:
            // No failure gives no line, so callers can leave it out.
            return L"";
        case FailureClass::CheckUnreachable:
            return Translated(L"The update server could not be reached.", {});
        case FailureClass::CheckStatus:
            return Translated(L"The update server answered {code}.", {{L"code", code}});
        case FailureClass::CheckNothingOffered:
            // An empty file name picks a sentence without the place rather than showing a blank
            // where the name would go.
            if (file.empty()) return Translated(L"The update server offered no setup program.", {});
            return Translated(L"The update server did not offer {file}.", {{L"file", file}});
        case FailureClass::FileUnreachable:
            return Translated(L"The server of {file} could not be reached.", {{L"file", file}});
        case FailureClass::FileStatus:
            return Translated(L"The server answered {code} for {file}.", {{L"code", code}, {L"file", file}});
        case FailureClass::Interrupted:
            return Translated(L"The download was interrupted {count} times.",
                              {{L"count", std::to_wstring(failure.attempts)}});
        case FailureClass::NoDiskSpace:
            return Translated(L"There is not enough disk space for {file}.", {{L"file", file}});
        case FailureClass::CannotWrite:
            return Translated(L"{file} could not be written to the disk.", {{L"file", file}});
        case FailureClass::JoinFailed:
            return Translated(L"The downloaded parts of {file} could not be joined.", {{L"file", file}});
        case FailureClass::Untrusted: {
            const std::wstring text =
                Translated(L"{file} is not signed by a trusted publisher.", {{L"file", file}});
            const std::wstring rule = SignatureRuleText(failure.rule);
            // The rule's sentence follows after one space; an unknown rule leaves only the first
            // sentence.
            return rule.empty() ? text : text + L" " + rule;
        }
        case FailureClass::SetupExitCode:
            return Translated(L"The setup of {component} ended with code {code}.",
                              {{L"component", W(failure.component)}, {L"code", code}});
        case FailureClass::SetupNotStarted:
            return Translated(L"The setup of {component} could not be started.",
                              {{L"component", W(failure.component)}});
        case FailureClass::BadFileName:
            return Translated(L"The update server named a file that cannot be saved: {file}.",
                              {{L"file", file}});
        case FailureClass::NotInstalled:
            return Translated(L"The setup ended, but {file} is not in {folder}.",
                              {{L"file", file}, {L"folder", installDir}});
        case FailureClass::FileChanged:
            return Translated(L"{file} changed on the server during the download.", {{L"file", file}});
        case FailureClass::CheckTooLarge:
            return Translated(L"The update server sent an answer that is too large.", {});
        case FailureClass::ProxyAuthRequired:
            return Translated(L"The proxy server asked for a password.", {});
        case FailureClass::Damaged:
            return Translated(L"The download of {file} was damaged.", {{L"file", file}});
    }
    // Reached only for a kind value outside the listed cases, which then shows no line.
    return L"";
}

std::wstring LogPathText(const std::wstring& logPath) {
    // An empty path gives no line rather than a label with nothing after it.
    if (logPath.empty()) return L"";
    return Translated(L"Installer log: {path}", {{L"path", logPath}});
}

std::wstring InstalledInText(const std::wstring& folder) {
    return Translated(L"Vantorel Movelo was installed in {folder}.", {{L"folder", folder}});
}
