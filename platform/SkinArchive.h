#pragma once
// The skin archive: the skin folder packed by the build as one uncompressed POSIX ustar archive
// (GNU tar --format=ustar), which the Windows exe carries as a resource and unpacks into the
// installer's private folder at start, so that every reader of the skin keeps reading files.
//
// The bytes are checked as outside input before anything is written: only regular files and
// folders; names relative, "/"-separated, UTF-8, without "." or ".." parts and without anything a
// Windows file name cannot hold (so no entry can leave the folder it is unpacked into, nor name a
// device or a stream); each header's checksum; each size within the bytes; a cap on the total.
// Thread-safe: works on the bytes and the folder it is given only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The archive's unit: headers and file data start at multiples of it.
constexpr size_t kSkinArchiveBlock = 512;
// More is refused: the skin is about 1 MB in a few hundred entries.
constexpr uint64_t kMaxSkinArchiveFileBytes = 64ull * 1024 * 1024;
constexpr size_t kMaxSkinArchiveEntries = 4096;

// Why an archive is refused; None for a sound one.
enum class SkinArchiveFault {
    None,
    Empty,     // no bytes at all
    Length,    // not a whole number of blocks
    Checksum,  // a header whose checksum field is not octal or does not match its bytes
    Format,    // a header without the ustar magic "ustar\0" and version "00"
    Type,      // neither a regular file nor a folder: a link, a device, a pipe, an extension header
    Name,      // empty, absolute, a "." or ".." or empty part, a character or device name a Windows
               // file name cannot hold, not UTF-8, or the same name (regardless of case) twice
    Size,      // a size field that is not octal, a folder with a size, or data past the end
    Total,     // more than kMaxSkinArchiveFileBytes of file data or kMaxSkinArchiveEntries entries
    End,       // no end marker (two zero blocks), or bytes other than zero after it
    Write,     // unpacking: a folder or file could not be made or written
};

// The first fault found and where: the byte offset of the header at fault, and the entry's name
// when it has one that can be shown.
struct SkinArchiveResult {
    SkinArchiveFault fault = SkinArchiveFault::None;
    size_t offset = 0;
    std::string name;

    bool Sound() const { return fault == SkinArchiveFault::None; }
};

struct SkinArchiveEntry {
    std::string name;  // "/"-separated, no trailing "/"
    bool bFolder = false;
    std::string_view data;  // a file's bytes, inside the archive's bytes
};

// The caps of ReadSkinArchive; tests lower them.
struct SkinArchiveLimits {
    uint64_t fileBytes = kMaxSkinArchiveFileBytes;
    size_t entries = kMaxSkinArchiveEntries;
};

// Lists the archive's entries in their order. On a fault, entries is empty and the result names
// the first fault.
SkinArchiveResult ReadSkinArchive(std::string_view bytes, std::vector<SkinArchiveEntry>& entries,
                                  const SkinArchiveLimits& limits = {});

// Reads the whole archive first, then makes its folders and files under `folder` (which must
// exist). Each file is made new, refusing a link at its name: a name that exists already fails
// with Write, and so does a file that cannot be written whole (what was written stays).
SkinArchiveResult ExtractSkinArchive(std::string_view bytes, const std::wstring& folder);

// The result in one English sentence without a final full stop, for the log and the message
// shown to the user, e.g. "the header at byte 1024 has a wrong checksum".
std::string DescribeSkinArchiveResult(const SkinArchiveResult& result);

}  // namespace platform
