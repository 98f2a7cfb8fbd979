// The keyboard as a person without a mouse uses it: the focus order (layout order, tabindex,
// hidden and disabled controls skipped), the first focus when a window opens and after the focused
// control goes away, Enter and Esc for the default and cancel controls unless the focused control
// takes the key, Space on check boxes and options, links and labels, the language list's keys,
// the focus ring by pixels, and the accessible tree (names from text, label, then tooltip).
#include <cstdlib>

#include "ToolkitFixture.h"

namespace toolkittest {
namespace {

constexpr const wchar_t* kWin = L"Keys";

const wchar_t* kForm =
    LR"(<Window size="400,300">
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <Button name="close" float="true" pos="360,5,390,25" tabindex="1" cancel="true" tooltip="Close"/>
    <Label name="title" float="true" pos="10,5,200,25" text="Form"/>
    <CheckBox name="chk" float="true" pos="10,40,26,56"/>
    <Text name="chkLabel" float="true" pos="30,38,200,58" text="I agree" for="chk"/>
    <Text name="link" float="true" pos="210,38,300,58" text="Licence" link="true"/>
    <Text name="plain" float="true" pos="310,38,390,58" text="words"/>
    <Button name="hiddenBtn" float="true" pos="10,70,90,90" visible="false"/>
    <Button name="offBtn" float="true" pos="100,70,190,90" enabled="false"/>
    <Button name="noTab" float="true" pos="200,70,290,90" tabindex="-1"/>
    <Label name="fieldLabel" float="true" pos="10,100,90,120" text="Folder" for="field"/>
    <Edit name="field" float="true" pos="100,100,390,120" tooltip="not the name: the label is"/>
    <Edit name="pathField" float="true" pos="100,130,390,150" wantreturn="true" tooltip="Path"/>
    <Label name="langLabel" float="true" pos="10,160,90,180" text="Language" for="lang"/>
    <Combo name="lang" float="true" pos="100,160,250,180" itemheight="20">
      <ListLabelElement text="English"/>
      <ListLabelElement text="Deutsch"/>
      <ListLabelElement text="Espanol"/>
      <ListLabelElement text="Francais"/>
      <ListLabelElement text="Dansk"/>
      <ListLabelElement text="Italiano"/>
    </Combo>
    <Option name="optA" float="true" pos="10,200,26,216" group="g" tooltip="Small"/>
    <Option name="optB" float="true" pos="40,200,56,216" group="g"/>
    <Container name="area" float="true" pos="100,200,390,230" visible="false">
      <Button name="inArea" float="true" pos="0,0,80,30"/>
    </Container>
    <Button name="ok" float="true" pos="200,260,290,290" text="OK" default="true"/>
    <Button name="other" float="true" pos="300,260,390,290" text="Other" tooltip="not the name: the text is"/>
  </VerticalLayout></Window>)";

// Layout order among tabindex 0, then the tabindex 1 close button; hidden, disabled, plain texts
// and the tabindex -1 button left out.
const std::vector<std::wstring> kOrder{L"chk",  L"link", L"field", L"pathField", L"lang",
                                       L"optA", L"optB", L"ok",    L"other",     L"close"};

class CKeyboardTest : public CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        m_pWindow = Open(kWin, kForm);
        ASSERT_NE(m_pWindow, nullptr);
    }
    std::wstring Focused() { return m_driver.GetFocusedControl(kWin).value_or(L"?"); }
    bool Press(int key, int mods = 0) { return m_driver.PressKey(kWin, key, mods); }
    void Focus(const wchar_t* name) {
        Ui([&] { m_pWindow->Find(name)->SetFocus(); });
    }
    std::vector<std::wstring> Clicks() {
        return Ui([&] { return m_pWindow->Senders(L"click"); });
    }
    void ClearNotes() {
        Ui([&] { m_pWindow->m_vecNotes.clear(); });
    }
    bool Checked(const wchar_t* name) {
        return Ui([&] {
            return static_cast<COptionUI*>(m_pWindow->Find(name)->GetInterface(L"Option"))->IsSelected();
        });
    }
    CComboUI* Combo() { return static_cast<CComboUI*>(m_pWindow->Find(L"lang")->GetInterface(L"Combo")); }

    CRecordingWindow* m_pWindow = nullptr;
};

TEST_F(CKeyboardTest, TabAndShiftTabGoRoundTheFocusOrder) {
    EXPECT_EQ(Focused(), L"ok") << "the default button takes the focus when the window opens";
    EXPECT_EQ(Ui([&] {
                  std::vector<std::wstring> names;
                  for (CControlUI* control : m_pWindow->m_pm.GetFocusOrder())
                      names.push_back(control->GetName());
                  return names;
              }),
              kOrder);
    // From "ok" forward round the whole order and back to it.
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        ASSERT_TRUE(Press(VK_TAB));
        EXPECT_EQ(Focused(), kOrder[(i + 8) % kOrder.size()]) << i;
    }
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        ASSERT_TRUE(Press(VK_TAB, CInputEvent::kShift));
        EXPECT_EQ(Focused(), kOrder[(6 + kOrder.size() - i) % kOrder.size()]) << i;
    }
    // A control that shows, or comes back enabled, joins the order in its layout place.
    Ui([&] {
        m_pWindow->Find(L"area")->SetVisible(true);
        m_pWindow->Find(L"offBtn")->SetEnabled(true);
    });
    Focus(L"link");
    ASSERT_TRUE(Press(VK_TAB));
    EXPECT_EQ(Focused(), L"offBtn");
    Focus(L"optB");
    ASSERT_TRUE(Press(VK_TAB));
    EXPECT_EQ(Focused(), L"inArea");
    // Keys typed into an edit stay there; Tab still leaves it.
    Focus(L"field");
    ASSERT_TRUE(m_driver.Type(kWin, L"ab"));
    ASSERT_TRUE(Press(VK_TAB));
    EXPECT_EQ(Focused(), L"pathField");
    EXPECT_EQ(m_driver.GetText(kWin, L"field"), L"ab");
}

TEST_F(CKeyboardTest, AFocusedControlThatGoesAwayHandsTheFocusToTheWindowsFirstChoice) {
    struct Case {
        const wchar_t* focused;
        std::function<void(CRecordingWindow*)> change;
        std::wstring after;
    };
    const Case cases[] = {
        {L"field", [](CRecordingWindow* w) { w->Find(L"field")->SetVisible(false); }, L"ok"},
        {L"inArea", [](CRecordingWindow* w) { w->Find(L"area")->SetVisible(false); }, L"ok"},
        {L"other", [](CRecordingWindow* w) { w->Find(L"other")->SetEnabled(false); }, L"ok"},
        // Without a usable default button: the first of the order.
        {L"ok", [](CRecordingWindow* w) { w->Find(L"ok")->SetVisible(false); }, L"chk"},
    };
    for (const Case& c : cases) {
        Ui([&] { m_pWindow->Find(L"area")->SetVisible(true); });
        Focus(c.focused);
        ASSERT_EQ(Focused(), c.focused);
        Ui([&] { c.change(m_pWindow); });
        m_driver.WaitIdle();
        EXPECT_EQ(Focused(), c.after) << c.focused;
    }
    // Nothing left to focus: no focus, and Tab does nothing.
    Ui([&] { m_pWindow->Find(L"root")->SetVisible(false); });
    m_driver.WaitIdle();
    EXPECT_EQ(Focused(), L"");
    EXPECT_TRUE(Press(VK_TAB));
    EXPECT_EQ(Focused(), L"");
}

TEST_F(CKeyboardTest, EnterAndEscGoToTheDefaultAndCancelControlsUnlessTheFocusTakesThem) {
    struct Case {
        const wchar_t* focused;  // null: nothing focused
        int key;
        std::vector<std::wstring> clicks;
        std::vector<std::wstring> returns;
    };
    const Case cases[] = {
        {nullptr, VK_RETURN, {L"ok"}, {}},
        {nullptr, VK_ESCAPE, {L"close"}, {}},
        {L"other", VK_RETURN, {L"other"}, {}},  // a focused button is pressed itself
        {L"other", VK_ESCAPE, {L"close"}, {}},
        {L"chk", VK_RETURN, {L"ok"}, {}},  // Enter on a check box is the window's
        {L"optA", VK_RETURN, {L"ok"}, {}},
        {L"field", VK_RETURN, {L"ok"}, {}},             // a plain field leaves Enter to the window
        {L"pathField", VK_RETURN, {}, {L"pathField"}},  // one that wants it keeps it
        {L"pathField", VK_ESCAPE, {L"close"}, {}},
        {L"link", VK_RETURN, {L"link"}, {}},
        {L"lang", VK_ESCAPE, {L"close"}, {}},  // a closed list leaves Esc to the window
    };
    for (const Case& c : cases) {
        Ui([&] { m_pWindow->m_pm.SetFocus(c.focused == nullptr ? nullptr : m_pWindow->Find(c.focused)); });
        ClearNotes();
        ASSERT_TRUE(Press(c.key));
        const std::wstring label =
            std::wstring(c.focused == nullptr ? L"none" : c.focused) + L" " + std::to_wstring(c.key);
        EXPECT_EQ(Clicks(), c.clicks) << testing::PrintToString(label);
        EXPECT_EQ(Ui([&] { return m_pWindow->Senders(L"return"); }), c.returns)
            << testing::PrintToString(label);
    }
    // An open list takes Esc (it closes) and Enter (it chooses) before the window does.
    Focus(L"lang");
    ASSERT_TRUE(Press(VK_SPACE));
    ASSERT_TRUE(Ui([&] { return Combo()->IsDropped(); }));
    ClearNotes();
    ASSERT_TRUE(Press(VK_ESCAPE));
    EXPECT_FALSE(Ui([&] { return Combo()->IsDropped(); }));
    EXPECT_TRUE(Clicks().empty());
    // A disabled or hidden default does nothing.
    Ui([&] {
        m_pWindow->m_pm.SetFocus(nullptr);
        m_pWindow->Find(L"ok")->SetEnabled(false);
        m_pWindow->Find(L"close")->SetVisible(false);
    });
    ClearNotes();
    ASSERT_TRUE(Press(VK_RETURN));
    ASSERT_TRUE(Press(VK_ESCAPE));
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(CKeyboardTest, SpaceTogglesBoxesAndOptionsAndLabelsActForTheirControls) {
    Focus(L"chk");
    ASSERT_TRUE(Press(VK_SPACE));
    EXPECT_TRUE(Checked(L"chk"));
    ASSERT_TRUE(Press(VK_SPACE));
    EXPECT_FALSE(Checked(L"chk"));
    Focus(L"optB");
    ASSERT_TRUE(Press(VK_SPACE));
    EXPECT_TRUE(Checked(L"optB"));
    EXPECT_FALSE(Checked(L"optA"));
    Focus(L"link");
    ClearNotes();
    ASSERT_TRUE(Press(VK_SPACE));
    EXPECT_EQ(Clicks(), std::vector<std::wstring>{L"link"});

    // A click on a box's text toggles the box (with the box's own "click") and focuses it; a
    // click on a field's label focuses the field.
    ClearNotes();
    ASSERT_TRUE(m_driver.Click(kWin, L"chkLabel"));
    EXPECT_TRUE(Checked(L"chk"));
    EXPECT_EQ(Focused(), L"chk");
    EXPECT_EQ(Clicks(), std::vector<std::wstring>{L"chk"});
    m_driver.AdvanceTime(1000);  // not a double click
    ASSERT_TRUE(m_driver.Click(kWin, L"fieldLabel"));
    EXPECT_EQ(Focused(), L"field");
    // Only texts label: a check box naming another (here each other) is refused by the layout,
    // and a click presses just the box itself.
    const std::vector<std::wstring> errors = Ui([&] {
        CDialogBuilder builder;
        CControlUI* root = builder.Create(
            LR"(<VerticalLayout><CheckBox name="a" for="b"/><CheckBox name="b" for="a"/></VerticalLayout>)",
            nullptr, nullptr, nullptr);
        delete root;
        return builder.GetErrors();
    });
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(L"for"), std::wstring::npos);
    // A label of a disabled box does nothing.
    Ui([&] { m_pWindow->Find(L"chk")->SetEnabled(false); });
    m_driver.AdvanceTime(1000);
    ASSERT_TRUE(m_driver.Click(kWin, L"chkLabel"));
    EXPECT_TRUE(Checked(L"chk"));
}

TEST_F(CKeyboardTest, LanguageListTakesHomeEndAndFirstLettersOpenOrClosed) {
    Focus(L"lang");
    struct Step {
        int key;  // 0: type the letter
        wchar_t letter;
        bool open;     // the list is open when the key comes
        int selected;  // the chosen item afterwards
    };
    // Closed, keys choose at once; open, they move the highlight and Enter chooses it.
    const Step steps[] = {
        {VK_END, 0, false, 5}, {VK_HOME, 0, false, 0}, {0, L'd', false, 1},     {0, L'D', false, 4},
        {0, L'd', false, 1},   {0, L'x', false, 1},    {0, L'f', true, 1},      {VK_END, 0, true, 1},
        {VK_HOME, 0, true, 1}, {0, L'i', true, 1},     {VK_RETURN, 0, true, 5},
    };
    for (const Step& s : steps) {
        if (s.open && !Ui([&] { return Combo()->IsDropped(); })) {
            ASSERT_TRUE(Press(VK_F4));
        }
        if (s.key != 0) {
            ASSERT_TRUE(Press(s.key));
        } else {
            ASSERT_TRUE(m_driver.Type(kWin, std::wstring(1, s.letter)));
        }
        EXPECT_EQ(Ui([&] { return Combo()->GetCurSel(); }), s.selected) << s.key << " " << char(s.letter);
    }
    EXPECT_FALSE(Ui([&] { return Combo()->IsDropped(); }));
    // The highlight follows Home and End in the open list: End then Enter chooses the last.
    ASSERT_TRUE(Press(VK_F4));
    ASSERT_TRUE(Press(VK_HOME));
    ASSERT_TRUE(Press(VK_END));
    ASSERT_TRUE(Press(VK_HOME));
    ASSERT_TRUE(Press(VK_RETURN));
    EXPECT_EQ(Ui([&] { return Combo()->GetText(); }), L"English");
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 8) {
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance;
}

TEST_F(CToolkitTest, TheFocusedControlShowsARingOrItsFocusedPicture) {
    constexpr std::uint32_t kBack = 0xFFFFFFFF;
    constexpr std::uint32_t kRing = 0xFFCC2200;
    WritePicture(m_dir / "normal.png", 10, 10, 0xFF0000FF);
    WritePicture(m_dir / "focused.png", 10, 10, 0xFF00FF00);
    ASSERT_NE(Open(kWin,
                   LR"(<Window size="300,200" focuscolor="#FFCC2200">
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <Button name="plain" float="true" pos="20,20,120,60" normalimage="normal.png"/>
    <Button name="pictured" float="true" pos="160,20,260,60" normalimage="normal.png" focusedimage="focused.png"/>
    <CheckBox name="box" float="true" pos="20,100,38,118" normalimage="normal.png"/>
    <Combo name="combo" float="true" pos="60,100,200,124"><ListLabelElement text="One"/></Combo>
    <Edit name="edit" float="true" pos="20,150,260,180"/>
    <Text name="link" float="true" pos="220,100,280,120" text="Link" link="true"/>
  </VerticalLayout></Window>)"),
              nullptr);
    auto focus = [this](const wchar_t* name) {
        Ui([name] {
            CPaintManagerUI* manager = CPaintManagerUI::FromWindow(::FindWindowW(kWin, nullptr));
            manager->SetFocus(name == nullptr ? nullptr : manager->FindControl(name));
        });
    };
    struct Case {
        const wchar_t* name;
        POINT outside;  // a pixel of the ring's place, around the control
    };
    const Case cases[] = {
        {L"plain", {17, 40}},  {L"box", {29, 121}},  {L"combo", {203, 110}},
        {L"edit", {100, 183}}, {L"link", {250, 97}},
    };
    for (const Case& c : cases) {
        focus(nullptr);
        const std::uint32_t unfocused = m_driver.PixelAt(kWin, c.outside.x, c.outside.y);
        focus(c.name);
        const std::uint32_t focused = m_driver.PixelAt(kWin, c.outside.x, c.outside.y);
        EXPECT_TRUE(Near(unfocused, kBack)) << testing::PrintToString(std::wstring(c.name));
        EXPECT_TRUE(Near(focused, kRing)) << testing::PrintToString(std::wstring(c.name));
    }
    // A control with a focused picture shows it instead of the ring.
    focus(L"pictured");
    EXPECT_TRUE(Near(m_driver.PixelAt(kWin, 210, 40), 0xFF00FF00));
    EXPECT_TRUE(Near(m_driver.PixelAt(kWin, 157, 40), kBack));
    focus(L"plain");
    EXPECT_TRUE(Near(m_driver.PixelAt(kWin, 210, 40), 0xFF0000FF));
}

TEST_F(CKeyboardTest, TheAccessibleTreeGivesRolesNamesAndStates) {
    Ui([&] {
        m_pWindow->Find(L"area")->SetVisible(true);
        static_cast<CCheckBoxUI*>(m_pWindow->Find(L"chk")->GetInterface(L"CheckBox"))->SetCheck(true);
        Combo()->SelectItem(1);
        m_pWindow->Find(L"field")->SetText(L"/opt");
    });
    const std::optional<std::wstring> tree = m_driver.AccessibleTree(kWin);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(*tree,
              LR"(window "Keys"
  button "Close" [focusable]
  text "Form"
  checkbox "I agree" [focusable, checked]
  text "I agree"
  link "Licence" [focusable]
  text "words"
  button "" [focusable, disabled]
  button "" [focusable]
  text "Folder"
  edit "Folder" [focusable]
  edit "Path" [focusable]
  text "Language"
  combobox "Language" [focusable]
    listitem "English"
    listitem "Deutsch" [selected]
    listitem "Espanol"
    listitem "Francais"
    listitem "Dansk"
    listitem "Italiano"
  radiobutton "Small" [focusable]
  radiobutton "" [focusable]
  button "" [focusable]
  button "OK" [focusable, focused, default]
  button "Other" [focusable]
)");
    // The tree follows what the window shows: a hidden control leaves it, the focus moves in it.
    Ui([&] {
        m_pWindow->Find(L"plain")->SetVisible(false);
        m_pWindow->Find(L"other")->SetFocus();
    });
    const std::wstring after = m_driver.AccessibleTree(kWin).value_or(L"");
    EXPECT_EQ(after.find(L"words"), std::wstring::npos);
    EXPECT_NE(after.find(L"button \"OK\" [focusable, default]\n"), std::wstring::npos);
    EXPECT_NE(after.find(L"button \"Other\" [focusable, focused]\n"), std::wstring::npos);
    EXPECT_FALSE(m_driver.AccessibleTree(L"NoSuchWindow").has_value());
}

}  // namespace
}  // namespace toolkittest
