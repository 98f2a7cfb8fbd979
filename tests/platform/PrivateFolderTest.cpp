// Where the private temporary folder goes and who may enter it, as a decision: integrity levels
// and a second account cannot be shown under Wine or on Linux.
#include <gtest/gtest.h>

#include <string>

#include "platform/PrivateFolder.h"

using namespace platform;

TEST(PrivateFolder, ElevatedItGoesToTheSystemsTemporaryFolderForAdministratorsOnly) {
    const std::wstring user = L"C:\\Users\\J\u00fcrgen\\AppData\\Local\\Temp";
    struct Case {
        bool elevated;
        std::wstring windows;
        std::wstring base;
        bool adminOnly;
    } cases[] = {
        {true, L"C:\\Windows", L"C:\\Windows\\Temp", true},
        {true, L"D:\\WINNT\\", L"D:\\WINNT\\Temp", true},
        {false, L"C:\\Windows", user, false},
        // The system's folder unknown: the user's, still locked down.
        {true, L"", user, true},
    };
    for (const Case& c : cases) {
        const PrivateFolderPlan plan = PlanPrivateFolder(c.elevated, user, c.windows);
        EXPECT_EQ(plan.base, c.base) << c.elevated;
        EXPECT_EQ(plan.adminOnly, c.adminOnly) << c.elevated;
    }
}

TEST(PrivateFolder, TheAccessListIsProtectedForSystemAndAdministratorsWithAHighLabel) {
    // P: nothing inherited from above; OICI: files and folders inside inherit it; FA: full access
    // for SY (SYSTEM) and BA (Administrators) and nobody else; ML ... NW;;;HI: no writes from below
    // High integrity.
    EXPECT_EQ(std::wstring(kAdminOnlyFolderSddl), L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)S:(ML;OICI;NW;;;HI)");
    EXPECT_EQ(std::wstring(kAdminOnlyFolderSddlWithoutLabel), L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
}
