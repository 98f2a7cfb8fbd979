// The shipped exe run from a folder named in four scripts (one character beyond U+FFFF) and from
// a folder path of more than 300 characters: it declares itself long-path aware, comes up with
// its drawn main window, and marks its compatibility under its whole path, not one cut at 260.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "platform/FilePath.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Path of the exe under test, supplied as a build definition; the test copies it rather than
// running it in place.
const wchar_t* const kShippedExe = MOVELO_SHIPPED_EXE;
const wchar_t* const kMainWindowClass = L"VantorelLayeredPopup";
const wchar_t* const kMainWindowTitle = L"Vantorel Movelo Setup";
// Each value under this key is named by an exe's full path and holds a DWORD; MarkOf reads one by
// that name.
const wchar_t* const kCompatibilityKey =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";

// Outside Wine a desktop is always assumed; Wine, detected by ntdll exporting wine_get_version,
// needs DISPLAY set to show windows.
bool HasDisplay() {
    const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !wine || ::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0;
}

// Returns the first visible top-level window of the process whose class and title both match, or
// nullptr; the callback returns FALSE to stop the enumeration once it is found.
HWND MainWindowOf(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hWnd, &owner);
            wchar_t name[64] = {};
            wchar_t title[128] = {};
            ::GetClassNameW(hWnd, name, 64);
            ::GetWindowTextW(hWnd, title, 128);
            if (owner != s->pid || !::IsWindowVisible(hWnd) || std::wstring(name) != kMainWindowClass ||
                std::wstring(title) != kMainWindowTitle)
                return TRUE;
            s->found = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls every 100 ms until the limit passes, then checks once more, so a condition that becomes
// true right at the deadline still counts.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// Samples a 7 by 7 grid at eighths of the rectangle, leaving out its edges: for left 100 and width
// 800 the columns run from 200 to 800. Returns how many distinct colours the 49 points show.
size_t ColoursIn(const RECT& rc) {
    std::set<COLORREF> colours;
    HDC screen = ::GetDC(nullptr);
    for (int i = 1; i < 8; ++i) {
        for (int j = 1; j < 8; ++j) {
            colours.insert(::GetPixel(screen, rc.left + (rc.right - rc.left) * i / 8,
                                      rc.top + (rc.bottom - rc.top) * j / 8));
        }
    }
    ::ReleaseDC(nullptr, screen);
    return colours.size();
}

// Maps the exe as data only and returns its manifest resource (type 24, id 1), or an empty string
// when the file cannot be mapped or has none.
std::string Manifest(const fs::path& exe) {
    HMODULE image =
        ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) return "";
    std::string text;
    if (HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */))
        text.assign(static_cast<const char*>(::LockResource(::LoadResource(image, found))),
                    ::SizeofResource(image, found));
    ::FreeLibrary(image);
    return text;
}

// The compatibility mark's value for `exe`, or -1 when there is none.
long long MarkOf(const std::wstring& exe) {
    // Yields -1 when the value is absent or is not a DWORD, so the test can tell an unmarked path
    // from any mark.
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kCompatibilityKey, exe.c_str(), RRF_RT_REG_DWORD,
                                          nullptr, &value, &size);
    return status == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

struct Place {
    const char* label;
    std::wstring folder;  // below the scratch folder
};

}  // namespace

TEST(ShippedExeAnyFolder, ItComesUpAndMarksItsWholePath) {
    if (!HasDisplay()) GTEST_SKIP() << "no display for Wine's windows";
    EXPECT_NE(Manifest(kShippedExe).find("<longPathAware"), std::string::npos);
    std::wstring longFolder;
    // Five segments, 'a' to 'e', of 65 characters each make 325; with "Downloads" the folder is
    // 334 characters, past both 260 and 300.
    for (wchar_t c = L'a'; c < L'f'; ++c) longFolder += std::wstring(1, c) + std::wstring(63, L'-') + L"\\";
    const Place places[] = {
        {"other scripts", L"J\u00fcrgen \u65e5\u672c \U0001F600"},
        {"longer than 300", longFolder + L"Downloads"},
    };
    // Start-up marks only where the key is already there, as Windows' assistant made it.
    HKEY key = nullptr;
    // Opens the key, or creates it when it is absent, so that start-up finds a key to mark in.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kCompatibilityKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    for (const Place& place : places) {
        SCOPED_TRACE(place.label);
        testsupport::ScratchDir dir;
        const fs::path folder = dir.Path() / place.folder;
        fs::create_directories(folder);
        const fs::path exe = folder / L"VantorelMoveloSetup.exe";
        ASSERT_TRUE(fs::copy_file(kShippedExe, exe));
        // Only the long case has a folder past 260 characters, and there the whole exe path must
        // also exceed 300.
        if (place.folder.size() > 260) {
            EXPECT_GT(exe.wstring().size(), 300u);
        }

        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
        // Windows takes no current folder past MAX_PATH: the long case starts in ours.
        const bool longPath = exe.wstring().size() >= MAX_PATH;
        if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              longPath ? nullptr : folder.c_str(), &startup, &process)) {
            const DWORD error = ::GetLastError();
            const bool wine =
                ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
            // Only the long-path case under Wine is skipped; any other failure to start ends the
            // test through FAIL().
            if (longPath && wine) {
                std::printf(
                    "skipped under Wine: a program past %d characters cannot be started (error %lu)\n",
                    MAX_PATH, error);
                continue;
            }
            FAIL() << "the copy did not start: error " << error;
        }
        HWND main = nullptr;
        // The handle is assigned inside the condition, so the window found is kept for measuring.
        EXPECT_TRUE(WaitFor([&] { return (main = MainWindowOf(process.dwProcessId)) != nullptr; },
                            std::chrono::seconds(60)))
            << "no main window";
        if (main != nullptr) {
            RECT rc = {};
            ASSERT_TRUE(::GetWindowRect(main, &rc));
            EXPECT_TRUE(WaitFor([&] { return ColoursIn(rc) >= 4; }, std::chrono::seconds(20)))
                << "the main window shows " << ColoursIn(rc) << " colours";
        }
        // The mark is looked up under the full path; a name cut at 260 characters would not match,
        // and MarkOf would give -1.
        EXPECT_EQ(MarkOf(exe.wstring()), 1);
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 10000);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
        ::RegDeleteValueW(key, exe.c_str());
    }
    ::RegCloseKey(key);
}
