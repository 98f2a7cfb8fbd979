#include "platform/UserLocale.h"

#include <langinfo.h>
#include <locale.h>

namespace platform {

std::string UserMessageLocaleName() {
    // newlocale resolves "" from the environment exactly as setlocale would, without touching
    // the locale of the process.
    const locale_t loc = ::newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return "";
    const char* name = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_MESSAGES), loc);
    std::string result = name != nullptr ? name : "";
    ::freelocale(loc);
    return result;
}

}  // namespace platform
