// No COM and no DPI awareness here: the desktop gives the scale (toolkit/UiScale.h).
#include "platform/ProcessSetup.h"

namespace platform {

bool EnterComApartment(std::string&) {
    return true;
}

void LeaveComApartment() {}

std::string DescribeDpiAwareness() {
    return "not a setting on this platform";
}

}  // namespace platform
