#pragma once
// Where the built program keeps its skin folder, and the scratch helpers of these tests.
#include <filesystem>
#include <string>

#include "platform/TextConv.h"
#include "support/ScratchDir.h"

namespace i18ntest {

inline std::wstring Wide(const std::filesystem::path& path) {
    return platform::Utf8ToWide(path.string());
}

// The folder of the built program, with a trailing separator; its skin folder holds the shipped
// Language.ini and the compiled catalogues.
inline std::wstring BuiltProgramFolder() {
    return platform::Utf8ToWide(MOVELO_BUILT_PROGRAM_FOLDER);
}

// A program folder of a test's own, with a trailing separator.
inline std::wstring ProgramFolderIn(const testsupport::ScratchDir& dir) {
    return Wide(dir.Path()) + L"/";
}

}  // namespace i18ntest
