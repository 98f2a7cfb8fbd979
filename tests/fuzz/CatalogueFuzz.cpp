// Catalogue files as the installer finds them in its own folder (usually Downloads): moved into
// the language tree, applied as the user's language and used for every text of the windows, as
// the main window does at start-up. No catalogue may crash that path; a bad one leaves English.
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "i18n/LanguageManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string program = fuzzsupport::ScratchFolder() + "program/";
    const std::wstring wideProgram(program.begin(), program.end());
    std::error_code ec;
    std::filesystem::remove_all(program, ec);  // a copy left in the tree would be used instead
    fuzzsupport::WriteFile(program + "movelo_de.mo", data, size);

    CLanguageManager languages;
    languages.InstallCatalogueFiles(wideProgram, L".mo");
    languages.UseCatalogue("de", CLanguageManager::CatalogueRoot(wideProgram));
    for (const std::string& key : CLanguageManager::MessageKeys()) {
        languages.Translate(key);
        languages.TranslateW(std::wstring(key.begin(), key.end()));
    }
    languages.Translate(CLanguageManager::kSelectPathKey);
    return 0;
}
