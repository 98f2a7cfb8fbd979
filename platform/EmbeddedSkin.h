#pragma once
// The skin archive (platform/SkinArchive.h) that the running program carries inside itself. The
// Windows exe carries it as an RCDATA resource, so that it is one file that its signature covers
// whole; elsewhere the skin is a folder in the install prefix and programs carry none.
// Thread-safe.
#include <string_view>

namespace platform {

// The resource's type is RT_RCDATA; its name:
inline constexpr wchar_t kSkinResourceName[] = L"SKIN_ANIMA";

enum class EmbeddedSkin {
    NotCarried,  // this platform's programs carry no skin (not Windows)
    Missing,     // the program should carry one and has none, or an empty one
    Present,     // bytes hold the archive, valid until the process ends
};

EmbeddedSkin FindEmbeddedSkin(std::string_view& bytes);

}  // namespace platform
