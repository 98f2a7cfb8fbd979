// The installer's own folder dialog on the shipped skin, over a real scratch folder tree: where it
// opens and what it lists (sorted; hidden folders, files and broken links left out), moving into,
// up and to a typed path by mouse and keys, the answer of every way to close it, making a new
// folder and the names it refuses, a folder that cannot be read or written or has gone, scrolling
// the list; and screenshots in English and German.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "DialogOpener.h"
#include "MainWindowTestSupport.h"
#include "i18n/LanguageManager.h"
#include "toolkit/ListUI.h"
#include "ui/FolderChooser.h"
#include "ui/FolderDialog.h"

namespace uitest {
namespace {

using namespace DuiLib;

const wchar_t* const kDialog = CFolderDialog::kClassName;
const wchar_t* const kNoFolder = L"There is no folder at this path.";
const wchar_t* const kUnreadable = L"This folder cannot be read.";
const wchar_t* const kBadName = L"A folder name cannot be empty, \".\" or \"..\", or contain \"/\".";
const wchar_t* const kExists = L"A file or folder of this name already exists.";
const wchar_t* const kNotAllowed = L"You are not allowed to create a folder here.";

// Takes the file-permission overrides out of (or back into) the calling thread's effective
// capabilities, so that a test run as root meets folder permissions as a user does. Only the
// calling thread changes. False when the kernel refuses.
bool SetPermissionOverrides(bool bOn) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const __u32 bit = 1u << (cap % 32);
        __user_cap_data_struct& word = data[cap / 32];
        word.effective = bOn ? (word.effective | (bit & word.permitted)) : (word.effective & ~bit);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

std::wstring W(const fs::path& path) {
    return platform::Utf8ToWide(path.string());
}

class CFolderDialogTest : public CSkinnedWindowTest {
protected:
    void SetUp() override {
        CSkinnedWindowTest::SetUp();
        StartDriver();
        m_tree = m_platform.Dir() / "tree";
        for (const char* dir : {"Apps/Sub", "beta", "Zeta", ".hidden", "many"})
            fs::create_directories(m_tree / dir);
        testsupport::WriteFile(m_tree / "file.txt", "not a folder");
        fs::create_directory_symlink(m_tree / "Apps", m_tree / "link-to-apps");
        fs::create_directory_symlink(m_tree / "nowhere", m_tree / "dangling");
        for (int i = 0; i < 20; ++i) fs::create_directory(m_tree / "many" / ("f" + std::to_string(10 + i)));
    }
    void TearDown() override {
        // A dialog a test left open ends first: its modal loop returns into the opener, which must
        // still be there then.
        Ui([] {
            if (HWND dialog = ::FindWindowW(kDialog, nullptr)) ::DestroyWindow(dialog);
        });
        m_driver.WaitIdle();
        Ui([this] {
            SetPermissionOverrides(true);
            if (m_opener && ::IsWindow(m_opener->GetHWND())) ::DestroyWindow(m_opener->GetHWND());
            m_opener.reset();
        });
        for (const fs::path& locked : m_vecLocked) fs::permissions(locked, fs::perms::owner_all);
        if (!m_strOldPath.empty()) ::setenv("PATH", m_strOldPath.c_str(), 1);
        CSkinnedWindowTest::TearDown();
    }

    // Opens the dialog at the start folder from an opener window, as the folder chooser does
    // (fnRun runs it; by default the dialog itself): the dialog is up on return.
    void Open(const std::wstring& start,
              std::function<bool(HWND, const std::wstring&, std::wstring&)> fnRun = {}) {
        if (!fnRun) {
            fnRun = [](HWND parent, const std::wstring& from, std::wstring& folder) {
                CFolderDialog dialog;  // titled as the main window titles it
                return dialog.Run(parent, CLanguageManager::Instance()->TranslateW(L"Select the path:"), from,
                                  folder);
            };
        }
        Ui([&] {
            if (m_opener && ::IsWindow(m_opener->GetHWND())) ::DestroyWindow(m_opener->GetHWND());
            m_strChosen.clear();
            m_opener = std::make_unique<COpener>(
                [this, start, fnRun](HWND parent) { return fnRun(parent, start, m_strChosen) ? 1 : 0; });
            m_opener->Create(nullptr, L"opener", kSkinnedWindowStyle, 0, 100, 100, 650, 520);
        });
        ASSERT_TRUE(m_driver.Click(L"Opener", L"open"));
        ASSERT_NE(m_driver.FindWindow(kDialog), nullptr);
    }
    void Open(const fs::path& start) { Open(W(start)); }

    std::wstring Folder() { return m_driver.GetText(kDialog, L"folderedit").value_or(L"<missing>"); }
    std::wstring Message() { return m_driver.GetText(kDialog, L"foldermsg").value_or(L"<missing>"); }
    bool Visible(const wchar_t* control) { return m_driver.IsVisible(kDialog, control).value_or(false); }
    bool Answered() {
        return Ui([this] { return m_opener->m_bAnswered; });
    }
    int Answer() {
        return Ui([this] { return m_opener->m_nAnswer; });
    }
    std::wstring Chosen() {
        return Ui([this] { return m_strChosen; });
    }

    // Runs fn with the dialog's list on the UI thread.
    template <class F>
    auto WithList(F fn) {
        return Ui([fn] {
            auto* list = static_cast<CListUI*>(
                toolkit::CTestDriver::ControlOf(::FindWindowW(kDialog, nullptr), L"folderlist")
                    ->GetInterface(L"List"));
            return fn(*list);
        });
    }
    std::vector<std::wstring> Listed() {
        return WithList([](CListUI& list) {
            std::vector<std::wstring> names;
            for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetItemText(i));
            return names;
        });
    }
    int Selected() {
        return WithList([](CListUI& list) { return list.GetCurSel(); });
    }
    int ScrollTop() {
        return WithList([](CListUI& list) { return list.GetScrollTop(); });
    }
    POINT RowCentre(int index) {
        const RECT rc = WithList([index](CListUI& list) { return list.GetItemRect(index); });
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    // A double click on the row, as the input router reports one (its timing is not this test's).
    void DoubleClickRow(int index) {
        const POINT pt = RowCentre(index);
        Ui([pt] {
            HWND dialog = ::FindWindowW(kDialog, nullptr);
            const LPARAM at = MAKELPARAM(pt.x, pt.y);
            ::SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, at);
            ::SendMessageW(dialog, WM_LBUTTONUP, 0, at);
            ::SendMessageW(dialog, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            ::SendMessageW(dialog, WM_LBUTTONUP, 0, at);
        });
        ASSERT_TRUE(m_driver.WaitIdle());
    }
    // Wheel steps over the list, positive away from the user.
    void Wheel(int steps) {
        const RECT window = m_driver.GetWindowRect(kDialog).value();
        const POINT pt = RowCentre(ScrollTop());
        Ui([&] {
            const WPARAM delta = static_cast<WPARAM>(static_cast<WORD>(steps * WHEEL_DELTA)) << 16;
            ::SendMessageW(::FindWindowW(kDialog, nullptr), WM_MOUSEWHEEL, delta,
                           MAKELPARAM(window.left + pt.x, window.top + pt.y));
        });
    }
    // Replaces a field's text by typing, as a user would (click, Ctrl+A, type).
    void TypeInto(const wchar_t* field, const std::wstring& text) {
        ASSERT_TRUE(m_driver.Click(kDialog, field));
        ASSERT_TRUE(m_driver.PressKey(kDialog, 'A', CInputEvent::kCtrl));
        if (text.empty()) {
            ASSERT_TRUE(m_driver.PressKey(kDialog, VK_DELETE));
        } else {
            ASSERT_TRUE(m_driver.Type(kDialog, text));
        }
    }
    int IndexOf(const std::wstring& name) {
        const std::vector<std::wstring> names = Listed();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
    // A folder of the tree that the UI thread will meet with these permissions.
    fs::path Restricted(const char* name, fs::perms perms) {
        const fs::path dir = m_tree / name;
        fs::create_directories(dir / "inner");
        fs::permissions(dir, perms);
        m_vecLocked.push_back(dir);
        return dir;
    }
    void UseLanguage(const char* code) {
        Ui([&] {
            CLanguageManager::Instance()->UseCatalogue(code,
                                                       CLanguageManager::CatalogueRoot(ProgramFolder()));
        });
    }

    fs::path m_tree;
    std::unique_ptr<COpener> m_opener;
    std::wstring m_strChosen;  // UI thread
    std::vector<fs::path> m_vecLocked;
    std::string m_strOldPath;
};

const std::vector<std::wstring> kTreeList{L"Apps", L"beta", L"link-to-apps", L"many", L"Zeta"};

TEST_F(CFolderDialogTest, OpensAtTheStartFolderOrTheNearestFolderAboveIt) {
    struct Case {
        std::wstring start;
        std::wstring folder;
        std::vector<std::wstring> listed;
    };
    const Case cases[] = {
        {W(m_tree), W(m_tree), kTreeList},
        {W(m_tree / "Apps/Vantorel Movelo"), W(m_tree / "Apps"), {L"Sub"}},
        {W(m_tree / "file.txt/below"), W(m_tree), kTreeList},
        {L"  " + W(m_tree / "beta") + L"/  ", W(m_tree / "beta"), {}},
        {W(m_tree) + L"/./Apps/../Zeta//", W(m_tree / "Zeta"), {}},
        {L"relative/folder", W(m_platform.Home()), {}},
        {L"", W(m_platform.Home()), {}},
    };
    for (const Case& c : cases) {
        const std::string label = platform::WideToUtf8(c.start);
        Open(c.start);
        EXPECT_EQ(m_driver.GetText(kDialog, L"TipTitle"), L"Select the path:") << label;
        EXPECT_EQ(Folder(), c.folder) << label;
        if (c.folder != W(m_platform.Home())) {
            EXPECT_EQ(Listed(), c.listed) << label;
        }
        EXPECT_EQ(Message(), L"") << label;
        EXPECT_TRUE(m_driver.IsEnabled(kDialog, L"upbtn").value_or(false)) << label;
        EXPECT_FALSE(Visible(L"newfolderrow")) << label;
        ASSERT_TRUE(m_driver.Click(kDialog, L"Cancelbtn"));
    }
    Open(std::wstring(L"/"));
    EXPECT_EQ(Folder(), L"/");
    EXPECT_FALSE(m_driver.IsEnabled(kDialog, L"upbtn").value_or(true)) << "nothing is above the root";
}

TEST_F(CFolderDialogTest, MovesIntoUpAndToTypedPathsByMouseAndKeys) {
    Open(m_tree);
    // A click selects a row without going anywhere; a double click goes into it.
    ASSERT_TRUE(m_driver.ClickAt(kDialog, RowCentre(1)));
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Folder(), W(m_tree));
    DoubleClickRow(0);
    EXPECT_EQ(Folder(), W(m_tree / "Apps"));
    EXPECT_EQ(Listed(), std::vector<std::wstring>{L"Sub"});
    ASSERT_TRUE(m_driver.Click(kDialog, L"upbtn"));
    EXPECT_EQ(Folder(), W(m_tree));
    EXPECT_EQ(Listed(), kTreeList);

    // The list keeps the focus after going up: keys choose and Enter goes in.
    ASSERT_TRUE(m_driver.PressKey(kDialog, VK_DOWN));
    ASSERT_TRUE(m_driver.PressKey(kDialog, VK_DOWN));
    EXPECT_EQ(Selected(), 1);
    ASSERT_TRUE(m_driver.PressKey(kDialog, VK_RETURN));
    EXPECT_EQ(Folder(), W(m_tree / "beta"));
    ASSERT_TRUE(m_driver.Click(kDialog, L"upbtn"));
    ASSERT_TRUE(m_driver.Type(kDialog, L"z"));  // the first row starting with "z"
    EXPECT_EQ(Selected(), 4);
    ASSERT_TRUE(m_driver.Type(kDialog, L"l"));
    ASSERT_TRUE(m_driver.PressKey(kDialog, VK_RETURN));
    EXPECT_EQ(Folder(), W(m_tree / "link-to-apps")) << "a link to a folder is a folder";
    EXPECT_EQ(Listed(), std::vector<std::wstring>{L"Sub"});

    // Typed paths: absolute, relative to the current folder, from home; then ones that are no
    // folder, which leave everything as it was and say so until a good one is typed.
    struct Case {
        std::wstring typed;
        std::wstring folder;  // empty: refused
    };
    const Case cases[] = {
        {W(m_tree / "many"), W(m_tree / "many")},
        {L"../Apps/Sub/", W(m_tree / "Apps/Sub")},
        {L"~", W(m_platform.Home())},
        {W(m_tree / "missing"), L""},
        {W(m_tree / "file.txt"), L""},
        {W(m_tree / "dangling"), L""},
        {L"   ", L""},
        {L" " + W(m_tree / "Zeta") + L" ", W(m_tree / "Zeta")},
    };
    for (const Case& c : cases) {
        const std::string label = platform::WideToUtf8(c.typed);
        const std::wstring before = Folder();
        const std::vector<std::wstring> listedBefore = Listed();
        TypeInto(L"folderedit", c.typed);
        ASSERT_TRUE(m_driver.PressKey(kDialog, VK_RETURN));
        if (c.folder.empty()) {
            EXPECT_EQ(Message(), kNoFolder) << label;
            EXPECT_EQ(Folder(), c.typed) << label << ": the text stays for correcting";
            EXPECT_EQ(Listed(), listedBefore) << label;
            TypeInto(L"folderedit", before);  // back where it was
            ASSERT_TRUE(m_driver.PressKey(kDialog, VK_RETURN));
        } else {
            EXPECT_EQ(Folder(), c.folder) << label;
        }
        EXPECT_EQ(Message(), L"") << label;
    }
}

TEST_F(CFolderDialogTest, OkAnswersTheCurrentFolderAndEveryOtherCloseAnswersNothing) {
    struct Case {
        const char* how;
        int answer;
        std::wstring folder;
    };
    const Case cases[] = {
        {"Okbtn", 1, W(m_tree / "Apps")},
        {"typed then Okbtn", 1, W(m_tree / "Zeta")},
        {"Cancelbtn", 0, L""},
        {"closebtn", 0, L""},
        {"Alt+F4", 0, L""},
        {"WM_CLOSE", 0, L""},
    };
    for (const Case& c : cases) {
        const std::string how = c.how;
        Open(m_tree);
        DoubleClickRow(0);  // into Apps
        if (how == "Okbtn" || how == "Cancelbtn" || how == "closebtn") {
            ASSERT_TRUE(m_driver.Click(kDialog, platform::Utf8ToWide(how)));
        } else if (how == "typed then Okbtn") {
            TypeInto(L"folderedit", W(m_tree / "Zeta"));  // no Enter: OK goes there first
            ASSERT_TRUE(m_driver.Click(kDialog, L"Okbtn"));
        } else if (how == "Alt+F4") {
            ASSERT_TRUE(m_driver.PressKey(kDialog, VK_F4, CInputEvent::kAlt));
        } else {
            HWND dialog = m_driver.FindWindow(kDialog);
            Ui([dialog] { ::PostMessageW(dialog, WM_CLOSE, 0, 0); });
            ASSERT_TRUE(m_driver.WaitIdle());
        }
        EXPECT_EQ(m_driver.FindWindow(kDialog), nullptr) << how;
        ASSERT_TRUE(Answered()) << how;
        EXPECT_EQ(Answer(), c.answer) << how;
        EXPECT_EQ(Chosen(), c.folder) << how;
    }

    // A typed path that is no folder keeps the dialog open.
    Open(m_tree);
    TypeInto(L"folderedit", W(m_tree / "missing"));
    ASSERT_TRUE(m_driver.Click(kDialog, L"Okbtn"));
    EXPECT_NE(m_driver.FindWindow(kDialog), nullptr);
    EXPECT_EQ(Message(), kNoFolder);
    ASSERT_TRUE(m_driver.Click(kDialog, L"Cancelbtn"));
    EXPECT_EQ(Answer(), 0);
    EXPECT_FALSE(fs::exists(m_tree / "missing"));
}

TEST_F(CFolderDialogTest, WithoutADesktopChooserTheChooserShowsThisDialog) {
    const char* old = std::getenv("PATH");
    m_strOldPath = old != nullptr ? old : "/usr/bin:/bin";
    const fs::path bin = m_platform.Dir() / "empty-bin";
    fs::create_directories(bin);
    ::setenv("PATH", bin.string().c_str(), 1);  // set while the UI thread is idle
    Open(W(m_tree / "beta/Vantorel Movelo"), [](HWND parent, const std::wstring& from, std::wstring& folder) {
        CDesktopFolderChooser chooser;
        return chooser.Choose(parent, L"Select the path:", from, folder);
    });
    EXPECT_EQ(Folder(), W(m_tree / "beta"));
    ASSERT_TRUE(m_driver.Click(kDialog, L"Okbtn"));
    EXPECT_EQ(Answer(), 1);
    EXPECT_EQ(Chosen(), W(m_tree / "beta"));
}

TEST_F(CFolderDialogTest, ANewFolderIsMadeAndEnteredAndARefusedNameIsExplained) {
    Open(m_tree);
    ASSERT_TRUE(m_driver.Click(kDialog, L"Newfolderbtn"));
    EXPECT_TRUE(Visible(L"newfolderrow"));
    EXPECT_EQ(m_driver.GetText(kDialog, L"Newfolderbtn"), L"New folder");
    EXPECT_EQ(m_driver.GetText(kDialog, L"Createbtn"), L"Create");
    struct Case {
        const wchar_t* name;
        const wchar_t* message;
    };
    const Case refused[] = {
        {L"", kBadName},    {L"   ", kBadName},     {L".", kBadName},
        {L"..", kBadName},  {L"a/b", kBadName},     {L"/", kBadName},
        {L"Apps", kExists}, {L"file.txt", kExists}, {L" Zeta ", kExists},
    };
    for (const Case& c : refused) {
        const std::string label = platform::WideToUtf8(c.name);
        TypeInto(L"newfolderedit", c.name);
        ASSERT_TRUE(m_driver.Click(kDialog, L"Createbtn"));
        EXPECT_EQ(Message(), c.message) << label;
        EXPECT_TRUE(Visible(L"newfolderrow")) << label;
        EXPECT_EQ(m_driver.GetText(kDialog, L"newfolderedit"), c.name)
            << label << ": the name stays for correcting";
        EXPECT_EQ(Folder(), W(m_tree)) << label;
    }
    EXPECT_FALSE(fs::exists(m_tree / "a")) << "nothing made for a refused name";

    // Enter in the name field makes it (blanks around the name trimmed) and goes into it.
    TypeInto(L"newfolderedit", L"  New one ");
    ASSERT_TRUE(m_driver.PressKey(kDialog, VK_RETURN));
    EXPECT_TRUE(fs::is_directory(m_tree / "New one"));
    EXPECT_EQ(Folder(), W(m_tree / "New one"));
    EXPECT_EQ(Listed(), std::vector<std::wstring>{});
    EXPECT_EQ(Message(), L"");
    EXPECT_FALSE(Visible(L"newfolderrow"));
    ASSERT_TRUE(m_driver.Click(kDialog, L"upbtn"));
    EXPECT_EQ(Listed(),
              (std::vector<std::wstring>{L"Apps", L"beta", L"link-to-apps", L"many", L"New one", L"Zeta"}));

    // The button shows and hides the row; hiding it clears the message.
    ASSERT_TRUE(m_driver.Click(kDialog, L"Newfolderbtn"));
    ASSERT_TRUE(m_driver.Click(kDialog, L"Createbtn"));
    EXPECT_EQ(Message(), kBadName);
    ASSERT_TRUE(m_driver.Click(kDialog, L"Newfolderbtn"));
    EXPECT_FALSE(Visible(L"newfolderrow"));
    EXPECT_EQ(Message(), L"");
    ASSERT_TRUE(m_driver.Type(kDialog, L"z"));  // the list has the keys again, not the hidden field
    EXPECT_EQ(Selected(), IndexOf(L"Zeta"));
    EXPECT_EQ(m_driver.GetText(kDialog, L"newfolderedit"), L"");
}

TEST_F(CFolderDialogTest, AFolderThatCannotBeReadOrWrittenOrIsGoneIsExplained) {
    const fs::path locked = Restricted("locked", fs::perms::none);
    const fs::path readOnly = Restricted("read-only", fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(Ui([] { return SetPermissionOverrides(false); }));

    Open(m_tree);
    DoubleClickRow(IndexOf(L"locked"));
    EXPECT_EQ(Folder(), W(locked));
    EXPECT_EQ(Listed(), std::vector<std::wstring>{});
    EXPECT_EQ(Message(), kUnreadable);
    EXPECT_TRUE(m_driver.Screenshot(kDialog, (ScreenshotDir() / "folder_dialog_unreadable_en.png").string()));
    ASSERT_TRUE(m_driver.Click(kDialog, L"upbtn"));
    EXPECT_EQ(Folder(), W(m_tree));
    EXPECT_EQ(Message(), L"");

    // Read-only: the list shows, but no folder can be made there.
    DoubleClickRow(IndexOf(L"read-only"));
    EXPECT_EQ(Listed(), std::vector<std::wstring>{L"inner"});
    ASSERT_TRUE(m_driver.Click(kDialog, L"Newfolderbtn"));
    TypeInto(L"newfolderedit", L"mine");
    ASSERT_TRUE(m_driver.Click(kDialog, L"Createbtn"));
    EXPECT_EQ(Message(), kNotAllowed);
    EXPECT_EQ(Folder(), W(readOnly));

    // A folder removed after it was listed: nothing moves, the list is read again.
    fs::create_directory(m_tree / "gone");
    ASSERT_TRUE(m_driver.Click(kDialog, L"upbtn"));
    ASSERT_GE(IndexOf(L"gone"), 0);
    fs::remove(m_tree / "gone");
    DoubleClickRow(IndexOf(L"gone"));
    EXPECT_EQ(Folder(), W(m_tree));
    EXPECT_EQ(Message(), kNoFolder);
    EXPECT_EQ(IndexOf(L"gone"), -1);
    ASSERT_TRUE(m_driver.Click(kDialog, L"Cancelbtn"));

    // Opening below an unreadable folder stops at it, and OK still answers it.
    Open(locked / "inner");
    EXPECT_EQ(Folder(), W(locked));
    EXPECT_EQ(Message(), kUnreadable);
    ASSERT_TRUE(m_driver.Click(kDialog, L"Okbtn"));
    EXPECT_EQ(Chosen(), W(locked));
}

TEST_F(CFolderDialogTest, TheListScrollsByWheelKeysAndTrackAndKeepsTheSelectionInView) {
    Open(m_tree / "many");
    ASSERT_EQ(Listed().size(), 20u);
    const int rows = WithList([](CListUI& list) { return list.GetVisibleRows(); });
    ASSERT_EQ(rows, 7);
    EXPECT_TRUE(m_driver.Screenshot(kDialog, (ScreenshotDir() / "folder_dialog_scrolled_en.png").string()));
    Wheel(-1);
    EXPECT_EQ(ScrollTop(), 3);
    Wheel(-10);
    EXPECT_EQ(ScrollTop(), 20 - rows);
    Wheel(2);
    EXPECT_EQ(ScrollTop(), 20 - rows - 6);
    Wheel(10);
    EXPECT_EQ(ScrollTop(), 0);

    struct Step {
        int key;
        int selected;
        int top;
    };
    ASSERT_TRUE(m_driver.ClickAt(kDialog, RowCentre(0)));
    for (const Step s : {Step{VK_END, 19, 13}, Step{VK_HOME, 0, 0}, Step{VK_NEXT, 6, 0}, Step{VK_NEXT, 12, 6},
                         Step{VK_UP, 11, 6}, Step{VK_PRIOR, 5, 5}, Step{VK_UP, 4, 4}}) {
        ASSERT_TRUE(m_driver.PressKey(kDialog, s.key));
        EXPECT_EQ(Selected(), s.selected) << s.key;
        EXPECT_EQ(ScrollTop(), s.top) << s.key;
    }
    // A press on the track below the thumb scrolls a page and selects nothing.
    const RECT list = m_driver.GetPos(kDialog, L"folderlist").value();
    ASSERT_TRUE(m_driver.ClickAt(kDialog, POINT{list.right - 4, list.bottom - 4}));
    EXPECT_EQ(ScrollTop(), 10);
    EXPECT_EQ(Selected(), 4);
}

// Screenshots for a person to look at.
TEST_F(CFolderDialogTest, Screenshots) {
    for (const char* code : {"en", "de"}) {
        UseLanguage(code);
        Open(m_tree);
        ASSERT_TRUE(m_driver.ClickAt(kDialog, RowCentre(1)));
        EXPECT_TRUE(m_driver.Screenshot(
            kDialog, (ScreenshotDir() / ("folder_dialog_" + std::string(code) + ".png")).string()));
        ASSERT_TRUE(m_driver.Click(kDialog, L"Newfolderbtn"));
        TypeInto(L"newfolderedit", L"a/b");
        ASSERT_TRUE(m_driver.PressKey(kDialog, VK_RETURN));
        EXPECT_TRUE(m_driver.Screenshot(
            kDialog, (ScreenshotDir() / ("folder_dialog_newfolder_" + std::string(code) + ".png")).string()));
        ASSERT_TRUE(m_driver.Click(kDialog, L"Cancelbtn"));
    }
    UseLanguage("en");
}

}  // namespace
}  // namespace uitest
