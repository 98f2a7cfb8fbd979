#include "platform/ProfileSection.h"

#include <algorithm>
#include <cwctype>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/TextConv.h"

namespace platform {
namespace {

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(s[b])) ++b;
    while (e > b && std::iswspace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

}  // namespace

std::vector<std::wstring> ReadProfileSectionLines(const std::wstring& section, const std::wstring& path) {
    std::string bytes;
    if (!ReadFileBytes(ToPath(path), bytes, kMaxProfileFileBytes)) return {};
    return ParseProfileSectionLines(section, bytes);
}

std::vector<std::wstring> ParseProfileSectionLines(const std::wstring& section, const std::string& bytes) {
    std::vector<std::wstring> entries;
    const std::wstring text = DecodeTextFile(bytes);

    bool inSection = false;
    bool seen = false;  // only the first section of that name is read
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) continue;
        if (line.front() == L'[') {
            if (inSection) break;
            const size_t close = line.find(L']');
            const std::wstring name =
                Trim(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
            inSection = !seen && EqualNoCase(name, section);
            seen = seen || inSection;
            continue;
        }
        if (!inSection || line.front() == L';') continue;
        // An embedded null would end the entry early in the packed block; drop what follows it.
        entries.push_back(line.substr(0, line.find(L'\0')));
    }
    return entries;
}

size_t GetPrivateProfileSection(const std::wstring& section, wchar_t* buffer, size_t units,
                                const std::wstring& path) {
    if (buffer == nullptr || units == 0) return 0;
    std::fill(buffer, buffer + units, L'\0');
    if (units < 2) return 0;
    size_t used = 0;
    for (const std::wstring& entry : ReadProfileSectionLines(section, path)) {
        // Room needed: the entry, its terminator and the closing terminator.
        if (used + entry.size() + 2 > units) {
            // The previous entry may have filled the block up to its last unit; then nothing
            // of this one fits (and the subtraction must not wrap).
            const size_t room = used < units - 2 ? units - 2 - used : 0;
            std::copy_n(entry.begin(), std::min(room, entry.size()), buffer + used);
            buffer[units - 2] = L'\0';
            buffer[units - 1] = L'\0';
            return units - 2;
        }
        std::copy(entry.begin(), entry.end(), buffer + used);
        used += entry.size();
        buffer[used++] = L'\0';
    }
    return used;
}

}  // namespace platform
