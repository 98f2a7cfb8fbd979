// The layout format: window settings, control attributes and placement, the builder callback,
// and what happens with unknown types, unknown attributes and missing or broken files.
#include "ToolkitFixture.h"

namespace toolkittest {
namespace {

// Shared by the next two tests; the window is 650 by 520 and the root's inset of 10 leaves an
// inner area from 10,10 to 640,510, with 5 pixels between flowing children.
const wchar_t* kLayout =
    LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="650,520" caption="0,0,0,40" roundcorner="6,8">
  <Font id="0" name="DejaVu Sans" size="12" default="true"/>
  <Font id="6" name="DejaVu Sans" size="14" bold="true"/>
  <VerticalLayout name="root" bkcolor="#FF102030" inset="10,10,10,10" childpadding="5">
    <Label name="title" height="30" text="Title" userdata="key.title" font="6" align="center"/>
    <HorizontalLayout name="row" height="40">
      <Button name="ok" width="100" text="OK"/>
      <Control name="spacer"/>
      <Button name="cancel" width="100" text="Cancel" visible="false"/>
    </HorizontalLayout>
    <Control name="fill"/>
    <Text name="note" float="true" pos="20,400,220,430" text="floating"/>
  </VerticalLayout>
</Window>)";

TEST_F(CToolkitTest, LayoutSetsWindowAndPlacesControls) {
    CRecordingWindow* window = Open(L"Layout", kLayout);
    ASSERT_NE(window, nullptr);
    Ui([&] {
        EXPECT_TRUE(window->m_vecErrors.empty());
        RECT rc;
        ::GetWindowRect(window->GetHWND(), &rc);
        EXPECT_EQ(rc.right - rc.left, 650);  // the layout's size replaces the created one
        EXPECT_EQ(rc.bottom - rc.top, 520);
        EXPECT_EQ(window->m_pm.GetCaptionRect(), (RECT{0, 0, 0, 40}));
        EXPECT_EQ(window->m_pm.GetRoundCorner(), (SIZE{6, 8}));
        EXPECT_EQ(window->m_pm.GetFont(6)->Size(), 14);
        EXPECT_EQ(window->m_pm.GetFont(99), window->m_pm.GetFont(0));  // unknown index: the default

        CControlUI* title = window->Find(L"title");
        ASSERT_NE(title, nullptr);
        EXPECT_STREQ(title->GetClass(), L"LabelUI");
        EXPECT_EQ(title->GetText(), L"Title");
        EXPECT_EQ(title->GetUserData(), L"key.title");
        // Inset gives left 10 and top 10; the right edge is 650 - 10 = 640 and the bottom is 10 +
        // height 30 = 40.
        EXPECT_EQ(title->GetPos(), (RECT{10, 10, 640, 40}));
        // The row: ok fixed, spacer takes the rest, cancel hidden and left out.
        EXPECT_EQ(window->Find(L"row")->GetPos(), (RECT{10, 45, 640, 85}));
        // The fixed width of 100 runs from the row's left edge at 10 to 110; the spacer has no
        // width, so it takes 110..640, since hidden cancel claims no space.
        EXPECT_EQ(window->Find(L"ok")->GetPos(), (RECT{10, 45, 110, 85}));
        EXPECT_EQ(window->Find(L"spacer")->GetPos(), (RECT{110, 45, 640, 85}));
        EXPECT_FALSE(window->Find(L"cancel")->IsVisible());
        // Fill starts after the row and the child padding (85 + 5 = 90) and stretches to the inner
        // bottom 520 - 10 = 510, as the last flowing child with no height.
        EXPECT_EQ(window->Find(L"fill")->GetPos(), (RECT{10, 90, 640, 510}));
        // The floating control sits at its own pos and is not counted in the vertical flow, so
        // fill still reaches 510.
        EXPECT_EQ(window->Find(L"note")->GetPos(), (RECT{20, 400, 220, 430}));
        EXPECT_STREQ(window->Find(L"note")->GetClass(), L"TextUI");
        EXPECT_EQ(window->Find(L"Title"), nullptr);  // names are exact
    });
}

TEST_F(CToolkitTest, FloatingControlKeepsItsPlaceThroughLayoutButFlowingOneDoesNot) {
    CRecordingWindow* window = Open(L"Layout", kLayout);
    ASSERT_NE(window, nullptr);
    Ui([&] {
        // Both controls are moved by hand; only the floating one should keep the new place once
        // the layout runs again.
        window->Find(L"note")->SetPos(RECT{300, 300, 400, 320});
        window->Find(L"ok")->SetPos(RECT{500, 45, 600, 85});
        window->Find(L"cancel")->SetVisible(true);  // the layout runs again
        window->m_pm.UpdateLayout();
        EXPECT_EQ(window->Find(L"note")->GetPos(), (RECT{300, 300, 400, 320}));
        // The flowing button is put back where the row places it, whatever SetPos gave it.
        EXPECT_EQ(window->Find(L"ok")->GetPos(), (RECT{10, 45, 110, 85}));
        // Now shown, cancel takes its width of 100 from the right end: 640 - 100 = 540, and the
        // spacer shrinks to 110..540.
        EXPECT_EQ(window->Find(L"cancel")->GetPos(), (RECT{540, 45, 640, 85}));
    });
}

TEST_F(CToolkitTest, UnknownTypesAndAttributesAreReportedAndSkipped) {
    CRecordingWindow* window = Open(L"Layout",
                                    LR"(<Window size="300,200">
      <VerticalLayout name="root">
        <Gadget name="odd"><Button name="insideOdd"/></Gadget>
        <Button name="wobbly" wobble="3" text="still here"/>
        <Label name="colour" textcolor="not a colour"/>
        <Label name="parent"><Button name="childOfLabel"/></Label>
        <Button name="after"/>
      </VerticalLayout></Window>)");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        // One error each for the unknown type, the unknown attribute, the unreadable colour and
        // the label with a child, in document order.
        ASSERT_EQ(window->m_vecErrors.size(), 4u);
        EXPECT_NE(window->m_vecErrors[0].find(L"Gadget"), std::wstring::npos);
        // Gadget is on the third line of the raw layout text.
        EXPECT_NE(window->m_vecErrors[0].find(L":3:"), std::wstring::npos);  // the line
        EXPECT_NE(window->m_vecErrors[1].find(L"wobble"), std::wstring::npos);
        EXPECT_NE(window->m_vecErrors[2].find(L"textcolor"), std::wstring::npos);
        EXPECT_NE(window->m_vecErrors[3].find(L"holds no controls"), std::wstring::npos);
        // An unknown element is skipped with everything inside it, and a child of a Label is
        // dropped; siblings after them are still built.
        EXPECT_EQ(window->Find(L"odd"), nullptr);
        EXPECT_EQ(window->Find(L"insideOdd"), nullptr);
        EXPECT_EQ(window->Find(L"childOfLabel"), nullptr);
        ASSERT_NE(window->Find(L"wobbly"), nullptr);
        EXPECT_EQ(window->Find(L"wobbly")->GetText(), L"still here");
        EXPECT_NE(window->Find(L"after"), nullptr);
    });
}

TEST_F(CToolkitTest, MissingBrokenOrEmptyLayoutsGiveNoRoot) {
    // The VerticalLayout is never closed, so the XML cannot be parsed.
    testsupport::WriteFile(m_dir / "broken.xml", "<Window size=\"10,10\"><VerticalLayout></Window>");
    // Well-formed, but the window holds only a font and no control to be the root.
    testsupport::WriteFile(m_dir / "empty.xml",
                           "<Window size=\"10,10\"><Font id=\"1\" size=\"9\"/></Window>");
    struct Case {
        const wchar_t* file;
        const wchar_t* expected;
    };
    for (const Case& c : {Case{L"absent.xml", L"cannot read"}, Case{L"broken.xml", L"malformed"},
                          Case{L"empty.xml", L"no control"}, Case{L"", L"cannot read"}}) {
        CDialogBuilder builder;
        EXPECT_EQ(builder.Create(c.file), nullptr) << c.file;
        // Each failure gives exactly one error line and no root.
        ASSERT_EQ(builder.GetErrors().size(), 1u) << c.file;
        EXPECT_NE(builder.GetErrors()[0].find(c.expected), std::wstring::npos) << c.file;
    }
}

// Reports its own class name, so the test can tell a callback-made control from one the builder
// made.
class COwnControl : public CContainerUI {
public:
    LPCTSTR GetClass() const override { return L"OwnUI"; }
};

class CCallback : public IDialogBuilderCallback {
public:
    // Records every class it is asked about and makes only Own; returning nullptr leaves the type
    // to the builder.
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        m_vecAsked.push_back(pstrClass);
        if (std::wstring(pstrClass) == L"Own") return new COwnControl();
        return nullptr;
    }
    std::vector<std::wstring> m_vecAsked;
};

TEST_F(CToolkitTest, CallbackMakesOwnTypesAndLeavesTheRestToTheBuilder) {
    testsupport::WriteFile(m_dir / "own.xml",
                           "<VerticalLayout name=\"top\"><Own name=\"mine\" inset=\"1,1,1,1\">"
                           "<Label name=\"inner\"/></Own><Button name=\"std\"/></VerticalLayout>");
    CCallback callback;
    CDialogBuilder builder;
    // Built without a paint manager and never attached to a window, so the test owns and frees the
    // tree.
    std::unique_ptr<CControlUI> root(builder.Create(L"own.xml", nullptr, &callback));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(builder.GetErrors().empty());
    // The callback is asked for every element in document order, standard types included, and for
    // the Label inside the callback-made container.
    EXPECT_EQ(callback.m_vecAsked,
              (std::vector<std::wstring>{L"VerticalLayout", L"Own", L"Label", L"Button"}));
    auto* top = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->GetCount(), 2);
    EXPECT_STREQ(top->GetItemAt(0)->GetClass(), L"OwnUI");
    EXPECT_STREQ(top->GetItemAt(1)->GetClass(), L"ButtonUI");
    EXPECT_EQ(static_cast<CContainerUI*>(top->GetItemAt(0))->GetItemAt(0)->GetName(), L"inner");
    // An index past the last child gives nullptr.
    EXPECT_EQ(top->GetItemAt(2), nullptr);
}

TEST_F(CToolkitTest, TreeBuiltWithoutManagerJoinsTheWindowWhenAdded) {
    testsupport::WriteFile(m_dir / "sub.xml",
                           "<HorizontalLayout name=\"content\"><Label name=\"status\" text=\"s\" font=\"6\"/>"
                           "<Progress name=\"bar\" value=\"30\"/></HorizontalLayout>");
    CRecordingWindow* window = Open(L"Host",
                                    LR"(<Window size="300,100"><Font id="6" size="20"/>
      <VerticalLayout><Container name="page" height="50"/></VerticalLayout></Window>)");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        CDialogBuilder builder;
        // The null manager builds the tree detached; it only joins the window's manager once added
        // to page below.
        CControlUI* sub = builder.Create(L"sub.xml", nullptr, nullptr, nullptr);
        ASSERT_NE(sub, nullptr);
        auto* page = static_cast<IContainerUI*>(window->Find(L"page")->GetInterface(L"IContainer"));
        ASSERT_TRUE(page->Add(sub));
        ASSERT_NE(window->Find(L"status"), nullptr);
        // Adding to a container in the window hands the new controls that window's manager, so
        // Find can reach them.
        EXPECT_EQ(window->Find(L"status")->GetManager(), &window->m_pm);
        auto* bar = static_cast<CProgressUI*>(window->Find(L"bar")->GetInterface(L"Progress"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetValue(), 30);
        // Asking a control for an interface it does not have gives nullptr.
        EXPECT_EQ(window->Find(L"status")->GetInterface(L"Progress"), nullptr);
        window->m_pm.UpdateLayout();
        // The sub-tree fills the page: the full window width of 300 and the page's height of 50,
        // at the top of a root with no inset.
        EXPECT_EQ(sub->GetPos(), (RECT{0, 0, 300, 50}));
    });
}

}  // namespace
}  // namespace toolkittest
