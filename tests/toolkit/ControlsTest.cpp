// The control behaviours window code relies on: check boxes notify before they change, combo
// boxes select and notify only for visible, enabled items and keep items added while hidden
// hidden, the drop-down list by mouse and keys, editing text, option groups, and buttons that
// click only when released over themselves.
#include "ToolkitFixture.h"

namespace toolkittest {
namespace {

const wchar_t* kControls =
    LR"(<Window size="400,300">
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <CheckBox name="chk" float="true" pos="10,10,30,30"/>
    <CheckBox name="chkOn" float="true" pos="40,10,60,30" selected="true"/>
    <Option name="optA" float="true" pos="10,40,30,60" group="g" selected="true"/>
    <Option name="optB" float="true" pos="40,40,60,60" group="g"/>
    <Button name="btn" float="true" pos="100,10,200,40" text="Go"/>
    <Button name="off" float="true" pos="100,50,200,80" text="Off" enabled="false"/>
    <Text name="link" float="true" pos="220,10,300,30" text="licence"/>
    <Edit name="edit" float="true" pos="10,100,390,130" maxchar="12"/>
    <Combo name="combo" float="true" pos="10,150,200,180" itemheight="20">
      <ListLabelElement text="English" userdata="en"/>
      <ListLabelElement text="Deutsch" userdata="de"/>
      <ListLabelElement text="Francais" userdata="fr"/>
    </Combo>
    <VerticalLayout name="area" float="true" pos="220,150,390,200" visible="false">
      <Combo name="hiddenCombo" height="30"/>
    </VerticalLayout>
  </VerticalLayout></Window>)";

class CControlsTest : public CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        m_pWindow = Open(L"Controls", kControls);
        ASSERT_NE(m_pWindow, nullptr);
    }
    template <class T>
    T* Get(const wchar_t* name, const wchar_t* iface) {
        return static_cast<T*>(m_pWindow->Find(name)->GetInterface(iface));
    }
    std::vector<CNote> Notes(const std::wstring& type) {
        return Ui([&] {
            std::vector<CNote> notes;
            for (const CNote& note : m_pWindow->m_vecNotes) {
                if (note.strType == type) notes.push_back(note);
            }
            return notes;
        });
    }
    void ClearNotes() {
        Ui([&] { m_pWindow->m_vecNotes.clear(); });
    }
    CRecordingWindow* m_pWindow = nullptr;
};

TEST_F(CControlsTest, CheckBoxClickArrivesBeforeTheBoxChanges) {
    for (const wchar_t* name : {L"chk", L"chkOn"}) {
        const bool before = Ui([&] { return Get<CCheckBoxUI>(name, L"CheckBox")->GetCheck(); });
        ASSERT_TRUE(m_driver.Click(L"Controls", name));
        const auto clicks = Notes(L"click");
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].bCheckedAtNotify, before) << "the handler reads the old state";
        EXPECT_EQ(Ui([&] { return Get<CCheckBoxUI>(name, L"CheckBox")->GetCheck(); }), !before);
        ClearNotes();
    }
    // SetCheck changes the state without a click.
    Ui([&] { Get<CCheckBoxUI>(L"chk", L"CheckBox")->SetCheck(false); });
    EXPECT_TRUE(Notes(L"click").empty());
}

TEST_F(CControlsTest, OptionsOfAGroupExcludeEachOther) {
    ASSERT_TRUE(m_driver.Click(L"Controls", L"optB"));
    EXPECT_TRUE(Ui([&] { return Get<COptionUI>(L"optB", L"Option")->IsSelected(); }));
    EXPECT_FALSE(Ui([&] { return Get<COptionUI>(L"optA", L"Option")->IsSelected(); }));
    m_driver.AdvanceTime(1000);                         // not a double click
    ASSERT_TRUE(m_driver.Click(L"Controls", L"optB"));  // a selected option of a group stays selected
    EXPECT_TRUE(Ui([&] { return Get<COptionUI>(L"optB", L"Option")->IsSelected(); }));
}

TEST_F(CControlsTest, ButtonsAndTextsClickOnlyWhenReleasedOverThemselvesAndEnabled) {
    ASSERT_TRUE(m_driver.Click(L"Controls", L"btn"));
    ASSERT_TRUE(m_driver.Click(L"Controls", L"off"));
    ASSERT_TRUE(m_driver.Click(L"Controls", L"link"));
    // Pressed on the button, released away from it.
    ASSERT_TRUE(m_driver.Drag(L"Controls", POINT{150, 25}, 0, 200));
    EXPECT_EQ(Ui([&] { return m_pWindow->Senders(L"click"); }), (std::vector<std::wstring>{L"btn", L"link"}));
    // Space on the focused button clicks it.
    ASSERT_TRUE(m_driver.Click(L"Controls", L"btn"));
    ClearNotes();
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_SPACE));
    EXPECT_EQ(Ui([&] { return m_pWindow->Senders(L"click"); }), (std::vector<std::wstring>{L"btn"}));
}

TEST_F(CControlsTest, SelectItemNotifiesOnlyChangesToVisibleEnabledItems) {
    Ui([&] {
        auto* combo = Get<CComboUI>(L"combo", L"Combo");
        combo->GetItemAt(1)->SetVisible(false);
        combo->GetItemAt(2)->SetEnabled(false);
        auto* extra = new CListLabelElementUI();
        extra->SetText(L"Italiano");
        combo->Add(extra);
    });
    struct Case {
        int index;
        bool result;
        int selectedAfter;
        bool notified;
    };
    const Case cases[] = {
        {0, true, 0, true},     // a change
        {0, true, 0, false},    // the same item again
        {1, false, 0, false},   // hidden
        {2, false, 0, false},   // disabled
        {7, false, 0, false},   // out of range
        {-1, false, 0, false},  // out of range
        {3, true, 3, true},     // a change again
    };
    for (const Case& c : cases) {
        ClearNotes();
        EXPECT_EQ(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->SelectItem(c.index, false); }), c.result)
            << c.index;
        EXPECT_EQ(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->GetCurSel(); }), c.selectedAfter)
            << c.index;
        EXPECT_EQ(Notes(L"itemselect").size(), c.notified ? 1u : 0u) << c.index;
    }
    const auto last = Notes(L"itemselect");
    EXPECT_EQ(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->GetText(); }), L"Italiano");
    Ui([&] {
        auto* combo = Get<CComboUI>(L"combo", L"Combo");
        EXPECT_EQ(combo->GetItemAt(4), nullptr);
        // Inserting before the selection moves the selection's index with its item.
        auto* first = new CListLabelElementUI();
        first->SetText(L"Espanol");
        combo->AddAt(first, 0);
        EXPECT_EQ(combo->GetCurSel(), 4);
        EXPECT_EQ(combo->GetText(), L"Italiano");
    });
}

TEST_F(CControlsTest, ItemsAddedWhileTheComboIsHiddenStayHiddenUntilMadeInternallyVisible) {
    Ui([&] {
        auto* combo = Get<CComboUI>(L"hiddenCombo", L"Combo");
        for (const wchar_t* text : {L"one", L"two"}) {
            auto* item = new CListLabelElementUI();
            item->SetText(text);
            combo->Add(item);
        }
        EXPECT_FALSE(combo->GetItemAt(0)->IsVisible());
        EXPECT_FALSE(combo->SelectItem(0, false));
        EXPECT_TRUE(m_pWindow->Senders(L"itemselect").empty());
        combo->SetInternVisible(true);  // the area around it is still hidden
        EXPECT_TRUE(combo->GetItemAt(1)->IsVisible());
        EXPECT_TRUE(combo->SelectItem(0, false));
        EXPECT_EQ(m_pWindow->Senders(L"itemselect"), (std::vector<std::wstring>{L"hiddenCombo"}));
        // Showing the area shows everything inside it as well.
        auto* fresh = new CListLabelElementUI();
        combo->SetInternVisible(false);
        combo->Add(fresh);
        EXPECT_FALSE(fresh->IsVisible());
        m_pWindow->Find(L"area")->SetVisible(true);
        EXPECT_TRUE(fresh->IsVisible());
    });
}

TEST_F(CControlsTest, DropDownListChoosesByMouse) {
    ASSERT_TRUE(m_driver.Click(L"Controls", L"combo"));
    EXPECT_TRUE(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->IsDropped(); }));
    const RECT row = Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->GetDropItemRect(2); });
    ASSERT_GT(row.bottom, row.top);
    EXPECT_EQ(row.top, 181 + 2 * 20);  // below the box, after two rows
    // Over the list, the point belongs to the combo box (a caption hit test must not drag there).
    EXPECT_EQ(Ui([&] {
                  return m_pWindow->m_pm.FindControl(POINT{20, row.top + 5});
              }),
              Ui([&] { return m_pWindow->Find(L"combo"); }));
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.ClickAt(L"Controls", POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2}));
    EXPECT_FALSE(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->IsDropped(); }));
    EXPECT_EQ(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->GetCurSel(); }), 2);
    const auto selects = Notes(L"itemselect");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].wParam, 2u);
    EXPECT_EQ(selects[0].lParam, -1);
    // A click elsewhere closes the list without choosing; a click on the box toggles it.
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Click(L"Controls", L"combo"));
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.ClickAt(L"Controls", POINT{390, 290}));
    EXPECT_FALSE(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->IsDropped(); }));
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Click(L"Controls", L"combo"));
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Click(L"Controls", L"combo"));
    EXPECT_FALSE(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->IsDropped(); }));
    EXPECT_EQ(Notes(L"itemselect").size(), 1u);
}

TEST_F(CControlsTest, DropDownListChoosesByKeys) {
    ASSERT_TRUE(m_driver.Click(L"Controls", L"combo"));  // opens and takes the focus
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_ESCAPE));
    EXPECT_FALSE(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->IsDropped(); }));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_DOWN));  // closed: chooses at once
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_DOWN));
    EXPECT_EQ(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->GetCurSel(); }), 1);
    EXPECT_EQ(Notes(L"itemselect").size(), 2u);
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_RETURN));  // opens
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_UP));      // moves the highlight only
    EXPECT_EQ(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->GetCurSel(); }), 1);
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_RETURN));  // chooses
    EXPECT_EQ(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->GetCurSel(); }), 0);
    EXPECT_FALSE(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->IsDropped(); }));
    EXPECT_EQ(Ui([&] { return Get<CComboUI>(L"combo", L"Combo")->GetText(); }), L"English");
    EXPECT_EQ(Notes(L"itemselect").size(), 3u);
}

TEST_F(CControlsTest, EditTakesTypingCaretMovesSelectionAndPaste) {
    const int shift = CInputEvent::kShift;
    const int ctrl = CInputEvent::kCtrl;
    ASSERT_TRUE(m_driver.Click(L"Controls", L"edit"));
    ASSERT_TRUE(m_driver.Type(L"Controls", L"abc"));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"abc");
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_LEFT));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_LEFT));
    ASSERT_TRUE(m_driver.Type(L"Controls", L"X"));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"aXbc");
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_HOME, shift));  // selects "aX"
    EXPECT_EQ(Ui([&] { return Get<CEditUI>(L"edit", L"Edit")->GetSelText(); }), L"aX");
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_BACK));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"bc");
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_DELETE));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"c");
    // Paste takes the clipboard's first line and stops at the field's limit of 12.
    m_driver.SetClipboardText(L"/opt/Vantorel Movelo\nsecond line");
    ASSERT_TRUE(m_driver.PressKey(L"Controls", 'A', ctrl));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", 'V', ctrl));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"/opt/Vantore");
    ASSERT_TRUE(m_driver.Type(L"Controls", L"more"));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"/opt/Vantore");
    // Copy and cut put the selection on the clipboard.
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_HOME));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_RIGHT, shift));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", 'X', ctrl));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"opt/Vantore");
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_END));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", 'V', ctrl));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"opt/Vantore/");
    EXPECT_EQ(Notes(L"textchanged").size(), 9u);
    // SetText puts the caret at the end; a click places it where the mouse is.
    Ui([&] { Get<CEditUI>(L"edit", L"Edit")->SetText(L"0123456789"); });
    EXPECT_EQ(Ui([&] { return Get<CEditUI>(L"edit", L"Edit")->GetCaret(); }), 10);
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.ClickAt(L"Controls", POINT{15, 115}));
    EXPECT_EQ(Ui([&] { return Get<CEditUI>(L"edit", L"Edit")->GetCaret(); }), 0);
}

// U+1F600 as two units of UTF-16, as Windows holds it in a wide string: the edit never stands
// between them, nor deletes or cuts one alone. (Linux holds it in one unit; the pair is how a
// Windows user's text looks.)
TEST_F(CControlsTest, EditTreatsASurrogatePairAsOneCharacter) {
    const std::wstring grin{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    const int shift = CInputEvent::kShift;
    const int ctrl = CInputEvent::kCtrl;
    const auto caret = [&] { return Ui([&] { return Get<CEditUI>(L"edit", L"Edit")->GetCaret(); }); };
    ASSERT_TRUE(m_driver.Click(L"Controls", L"edit"));
    Ui([&] { Get<CEditUI>(L"edit", L"Edit")->SetText((L"a" + grin + L"b").c_str()); });
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_LEFT));
    EXPECT_EQ(caret(), 3);
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_LEFT));
    EXPECT_EQ(caret(), 1) << "over the pair in one step";
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_RIGHT, shift));
    EXPECT_EQ(Ui([&] { return Get<CEditUI>(L"edit", L"Edit")->GetSelText(); }), grin);
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_RIGHT));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_BACK));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"ab");

    Ui([&] { Get<CEditUI>(L"edit", L"Edit")->SetText((L"a" + grin + L"b").c_str()); });
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_HOME));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_RIGHT));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", VK_DELETE));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"ab");

    // A selection asked for inside the pair starts before it.
    Ui([&] {
        auto* edit = Get<CEditUI>(L"edit", L"Edit");
        edit->SetText((L"a" + grin + L"b").c_str());
        edit->SetSel(2, 4);
        EXPECT_EQ(edit->GetSelText(), grin + L"b");
    });

    // The field's limit of 12 does not take half of a pair: a paste ends before it.
    m_driver.SetClipboardText(L"12345678901" + grin);
    ASSERT_TRUE(m_driver.PressKey(L"Controls", 'A', ctrl));
    ASSERT_TRUE(m_driver.PressKey(L"Controls", 'V', ctrl));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"12345678901");
}

TEST_F(CControlsTest, TypingWithoutAFocusedControlChangesNothing) {
    ASSERT_TRUE(m_driver.Type(L"Controls", L"zzz"));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"");
    ASSERT_TRUE(m_driver.Click(L"Controls", L"edit"));
    ASSERT_TRUE(m_driver.ClickAt(L"Controls", POINT{300, 250}));  // the background takes the focus away
    ASSERT_TRUE(m_driver.Type(L"Controls", L"zzz"));
    EXPECT_EQ(m_driver.GetText(L"Controls", L"edit"), L"");
}

}  // namespace
}  // namespace toolkittest
