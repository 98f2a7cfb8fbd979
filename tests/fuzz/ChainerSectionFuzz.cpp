// The chainer's shared section, which the framework installer (another process of the user)
// writes: the installer reads its fields as the protocol loop does (finished flags, progress,
// result, message and its data) and answers a message. The other process may also shrink the
// section or the mutex under the installer; that must end the wait, not the installer.
//
// Input: [flags][section size, 16-bit little-endian][mutex size][section contents...]
// flags bit 0 shrinks the section to its size, bit 1 the mutex to its size.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/NamedObjectScope.h"
#include "runners/ChainerLayout.h"
#include "runners/MmioChainer.h"

namespace {

constexpr const wchar_t* kSection = L"FuzzSection";
constexpr const wchar_t* kEvent = L"FuzzEvent";
constexpr size_t kHeader = 4;

// Opens the named object as another process of the same user can.
int OpenObject(platform::NamedObjectKind kind, const std::wstring& name) {
    const int fd = ::shm_open(platform::SystemObjectName(kind, name).c_str(), O_RDWR, 0);
    FUZZ_CHECK(fd >= 0);
    return fd;
}

void Shrink(platform::NamedObjectKind kind, const std::wstring& name, size_t size) {
    const int fd = OpenObject(kind, name);
    FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(size)) == 0);
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetNamedObjectScope(L"fuzz" + std::to_wstring(::getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const uint8_t flags = data[0];
    const size_t sectionSize = data[1] | (size_t{data[2]} << 8);
    const size_t mutexSize = data[3];
    const size_t contents = std::min(size - kHeader, chainer::kSectionSize);

    MmioChainer chainer(kSection, kEvent);
    // The framework installer's side writes its fields, then perhaps shrinks what it can.
    const int section = OpenObject(platform::NamedObjectKind::Section, kSection);
    FUZZ_CHECK(::pwrite(section, data + kHeader, contents, 0) == static_cast<ssize_t>(contents));
    ::close(section);
    if (flags & 1) Shrink(platform::NamedObjectKind::Section, kSection, sectionSize);
    if (flags & 2)
        Shrink(platform::NamedObjectKind::Mutex, std::wstring(kEvent) + chainer::kMutexSuffix, mutexSize);

    chainer.IsDone();
    chainer.GetProgress();
    chainer.GetResult();
    uint32_t code = 0;
    uint32_t length = 0;
    std::vector<uint8_t> message;
    chainer.GetMessage(code, message, length);
    if (code != 0) {
        FUZZ_CHECK(message.empty() || message.size() == length);
        if (!message.empty() && !(flags & 1)) {
            // What the section held: the input's bytes, zeros past them.
            std::vector<uint8_t> written(data + kHeader, data + kHeader + contents);
            written.resize(chainer::kSectionSize);
            FUZZ_CHECK(length <= chainer::kSectionSize - chainer::kMessageData);
            FUZZ_CHECK(std::equal(message.begin(), message.end(), written.begin() + chainer::kMessageData));
        }
        chainer.PutResponse(chainer::kAnswerNo);
    }
    return 0;
}
