#include "platform/SkinArchive.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/FileDescriptor.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The ustar header's fields: offset and length.
struct Field {
    size_t offset;
    size_t length;
};
constexpr Field kName{0, 100};
constexpr Field kSize{124, 12};
constexpr Field kChecksum{148, 8};
constexpr size_t kTypeOffset = 156;
constexpr Field kMagic{257, 8};  // magic "ustar\0" and version "00"
constexpr Field kPrefix{345, 155};

std::string_view FieldOf(std::string_view header, Field field) {
    return header.substr(field.offset, field.length);
}

// Text up to the first zero byte of a field.
std::string TextOf(std::string_view header, Field field) {
    const std::string_view raw = FieldOf(header, field);
    return std::string(raw.substr(0, std::min(raw.find('\0'), raw.size())));
}

// An octal number as tar writes it: optional leading spaces, at least one digit, and then only
// zero bytes or spaces. False for anything else (the base-256 form for large numbers too).
bool ParseOctal(std::string_view field, uint64_t& value) {
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    const size_t first = i;
    value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (UINT64_MAX >> 3)) return false;
        value = (value << 3) | static_cast<uint64_t>(field[i] - '0');
    }
    if (i == first) return false;
    for (; i < field.size(); ++i) {
        if (field[i] != '\0' && field[i] != ' ') return false;
    }
    return true;
}

// The sum of the header's bytes, unsigned, with its checksum field counted as spaces.
uint64_t HeaderSum(std::string_view header) {
    uint64_t sum = 0;
    for (size_t i = 0; i < header.size(); ++i) {
        const bool inField = i >= kChecksum.offset && i < kChecksum.offset + kChecksum.length;
        sum += inField ? static_cast<unsigned char>(' ') : static_cast<unsigned char>(header[i]);
    }
    return sum;
}

bool IsZero(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// "/"-separated parts, each sound, and valid UTF-8 as a whole.
bool IsSoundName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    while (true) {
        const size_t end = name.find('/', start);
        // One part: a plain file name on every platform (platform::RefusedFileName), with nothing
        // that leads elsewhere or that Windows would read differently.
        const std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::wstring wide = Utf8ToWide(part);
        if (wide.empty() || !RefusedFileName(wide).empty()) return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return !Utf8ToWide(name).empty();
}

// Names already in the archive, compared as Windows compares them (regardless of ASCII case), so
// that no entry lands on another, and no file stands where a folder must be.
class CNameSet {
public:
    // False when the entry clashes with one seen before.
    bool Add(const std::string& name, bool bFolder) {
        const std::string key = Lower(name);
        if (m_setNamed.count(key) != 0) return false;
        for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
            const std::string parent = key.substr(0, slash);
            if (m_setFiles.count(parent) != 0) return false;
            m_setFolders.insert(parent);
        }
        if (!bFolder && m_setFolders.count(key) != 0) return false;
        m_setNamed.insert(key);
        (bFolder ? m_setFolders : m_setFiles).insert(key);
        return true;
    }

private:
    std::set<std::string> m_setNamed;
    std::set<std::string> m_setFiles;
    std::set<std::string> m_setFolders;  // named or implied by a longer name
};

// The name as it may be shown in a message: empty when it is not UTF-8 or holds control
// characters.
std::string Shown(const std::string& name) {
    if (name.size() > 255 || Utf8ToWide(name).empty()) return "";
    const bool control = std::any_of(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return control ? "" : name;
}

SkinArchiveResult Fault(SkinArchiveFault fault, size_t offset, std::string name = {}) {
    SkinArchiveResult result;
    result.fault = fault;
    result.offset = offset;
    result.name = std::move(name);
    return result;
}

// The end: a zero block, at least one more, and nothing but zero bytes after them.
SkinArchiveResult CheckEnd(std::string_view bytes, size_t offset) {
    if (bytes.size() - offset < 2 * kSkinArchiveBlock || !IsZero(bytes.substr(offset)))
        return Fault(SkinArchiveFault::End, offset);
    return {};
}

// The entry whose header starts at offset; on success offset moves past its data.
SkinArchiveResult ReadEntry(std::string_view bytes, size_t& offset, SkinArchiveEntry& entry) {
    const std::string_view header = bytes.substr(offset, kSkinArchiveBlock);
    uint64_t stored = 0;
    if (!ParseOctal(FieldOf(header, kChecksum), stored) || stored != HeaderSum(header))
        return Fault(SkinArchiveFault::Checksum, offset);
    if (FieldOf(header, kMagic) != std::string_view("ustar\0"
                                                    "00",
                                                    8))
        return Fault(SkinArchiveFault::Format, offset);

    const std::string prefix = TextOf(header, kPrefix);
    std::string name = prefix.empty() ? TextOf(header, kName) : prefix + "/" + TextOf(header, kName);
    const char type = header[kTypeOffset];
    if (type != '0' && type != '\0' && type != '5') return Fault(SkinArchiveFault::Type, offset, Shown(name));
    entry.bFolder = type == '5';
    // A folder's name ends with one "/"; a file's never does.
    if (entry.bFolder && !name.empty() && name.back() == '/') name.pop_back();
    if (!IsSoundName(name)) return Fault(SkinArchiveFault::Name, offset, Shown(name));

    uint64_t size = 0;
    if (!ParseOctal(FieldOf(header, kSize), size) || (entry.bFolder && size != 0))
        return Fault(SkinArchiveFault::Size, offset, name);
    const size_t dataStart = offset + kSkinArchiveBlock;
    if (size > bytes.size() - dataStart) return Fault(SkinArchiveFault::Size, offset, name);
    const size_t padded =
        (static_cast<size_t>(size) + kSkinArchiveBlock - 1) / kSkinArchiveBlock * kSkinArchiveBlock;
    entry.name = std::move(name);
    entry.data = bytes.substr(dataStart, static_cast<size_t>(size));
    offset = dataStart + padded;
    return {};
}

}  // namespace

SkinArchiveResult ReadSkinArchive(std::string_view bytes, std::vector<SkinArchiveEntry>& entries,
                                  const SkinArchiveLimits& limits) {
    entries.clear();
    if (bytes.empty()) return Fault(SkinArchiveFault::Empty, 0);
    if (bytes.size() % kSkinArchiveBlock != 0) return Fault(SkinArchiveFault::Length, 0);
    std::vector<SkinArchiveEntry> found;
    CNameSet names;
    uint64_t total = 0;
    size_t offset = 0;
    while (true) {
        if (offset >= bytes.size()) return Fault(SkinArchiveFault::End, offset);
        if (IsZero(bytes.substr(offset, kSkinArchiveBlock))) {
            SkinArchiveResult end = CheckEnd(bytes, offset);
            if (end.Sound()) entries = std::move(found);
            return end;
        }
        const size_t headerAt = offset;
        SkinArchiveEntry entry;
        SkinArchiveResult result = ReadEntry(bytes, offset, entry);
        if (!result.Sound()) return result;
        if (!names.Add(entry.name, entry.bFolder)) return Fault(SkinArchiveFault::Name, headerAt, entry.name);
        total += entry.data.size();
        if (total > limits.fileBytes || found.size() >= limits.entries)
            return Fault(SkinArchiveFault::Total, headerAt, entry.name);
        found.push_back(std::move(entry));
    }
}

SkinArchiveResult ExtractSkinArchive(std::string_view bytes, const std::wstring& folder) {
    std::vector<SkinArchiveEntry> entries;
    SkinArchiveResult result = ReadSkinArchive(bytes, entries);
    if (!result.Sound()) return result;
    const fs::path base = ToPath(folder);
    std::error_code ec;
    if (base.empty() || !fs::is_directory(base, ec)) return Fault(SkinArchiveFault::Write, 0);
    for (const SkinArchiveEntry& entry : entries) {
        const fs::path target = base / Utf8ToPath(entry.name);
        const fs::path folderToMake = entry.bFolder ? target : target.parent_path();
        fs::create_directories(folderToMake, ec);
        if (!fs::is_directory(folderToMake, ec)) return Fault(SkinArchiveFault::Write, 0, entry.name);
        if (entry.bFolder) continue;
        CFileDescriptor file(OpenFile(target, FileMode::CreateNew, FileLinks::Refuse));
        if (file.Get() < 0 || !WriteAll(file.Get(), entry.data.data(), entry.data.size()))
            return Fault(SkinArchiveFault::Write, 0, entry.name);
    }
    return {};
}

std::string DescribeSkinArchiveResult(const SkinArchiveResult& result) {
    const std::string at = "the header at byte " + std::to_string(result.offset);
    const std::string entry = result.name.empty() ? at : "the entry \"" + result.name + "\"";
    switch (result.fault) {
        case SkinArchiveFault::None:
            return "the archive is sound";
        case SkinArchiveFault::Empty:
            return "the archive is empty";
        case SkinArchiveFault::Length:
            return "the archive is not a whole number of 512-byte blocks";
        case SkinArchiveFault::Checksum:
            return at + " has a wrong checksum";
        case SkinArchiveFault::Format:
            return at + " is not a ustar header";
        case SkinArchiveFault::Type:
            return entry + " is neither a file nor a folder";
        case SkinArchiveFault::Name:
            return entry + " has a name that is not allowed";
        case SkinArchiveFault::Size:
            return entry + " has a wrong size or goes past the end of the archive";
        case SkinArchiveFault::Total:
            return "the archive holds more than its limit, reached at " + entry;
        case SkinArchiveFault::End:
            return "the archive has no proper end, at byte " + std::to_string(result.offset);
        case SkinArchiveFault::Write:
            return result.name.empty() ? "the folder to unpack into cannot be used"
                                       : "\"" + result.name + "\" could not be written";
    }
    return "unknown fault";
}

}  // namespace platform
