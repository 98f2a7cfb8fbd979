#pragma once
// Joins the part files of downloaded targets on a worker thread of its own: a target with one part
// gets the part renamed to it; a target with several becomes its parts' bytes in request order
// (the first part is renamed to the target, the others are appended by the kernel's
// copy_file_range where it serves, else through a 25 MiB buffer, and deleted). A target joined
// loses its parts record (PartsRecord.h) too.
// One process-wide instance, made on first use.
#include <boost/signals2/signal.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "state/FailureReason.h"

// Target path -> part path, parts of one target in the order the caller inserts them (the order
// of their bytes in the target).
using MergeRequest = std::multimap<std::wstring, std::wstring>;
// Target path -> its last part, for every target handled, ascending by target path.
using MergeResult = std::map<std::wstring, std::wstring>;

class CPartMerger {
public:
    using CompletionFn = std::function<void(const MergeResult&)>;
    // The same with why the join failed: the first target whose part could not be moved in place,
    // opened or appended (no failure when every target was joined).
    using OutcomeFn = std::function<void(const MergeResult&, const FailureReason&)>;

    // Bytes of one copy step, and of the buffer the plain read/write copy uses.
    static constexpr size_t kCopyBlock = 26214400;  // 25 MiB

    CPartMerger() = default;
    // Waits for a running merge.
    ~CPartMerger();
    CPartMerger(const CPartMerger&) = delete;
    CPartMerger& operator=(const CPartMerger&) = delete;

    // The shared instance (thread-safe); Release destroys it, waiting for its merge.
    static CPartMerger* Instance();
    static void Release();

    // Copies the request, waits for an earlier merge to end, starts the merge and returns true at
    // once. `completion` is called exactly once, on the merger's thread, with the targets reached
    // (also when the merge stops early at a target or part that cannot be opened). It must not call
    // Merge or Release itself. Any thread.
    bool Merge(const MergeRequest& request, const CompletionFn& completion);
    bool Merge(const MergeRequest& request, const OutcomeFn& completion);

    // Tests: false makes every append use the plain read/write copy instead of the kernel's.
    void SetKernelCopy(bool on) { m_bKernelCopy = on; }

private:
    void Work();
    // False when the merge must stop (the target or a part could not be opened).
    // `buffer` is made by the first group with several parts and kept for the rest of the merge.
    // `failure` is set on the first failure (also one that lets the merge go on).
    bool JoinGroup(const std::wstring& target, const std::vector<std::wstring>& parts,
                   std::unique_ptr<char[]>& buffer, FailureReason& failure);
    void Complete(const MergeResult& result, const FailureReason& failure);

    std::wstring m_strCurrentTarget;
    MergeRequest m_mapRequest;
    std::thread m_thWorker;
    boost::signals2::signal<void(const MergeResult&, const FailureReason&)> m_sigDone;
    std::mutex m_mtxMerge;  // one Merge call at a time
    bool m_bKernelCopy = true;
};
