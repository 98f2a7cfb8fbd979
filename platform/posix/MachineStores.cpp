// Linux has no machine stores apart from the user's: the checks take the roots they are given.
#include "platform/SignaturePolicy.h"

namespace platform {

bool ShouldUseMachineStores() {
    return false;
}

}  // namespace platform
