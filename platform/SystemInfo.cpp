/*
 * Tells whether an architecture number is AMD64 or IA-64, the 64-bit kinds.
 */
#include "platform/SystemInfo.h"

namespace platform {

bool Is64BitArchitecture(uint16_t architecture) {
    return architecture == kProcessorArchitectureAmd64 || architecture == kProcessorArchitectureIa64;
}

}  // namespace platform
