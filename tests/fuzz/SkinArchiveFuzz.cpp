// The skin archive the Windows exe carries, as start-up reads it: a replaced or damaged resource
// is outside input. No archive may crash the reader; a sound one lists only plain relative names
// whose bytes lie inside the archive, and unpacking it writes nothing outside its folder.
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/SkinArchive.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<platform::SkinArchiveEntry> entries;
    const platform::SkinArchiveResult result = platform::ReadSkinArchive(bytes, entries);
    FUZZ_CHECK(!platform::DescribeSkinArchiveResult(result).empty());
    if (!result.Sound()) {
        FUZZ_CHECK(entries.empty());
        return 0;
    }
    for (const platform::SkinArchiveEntry& entry : entries) {
        FUZZ_CHECK(!entry.name.empty() && entry.name.front() != '/');
        size_t start = 0;
        for (size_t end = 0; end != std::string::npos; start = end + 1) {
            end = entry.name.find('/', start);
            const std::string part = entry.name.substr(start, end == std::string::npos ? end : end - start);
            FUZZ_CHECK(!part.empty() && part != "." && part != "..");
        }
        FUZZ_CHECK(entry.name.find('\\') == std::string::npos && entry.name.find(':') == std::string::npos);
        FUZZ_CHECK(entry.data.empty() || (entry.data.data() >= bytes.data() &&
                                          entry.data.data() + entry.data.size() <= bytes.data() + size));
    }

    // Unpacked into a folder inside the scratch folder: every file lands below it.
    const fs::path scratch = fuzzsupport::ScratchFolder();
    const fs::path folder = scratch / "unpacked";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(folder, ec);
    platform::ExtractSkinArchive(bytes, folder.wstring());
    for (fs::recursive_directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        FUZZ_CHECK(path.rfind(folder.string(), 0) == 0);
    }
    return 0;
}
