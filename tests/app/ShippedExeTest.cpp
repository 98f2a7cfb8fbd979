// The shipped exe (the stripped copy) run as a user runs it, alone in a folder with nothing beside
// it: it comes up with its drawn main window from the skin it carries. A copy whose skin resource
// was damaged, cut short of a layout or removed shows a native error message that names what is
// wrong, and ends with a code other than 0 once the message is answered.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "platform/FileOpen.h"
#include "platform/FilePath.h"
#include "support/ScratchDir.h"
#include "support/Ustar.h"

namespace fs = std::filesystem;

namespace {

const wchar_t* const kShippedExe = MOVELO_SHIPPED_EXE;
// Every window of the toolkit's desktop backend has this class; the main window is told by its title.
const wchar_t* const kMainWindowClass = L"VantorelLayeredPopup";
const wchar_t* const kMainWindowTitle = L"Vantorel Movelo Setup";
const WORD kResourceLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr DWORD kExitSkinUnusable = 1603;

bool HasDisplay() {
    // Wine needs an X display for windows; real Windows always has a desktop.
    const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !wine || ::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0;
}

// The first visible top-level window of the process whose class is `className`.
HWND FindWindowOf(DWORD pid, const wchar_t* className) {
    struct Search {
        DWORD pid;
        const wchar_t* className;
        HWND found;
    } search{pid, className, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hWnd, &owner);
            wchar_t name[64] = {};
            ::GetClassNameW(hWnd, name, 64);
            if (owner != s->pid || !::IsWindowVisible(hWnd) || std::wstring(name) != s->className)
                return TRUE;
            wchar_t title[128] = {};
            ::GetWindowTextW(hWnd, title, 128);
            if (std::wstring(name) == kMainWindowClass && std::wstring(title) != kMainWindowTitle) return TRUE;
            s->found = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// The texts of a message box's children (its message is a static control).
std::wstring ChildTexts(HWND box) {
    std::wstring texts;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t text[2048] = {};
            ::GetWindowTextW(child, text, 2048);
            *reinterpret_cast<std::wstring*>(param) += std::wstring(text) + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// How many distinct colours a grid of points inside the rectangle shows on the screen.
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

class ShippedExeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no display for Wine's windows";
        m_exe = m_dir.Path() / L"VantorelMoveloSetup.exe";
        ASSERT_TRUE(fs::copy_file(kShippedExe, m_exe));
    }
    void TearDown() override {
        if (m_process.hProcess != nullptr) {
            if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(m_process.hProcess, 1);
            ::WaitForSingleObject(m_process.hProcess, 10000);
            ::CloseHandle(m_process.hProcess);
            ::CloseHandle(m_process.hThread);
        }
    }

    // Replaces the copy's skin resource by `bytes`, or removes it (nullptr).
    void ReplaceSkin(const std::string* bytes) {
        HANDLE update = ::BeginUpdateResourceW(m_exe.c_str(), FALSE);
        ASSERT_NE(update, nullptr) << ::GetLastError();
        ASSERT_TRUE(::UpdateResourceW(update, MAKEINTRESOURCEW(10) /* RT_RCDATA */, L"SKIN_ANIMA",
                                      kResourceLanguage,
                                      bytes != nullptr ? const_cast<char*>(bytes->data()) : nullptr,
                                      bytes != nullptr ? static_cast<DWORD>(bytes->size()) : 0))
            << ::GetLastError();
        ASSERT_TRUE(::EndUpdateResourceW(update, FALSE)) << ::GetLastError();
    }

    // Whether the copy still holds a skin resource.
    bool StillCarriesSkin() const {
        HMODULE image = ::LoadLibraryExW(m_exe.c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (image == nullptr) return false;
        const bool carried = ::FindResourceW(image, L"SKIN_ANIMA", MAKEINTRESOURCEW(10)) != nullptr;
        ::FreeLibrary(image);
        return carried;
    }

    // Starts the copy with its own folder as the current folder, as Explorer does.
    void Start() {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + m_exe.wstring() + L"\"";
        ASSERT_TRUE(::CreateProcessW(m_exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     m_dir.Path().c_str(), &startup, &m_process))
            << ::GetLastError();
    }

    DWORD WaitForExit() {
        EXPECT_EQ(::WaitForSingleObject(m_process.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

    // The message box the copy shows: its text, after it was answered with OK.
    std::wstring AnswerErrorBox() {
        HWND box = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (box = FindWindowOf(m_process.dwProcessId, L"#32770")) != nullptr; },
                            std::chrono::seconds(60)))
            << "no message box came up";
        if (box == nullptr) return L"";
        wchar_t title[256] = {};
        ::GetWindowTextW(box, title, 256);
        EXPECT_EQ(std::wstring(title), L"Vantorel Movelo Setup");
        const std::wstring texts = ChildTexts(box);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return texts;
    }

    testsupport::ScratchDir m_dir;
    fs::path m_exe;
    PROCESS_INFORMATION m_process = {};
};

TEST_F(ShippedExeTest, AloneInAFolderItComesUpWithItsWindowsFromTheSkinInside) {
    Start();
    HWND main = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (main = FindWindowOf(m_process.dwProcessId, kMainWindowClass)) != nullptr; },
                std::chrono::seconds(60)))
        << "no main window";
    // Drawn from its layout and pictures: an empty layered window would show only the (plain)
    // screen behind it.
    RECT rc = {};
    ASSERT_TRUE(::GetWindowRect(main, &rc));
    EXPECT_GT(rc.right - rc.left, 100);
    EXPECT_TRUE(WaitFor([&] { return ColoursIn(rc) >= 4; }, std::chrono::seconds(20)))
        << "the main window shows " << ColoursIn(rc) << " colours";
    // Nothing was put beside the exe, nor needed there.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
    EXPECT_EQ(::WaitForSingleObject(m_process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "it ended early";
}

TEST_F(ShippedExeTest, AnUnusableSkinIsNamedInAMessageBoxAndTheExitCodeIsNotZero) {
    // The sound archive, read back from the exe itself.
    HMODULE image =
        ::LoadLibraryExW(m_exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    HRSRC found = ::FindResourceW(image, L"SKIN_ANIMA", MAKEINTRESOURCEW(10));
    ASSERT_NE(found, nullptr);
    const std::string sound(static_cast<const char*>(::LockResource(::LoadResource(image, found))),
                            ::SizeofResource(image, found));
    ::FreeLibrary(image);
    // It is the archive the build packed.
    std::string packed;
    ASSERT_TRUE(platform::ReadFileBytes(platform::Utf8ToPath(MOVELO_SKIN_ARCHIVE), packed));
    EXPECT_TRUE(sound == packed);

    std::string damaged = sound;
    damaged[100] ^= 1;  // in the first header's mode field: its checksum no longer matches
    testsupport::CUstarWriter withoutLayout;
    withoutLayout.AddFile("skin_anima/Config.ini", "[Config]\r\n");
    withoutLayout.AddFile("skin_anima/Language.ini", "Language\r\n");

    struct Case {
        const char* what;
        const std::string* bytes;
        const wchar_t* expected;
    };
    const std::string incomplete = withoutLayout.Bytes();
    const Case cases[] = {
        {"damaged", &damaged, L"the header at byte 0 has a wrong checksum"},
        {"without its main layout", &incomplete, L"lacks \"MainUI.xml\""},
        {"removed", nullptr, L"is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        m_process = {};
        fs::remove(m_exe);
        ASSERT_TRUE(fs::copy_file(kShippedExe, m_exe));
        ReplaceSkin(c.bytes);
        if (c.bytes == nullptr && StillCarriesSkin()) {
            // Wine's UpdateResourceW does not delete a resource; Windows' does.
            std::printf("skipped under Wine: the resource could not be removed from the copy\n");
            continue;
        }
        Start();
        const std::wstring text = AnswerErrorBox();
        EXPECT_NE(text.find(c.expected), std::wstring::npos) << Narrow(text);
        EXPECT_EQ(WaitForExit(), kExitSkinUnusable);
        // No window of the installer's own came up.
        EXPECT_EQ(FindWindowOf(m_process.dwProcessId, kMainWindowClass), nullptr);
    }
}

}  // namespace
