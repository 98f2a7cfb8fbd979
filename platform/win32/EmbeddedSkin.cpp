#include "platform/EmbeddedSkin.h"

#include <windows.h>

namespace platform {

EmbeddedSkin FindEmbeddedSkin(std::string_view& bytes) {
    bytes = {};
    // The exe's own image: its resources stay mapped until the process ends.
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(self, kSkinResourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (found == nullptr) return EmbeddedSkin::Missing;
    const DWORD size = ::SizeofResource(self, found);
    HGLOBAL loaded = ::LoadResource(self, found);
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr || size == 0) return EmbeddedSkin::Missing;
    bytes = std::string_view(static_cast<const char*>(data), size);
    return EmbeddedSkin::Present;
}

}  // namespace platform
