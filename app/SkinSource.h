#pragma once
// Where the run's skin (layouts, pictures, Config.ini, Language.ini, catalogues) comes from: the
// archive the program carries, unpacked into the installer's private folder (the Windows exe);
// the folder "skin_anima" beside the program where programs carry none (Linux: the install
// prefix). Whichever it is, every window it needs must be there: a window without its layout would
// come up empty and invisible. When the skin cannot be had, the text the user is told, in English
// (the translations are part of the skin), and the exit code. Nothing here shows anything.
// Thread-safe: works on its arguments and the files they name.
#include <string>
#include <string_view>
#include <vector>

#include "platform/EmbeddedSkin.h"

// The exit code of a start without a usable skin: Windows Installer's "fatal error".
inline constexpr int kExitSkinUnusable = 1603;
// The title of the message that says so.
inline constexpr wchar_t kSkinProblemTitle[] = L"Vantorel Movelo Setup";

struct SkinSource {
    // The folder holding "skin_anima", with a trailing separator; empty when there is no usable
    // skin.
    std::wstring programFolder;
    // Then: what the user is told (it names what is missing or damaged).
    std::wstring problem;
};

// The skin's files without which a window comes up empty or start-up cannot read its settings,
// relative to the skin folder.
const std::vector<std::wstring>& RequiredSkinFiles();

// carried and bytes: what platform::FindEmbeddedSkin found. installerFolder: the folder the
// program lies in, with a trailing separator. privateFolder: the installer's private folder (empty
// when it could not be made); a carried skin is unpacked into "<privateFolder>/skin/", which must
// not exist yet.
SkinSource ChooseSkinSource(platform::EmbeddedSkin carried, std::string_view bytes,
                            const std::wstring& installerFolder, const std::wstring& privateFolder);
