#pragma once
// What a demo setup program carries: the files it installs and its own settings, appended to the
// program's bytes before the program is signed, so the signature covers them too:
//
//   [program][file bytes, in index order][index text][index size, 32-bit big-endian][kPayloadMagic]
//
// The index is UTF-8 text, one line each: "file <size> <name>" for a file, "setting <key>=<value>"
// for a setting. A signed program also carries its signature after all that: on Linux the appended
// one of platform/SignatureCheck.h, on Windows Authenticode's certificate table (with the zeros
// that align it); reading skips either.
//
// Errors are values: a program without a payload, or with one that does not add up, reads as
// false. Pure and thread-safe.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace demo {

inline constexpr char kPayloadMagic[] = "~Movelo setup payload~\n";

class CSetupPayload {
public:
    struct CFileSource {
        std::string strName;  // the name in the payload: no "/", no line end, not empty
        std::string strPath;  // where the packer reads it from
    };

    // Reads the payload of the program bytes (a whole program file as it is on disk, signed or
    // not). False when there is none or it is damaged; the payload is then empty.
    bool Parse(const std::string& program);
    // Reads the payload of a program file (UTF-8 path). False when the file cannot be read or
    // Parse fails.
    bool Load(const std::string& path);
    // The payload of the running program (its own image, which is what was checked when it was
    // started from a checked image).
    bool LoadSelf();

    bool HasFile(const std::string& name) const { return m_mapFiles.count(name) != 0; }
    // The bytes of a file; empty when the payload has no such file.
    std::string File(const std::string& name) const;
    // A setting's value, or `fallback` when it is missing or empty.
    std::string Setting(const std::string& key, const std::string& fallback = "") const;
    // A setting that is a whole decimal number from `low` to `high` (0 <= low <= high); `fallback`
    // when it is missing, is not such a number (signs, blanks and other text included) or lies
    // outside that range.
    long SettingNumber(const std::string& key, long fallback, long low, long high) const;
    const std::map<std::string, std::string>& Settings() const { return m_mapSettings; }

    // Writes `programPath`'s bytes followed by a payload of `files` and `settings` to `outPath`
    // (replaced in one step, executable). False, with a reason in `error`, when a name, key or
    // value cannot be stored, a file cannot be read, or the output cannot be written.
    static bool Write(const std::string& programPath, const std::vector<CFileSource>& files,
                      const std::map<std::string, std::string>& settings, const std::string& outPath,
                      std::string& error);

    // The program bytes without their signature, appended or Authenticode (the bytes as they were
    // before signing); the bytes unchanged when they carry none or it does not add up.
    static std::string WithoutSignature(const std::string& program);

private:
    bool ParseIndex(const std::string& index, const std::string& program, size_t dataEnd);

    std::map<std::string, std::string> m_mapFiles;
    std::map<std::string, std::string> m_mapSettings;
};

// Writes a program file in one step (platform/AtomicFile.h), left executable for everyone and
// writable by its owner: the packed setups and the product the demo setup installs.
bool WriteProgramFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace demo
