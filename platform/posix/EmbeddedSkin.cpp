/*
 * Carries no embedded skin here: it empties the caller's view and reports NotCarried.
 */
#include "platform/EmbeddedSkin.h"

namespace platform {

EmbeddedSkin FindEmbeddedSkin(std::string_view& bytes) {
    bytes = {};
    return EmbeddedSkin::NotCarried;
}

}  // namespace platform
