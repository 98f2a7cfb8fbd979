#include "download/PartMerger.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "download/PartsRecord.h"
#include "platform/FileDescriptor.h"
#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/FinalPath.h"
#include "platform/InstallLog.h"
#include "platform/Paths.h"
#include "platform/ProcessWide.h"
#include "platform/TextConv.h"

namespace fs = std::filesystem;

using platform::CFileDescriptor;
using platform::WriteAll;

namespace {

// Reads up to one block at a time and appends what was read, until the part's end or a failure.
// The error number of a failed write; 0 otherwise.
int CopyWithBuffer(int in, int out, char* buffer) {
    for (;;) {
        const ssize_t n = ::read(in, buffer, CPartMerger::kCopyBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        errno = 0;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) return errno != 0 ? errno : EIO;
    }
}

FailureReason JoinFailure(const std::wstring& target, int error) {
    FailureReason failure;
    failure.kind = platform::IsNoSpaceError(error) ? FailureClass::NoDiskSpace : FailureClass::JoinFailed;
    failure.file = platform::WideToUtf8(platform::FileNameOfPath(target));
    failure.code = error;
    return failure;
}

// The kernel copies without passing the bytes through this process. False when it cannot serve
// this pair of files at all (then nothing was copied and the caller falls back to the buffer).
bool CopyInKernel(int in, int out) {
#ifndef __linux__
    (void)in;
    (void)out;
    return false;
#else
    bool copiedAny = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, CPartMerger::kCopyBlock, 0);
        if (n > 0) {
            copiedAny = true;
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        const bool unsupported =
            errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF;
        // A failure after some bytes moved ends this part's copy, like a failed read.
        return copiedAny || !unsupported;
    }
#endif
}

// Renames the first part to the target and opens it for appending (at its end; no O_APPEND, which
// copy_file_range refuses). Without a first part the target is left empty, as a join that stops at
// its first part leaves it; -1 then, and when the target cannot take the part's place.
int OpenFirstPartAsTarget(const std::wstring& target, const std::wstring& firstPart) {
    const fs::path targetPath = platform::ToPath(target), partPath = platform::ToPath(firstPart);
    // The folder may be one the user's unelevated programs write: each file is checked to lie in
    // it once open (no link or junction on the way).
    const std::wstring folder = platform::FolderOfPath(target);
    std::error_code ec;
    if (!fs::exists(partPath, ec)) {
        const int fd = platform::OpenFileIn(target, folder, platform::FileMode::Write);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    if (platform::CheckedFolderPath(folder).empty()) {
        errno = ELOOP;
        return -1;
    }
    fs::rename(partPath, targetPath, ec);
    if (ec) return -1;
    const int fd = platform::OpenFileIn(target, folder, platform::FileMode::WriteExisting);
    if (fd >= 0 && !platform::SeekToEnd(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

CPartMerger::~CPartMerger() {
    if (m_thWorker.joinable()) m_thWorker.join();
}

CPartMerger* CPartMerger::Instance() {
    return platform::ProcessWide<CPartMerger>().Get([] { return new CPartMerger(); });
}

void CPartMerger::Release() {
    platform::ProcessWide<CPartMerger>().Reset();
}

bool CPartMerger::Merge(const MergeRequest& request, const CompletionFn& completion) {
    return Merge(request, OutcomeFn([completion](const MergeResult& result, const FailureReason&) {
                     if (completion) completion(result);
                 }));
}

bool CPartMerger::Merge(const MergeRequest& request, const OutcomeFn& completion) {
    std::lock_guard<std::mutex> lock(m_mtxMerge);
    if (m_thWorker.joinable()) m_thWorker.join();
    m_mapRequest = request;
    m_sigDone.connect(completion);
    m_thWorker = std::thread(&CPartMerger::Work, this);
    return true;
}

void CPartMerger::Work() {
    MergeResult result;
    FailureReason failure;
    std::unique_ptr<char[]> buffer;
    for (auto group = m_mapRequest.begin(); group != m_mapRequest.end();) {
        const auto end = m_mapRequest.upper_bound(group->first);
        std::vector<std::wstring> parts;
        for (auto it = group; it != end; ++it) {
            m_strCurrentTarget = it->first;
            result[it->first] = it->second;
            parts.push_back(it->second);
        }
        const bool joined = JoinGroup(group->first, parts, buffer, failure);
        platform::LogEventF("join", "%s parts=%zu %s", platform::WideToUtf8(group->first).c_str(),
                            parts.size(),
                            joined && !failure.Failed() ? "joined" : DescribeFailure(failure).c_str());
        if (!joined) {
            Complete(result, failure);
            return;
        }
        group = end;
    }
    Complete(result, failure);
}

bool CPartMerger::JoinGroup(const std::wstring& target, const std::vector<std::wstring>& parts,
                            std::unique_ptr<char[]>& buffer, FailureReason& failure) {
    std::error_code ec;
    const std::wstring folder = platform::FolderOfPath(target);
    if (parts.size() == 1) {
        // A failed rename leaves the target missing; the other targets are still joined.
        platform::RemoveFileIn(target, folder);
        if (platform::CheckedFolderPath(folder).empty())
            ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        else
            fs::rename(platform::ToPath(parts.front()), platform::ToPath(target), ec);
        if (!ec) RemovePartsRecord(target);
        if (ec && !failure.Failed()) failure = JoinFailure(target, ec.value());
        return true;
    }
    // The first part becomes the target and the others are appended to it: the same file and the
    // same parts gone as when every part is copied into a fresh target, without copying the first.
    errno = 0;
    CFileDescriptor out(OpenFirstPartAsTarget(target, parts.front()));
    if (out.Get() < 0) {
        if (!failure.Failed()) failure = JoinFailure(target, errno);
        return false;
    }
    // Untouched pages of the buffer cost no memory while the kernel does the copying.
    if (!buffer) buffer.reset(new (std::nothrow) char[kCopyBlock]);
    if (!buffer) {
        std::printf("%s\n", std::bad_alloc().what());
        std::fflush(stdout);
        if (!failure.Failed()) failure = JoinFailure(target, ENOMEM);
        return false;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        CFileDescriptor in(
            platform::OpenFileIn(parts[i], platform::FolderOfPath(parts[i]), platform::FileMode::Read));
        if (in.Get() < 0) {
            if (!failure.Failed()) failure = JoinFailure(target, errno);
            return false;
        }
        int error = 0;
        if (!m_bKernelCopy || !CopyInKernel(in.Get(), out.Get()))
            error = CopyWithBuffer(in.Get(), out.Get(), buffer.get());
        if (error != 0 && !failure.Failed()) failure = JoinFailure(target, error);
        platform::RemoveFileIn(parts[i], platform::FolderOfPath(parts[i]));
    }
    // The parts are gone: nothing is left for the record to describe.
    RemovePartsRecord(target);
    return true;
}

void CPartMerger::Complete(const MergeResult& result, const FailureReason& failure) {
    m_sigDone(result, failure);
    m_sigDone.disconnect_all_slots();
}
