// The update-check file as the server sends it (the body, through the profile reader) and the
// validators a server's answer carries: the addresses and digests read from any body are well
// formed, and a validator is only ever one of the two header values, and usable in a request.
#include <string>

#include "FuzzInput.h"
#include "FuzzSupport.h"
#include "download/ExpectedDigest.h"
#include "download/RemoteProbe.h"
#include "download/UpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::CFuzzInput input(data, size);
    const std::string etag = input.ConsumeRandomLengthString(300);
    const std::string lastModified = input.ConsumeRandomLengthString(300);
    const std::string validator = ChooseValidator(etag, lastModified);
    FUZZ_CHECK(validator.empty() || validator == etag || validator == lastModified);
    FUZZ_CHECK(validator.empty() || IsUsableValidator(validator));
    FUZZ_CHECK(validator.find_first_of("\r\n") == std::string::npos);

    const std::string body = input.ConsumeRemainingBytesAsString();
    const std::string path = fuzzsupport::ScratchFolder() + "installFile.ini";
    fuzzsupport::WriteFile(path, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    std::string offline;
    UrlSizeMap map;
    DigestMap digests;
    FUZZ_CHECK(ReadUpdateCheckFile(std::wstring(path.begin(), path.end()), offline, map, &digests));
    for (const auto& [address, bytes] : map) FUZZ_CHECK(bytes == 0);
    for (const auto& [name, digest] : digests) {
        FUZZ_CHECK(!name.empty());
        Sha256Digest again{};
        FUZZ_CHECK(ParseSha256Hex(Sha256Hex(digest), again) && again == digest);
    }
    return 0;
}
