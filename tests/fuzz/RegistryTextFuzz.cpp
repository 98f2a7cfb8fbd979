// Registry store files (another process of the user, or a damaged disk, may have written
// anything): parsing never crashes, and a hive that parses is written back and reads the same,
// so that a rewrite of the store loses nothing.
#include <string>

#include "FuzzSupport.h"
#include "platform/RegistryText.h"

namespace {

bool SameValue(const platform::RegValue& a, const platform::RegValue& b) {
    if (a.type != b.type) return false;
    return a.type == platform::RegType::Dword ? a.number == b.number : a.text == b.text;
}

bool SameHive(const platform::RegHiveText& a, const platform::RegHiveText& b) {
    if (a.keys.size() != b.keys.size()) return false;
    for (size_t k = 0; k < a.keys.size(); ++k) {
        const platform::RegKeyNode& x = a.keys[k];
        const platform::RegKeyNode& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size()) return false;
        for (size_t v = 0; v < x.values.size(); ++v) {
            if (x.values[v].first != y.values[v].first || !SameValue(x.values[v].second, y.values[v].second))
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<platform::RegHiveText> hive = platform::ParseRegistryText(bytes);
    if (!hive) return 0;
    const std::string written = platform::FormatRegistryText(*hive);
    const std::optional<platform::RegHiveText> again = platform::ParseRegistryText(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(SameHive(*hive, *again));
    FUZZ_CHECK(platform::FormatRegistryText(*again) == written);
    return 0;
}
