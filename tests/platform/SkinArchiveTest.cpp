// The skin archive reader against archives made by hand (sound ones, and ones broken in exactly
// one way each) and against the archive the build makes with GNU tar from the shipped skin; and
// unpacking into a folder: the bytes land whole, nothing is written from a refused archive, and an
// existing name or a link is never written through.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "platform/SkinArchive.h"
#include "support/ScratchDir.h"
#include "support/Ustar.h"

namespace fs = std::filesystem;
using platform::SkinArchiveEntry;
using platform::SkinArchiveFault;
using testsupport::CUstarWriter;
using testsupport::kUstarBlock;

namespace {

// A failed read is recorded as a non-fatal failure naming the path, and the test carries on with
// whatever the string then holds, so the comparison that follows fails as well.
std::string ReadAll(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadFileBytes(path, bytes)) << path;
    return bytes;
}

// Limits left out are the value-initialized SkinArchiveLimits. Checking the entry list here means
// every case passed through this helper also shows that a refused archive lists nothing.
SkinArchiveFault FaultOf(const std::string& bytes, const platform::SkinArchiveLimits& limits = {}) {
    std::vector<SkinArchiveEntry> entries;
    const platform::SkinArchiveResult result = platform::ReadSkinArchive(bytes, entries, limits);
    // A refused archive lists nothing.
    if (!result.Sound()) {
        EXPECT_TRUE(entries.empty());
    }
    return result.fault;
}

// Four headers, plus one data block each for Config.ini and de.mo, make six blocks of entries; the
// empty file has no data block. The fault table's kEntries counts on this.
std::string SoundArchive() {
    CUstarWriter archive;
    archive.AddFolder("skin_anima");
    archive.AddFile("skin_anima/Config.ini", "[Config]\r\nName=x\r\n");
    archive.AddFile("skin_anima/empty.png", "");
    archive.AddFile("skin_anima/lang/de/LC_MESSAGES/de.mo", std::string(kUstarBlock, 'd'));
    return archive.Bytes();
}

TEST(SkinArchive, ListsFilesAndFoldersWithTheirBytes) {
    CUstarWriter archive;
    archive.AddFolder("skin_anima");
    archive.AddFile("skin_anima/Config.ini", "[Config]\r\n");
    archive.AddFile("skin_anima/empty", "");
    archive.AddFile("skin_anima/block", std::string(kUstarBlock, 'b'));
    // Type '\0' is the old tar form of a plain file and must read as one.
    archive.AddFile("skin_anima/legacy-type", "old", '\0');
    // A name longer than the name field goes into the prefix field, as tar splits it.
    const std::string longName = "skin_anima/" + std::string(90, 'p') + "/" + std::string(80, 'n') + ".xml";
    // The name is 11 + 90 + 1 + 80 + 4 = 186 bytes, past the 100-byte name field. Its only split
    // that fits is at the last slash, giving a 101-byte prefix and an 84-byte name.
    archive.AddFile(longName, "long");
    // A name in non-ASCII UTF-8 must pass the name checks that refuse bytes that are not UTF-8.
    archive.AddFile("skin_anima/Jürgen 日本.txt", "utf-8");
    const std::string bytes = archive.Bytes();

    std::vector<SkinArchiveEntry> entries;
    const platform::SkinArchiveResult result = platform::ReadSkinArchive(bytes, entries);
    ASSERT_TRUE(result.Sound()) << platform::DescribeSkinArchiveResult(result);
    // The folder and the six files.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].name, "skin_anima");
    EXPECT_TRUE(entries[0].bFolder);
    const std::map<std::string, std::string> expected = {
        {"skin_anima/Config.ini", "[Config]\r\n"},
        {"skin_anima/empty", ""},
        {"skin_anima/block", std::string(kUstarBlock, 'b')},
        {"skin_anima/legacy-type", "old"},
        {longName, "long"},
        {"skin_anima/Jürgen 日本.txt", "utf-8"},
    };
    // Entry 0 was checked as the folder. The rest are matched by name, so their order is left
    // open, and ASSERT_EQ stops before at() could throw on an unexpected name.
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_FALSE(entries[i].bFolder) << entries[i].name;
        ASSERT_EQ(expected.count(entries[i].name), 1u) << entries[i].name;
        EXPECT_EQ(entries[i].data, expected.at(entries[i].name));
    }
}

// Each case breaks one thing of a sound archive.
TEST(SkinArchive, RefusesEachKindOfFault) {
    struct Case {
        const char* what;
        std::string bytes;
        SkinArchiveFault fault;
    };
    const std::string sound = SoundArchive();
    // One sound entry "ok" (a header and a data block), then the given header at byte 1024, then
    // the two zero end blocks. The fault thus lies in a header that follows a good one.
    auto withHeader = [](const std::string& header) {
        CUstarWriter archive;
        archive.AddFile("ok", "x");
        std::string bytes = archive.Entries() + header + std::string(2 * kUstarBlock, '\0');
        return bytes;
    };
    // A bare header of size 0 whose type, unless given, is '0', a plain file.
    auto named = [&](const std::string& name, char type = '0') {
        return withHeader(testsupport::UstarHeader(name, 0, type));
    };
    // The fix recomputes the checksum of the header holding the changed byte, found by rounding
    // the offset down to its block: 512 + 257 = 769 gives the header at 512. Without it, every
    // change would read as a checksum fault.
    auto changed = [&](size_t offset, const std::string& text, bool fixChecksum) {
        std::string bytes = sound;
        bytes.replace(offset, text.size(), text);
        if (fixChecksum) testsupport::FixUstarChecksum(bytes, offset / kUstarBlock * kUstarBlock);
        return bytes;
    };
    // Type '5' adds a folder and any other type a file, for the cases where the second name
    // clashes with the first.
    auto twice = [](const std::string& first, char firstType, const std::string& second, char secondType) {
        CUstarWriter archive;
        if (firstType == '5')
            archive.AddFolder(first);
        else
            archive.AddFile(first, "1");
        if (secondType == '5')
            archive.AddFolder(second);
        else
            archive.AddFile(second, "2");
        return archive.Bytes();
    };
    // The second header of the sound archive (the first file) starts at one block; its entries
    // take six blocks.
    const size_t file = kUstarBlock;
    // These are the four headers and two data blocks. The offsets below are into a ustar header:
    // the size field starts at 124, the checksum at 148 and the magic at 257.
    const size_t kEntries = 6 * kUstarBlock;
    std::string bigSize = testsupport::UstarHeader("big", 0, '0');
    bigSize[124] = static_cast<char>(0x80);  // the base-256 form
    // Only the size field may be wrong, so the checksum is made to match it.
    testsupport::FixUstarChecksum(bigSize, 0);

    // The checksum cases leave the checksum unfixed. "Data past the end" claims three data blocks
    // where only the two end blocks follow. "Bytes after the end" changes the last byte of the
    // final zero block. "A header after a lone zero block" shows that a single zero block does not
    // end the archive. The "twice" cases refuse clashing names, including names that differ only
    // in case and a file used as a folder.
    const std::vector<Case> cases = {
        {"nothing", "", SkinArchiveFault::Empty},
        {"a cut block", sound.substr(0, sound.size() - 1), SkinArchiveFault::Length},
        {"a byte of a name changed", changed(file + 20, "X", false), SkinArchiveFault::Checksum},
        {"a checksum that is not octal", changed(file + 148, "00009x", false), SkinArchiveFault::Checksum},
        {"a checksum of zero bytes", changed(file + 148, std::string(8, '\0'), false),
         SkinArchiveFault::Checksum},
        {"GNU's old magic", changed(file + 257, std::string("ustar  \0", 8), true), SkinArchiveFault::Format},
        {"no magic", changed(file + 257, std::string(8, '\0'), true), SkinArchiveFault::Format},
        {"a hard link", named("link", '1'), SkinArchiveFault::Type},
        {"a symbolic link", named("link", '2'), SkinArchiveFault::Type},
        {"a character device", named("dev", '3'), SkinArchiveFault::Type},
        {"a block device", named("dev", '4'), SkinArchiveFault::Type},
        {"a pipe", named("fifo", '6'), SkinArchiveFault::Type},
        {"a pax header", named("pax", 'x'), SkinArchiveFault::Type},
        {"a global pax header", named("pax", 'g'), SkinArchiveFault::Type},
        {"a GNU long name", named("././@LongLink", 'L'), SkinArchiveFault::Type},
        {"an absolute name", named("/etc/passwd"), SkinArchiveFault::Name},
        {"a parent step", named("../outside"), SkinArchiveFault::Name},
        {"a parent step inside", named("a/../../outside"), SkinArchiveFault::Name},
        {"a current step", named("./a"), SkinArchiveFault::Name},
        {"an empty part", named("a//b"), SkinArchiveFault::Name},
        {"a file name ending in a slash", named("a/"), SkinArchiveFault::Name},
        {"an empty name", named(""), SkinArchiveFault::Name},
        {"a drive", named("C:x"), SkinArchiveFault::Name},
        {"a stream", named("a.xml:stream"), SkinArchiveFault::Name},
        {"a backslash", named("a\\..\\..\\b"), SkinArchiveFault::Name},
        {"a network path", named("\\\\host\\share"), SkinArchiveFault::Name},
        {"a device", named("skin/CON"), SkinArchiveFault::Name},
        {"a device with an extension", named("nul.txt"), SkinArchiveFault::Name},
        {"a numbered device", named("lpt1"), SkinArchiveFault::Name},
        {"a trailing dot", named("a."), SkinArchiveFault::Name},
        {"a trailing space", named("a "), SkinArchiveFault::Name},
        {"a control character", named("a\tb"), SkinArchiveFault::Name},
        {"a wildcard", named("a*"), SkinArchiveFault::Name},
        {"not UTF-8", named("a\xff"), SkinArchiveFault::Name},
        {"the same file twice", twice("a", '0', "a", '0'), SkinArchiveFault::Name},
        {"the same name in another case", twice("a.xml", '0', "A.XML", '0'), SkinArchiveFault::Name},
        {"the same folder twice", twice("d", '5', "d", '5'), SkinArchiveFault::Name},
        {"a file where a folder was", twice("d", '5', "d", '0'), SkinArchiveFault::Name},
        {"a file as a folder", twice("f", '0', "f/g", '0'), SkinArchiveFault::Name},
        {"a folder over a file's parent", twice("d/g", '0', "d", '0'), SkinArchiveFault::Name},
        {"a size that is not octal", changed(file + 124, "0000000009x", true), SkinArchiveFault::Size},
        {"a size in base 256", withHeader(bigSize), SkinArchiveFault::Size},
        {"a folder with a size", withHeader(testsupport::UstarHeader("d/", 1, '5')), SkinArchiveFault::Size},
        {"data past the end", withHeader(testsupport::UstarHeader("f", 3 * kUstarBlock, '0')),
         SkinArchiveFault::Size},
        {"no end", sound.substr(0, kEntries), SkinArchiveFault::End},
        {"one zero block", sound.substr(0, kEntries + kUstarBlock), SkinArchiveFault::End},
        {"bytes after the end", changed(sound.size() - 1, "x", false), SkinArchiveFault::End},
        {"a header after a lone zero block",
         sound.substr(0, kEntries) + std::string(kUstarBlock, '\0') + sound, SkinArchiveFault::End},
    };
    // FaultOf also checks that each refused case lists nothing.
    for (const Case& c : cases) EXPECT_EQ(FaultOf(c.bytes), c.fault) << c.what;
    // The unchanged archive is sound, so each refusal above comes from its one change.
    EXPECT_EQ(FaultOf(sound), SkinArchiveFault::None);
}

TEST(SkinArchive, CapsTheFileBytesAndTheNumberOfEntries) {
    CUstarWriter archive;
    // Four files of 100 bytes each give 400 bytes of file data, counted by their size and not by
    // the 512-byte blocks they fill, in four entries.
    for (int i = 0; i < 4; ++i) archive.AddFile("f" + std::to_string(i), std::string(100, 'x'));
    const std::string bytes = archive.Bytes();
    // The first limit caps the file bytes and the second the entries, and both are inclusive.
    // Exactly 400 bytes and 4 entries pass, while 399 bytes, or a cap of 3 entries, is refused as
    // Total.
    EXPECT_EQ(FaultOf(bytes, {400, 4}), SkinArchiveFault::None);
    EXPECT_EQ(FaultOf(bytes, {399, 4}), SkinArchiveFault::Total);
    EXPECT_EQ(FaultOf(bytes, {400, 3}), SkinArchiveFault::Total);
    // The shipped caps leave room for the skin, which is far smaller.
    EXPECT_GE(platform::kMaxSkinArchiveFileBytes, 16u * 1024 * 1024);
}

TEST(SkinArchive, DescribesTheFaultWithWhereItIs) {
    std::string bytes = SoundArchive();
    // One bit of the first file's name is flipped without fixing the checksum, so the message
    // names that header's offset, 512.
    bytes[kUstarBlock + 20] ^= 1;
    std::vector<SkinArchiveEntry> entries;
    platform::SkinArchiveResult result = platform::ReadSkinArchive(bytes, entries);
    EXPECT_EQ(platform::DescribeSkinArchiveResult(result), "the header at byte 512 has a wrong checksum");

    CUstarWriter links;
    // Type '2' is a symbolic link, refused as a Type fault. Its name is plain, so the message
    // repeats it.
    links.AddFile("skin_anima/x", "1", '2');
    result = platform::ReadSkinArchive(links.Bytes(), entries);
    EXPECT_EQ(platform::DescribeSkinArchiveResult(result),
              "the entry \"skin_anima/x\" is neither a file nor a folder");
    // A name that could garble the message is not repeated.
    CUstarWriter control;
    // The name holds an escape character and is refused as a Name fault, so the message points at
    // the header's byte instead of the name.
    control.AddFile("a\x1b[2Jb", "1");
    result = platform::ReadSkinArchive(control.Bytes(), entries);
    EXPECT_EQ(platform::DescribeSkinArchiveResult(result),
              "the header at byte 0 has a name that is not allowed");
}

// The archive the build packs with GNU tar holds the built skin folder, file for file.
TEST(SkinArchive, TheBuiltArchiveHoldsTheBuiltSkinFolder) {
    const std::string bytes = ReadAll(platform::Utf8ToPath(MOVELO_SKIN_ARCHIVE));
    std::vector<SkinArchiveEntry> entries;
    const platform::SkinArchiveResult result = platform::ReadSkinArchive(bytes, entries);
    ASSERT_TRUE(result.Sound()) << platform::DescribeSkinArchiveResult(result);

    // The views point into bytes, which outlives the map.
    std::map<std::string, std::string_view> packed;
    for (const SkinArchiveEntry& entry : entries) {
        // Folders are left out; only file contents are compared.
        if (!entry.bFolder) packed.emplace(entry.name, entry.data);
    }
    // Every shipped file is in it with its bytes (the folder may hold more: tests write there).
    const fs::path built = platform::Utf8ToPath(MOVELO_SKIN_DIR);
    for (const char* name : {"Config.ini", "Language.ini", "MainUI.xml", "DownloadUI.xml", "Main.png",
                             "Main@2x.png", "lang/de/LC_MESSAGES/de.mo", "lang/zh-CN/LC_MESSAGES/zh-CN.mo"}) {
        const std::string key = std::string("skin_anima/") + name;
        ASSERT_EQ(packed.count(key), 1u) << key;
        EXPECT_EQ(packed.at(key), ReadAll(built / name)) << key;
    }
    // The reverse check: each packed file, with "skin_anima/" taken off its name, must match the
    // file in the built folder. A packed file the folder lacks fails inside ReadAll.
    for (const auto& [name, data] : packed) {
        EXPECT_EQ(data, ReadAll(built / name.substr(std::string("skin_anima/").size()))) << name;
    }
}

// Each test gets its own scratch folder; Folder() gives it as the wide string that
// ExtractSkinArchive takes.
class SkinArchiveExtract : public ::testing::Test {
protected:
    std::wstring Folder() const { return m_dir.Path().wstring(); }
    testsupport::ScratchDir m_dir;
};

TEST_F(SkinArchiveExtract, WritesEveryFileWhole) {
    const platform::SkinArchiveResult result = platform::ExtractSkinArchive(SoundArchive(), Folder());
    ASSERT_TRUE(result.Sound()) << platform::DescribeSkinArchiveResult(result);
    EXPECT_EQ(ReadAll(m_dir / "skin_anima/Config.ini"), "[Config]\r\nName=x\r\n");
    // The empty file stays empty and the one-block file keeps exactly 512 bytes, so no block
    // padding is written out.
    EXPECT_EQ(ReadAll(m_dir / "skin_anima/empty.png"), "");
    EXPECT_EQ(ReadAll(m_dir / "skin_anima/lang/de/LC_MESSAGES/de.mo"), std::string(kUstarBlock, 'd'));
}

TEST_F(SkinArchiveExtract, WritesNothingFromARefusedArchive) {
    // The fault is in the last entry: the first ones must not have been written either.
    CUstarWriter archive;
    archive.AddFile("skin_anima/Config.ini", "x");
    // The parent step makes this second entry a Name fault.
    archive.AddFile("skin_anima/../escape", "x");
    EXPECT_EQ(platform::ExtractSkinArchive(archive.Bytes(), Folder()).fault, SkinArchiveFault::Name);
    // Not even the skin_anima folder of the first, sound entry exists, so the whole archive is
    // checked before anything is written.
    EXPECT_TRUE(fs::is_empty(m_dir.Path()));
    // Nor did anything land beside the scratch folder.
    EXPECT_FALSE(fs::exists(m_dir.Path().parent_path() / "escape"));
}

TEST_F(SkinArchiveExtract, NeverWritesThroughANameThatExists) {
    // A file already sits at a name the archive writes.
    testsupport::WriteFile(m_dir / "skin_anima/Config.ini", "before");
    const platform::SkinArchiveResult result = platform::ExtractSkinArchive(SoundArchive(), Folder());
    // Extraction stops with a Write fault naming that entry and leaves its bytes as they were.
    EXPECT_EQ(result.fault, SkinArchiveFault::Write);
    EXPECT_EQ(result.name, "skin_anima/Config.ini");
    EXPECT_EQ(ReadAll(m_dir / "skin_anima/Config.ini"), "before");
}

#ifndef _WIN32
TEST_F(SkinArchiveExtract, NeverWritesThroughALink) {
    testsupport::ScratchDir outside;
    fs::create_directories(m_dir / "skin_anima");
    // The link's target does not exist, so writing through the link would create a file outside
    // the scratch folder.
    fs::create_symlink(outside / "target", m_dir / "skin_anima/Config.ini");
    EXPECT_EQ(platform::ExtractSkinArchive(SoundArchive(), Folder()).fault, SkinArchiveFault::Write);
    EXPECT_FALSE(fs::exists(outside / "target"));
}
#endif

TEST_F(SkinArchiveExtract, NeedsAFolderThatExists) {
    // A folder that does not exist and an empty path are both refused as Write faults.
    EXPECT_EQ(platform::ExtractSkinArchive(SoundArchive(), (m_dir / "missing").wstring()).fault,
              SkinArchiveFault::Write);
    EXPECT_EQ(platform::ExtractSkinArchive(SoundArchive(), L"").fault, SkinArchiveFault::Write);
}

}  // namespace
