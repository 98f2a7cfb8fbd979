#pragma once
// The user's language settings, as a locale name. Thread-safe, as long as no thread changes the
// environment at the same time.
#include <string>

namespace platform {

// The name of the user's message locale, such as "de_DE.UTF-8" or "zh_CN".
// POSIX: the locale the C library picks for messages from the environment (LC_ALL, then
// LC_MESSAGES, then LANG; empty variables are skipped); "C" when none is set; empty text when the
// named locale is not installed (the C library would refuse it too).
// Windows: the user default locale's ISO 639 language and ISO 3166 country, joined by "_".
std::string UserMessageLocaleName();

}  // namespace platform
