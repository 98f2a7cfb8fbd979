/*
 * Checks that IsNetFrameworkAtLeast reads the framework's Release number as a DWORD under the Full
 * key, in the registry view a 32-bit program sees, and compares it with kNetFramework452Release.
 * Each case gets a fresh scratch platform, so no value carries over from one case into the next.
 */
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "runners/NetFrameworkCheck.h"
#include "support/ScratchPlatform.h"

using namespace platform;

TEST(NetFrameworkCheck, ReadsTheReleaseNumberInTheProgramsView) {
    constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
    struct Value {
        const wchar_t* name;
        RegValue value;
    };
    struct Case {
        const char* label;
        std::vector<Value> values;  // empty: no key at all
        bool atLeast;
    };
    // 379893 passes and 379892 fails, so the comparison accepts 379893 and refuses one less. A
    // number stored as text, an Install flag on its own, or any other value name counts as no
    // release at all.
    const Case cases[] = {
        {"release 379893", {{L"Release", {RegType::Dword, L"", 379893}}}, true},
        {"release 461808", {{L"Release", {RegType::Dword, L"", 461808}}}, true},
        {"release 379892", {{L"Release", {RegType::Dword, L"", 379892}}}, false},
        {"release as text", {{L"Release", {RegType::String, L"379893", 0}}}, false},
        {"only Install = 1", {{L"Install", {RegType::Dword, L"", 1}}}, false},
        {"Install = 1 as text", {{L"Install", {RegType::String, L"1", 0}}}, false},
        {"key without values", {{L"Other", {RegType::Dword, L"", 1}}}, false},
        {"no key", {}, false},
    };
    for (const Case& c : cases) {
        testsupport::ScratchPlatform scratch;  // a 64-bit machine: the default view is WOW6432Node
        for (const Value& v : c.values)
            ASSERT_EQ(scratch.Registry().SetValue(RegHive::LocalMachine, kKey, v.name, 0, v.value, true),
                      kErrorSuccess);
        EXPECT_EQ(IsNetFrameworkAtLeast(kNetFramework452Release), c.atLeast) << c.label;
    }
    // Recorded only in the 64-bit view: a 32-bit program does not see it.
    testsupport::ScratchPlatform scratch;
    // With kKeyWow64_64Key the value goes past the redirected view that the check reads, so the
    // check never sees it.
    scratch.Registry().SetValue(RegHive::LocalMachine, kKey, L"Release", kKeyWow64_64Key,
                                RegValue{RegType::Dword, L"", 461808}, true);
    EXPECT_FALSE(IsNetFrameworkAtLeast(kNetFramework452Release));
}
