// A value looked for in both registry views, the native one first: on the registry model (a 64-bit
// and a 32-bit machine), and on Windows in the real registry, with keys written into each view and
// an expandable text read expanded.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/RegistryStore.h"
#include "platform/RegistryViews.h"
#include "support/ScratchDir.h"
#ifdef _WIN32
#include <windows.h>

#include "platform/WindowsRegistry.h"
#endif

using namespace platform;

namespace {

// The record's place in the native view; kWowPath is the same key under WOW6432Node, which is
// where the 32-bit view of a 64-bit machine resolves kPath.
constexpr wchar_t kPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MoveloViews_is1";
constexpr wchar_t kWowPath[] =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MoveloViews_is1";

// The 64-bit flag leaves every path unchanged on both kinds of machine, so kWowPath is written
// exactly where the redirected look-up will find it.
long Write(IRegistry& registry, const std::wstring& resolvedPath, const std::wstring& text) {
    // Through the 64-bit view, so the path lands exactly where it is given.
    return registry.SetValue(RegHive::LocalMachine, resolvedPath, L"InstallLocation", kKeyWow64_64Key,
                             RegValue{RegType::String, text, 0}, true);
}

}  // namespace

// QueryInBothViews asks with kKeyWow64_64Key first, then with kKeyWow64_32Key, and puts the flag
// that found the value into view, or 0 when neither did. With only the WOW6432Node record on a
// 64-bit model, the first look-up at kPath misses and the second one resolves to kWowPath.
TEST(RegistryViews, TheNativeViewFirstThenTheRedirectedOneOnTheModel) {
    struct Case {
        const char* label;
        bool machine64;
        bool native, wow;  // where a setup recorded itself
        long status;       // what the look-up answers
        const wchar_t* text;
        unsigned view;
    };
    const Case cases[] = {
        {"64-bit setup on 64-bit Windows", true, true, false, kErrorSuccess, L"native", kKeyWow64_64Key},
        {"32-bit setup on 64-bit Windows", true, false, true, kErrorSuccess, L"wow", kKeyWow64_32Key},
        {"both recorded: the native one", true, true, true, kErrorSuccess, L"native", kKeyWow64_64Key},
        {"nothing recorded", true, false, false, kErrorFileNotFound, L"", 0},
        {"32-bit Windows: one registry", false, true, false, kErrorSuccess, L"native", kKeyWow64_64Key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder for each case, so records written for one case are not seen by the next.
        testsupport::ScratchDir dir;
        CRegistryStore registry(dir.Path().wstring(), c.machine64);
        if (c.native) {
            ASSERT_EQ(Write(registry, kPath, L"native"), kErrorSuccess);
        }
        if (c.wow) {
            ASSERT_EQ(Write(registry, kWowPath, L"wow"), kErrorSuccess);
        }
        RegValue value;
        unsigned view = 0;
        EXPECT_EQ(QueryInBothViews(registry, RegHive::LocalMachine, kPath, L"InstallLocation", value, view),
                  c.status);
        // The text is compared only on success; on failure both sides are empty.
        EXPECT_EQ(c.status == kErrorSuccess ? value.text : L"", c.text);
        EXPECT_EQ(view, c.view);
    }
}

#ifdef _WIN32

namespace {

// A key of its own in both views of HKLM, written and removed through the API itself.
class RealRegistryViews : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // A random suffix keeps this key apart from other runs and from anything already under
        // SOFTWARE.
        m_base = L"SOFTWARE\\MoveloViewsTest" + std::to_wstring(random());
        m_path = m_base + L"\\Uninstall";
    }
    void TearDown() override {
        // On 64-bit Windows the two views of HKLM\SOFTWARE are separate keys, so the test key is
        // deleted through each view. substr(9) drops "SOFTWARE\" (nine characters) to name the key
        // relative to the opened SOFTWARE key. Where SOFTWARE cannot be opened with full access,
        // nothing is deleted.
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            HKEY software = nullptr;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) ==
                ERROR_SUCCESS) {
                ::RegDeleteTreeW(software, m_base.substr(9).c_str());
                ::RegCloseKey(software);
            }
        }
    }
    void Put(REGSAM view, DWORD type, const std::wstring& text) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE | view, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminating NUL: the 24 characters of "C:\Program
        // Files\Product" give 50 bytes.
        ASSERT_EQ(
            ::RegSetValueExW(key, L"InstallLocation", 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    // Removes only the value; the key itself stays until TearDown.
    void Remove(REGSAM view) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, KEY_SET_VALUE | view, &key),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegDeleteValueW(key, L"InstallLocation"), ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    // Reads the real registry through CWindowsRegistry, and zeroes view first so a view from an
    // earlier call cannot pass as this call's answer.
    long Look(std::wstring& text, unsigned& view) {
        CWindowsRegistry registry;
        RegValue value;
        view = 0;
        const long status =
            QueryInBothViews(registry, RegHive::LocalMachine, m_path, L"InstallLocation", value, view);
        text = value.text;
        return status;
    }

    std::wstring m_base;
    std::wstring m_path;
};

}  // namespace

TEST_F(RealRegistryViews, BothViewsAreReadTheNativeOneFirst) {
    BOOL wow64 = FALSE;
    ::IsWow64Process(::GetCurrentProcess(), &wow64);
    Put(KEY_WOW64_32KEY, REG_SZ, L"C:\\Program Files (x86)\\Product");
    Put(KEY_WOW64_64KEY, REG_SZ, L"C:\\Program Files\\Product");
    std::wstring text;
    unsigned view = 0;
    ASSERT_EQ(Look(text, view), kErrorSuccess);
    // Both views hold a value, and the native one is reported.
    EXPECT_EQ(view, kKeyWow64_64Key);
    EXPECT_EQ(text, L"C:\\Program Files\\Product");
    // The 32-bit record alone: found in its own view, where the native look-up does not see it.
    Remove(KEY_WOW64_64KEY);
    ASSERT_EQ(Look(text, view), kErrorSuccess);
    EXPECT_EQ(text, L"C:\\Program Files (x86)\\Product");
    EXPECT_EQ(view, kKeyWow64_32Key);
    Remove(KEY_WOW64_32KEY);
    // The keys still exist but hold no value, so the look-up answers not found.
    EXPECT_EQ(Look(text, view), kErrorFileNotFound);
}

TEST_F(RealRegistryViews, AnExpandableTextIsReadExpanded) {
    // The value mixes an accented letter, CJK and a character outside the BMP, so expansion must
    // keep surrogate pairs whole.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"MOVELO_VIEWS_ROOT", L"D:\\J\u00fcrgen \u65e5\u672c \U0001F600"));
    struct Case {
        const wchar_t* stored;
        const wchar_t* read;
    };
    // An unset variable stays as written, and a lone percent sign is not taken as the start of a
    // name.
    const Case cases[] = {
        {L"%MOVELO_VIEWS_ROOT%\\Product", L"D:\\J\u00fcrgen \u65e5\u672c \U0001F600\\Product"},
        {L"%MOVELO_VIEWS_UNSET%\\Product", L"%MOVELO_VIEWS_UNSET%\\Product"},  // as Windows leaves it
        {L"C:\\100%\\Product", L"C:\\100%\\Product"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same value in the native view.
        Put(KEY_WOW64_64KEY, REG_EXPAND_SZ, c.stored);
        std::wstring text;
        unsigned view = 0;
        ASSERT_EQ(Look(text, view), kErrorSuccess);
        EXPECT_EQ(text, c.read);
    }
    // A plain text with the same characters is not expanded.
    Put(KEY_WOW64_64KEY, REG_SZ, L"%MOVELO_VIEWS_ROOT%\\Product");
    std::wstring text;
    unsigned view = 0;
    ASSERT_EQ(Look(text, view), kErrorSuccess);
    EXPECT_EQ(text, L"%MOVELO_VIEWS_ROOT%\\Product");
    ::SetEnvironmentVariableW(L"MOVELO_VIEWS_ROOT", nullptr);
}

#endif
