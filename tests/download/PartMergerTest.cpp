/*
 * Tests CPartMerger, which appends the part files listed under each target into that target on a
 * worker thread and deletes them. MergeAndWait runs one merge on a merger of its own, checks how
 * often the completion callback ran, and returns the result that callback received. The cases
 * cover both copy modes, target and part order, a missing part, an unopenable target, two merges
 * on one merger, and the shared instance.
 */
#include "download/PartMerger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/TextConv.h"
#include "support/ScratchDir.h"

using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

std::string Bytes(size_t size, char seed) {
    std::string bytes(size, '\0');
    // Bytes depend on their position, and the i >> 12 term shifts the pattern every 4096 bytes, so
    // a repeated or misplaced block changes the content.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31 + (i >> 12));
    return bytes;
}

class PartMergerTest : public ::testing::Test {
protected:
    // W gives the wide path that a merge request takes; P gives the same file as a path for
    // reading and writing.
    std::wstring W(const std::string& name) const { return platform::Utf8ToWide((m_dir / name).string()); }
    std::filesystem::path P(const std::string& name) const { return m_dir / name; }

    // Merges on a merger of its own, waits for its end, and counts the completion calls.
    MergeResult MergeAndWait(const MergeRequest& request, bool kernelCopy = true) {
        // Only the first completion sets the promise, so a second call is counted instead of
        // throwing from a second set_value.
        std::atomic<int> calls{0};
        std::promise<MergeResult> done;
        {
            CPartMerger merger;
            merger.SetKernelCopy(kernelCopy);
            EXPECT_TRUE(merger.Merge(request, [&](const MergeResult& result) {
                if (calls.fetch_add(1) == 0) done.set_value(result);
            }));
        }  // the destructor waits for the worker
        EXPECT_EQ(calls.load(), 1);
        return done.get_future().get();
    }

    ScratchDir m_dir;
};

// The kernel copy and the buffer copy must give the same file.
class PartMergerCopyTest : public PartMergerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PartMergerCopyTest, AppendsPartsInRequestOrderAndDeletesThem) {
    const std::string a = Bytes(10, 'a'), b = Bytes(10, 'b'), c = Bytes(5, 'c');
    WriteFile(P("setup.exe_0"), a);
    WriteFile(P("setup.exe_1"), b);
    WriteFile(P("setup.exe_2"), c);
    WriteFile(P("setup.exe"), std::string(100, 'x'));  // an older, longer target is truncated
    MergeRequest request;
    // Under one target, the request keeps the order in which parts were added, and this is the
    // order they are appended in.
    for (const char* part : {"setup.exe_0", "setup.exe_1", "setup.exe_2"}) request.emplace(W("setup.exe"), W(part));
    const MergeResult result = MergeAndWait(request, GetParam());
    // The result pairs the target with the last part listed for it.
    EXPECT_EQ(result, (MergeResult{{W("setup.exe"), W("setup.exe_2")}}));
    EXPECT_EQ(ReadFile(P("setup.exe")), a + b + c);
    for (const char* part : {"setup.exe_0", "setup.exe_1", "setup.exe_2"}) EXPECT_FALSE(std::filesystem::exists(P(part)));
}

TEST_P(PartMergerCopyTest, PartsLargerThanOneCopyStep) {
    // 60 << 20 is 62,914,560 bytes, more than one copy step. EXPECT_TRUE avoids printing both huge
    // strings on a failure.
    const std::string big = Bytes(60u << 20, 'q'), tail = Bytes(1000, 't');
    WriteFile(P("big.exe_0"), big);
    WriteFile(P("big.exe_1"), tail);
    MergeRequest request{{W("big.exe"), W("big.exe_0")}, {W("big.exe"), W("big.exe_1")}};
    MergeAndWait(request, GetParam());
    EXPECT_TRUE(ReadFile(P("big.exe")) == big + tail);
}

// The bytes a text-mode stream changes: 0x0A gains a 0x0D before it, and 0x1A ends a read.
TEST_P(PartMergerCopyTest, LineEndAndEndOfFileBytesArriveUnchanged) {
    const std::string first("\x1a\n\r\n\x1a\r", 6), second("\r\n\0\x1a\n", 5), third("\n", 1);
    WriteFile(P("t.exe_0"), first);
    WriteFile(P("t.exe_1"), second);
    WriteFile(P("t.exe_2"), third);
    MergeAndWait({{W("t.exe"), W("t.exe_0")}, {W("t.exe"), W("t.exe_1")}, {W("t.exe"), W("t.exe_2")}}, GetParam());
    EXPECT_EQ(ReadFile(P("t.exe")), first + second + third);
}

INSTANTIATE_TEST_SUITE_P(Copy, PartMergerCopyTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Kernel" : "Buffer"; });

TEST_F(PartMergerTest, SinglePartReplacesAnOlderTarget) {
    WriteFile(P("setup.exe"), "older version of the setup");
    WriteFile(P("setup.exe_0"), "new");
    // The target is longer than the single part, so this checks that it is truncated and not left
    // with a stale tail.
    const MergeResult result = MergeAndWait({{W("setup.exe"), W("setup.exe_0")}});
    EXPECT_EQ(result, (MergeResult{{W("setup.exe"), W("setup.exe_0")}}));
    EXPECT_EQ(ReadFile(P("setup.exe")), "new");
    EXPECT_FALSE(std::filesystem::exists(P("setup.exe_0")));
}

TEST_F(PartMergerTest, MissingMiddlePartStopsTheMerge) {
    WriteFile(P("z.exe_0"), "first");
    WriteFile(P("z.exe_2"), "third");
    WriteFile(P("zz.exe_0"), "later target");
    MergeRequest request{{W("z.exe"), W("z.exe_0")}, {W("z.exe"), W("z.exe_1")}, {W("z.exe"), W("z.exe_2")},
                         {W("zz.exe"), W("zz.exe_0")}};
    // The merge stops at the missing z.exe_1. z.exe keeps only the first part, the part already
    // appended is deleted, the part after the gap stays, and zz.exe is never reached.
    const MergeResult result = MergeAndWait(request);
    EXPECT_EQ(result, (MergeResult{{W("z.exe"), W("z.exe_2")}}));
    EXPECT_EQ(ReadFile(P("z.exe")), "first");
    EXPECT_FALSE(std::filesystem::exists(P("z.exe_0")));
    EXPECT_TRUE(std::filesystem::exists(P("z.exe_2")));
    EXPECT_TRUE(std::filesystem::exists(P("zz.exe_0")));  // later targets are not handled
    EXPECT_FALSE(std::filesystem::exists(P("zz.exe")));
}

TEST_F(PartMergerTest, MissingFirstPartLeavesAnEmptyTarget) {
    WriteFile(P("f.exe"), "older");
    WriteFile(P("f.exe_1"), "second");
    // The older target is still truncated although its first part is missing; the merge stops
    // there and f.exe_1 stays.
    const MergeResult result = MergeAndWait({{W("f.exe"), W("f.exe_0")}, {W("f.exe"), W("f.exe_1")}});
    EXPECT_EQ(result, (MergeResult{{W("f.exe"), W("f.exe_1")}}));
    EXPECT_EQ(ReadFile(P("f.exe")), "");
    EXPECT_TRUE(std::filesystem::exists(P("f.exe")));
    EXPECT_EQ(ReadFile(P("f.exe_1")), "second");
}

TEST_F(PartMergerTest, TwoTargetsInAscendingOrder) {
    WriteFile(P("b.exe_0"), "b0");
    WriteFile(P("b.exe_1"), "b1");
    WriteFile(P("a.exe_0"), "a0");
    // Inserted b first: the merge still handles a.exe first; each keeps its parts' order.
    MergeRequest request;
    request.emplace(W("b.exe"), W("b.exe_0"));
    request.emplace(W("b.exe"), W("b.exe_1"));
    request.emplace(W("a.exe"), W("a.exe_0"));
    const MergeResult result = MergeAndWait(request);
    // a.exe comes first because the request orders targets ascending, and each target's entry
    // names its last listed part.
    EXPECT_EQ(result, (MergeResult{{W("a.exe"), W("a.exe_0")}, {W("b.exe"), W("b.exe_1")}}));
    EXPECT_EQ(ReadFile(P("a.exe")), "a0");
    EXPECT_EQ(ReadFile(P("b.exe")), "b0b1");
}

TEST_F(PartMergerTest, UnopenableTargetStillCompletesOnce) {
    WriteFile(P("t.exe_0"), "0");
    WriteFile(P("t.exe_1"), "1");
    std::filesystem::create_directories(P("t.exe/inside"));  // a folder cannot be opened as the target
    // A directory at the target path makes opening it fail. The completion still runs once with
    // one entry, and the parts stay.
    const MergeResult result = MergeAndWait({{W("t.exe"), W("t.exe_0")}, {W("t.exe"), W("t.exe_1")}});
    EXPECT_EQ(result.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(P("t.exe_0")));
}

TEST_F(PartMergerTest, EachMergeCallsOnlyItsOwnCompletion) {
    WriteFile(P("one.exe_0"), "1");
    WriteFile(P("two.exe_0"), "2");
    std::atomic<int> first{0}, second{0};
    {
        // The destructor waits for both merges on this one merger, and each callback runs once,
        // for its own request only.
        CPartMerger merger;
        merger.Merge({{W("one.exe"), W("one.exe_0")}}, [&](const MergeResult&) { ++first; });
        merger.Merge({{W("two.exe"), W("two.exe_0")}}, [&](const MergeResult&) { ++second; });
    }
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 1);
    EXPECT_EQ(ReadFile(P("two.exe")), "2");
}

TEST(PartMergerInstance, OneSharedInstanceUntilReleased) {
    CPartMerger* first = CPartMerger::Instance();
    EXPECT_EQ(CPartMerger::Instance(), first);
    // After Release, Instance still returns an instance; the closing Release matches this second
    // Instance call.
    CPartMerger::Release();
    EXPECT_NE(CPartMerger::Instance(), nullptr);
    CPartMerger::Release();
}

}  // namespace
