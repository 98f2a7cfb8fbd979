// No COM and no DPI awareness to set here: the desktop gives the scale (toolkit/UiScale.h).
#include "platform/ProcessSetup.h"

namespace platform {

bool EnterComApartment(std::string&) {
    return true;
}

void LeaveComApartment() {}

std::string MakeProcessDpiAware() {
    return "nothing to set on this platform";
}

}  // namespace platform
