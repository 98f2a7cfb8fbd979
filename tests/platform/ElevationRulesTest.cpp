// The decisions behind the elevation boundary that no test machine can show for real (a second
// account at the desktop, an integrity level, an object made by another user): whose folders the
// installer uses, the security descriptors of its named objects, whether a guard found under our
// name was made by an installer, and names nobody can guess.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/DesktopUser.h"
#include "platform/NamedObjectScope.h"
#include "platform/TextConv.h"

using namespace platform;

namespace {

constexpr wchar_t kAdmin[] = L"S-1-5-21-1111-2222-3333-500";
constexpr wchar_t kStandard[] = L"S-1-5-21-1111-2222-3333-1001";

}  // namespace

TEST(ElevationRules, TheDesktopUsersFoldersOnlyWhenAnotherUserSitsThereAndTheirTokenIsAtHand) {
    struct Case {
        const char* label;
        DesktopSession session;
        UserFolderChoice choice;
    };
    const Case cases[] = {
        {"same-account elevation", {kAdmin, kAdmin, true}, UserFolderChoice::Own},
        {"same user, token not opened", {kAdmin, kAdmin, false}, UserFolderChoice::Own},
        {"over the shoulder", {kAdmin, kStandard, true}, UserFolderChoice::DesktopUser},
        {"over the shoulder, no token", {kAdmin, kStandard, false}, UserFolderChoice::OwnSayWhere},
        {"no desktop shell (service session)", {kAdmin, L"", false}, UserFolderChoice::Own},
        {"our own user unknown", {L"", kStandard, true}, UserFolderChoice::Own},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseUserFolders(c.session), c.choice) << c.label;
}

TEST(ElevationRules, TheChainersObjectsAreForTheTokenUserAloneAndAboveUnelevatedCode) {
    EXPECT_EQ(PrivateObjectSddl(kAdmin, true), L"D:P(A;;GA;;;S-1-5-21-1111-2222-3333-500)S:(ML;;NWNR;;;HI)");
    EXPECT_EQ(PrivateObjectSddl(kStandard, false), L"D:P(A;;GA;;;S-1-5-21-1111-2222-3333-1001)");
    // Text that would close the ACE and open another is no SID.
    for (const wchar_t* sid : {L"", L"WD", L"S-1-1-0)(A;;GA;;;WD", L"S-1-5-21;", L"BA"})
        EXPECT_EQ(PrivateObjectSddl(sid, true), L"") << WideToUtf8(sid);
}

TEST(ElevationRules, TheGuardBelongsToTheAdministratorsWhenElevatedAndToTheUserOtherwise) {
    EXPECT_EQ(InstanceGuardSddl(kAdmin, true), L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
    EXPECT_EQ(InstanceGuardSddl(L"", true), L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
    EXPECT_EQ(InstanceGuardSddl(kStandard, false), L"D:P(A;;GA;;;S-1-5-21-1111-2222-3333-1001)");
    EXPECT_EQ(InstanceGuardSddl(L"S-1-1-0)(A;;GA;;;WD", false), L"");
}

TEST(ElevationRules, AGuardFoundUnderOurNameCountsOnlyWhenAnInstallerCanHaveMadeIt) {
    struct Case {
        const char* label;
        const wchar_t* owner;
        bool elevated;
        bool installer;
    };
    const Case cases[] = {
        {"an elevated installer's", L"S-1-5-32-544", true, true},
        {"made by SYSTEM", L"S-1-5-18", true, true},
        {"the same user's unelevated program", kAdmin, true, false},
        {"another user's program", kStandard, true, false},
        {"owner unreadable", L"", true, false},
        {"an unelevated installer of ours", kAdmin, false, true},
        {"an elevated installer, seen unelevated", L"S-1-5-32-544", false, true},
        {"another user's, seen unelevated", kStandard, false, false},
        {"Everyone", L"S-1-1-0", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInstallerGuardOwner(c.owner, kAdmin, c.elevated), c.installer) << c.label;
}

TEST(ElevationRules, FreshNamesLookLikeGuidsAndNeverRepeat) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 200; ++i) {
        const std::wstring name = FreshObjectName(L"MoveloSection");
        ASSERT_EQ(name.size(), std::wstring(L"MoveloSection-").size() + 36) << WideToUtf8(name);
        EXPECT_EQ(name.rfind(L"MoveloSection-", 0), 0u);
        const std::wstring guid = name.substr(14);
        for (size_t at : {8, 13, 18, 23}) EXPECT_EQ(guid[at], L'-') << WideToUtf8(name);
        EXPECT_TRUE(seen.insert(name).second) << WideToUtf8(name);
        // Usable as an object's name on this platform.
        EXPECT_FALSE(SystemObjectName(NamedObjectKind::Section, name).empty());
    }
}
