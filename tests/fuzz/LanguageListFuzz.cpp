// The language list, skin_anima/Language.ini beside the program: any file gives a list without
// crashing, and every entry the user can pick has a name to show.
#include <string>

#include "FuzzSupport.h"
#include "i18n/LanguageManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string program = fuzzsupport::ScratchFolder() + "program/";
    fuzzsupport::WriteFile(program + "skin_anima/Language.ini", data, size);

    CLanguageManager languages;
    languages.LoadLanguageList(std::wstring(program.begin(), program.end()));
    for (const auto& [name, code] : languages.GetLanguages()) FUZZ_CHECK(!name.empty());
    return 0;
}
