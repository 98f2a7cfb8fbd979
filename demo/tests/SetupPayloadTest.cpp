// The payload a demo setup carries: written, read back, still found once the program is signed,
// and refused when it does not add up.
#include <gtest/gtest.h>

#include <cstring>

#include "demo/SetupPayload.h"
#include "platform/SignatureCheck.h"
#include "platform/TextConv.h"
#include "support/ScratchDir.h"
#include "support/SigningKeys.h"

namespace {

using demo::CSetupPayload;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Fixture with a fake program and two files to pack: one holding a NUL and a line end, one empty,
// so both binary bytes and zero-length files are carried.
class SetupPayload : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(Program(),
                  "\x7f"
                  "ELF program bytes");
        // The length 14 is given because the text holds a NUL; built from the literal alone the
        // string would stop at "product".
        WriteFile(m_dir / "app.bin", std::string("product\0bytes\n", 14));
        WriteFile(m_dir / "empty.txt", "");
    }
    std::filesystem::path Program() const { return m_dir / "program"; }
    std::filesystem::path Out() const { return m_dir / "setup.exe"; }

    // Packs both files with the given settings into Out, keeping the error for failure messages;
    // the default registry_root holds a blank to show values keep their spaces.
    bool Pack(std::map<std::string, std::string> settings = {{"registry_root", "/var/lib/x y"},
                                                             {"step_ms", "5"}}) {
        std::string error;
        const bool ok = CSetupPayload::Write(
            Program().string(),
            {{"MoveloApp.exe", (m_dir / "app.bin").string()}, {"empty.txt", (m_dir / "empty.txt").string()}},
            settings, Out().string(), error);
        m_strError = error;
        return ok;
    }

    testsupport::ScratchDir m_dir;
    std::string m_strError;
};

TEST_F(SetupPayload, ReadsBackWhatWasPackedSignedOrNot) {
    ASSERT_TRUE(Pack()) << m_strError;
    const std::string packed = ReadFile(Out());
    // rfind with start 0 only matches at position 0, so this checks the packed file starts with
    // the program bytes.
    EXPECT_EQ(packed.rfind("\x7f"
                           "ELF program bytes",
                           0),
              0u)
        << "the program comes first, unchanged";

    testsupport::CSigningKeys keys(m_dir / "pki");
    ASSERT_TRUE(keys.Ok());
    ASSERT_TRUE(keys.Sign(Out()));
    const std::string signedBytes = ReadFile(Out());
    // The signature must verify first, so the parsing below runs on bytes that are really signed.
    ASSERT_EQ(platform::VerifyAppendedSignature(reinterpret_cast<const uint8_t*>(signedBytes.data()),
                                                signedBytes.size(),
                                                platform::Utf8ToWide(keys.TrustedRoots().string())),
              platform::TrustResult::Trusted);
    // Stripping the signature must give back exactly the bytes as packed.
    EXPECT_EQ(CSetupPayload::WithoutSignature(signedBytes), packed);

    // The same checks on the unsigned and the signed bytes: the payload must be found past an
    // appended signature.
    for (const std::string& bytes : {packed, signedBytes}) {
        CSetupPayload payload;
        ASSERT_TRUE(payload.Parse(bytes));
        EXPECT_EQ(payload.File("MoveloApp.exe"), std::string("product\0bytes\n", 14));
        EXPECT_TRUE(payload.HasFile("empty.txt"));
        EXPECT_EQ(payload.File("empty.txt"), "");
        EXPECT_FALSE(payload.HasFile("other"));
        EXPECT_EQ(payload.Setting("registry_root"), "/var/lib/x y");
        EXPECT_EQ(payload.Setting("step_ms", "150"), "5");
        EXPECT_EQ(payload.Setting("missing", "fallback"), "fallback");
    }
}

// A Windows setup is signed after packing: Authenticode pads the file to 8 bytes with zeros and
// puts its certificate table at the end, named by the PE header's data directory 4.
std::string PeHeader(uint16_t optionalMagic) {
    // Builds a minimal PE header: a 0x40-byte DOS header with "MZ" and, at 0x3C, the offset 0x40
    // of the "PE\0\0" signature, then the 20-byte file header and the optional header's magic,
    // little-endian.
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    bytes += std::string("PE\0\0", 4) + std::string(20, '\0');
    bytes += static_cast<char>(optionalMagic & 0xFF);
    bytes += static_cast<char>(optionalMagic >> 8);
    // The data directories start at offset 112 of a PE32+ optional header (magic 0x20B) and 96 of
    // a PE32 one; 16 of 8 bytes follow, less the 2 magic bytes already written.
    const size_t directories = optionalMagic == 0x20B ? 112 : 96;
    bytes += std::string(directories - 2 + 16 * 8, '\0');
    return bytes;
}

// Pads to a multiple of 8 with zeros, then writes the table's offset and size into data directory
// 4, little-endian, and appends the table.
std::string WithCertificateTable(std::string packed, uint16_t optionalMagic, size_t tableSizeSkew) {
    while (packed.size() % 8 != 0) packed.push_back('\0');
    const std::string table = "certificate table: WIN_CERTIFICATE and PKCS#7 bytes";
    // For 0x20B: 0x40 + 24 = 88, + 112 = 200, + 4 * 8 = 232, the offset of directory 4.
    const size_t entry = 0x40 + 24 + (optionalMagic == 0x20B ? 112 : 96) + 4 * 8;
    // A skew of 1 makes the table said to end one byte before the file does; 1000 makes it reach
    // past the end.
    const uint32_t fields[] = {static_cast<uint32_t>(packed.size()),
                               static_cast<uint32_t>(table.size() + tableSizeSkew)};
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < 4; ++i) packed[entry + 4 * f + i] = static_cast<char>(fields[f] >> (8 * i));
    }
    return packed + table;
}

TEST_F(SetupPayload, FoundInAWindowsProgramAfterAuthenticodeSigning) {
    const struct {
        const char* what;
        uint16_t optionalMagic;
        std::string setting;  // its length moves the zeros that align the table
        size_t tableSizeSkew;
        bool found;
    } cases[] = {
        {"64-bit program, aligned by zeros", 0x20B, "5", 0, true},
        {"64-bit program, another alignment", 0x20B, "12345", 0, true},
        {"32-bit program", 0x10B, "5", 0, true},
        {"a table that does not reach the end", 0x20B, "5", 1, false},
        {"a table said to reach past the end", 0x20B, "5", 1000, false},
    };
    // Each case writes its own header as the program, so packing starts from that header.
    for (const auto& c : cases) {
        WriteFile(Program(), PeHeader(c.optionalMagic));
        ASSERT_TRUE(Pack({{"step_ms", c.setting}})) << m_strError;
        // (Signing also changes the header: the table's entry and the checksum.)
        const std::string signedBytes =
            WithCertificateTable(ReadFile(Out()), c.optionalMagic, c.tableSizeSkew);
        CSetupPayload payload;
        // A table whose size does not match the file's end must make Parse fail, and then no file
        // or setting is left.
        EXPECT_EQ(payload.Parse(signedBytes), c.found) << c.what;
        EXPECT_EQ(payload.File("MoveloApp.exe"), c.found ? std::string("product\0bytes\n", 14) : "")
            << c.what;
        EXPECT_EQ(payload.Setting("step_ms"), c.found ? c.setting : "") << c.what;
    }
}

TEST_F(SetupPayload, RefusesWhatDoesNotAddUp) {
    ASSERT_TRUE(Pack());
    const std::string packed = ReadFile(Out());
    const size_t magic = std::strlen(demo::kPayloadMagic);
    // Overwrites the 4-byte big-endian index size just before the magic; e.g. 0x7fffffff is far
    // beyond the file's size.
    auto withIndexSize = [&](uint32_t size) {
        std::string bytes = packed;
        const size_t at = bytes.size() - magic - 4;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(size >> (24 - 8 * i));
        return bytes;
    };
    // Replaces the last match in the packed bytes; returns an empty string when there is none,
    // which Parse must refuse as well.
    auto withIndexText = [&](const std::string& from, const std::string& to) {
        std::string bytes = packed;
        const size_t at = bytes.rfind(from);
        return at == std::string::npos ? std::string() : bytes.replace(at, from.size(), to);
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a program without a payload", ReadFile(Program())},
        {"nothing at all", ""},
        {"only the magic", demo::kPayloadMagic},
        {"an index larger than the file", withIndexSize(0x7fffffff)},
        {"files larger than the program", withIndexText("file 14 ", "file 99 ")},
        {"an unknown line", withIndexText("setting step_ms=5", "settle step_ms=5")},
        {"the end cut off", packed.substr(0, packed.size() - 1)},
    };
    // After each refusal the payload holds neither files nor settings.
    for (const auto& c : cases) {
        CSetupPayload payload;
        EXPECT_FALSE(payload.Parse(c.bytes)) << c.what;
        EXPECT_FALSE(payload.HasFile("MoveloApp.exe")) << c.what;
        EXPECT_EQ(payload.Setting("step_ms"), "") << c.what;
    }
}

TEST_F(SetupPayload, NumberSettingsTakeTheFallbackForAnythingButAWholeNumberInRange) {
    const struct {
        const char* value;
        long expected;
    } cases[] = {
        {"5", 5},    {"0", 0},    {"60000", 60000}, {"007", 7},
        {"", 150},   {"x", 150},  {"12ms", 150},    {" 7", 150},
        {"+7", 150}, {"-1", 150}, {"60001", 150},   {"99999999999999999999999", 150},
    };
    for (const auto& c : cases) {
        // Each value is packed and read back from disk through Load, not from memory.
        ASSERT_TRUE(Pack({{"step_ms", c.value}})) << m_strError;
        CSetupPayload payload;
        ASSERT_TRUE(payload.Load(Out().string()));
        EXPECT_EQ(payload.SettingNumber("step_ms", 150, 0, 60000), c.expected) << '"' << c.value << '"';
    }
    // A payload never parsed has no settings, so the fallback is returned.
    CSetupPayload empty;
    EXPECT_EQ(empty.SettingNumber("step_ms", 150, 0, 60000), 150);
}

// A line end in a value, "=" in a key, "/" in a file name and a file that cannot be read are each
// refused.
TEST_F(SetupPayload, WriteRefusesWhatCannotBeStored) {
    EXPECT_FALSE(Pack({{"key", "two\nlines"}}));
    EXPECT_FALSE(Pack({{"a=b", "c"}}));
    std::string error;
    EXPECT_FALSE(CSetupPayload::Write(Program().string(), {{"sub/dir", Program().string()}}, {},
                                      Out().string(), error));
    EXPECT_FALSE(CSetupPayload::Write(Program().string(), {{"x", (m_dir / "missing").string()}}, {},
                                      Out().string(), error));
    // The reason names the file that could not be read.
    EXPECT_NE(error.find("missing"), std::string::npos);
    // No earlier refusal in this test may have left an output file behind.
    EXPECT_FALSE(std::filesystem::exists(Out())) << "nothing half-written is left";
}

}  // namespace
