/*
 * Reads and writes a payload appended to a setup program: the file contents back to back, then a
 * text index of "file SIZE NAME" and "setting KEY=VALUE" lines, then the index length as four
 * big-endian bytes, then kPayloadMagic. Reading first strips a signature that follows the payload,
 * either the platform signature trailer or a Windows certificate table. It then walks back from
 * the end: magic, length, index, and the file data that ends where the index begins. Write builds
 * the same layout from the source program, the named files and the settings, and stores it through
 * an atomic write.
 */
#include "demo/SetupPayload.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/FilePath.h"
#include "platform/ProgramFolder.h"
#include "platform/SignatureCheck.h"
#include "platform/TextConv.h"

namespace demo {
namespace {

constexpr size_t kSizeBytes = 4;
constexpr size_t kSignatureInfoBytes = 12;  // the info block that ends with the signature's length

// Example: bytes 00 00 01 2C at `at` give 300.
uint32_t ReadBigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < kSizeBytes; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Writes the most significant byte first, the order ReadBigEndian32 reads back; 300 appends 00 00
// 01 2C.
void AppendBigEndian32(std::string& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool EndsWith(const std::string& text, const char* tail, size_t tailSize) {
    return text.size() >= tailSize && text.compare(text.size() - tailSize, tailSize, tail, tailSize) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(platform::Utf8ToPath(path), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching end of file sets eofbit and failbit but not badbit, so only a real read error makes
    // this fail.
    return !in.bad();
}

// Names are written on one index line each and become map keys, so a line end would split the
// entry. Refusing "/", "." and ".." keeps a name a single path component.
bool IsStorableName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\r\n") == std::string::npos;
}

// On parsing, the key ends at the first "=", so "=" is barred from keys but allowed in values.
bool IsStorableSetting(const std::string& key, const std::string& value) {
    return !key.empty() && key.find_first_of("=\r\n") == std::string::npos &&
           value.find_first_of("\r\n") == std::string::npos;
}

// Reads width bytes, lowest first, as PE fields are stored; bytes 0B 01 with width 2 give 0x10B.
uint32_t ReadLittleEndian(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The Authenticode signature of a Windows program: the PE's certificate table, which the signing
// tool puts at the end of the file after padding the file to 8 bytes with zeros. Returns the
// bytes before the table, or npos when the program carries none at its end.
size_t AuthenticodeStart(const std::string& program) {
    constexpr size_t kPeOffsetAt = 0x3C;
    // A file shorter than the 4-byte header offset field at 0x3C, or without the MZ header, is not
    // a PE image.
    if (program.size() < kPeOffsetAt + 4 || program.compare(0, 2, "MZ") != 0) return std::string::npos;
    const size_t pe = ReadLittleEndian(program, kPeOffsetAt, 4);
    constexpr size_t kCoffBytes = 20;
    // The bound keeps the PE signature, COFF header and magic word inside the file; since size is
    // at least 64 here, the subtraction cannot wrap.
    if (pe > program.size() - 4 - kCoffBytes - 2 || program.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        return std::string::npos;
    const size_t optional = pe + 4 + kCoffBytes;
    // The certificate table is data directory 4; the directories start 96 (PE32) or 112 (PE32+)
    // bytes into the optional header.
    const uint32_t magic = ReadLittleEndian(program, optional, 2);
    // Example: a PE32+ image has magic 0x20B, so directories start 112 bytes in, and the
    // certificate entry (index 4, 8 bytes each) sits at optional + 144.
    const size_t directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    if (directories == 0) return std::string::npos;
    const size_t entry = optional + directories + 4 * 8;
    // The entry's two 4-byte fields, offset and size, must lie inside the file.
    if (entry > program.size() - 8) return std::string::npos;
    const size_t start = ReadLittleEndian(program, entry, 4);
    const size_t size = ReadLittleEndian(program, entry + 4, 4);
    // The table counts only when it runs exactly to the end of the file.
    if (start == 0 || size == 0 || start > program.size() || size != program.size() - start)
        return std::string::npos;
    return start;
}

}  // namespace

std::string CSetupPayload::WithoutSignature(const std::string& program) {
    const size_t magic = std::strlen(platform::kSignatureMagic);
    // The platform trailer is checked first: magic at the very end, preceded by the 12-byte info
    // block whose last 4 bytes hold the signature length, with the signature bytes before that.
    if (EndsWith(program, platform::kSignatureMagic, magic) &&
        program.size() >= magic + kSignatureInfoBytes) {
        const size_t signature = ReadBigEndian32(program, program.size() - magic - kSizeBytes);
        const size_t trailer = magic + kSignatureInfoBytes;
        // A length larger than what precedes the trailer leaves the program as it is rather than
        // cutting past its start. Otherwise, with a magic of m bytes and a signature of s, the
        // first size - m - 12 - s bytes remain.
        if (signature > program.size() - trailer) return program;
        return program.substr(0, program.size() - trailer - signature);
    }
    const size_t table = AuthenticodeStart(program);
    if (table == std::string::npos) return program;
    // The zeros that aligned the table are not ours: our bytes end with the payload's magic.
    std::string body = program.substr(0, table);
    const size_t payloadMagic = std::strlen(kPayloadMagic);
    // The signing tool pads with up to 7 zeros, so at most 8 bytes are stripped. Stripping stops
    // once the body ends with the payload magic, so no byte of the magic itself is removed.
    for (int pad = 0;
         pad < 8 && !EndsWith(body, kPayloadMagic, payloadMagic) && !body.empty() && body.back() == '\0';
         ++pad)
        body.pop_back();
    return body;
}

bool CSetupPayload::Parse(const std::string& program) {
    // Cleared first so a failed parse never leaves entries from an earlier load.
    m_mapFiles.clear();
    m_mapSettings.clear();
    const std::string body = WithoutSignature(program);
    const size_t magic = std::strlen(kPayloadMagic);
    if (!EndsWith(body, kPayloadMagic, magic) || body.size() < magic + kSizeBytes) return false;
    const size_t indexSize = ReadBigEndian32(body, body.size() - magic - kSizeBytes);
    // The length must fit in what precedes it, or indexStart would wrap below zero.
    if (indexSize > body.size() - magic - kSizeBytes) return false;
    const size_t indexStart = body.size() - magic - kSizeBytes - indexSize;
    // The file data ends where the index starts, so indexStart is passed as the end of that data.
    if (!ParseIndex(body.substr(indexStart, indexSize), body, indexStart)) {
        // ParseIndex may have stored settings or files before failing on a later line; clearing
        // keeps the load all-or-nothing.
        m_mapFiles.clear();
        m_mapSettings.clear();
        return false;
    }
    return true;
}

bool CSetupPayload::ParseIndex(const std::string& index, const std::string& program, size_t dataEnd) {
    struct Entry {
        std::string strName;
        size_t nSize;
    };
    std::vector<Entry> files;
    size_t total = 0;
    std::istringstream lines(index);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("setting ", 0) == 0) {
            const std::string setting = line.substr(8);
            const size_t eq = setting.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            // A key given twice keeps its last value.
            m_mapSettings[setting.substr(0, eq)] = setting.substr(eq + 1);
        } else if (line.rfind("file ", 0) == 0) {
            char* end = nullptr;
            const unsigned long long size = std::strtoull(line.c_str() + 5, &end, 10);
            // The size must be followed by exactly one space and then the name. Capping each size
            // at the program length, and the running total at dataEnd, keeps the sum from
            // overflowing.
            if (end == line.c_str() + 5 || *end != ' ' || size > program.size()) return false;
            const std::string name(end + 1);
            if (!IsStorableName(name)) return false;
            // A name listed twice keeps the contents of its later entry, while both entries still
            // take their share of the data.
            files.push_back({name, static_cast<size_t>(size)});
            total += static_cast<size_t>(size);
            if (total > dataEnd) return false;
        } else if (!line.empty()) {
            return false;
        }
    }
    // The files are stored in index order and end at dataEnd, so the first starts total bytes
    // before it. Example: sizes 100 and 50 with dataEnd 1000 give ranges 850–950 and 950–1000.
    size_t at = dataEnd - total;
    for (const Entry& entry : files) {
        m_mapFiles[entry.strName] = program.substr(at, entry.nSize);
        at += entry.nSize;
    }
    return true;
}

bool CSetupPayload::LoadSelf() {
#ifdef _WIN32
    return Load(platform::WideToUtf8(platform::ExecutablePath()));
#else
    // The image itself, also when it was started from a descriptor and has no path of its own.
    return Load("/proc/self/exe");
#endif
}

bool CSetupPayload::Load(const std::string& path) {
    std::string program;
    if (!ReadWholeFile(path, program)) {
        // Cleared as Parse does, so a failed load always leaves the payload empty.
        m_mapFiles.clear();
        m_mapSettings.clear();
        return false;
    }
    return Parse(program);
}

std::string CSetupPayload::File(const std::string& name) const {
    const auto it = m_mapFiles.find(name);
    // A missing name gives an empty string, which cannot be told apart here from a stored empty
    // file.
    return it == m_mapFiles.end() ? std::string() : it->second;
}

std::string CSetupPayload::Setting(const std::string& key, const std::string& fallback) const {
    const auto it = m_mapSettings.find(key);
    // An empty stored value counts as absent and yields the fallback.
    return it == m_mapSettings.end() || it->second.empty() ? fallback : it->second;
}

long CSetupPayload::SettingNumber(const std::string& key, long fallback, long low, long high) const {
    const std::string text = Setting(key);
    // Only plain decimal digits are accepted, so a sign, a space or a fraction gives the fallback.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    // Example with low 0 and high 60000: "150" gives 150, while "90000" and a string too long for
    // strtoull give the fallback, as does anything below low.
    if (errno == ERANGE || value > static_cast<unsigned long long>(high)) return fallback;
    const long number = static_cast<long>(value);
    return number < low ? fallback : number;
}

bool CSetupPayload::Write(const std::string& programPath, const std::vector<CFileSource>& files,
                          const std::map<std::string, std::string>& settings, const std::string& outPath,
                          std::string& error) {
    std::string out;
    if (!ReadWholeFile(programPath, out)) {
        error = "cannot read " + programPath;
        return false;
    }
    std::string index;
    // Each file's bytes are appended and indexed in list order, which is the order ParseIndex uses
    // to locate them.
    for (const CFileSource& file : files) {
        if (!IsStorableName(file.strName)) {
            error = "a payload file name may not be empty or hold \"/\" or a line end: " + file.strName;
            return false;
        }
        std::string bytes;
        if (!ReadWholeFile(file.strPath, bytes)) {
            error = "cannot read " + file.strPath;
            return false;
        }
        out += bytes;
        index += "file " + std::to_string(bytes.size()) + " " + file.strName + "\n";
    }
    // Settings follow the files in the index, in the map's key order.
    for (const auto& [key, value] : settings) {
        if (!IsStorableSetting(key, value)) {
            error = "a setting may not hold a line end, and its key no \"=\": " + key;
            return false;
        }
        index += "setting " + key + "=" + value + "\n";
    }
    out += index;
    // The index length is stored in 32 bits; Parse reads back the same four big-endian bytes.
    AppendBigEndian32(out, static_cast<uint32_t>(index.size()));
    out += kPayloadMagic;
    if (!WriteProgramFile(platform::Utf8ToPath(outPath), out)) {
        error = "cannot write " + outPath;
        return false;
    }
    return true;
}

// The file is written whole, then made readable and executable by all and writable only by its
// owner. A permissions failure makes the result false even though the bytes are written.
bool WriteProgramFile(const std::filesystem::path& path, const std::string& bytes) {
    if (!platform::WriteFileAtomically(path, bytes)) return false;
    using std::filesystem::perms;
    std::error_code ec;
    std::filesystem::permissions(
        path,
        perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
        ec);
    return !ec;
}

}  // namespace demo
