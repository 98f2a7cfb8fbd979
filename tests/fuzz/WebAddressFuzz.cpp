// Web addresses from the server (the offline page): any text either is refused or comes out in
// RFC 3986's characters alone, starting with its http or https scheme, and stays as it is when
// made ready again.
#include <string>

#include "FuzzSupport.h"
#include "platform/TextConv.h"
#include "platform/WebAddress.h"

namespace {

bool IsRfc3986Character(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
           std::wstring(L"-._~:/?#[]@!$&'()*+,;=%").find(c) != std::wstring::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // As the server's text arrives, and behind a scheme, so that most inputs reach the parts.
    for (const std::wstring& address :
         {platform::Utf8ToWideLenient(bytes), L"https://" + platform::Utf8ToWideLenient(bytes)}) {
        const std::wstring ready = ShellReadyWebAddress(address);
        FUZZ_CHECK(IsWebAddress(address) == !ready.empty());
        if (ready.empty()) continue;
        for (wchar_t c : ready) FUZZ_CHECK(IsRfc3986Character(c));
        FUZZ_CHECK(ready.compare(0, 7, address, 0, 7) == 0);
        FUZZ_CHECK(ShellReadyWebAddress(ready) == ready);
    }
    return 0;
}
