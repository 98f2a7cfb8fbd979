// The layouts start-up names in the skin folder it sets (its folder, "skin_anima" and the
// system's separator): read from a folder named in four scripts, one character beyond U+FFFF
// among them; and a missing one is named with one separator of the system's kind between folder
// and file, whatever the folder text ends in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "support/ScratchDir.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;

namespace {

constexpr char kLayout[] = "<Window size=\"100,50\"><VerticalLayout name=\"root\"/></Window>";

// Restores the process-wide resource folder.
class ResourceFolder : public ::testing::Test {
protected:
    void TearDown() override { CPaintManagerUI::SetResourcePath(m_strOld.c_str()); }
    std::wstring m_strOld = CPaintManagerUI::GetResourcePath();
};

}  // namespace

TEST_F(ResourceFolder, LayoutsAreReadFromAFolderInOtherScriptsAndNamedWithOneSeparator) {
    testsupport::ScratchDir dir;
    const std::wstring folder =
        platform::FromPath(dir.Path()) + platform::kPathSeparator + L"J\u00fcrgen \u65e5\u672c \U0001F600";
    const std::wstring skin = folder + platform::kPathSeparator + L"skin_anima";
    testsupport::WriteFile(platform::ToPath(skin + platform::kPathSeparator + L"Small.xml"), kLayout);
    const std::wstring sep(1, platform::kPathSeparator);
    struct Case {
        const char* what;
        std::wstring resourcePath;
    };
    const Case cases[] = {
        {"as start-up sets it", skin + sep},
        {"without an end separator", skin},
        {"with two", skin + sep + sep},
        {"ending in a forward slash", skin + L"/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPaintManagerUI::SetResourcePath(c.resourcePath.c_str());
        CDialogBuilder found;
        std::unique_ptr<CControlUI> root(found.Create(L"Small.xml"));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetName(), L"root");
        EXPECT_TRUE(found.GetErrors().empty());

        CDialogBuilder missing;
        EXPECT_EQ(missing.Create(L"Missing.xml"), nullptr);
        ASSERT_EQ(missing.GetErrors().size(), 1u);
        EXPECT_NE(missing.GetErrors()[0].find(skin + sep + L"Missing.xml"), std::wstring::npos);
#ifdef _WIN32
        EXPECT_EQ(missing.GetErrors()[0].find(L"\\/"), std::wstring::npos);
#endif
    }
}
