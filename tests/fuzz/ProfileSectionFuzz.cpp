// Profile files through the real section reader, as the update check (4096 units, from the
// network) and Config.ini reach it. The last bytes of the input choose the caller's block size,
// the rest is the file. The block is allocated exactly, so a write past it is caught, and its
// contents must follow the Windows rules: every entry with its terminator and a closing one,
// or, when they do not fit, the entries cut at units - 2 and closed with two terminators.
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "FuzzSupport.h"
#include "platform/ProfileSection.h"

namespace {

void CheckSection(const std::wstring& section, size_t units, const std::wstring& path) {
    std::unique_ptr<wchar_t[]> block(new wchar_t[units]);
    const size_t result = platform::GetPrivateProfileSection(section, block.get(), units, path);

    std::wstring packed;
    for (const std::wstring& entry : platform::ReadProfileSectionLines(section, path)) {
        packed += entry;
        packed.push_back(L'\0');
    }
    if (units < 2) {
        FUZZ_CHECK(result == 0);
        for (size_t i = 0; i < units; ++i) FUZZ_CHECK(block[i] == L'\0');
        return;
    }
    if (packed.size() + 1 <= units) {
        FUZZ_CHECK(result == packed.size());
        FUZZ_CHECK(std::wstring(block.get(), result) == packed);
        FUZZ_CHECK(block[result] == L'\0');
    } else {
        FUZZ_CHECK(result == units - 2);
        FUZZ_CHECK(std::wstring(block.get(), units - 2) == packed.substr(0, units - 2));
        FUZZ_CHECK(block[units - 2] == L'\0' && block[units - 1] == L'\0');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::CFuzzInput input(data, size);
    const size_t units = input.ConsumeIntegralInRange<size_t>(0, 4200);
    const std::vector<uint8_t> file = input.ConsumeRemainingBytes();
    const std::string path = fuzzsupport::ScratchFolder() + "profile.ini";
    fuzzsupport::WriteFile(path, file.data(), file.size());
    const std::wstring widePath(path.begin(), path.end());
    for (const wchar_t* section : {L"Config", L"Settings", L"Movelo"}) CheckSection(section, units, widePath);
    // The size the update check gives, where entries from a server meet the block's end.
    CheckSection(L"Movelo", 4096, widePath);
    return 0;
}
