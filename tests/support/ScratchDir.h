/*
 * Gives each test its own private folder under the system temp folder and deletes it when the
 * object is destroyed. The constructor tries up to 100 random names and aborts the process if none
 * can be created. WriteFile and ReadFile read and write whole files as raw bytes inside that
 * folder.
 */
#pragma once
// A fresh folder for one test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace testsupport {

class ScratchDir {
public:
    // create_directory answers true only for a folder it made, so a name taken meanwhile is
    // never shared.
    ScratchDir() {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate = base / ("movelo-test-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                // Replacing the permissions with owner_all leaves the folder readable and writable
                // by its owner only.
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace, ec);
                m_path = candidate;
                return;
            }
        }
        std::abort();
    }
    ~ScratchDir() {
        std::error_code ec;
        // Passing an error code lets a folder that cannot be removed stay behind instead of
        // throwing from the destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would delete the folder while the original still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Creates any missing parent folders, so a test can write to a nested path in one call.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream has no bytes and the result is empty.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
