/*
 * Words the download page's figures in the current language. Sizes and times are rounded by
 * ui/ProgressFigures.cpp, then a unit-specific catalogue text is translated and its named places
 * are filled with FillPlaces. The catalogue thus controls word order, unit names and decimal mark.
 * FillPlaceholders is a separate filler for numbered "{1}"–"{9}" patterns. Nothing is cached, so
 * each call reflects the language applied last.
 */
#include "ui/ProgressTexts.h"

#include "i18n/LanguageManager.h"
#include "ui/FailureText.h"
#include "ui/ProgressFigures.h"

namespace {

std::wstring Translated(const wchar_t* key) {
    return CLanguageManager::Instance()->TranslateW(key);
}

std::wstring Number(uint64_t value) {
    return std::to_wstring(value);
}

}  // namespace

// Example: "{2} of {1}" with {"a", "b"} gives "b of a"; "{0}" and a lone "{" are copied as they
// are.
std::wstring FillPlaceholders(const std::wstring& pattern, std::initializer_list<std::wstring> values) {
    std::wstring text;
    text.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // "{" digit "}": one place holder; anything else is copied as it is.
        if (pattern[i] == L'{' && i + 2 < pattern.size() && pattern[i + 1] >= L'1' &&
            pattern[i + 1] <= L'9' && pattern[i + 2] == L'}') {
            // "{1}" is the first value, so the digit is shifted down by one.
            const size_t index = static_cast<size_t>(pattern[i + 1] - L'1');
            if (index < values.size()) text += *(values.begin() + index);
            // Skips the digit and closing brace, also when no value was given, so an unfilled
            // placeholder vanishes.
            i += 2;
            continue;
        }
        text += pattern[i];
    }
    return text;
}

std::wstring SizeText(uint64_t bytes) {
    const RoundedSize size = RoundSize(bytes);
    // Bytes keep this key: below 1000 bytes there is no tenth to show.
    const wchar_t* key = L"{whole} B";
    switch (size.unit) {
        case ESizeUnit::Bytes:
            break;
        case ESizeUnit::Kilo:
            key = L"{whole}.{tenth} kB";
            break;
        case ESizeUnit::Mega:
            key = L"{whole}.{tenth} MB";
            break;
        case ESizeUnit::Giga:
            key = L"{whole}.{tenth} GB";
            break;
    }
    // The English pattern is the catalogue key; a translation may reorder the places or change the
    // decimal mark.
    return FillPlaces(Translated(key), {{L"whole", Number(size.whole)},
                                        {L"tenth", Number(static_cast<uint64_t>(size.tenth))}});
}

std::wstring SizeProgressText(uint64_t done, uint64_t total) {
    return FillPlaces(Translated(L"{done} of {total}"),
                      {{L"done", SizeText(done)}, {L"total", SizeText(total)}});
}

std::wstring TimeLeftText(double seconds) {
    const RoundedTimeLeft left = RoundTimeLeft(seconds);
    // Converted once for every unit; unused for Unknown.
    const std::wstring first = Number(static_cast<uint64_t>(left.first));
    switch (left.unit) {
        case ETimeLeftUnit::Unknown:
            return L"";
        case ETimeLeftUnit::Seconds:
            return FillPlaces(Translated(L"About {seconds} s left"), {{L"seconds", first}});
        case ETimeLeftUnit::Minutes:
            return FillPlaces(Translated(L"About {minutes} min left"), {{L"minutes", first}});
        case ETimeLeftUnit::HoursMinutes:
            return FillPlaces(Translated(L"About {hours} h {minutes} min left"),
                              {{L"hours", first}, {L"minutes", Number(static_cast<uint64_t>(left.second))}});
    }
    return L"";
}

std::wstring InstallingText(const std::wstring& component, int setup, int setups) {
    // Both separators are searched, so "C:\x\Setup.exe" and "a/b/Setup" name "Setup.exe" and
    // "Setup"; a name without separators is used whole.
    const size_t slash = component.find_last_of(L"/\\");
    const std::wstring name = slash == std::wstring::npos ? component : component.substr(slash + 1);
    // Zero or negative setup counts also take the short form.
    if (setups <= 1) return FillPlaces(Translated(L"Installing {component}"), {{L"component", name}});
    return FillPlaces(Translated(L"Installing {component} ({setup} of {setups})"),
                      {{L"component", name},
                       {L"setup", Number(static_cast<uint64_t>(setup))},
                       {L"setups", Number(static_cast<uint64_t>(setups))}});
}
