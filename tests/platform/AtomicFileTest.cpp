// Replacing a file as a whole, on both platforms: the new bytes or the old, and never a temporary
// file left behind.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScratchDir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

size_t EntriesIn(const std::filesystem::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

}  // namespace

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneWhole) {
    ScratchDir dir;
    const std::string binary("a\r\nb\x1A\0c", 7);
    ASSERT_TRUE(WriteFileAtomically(dir / "record", binary));
    EXPECT_EQ(ReadFile(dir / "record"), binary) << "bytes as given, in binary";
    ASSERT_TRUE(WriteFileAtomically(dir / "record", "second"));
    EXPECT_EQ(ReadFile(dir / "record"), "second");
    ASSERT_TRUE(WriteFileAtomically(dir / "record", ""));
    EXPECT_EQ(ReadFile(dir / "record"), "");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file stays";
}

TEST(AtomicFile, AFailureLeavesTheOldFileAndNoTemporaryOne) {
    ScratchDir dir;
    EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "record", "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    // A folder stands where the file would go: the rename cannot replace it.
    std::filesystem::create_directory(dir / "taken");
    WriteFile(dir / "taken" / "inside", "kept");
    EXPECT_FALSE(WriteFileAtomically(dir / "taken", "x"));
    EXPECT_EQ(ReadFile(dir / "taken" / "inside"), "kept");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}
