/*
 * Does nothing on this platform and always reports success.
 */
#include "platform/SystemLibrary.h"

namespace platform {

bool RestrictDllSearchToSystem() {
    return true;
}

}  // namespace platform
