#pragma once
// Where the test servers see a file of the test's. They run on the Linux side; under Wine a
// Windows path is a different name for a Unix file, so a document root or an alias given to nginx
// must be translated.
#include <filesystem>
#include <string>

namespace testsupport {

// The host name in the servers' addresses. Schannel under Wine does not match the certificate's
// IP entry, so the Windows tests ask for the name.
#ifdef _WIN32
inline constexpr const char* kServerHost = "localhost";
#else
inline constexpr const char* kServerHost = "127.0.0.1";
#endif

#ifdef _WIN32
// The Unix path Wine maps `path` to; empty when Wine does not know it.
std::string ServerPath(const std::filesystem::path& path);
#else
inline std::string ServerPath(const std::filesystem::path& path) {
    return path.string();
}
#endif

}  // namespace testsupport
