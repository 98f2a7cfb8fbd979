#include "platform/SignedImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/TextConv.h"

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace platform {
namespace {

// Larger setup programs than this are refused (the signature check reads them as one block).
constexpr size_t kMaxImageSize = static_cast<size_t>(INT_MAX);

class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

int MakeSealableMemory(const std::wstring& path) {
    // The name shows as the running program's image name, so it is the setup file's own name.
    std::string name = WideToUtf8(FileNameOfPath(path));
    if (name.empty()) name = "setup";
    if (name.size() > 200) name.resize(200);
    int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    if (fd < 0 && errno == EINVAL) fd = ::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    return fd;
}

// Copies the whole source; false on a read or write error or when it grows beyond the limit.
bool CopyAll(int from, int to, size_t& copied) {
    std::vector<char> buffer(1 << 20);
    copied = 0;
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        copied += static_cast<size_t>(n);
        if (copied > kMaxImageSize) return false;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

}  // namespace

CSignedImage::~CSignedImage() {
    if (m_hImage >= 0) ::close(static_cast<int>(m_hImage));
}

TrustResult CSignedImage::Load(const std::wstring& path, const std::wstring& trustedRoots,
                               std::unique_ptr<CSignedImage>& image, std::string* signer) {
    image.reset();
    if (signer != nullptr) signer->clear();
    const std::filesystem::path file = ToPath(path);
    if (file.empty()) return TrustResult::Unreadable;
    CFd source(OpenFile(file, FileMode::Read));
    struct stat st {};
    if (source.Get() < 0 || ::fstat(source.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return TrustResult::Unreadable;

    CFd memory(MakeSealableMemory(path));
    size_t size = 0;
    if (memory.Get() < 0 || !CopyAll(source.Get(), memory.Get(), size)) return TrustResult::Unreadable;
    // From here on the copy cannot change: no writes, no growing, no shrinking, no unsealing.
    if (::fcntl(memory.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return TrustResult::Unreadable;

    const TrustResult result = VerifyFileSignature(memory.Get(), path, trustedRoots, signer);
    if (result == TrustResult::Trusted) image.reset(new CSignedImage(memory.Release(), path, size));
    return result;
}

}  // namespace platform
