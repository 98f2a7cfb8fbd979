/*
 * Converts between the bytes of a registry-export file and RegHiveText. Parsing decodes the bytes
 * to wide text, splits them into lines and requires the exact header as the first line. It then
 * reads bracketed key lines and the value lines that belong to the latest key, and any malformed
 * line rejects the whole file. Formatting writes the header, then each key and its values in
 * stored order with CRLF line ends, and returns UTF-8. It escapes backslashes and quotes in names
 * and texts so that ParseRegistryText reads them back the same.
 */
#include "platform/RegistryText.h"

#include <cwctype>

#include "platform/TextConv.h"

namespace platform {
namespace {

constexpr wchar_t kHeader[] = L"Windows Registry Editor Version 5.00";

// Splits on LF and drops one CR before it, so both CRLF and LF files work. A final newline yields
// no empty last line, while blank lines inside the text are kept as empty strings.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

// Reads a quoted text starting at `pos` (on the opening quote); leaves `pos` after the closing one.
bool ReadQuoted(const std::wstring& line, size_t& pos, std::wstring& out) {
    if (pos >= line.size() || line[pos] != L'"') return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const wchar_t c = line[pos];
        // A backslash keeps the unit after it as it is, so backslash-quote yields a quote. A
        // backslash at the end of the line, or a missing closing quote, returns false.
        if (c == L'\\') {
            if (++pos >= line.size()) return false;
            out.push_back(line[pos]);
        } else if (c == L'"') {
            ++pos;
            return true;
        } else {
            out.push_back(c);
        }
    }
    return false;
}

// Accepts one to eight hex digits of either case, so the result always fits in 32 bits; e.g.
// "0000001A" gives 1*16+10 = 26. Signs, spaces and a "0x" prefix are rejected.
bool ParseDword(const std::wstring& text, uint32_t& out) {
    if (text.empty() || text.size() > 8) return false;
    out = 0;
    for (wchar_t c : text) {
        if (!std::iswxdigit(c)) return false;
        out = out * 16 + static_cast<uint32_t>(std::iswdigit(c) ? c - L'0' : std::towlower(c) - L'a' + 10);
    }
    return true;
}

// Requires lines[i] to be non-empty, which the caller ensures by skipping blank lines. It may
// advance `i` past the continuation lines it consumes, so the caller's loop resumes after them.
// The name ("@" stored as empty, or quoted) must be followed directly by "=".
bool ParseValueLine(const std::vector<std::wstring>& lines, size_t& i, RegKeyNode& key) {
    const std::wstring& line = lines[i];
    size_t pos = 0;
    std::wstring name;
    if (line[0] == L'@') {
        pos = 1;
    } else if (!ReadQuoted(line, pos, name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != L'=') return false;
    ++pos;
    RegValue value;
    if (pos < line.size() && line[pos] == L'"') {
        value.type = RegType::String;
        // A string value must end the line: anything after the closing quote rejects the file.
        if (!ReadQuoted(line, pos, value.text) || pos != line.size()) return false;
    } else if (line.compare(pos, 6, L"dword:") == 0) {
        value.type = RegType::Dword;
        if (!ParseDword(line.substr(pos + 6), value.number)) return false;
    } else {
        // Any other type: keep its export form, joining continuation lines that end in "\".
        value.type = RegType::Other;
        std::wstring raw = line.substr(pos);
        // For example, "hex:01,\" followed by "  02" joins as "hex:01,\", CRLF, "  02". Keeping
        // the line break lets FormatRegistryText write the same lines back. A continuation that
        // runs past the last line fails.
        while (!raw.empty() && raw.back() == L'\\') {
            if (++i >= lines.size()) return false;
            raw += L"\r\n" + lines[i];
        }
        if (raw.empty()) return false;
        value.text = raw;
    }
    key.values.emplace_back(std::move(name), std::move(value));
    return true;
}

// The inverse of ReadQuoted: each backslash and quote gets a backslash before it.
std::wstring Escape(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + 2);
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"') out.push_back(L'\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::optional<RegHiveText> ParseRegistryText(const std::string& bytes) {
    const std::vector<std::wstring> lines = SplitLines(DecodeTextFile(bytes));
    // The header is compared exactly and with case, and only as the very first line.
    if (lines.empty() || lines[0] != kHeader) return std::nullopt;
    RegHiveText hive;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        // Blank lines and lines starting with ";" are skipped wherever they appear, including
        // before the first key.
        if (line.empty() || line[0] == L';') continue;
        if (line[0] == L'[') {
            // A key line needs at least one character between the brackets, so "[]" is rejected.
            if (line.size() < 3 || line.back() != L']') return std::nullopt;
            hive.keys.push_back(RegKeyNode{line.substr(1, line.size() - 2), {}});
            continue;
        }
        // A value line before any key line, or one that does not parse, rejects the whole file.
        if (hive.keys.empty() || !ParseValueLine(lines, i, hive.keys.back())) return std::nullopt;
    }
    return hive;
}

// Each key gets a blank line before its bracket line, and an empty value name is written as "@". A
// number is written as eight lowercase hex digits, e.g. 26 as "dword:0000001a".
std::string FormatRegistryText(const RegHiveText& hive) {
    std::wstring out = std::wstring(kHeader) + L"\r\n";
    for (const RegKeyNode& key : hive.keys) {
        out += L"\r\n[" + key.path + L"]\r\n";
        for (const auto& [name, value] : key.values) {
            out += name.empty() ? L"@" : L"\"" + Escape(name) + L"\"";
            out += L'=';
            switch (value.type) {
                case RegType::String:
                    out += L"\"" + Escape(value.text) + L"\"";
                    break;
                case RegType::Dword: {
                    wchar_t buf[16];
                    swprintf(buf, 16, L"dword:%08x", value.number);
                    out += buf;
                    break;
                }
                case RegType::Other:
                    out += value.text;
                    break;
            }
            out += L"\r\n";
        }
    }
    return WideToUtf8(out);
}

}  // namespace platform
