// Numbers in layout files: a layout with a number outside its range is refused with the reason and
// nothing of it is applied; the ends of the ranges are built; and the largest numbers allowed,
// added up over many children, place controls without overflowing.
#include <string>

#include "ToolkitFixture.h"
#include "toolkit/Utf8.h"

namespace toolkittest {
namespace {

// A window layout whose root holds `controls`, with `window` attributes and `fonts`.
std::wstring Layout(const std::wstring& window, const std::wstring& fonts, const std::wstring& controls) {
    return L"<Window" + window + L">" + fonts + L"<VerticalLayout name=\"root\">" + controls +
           L"</VerticalLayout></Window>";
}

// `levels` containers, each inside the one before.
std::wstring Nested(int levels) {
    std::wstring text;
    for (int i = 0; i < levels; ++i) text += L"<Container>";
    for (int i = 0; i < levels; ++i) text += L"</Container>";
    return text;
}

TEST_F(CToolkitTest, LayoutWithANumberOutOfRangeIsRefusedBeforeAnythingIsApplied) {
    struct Case {
        std::wstring layout;
        std::wstring reason;  // part of the error line
    };
    const Case cases[] = {
        {Layout(L" size=\"65536,65536\"", L"", L""),
         L"number out of range in size=\"65536,65536\" of Window: 65536 is outside 0..16384"},
        {Layout(L" size=\"16385,100\"", L"", L""), L"16385 is outside 0..16384"},
        {Layout(L" size=\"640,-1\"", L"", L""), L"-1 is outside 0..16384"},
        {Layout(L" caption=\"0,0,0,40000\"", L"", L""), L"40000 is outside -32768..32768"},
        {Layout(L" roundcorner=\"2147483647,6\"", L"", L""), L"2147483647 is outside 0..16384"},
        {Layout(L"", L"<Font id=\"1\" size=\"100000\"/>", L""), L"100000 is outside 1..1024"},
        {Layout(L"", L"<Font id=\"1\" size=\"0\"/>", L""), L"0 is outside 1..1024"},
        {Layout(L"", L"<Font id=\"-2147483648\" size=\"12\"/>", L""), L"-2147483648 is outside -1..1023"},
        // Beyond the range of long: read as the end of the int range.
        {Layout(L"", L"", L"<Control float=\"true\" pos=\"0,0,99999999999999999999,10\"/>"),
         L"2147483647 is outside -32768..32768"},
        {Layout(L"", L"", L"<Control float=\"true\" pos=\"-40000,0,10,10\"/>"), L"-40000 is outside"},
        {Layout(L"", L"", L"<Control float=\"true\" pos=\"0,0,20000,10\"/>"), L"larger than 16384 a side"},
        {Layout(L"", L"", L"<Control float=\"true\" pos=\"-32768,-32768,32768,32768\"/>"),
         L"a place of 65536 by 65536"},
        {Layout(L"", L"", L"<Control width=\"65536\"/>"), L"in width=\"65536\" of Control"},
        {Layout(L"", L"", L"<Control height=\"-5\"/>"), L"-5 is outside 0..16384"},
        {Layout(L"", L"", L"<Control padding=\"0,-2147483648,0,0\"/>"),
         L"-2147483648 is outside -32768..32768"},
        {Layout(L"", L"", L"<Container inset=\"1,1,1,40000\"/>"), L"40000 is outside"},
        {Layout(L"", L"", L"<HorizontalLayout childpadding=\"20000\"/>"), L"20000 is outside 0..16384"},
        {Layout(L"", L"", L"<Control bordersize=\"-1\"/>"), L"-1 is outside 0..16384"},
        {Layout(L"", L"", L"<Label textpadding=\"0,0,0,99999\"/>"), L"99999 is outside"},
        {Layout(L"", L"", L"<Label font=\"5000\"/>"), L"5000 is outside -1..1023"},
        {Layout(L"", L"", L"<Progress value=\"2147483647\"/>"), L"outside -1000000000..1000000000"},
        {Layout(L"", L"", L"<Progress min=\"-2000000000\"/>"), L"-2000000000 is outside"},
        {Layout(L"", L"", L"<Edit maxchar=\"2147483647\"/>"), L"2147483647 is outside 0..1048576"},
        {Layout(L"", L"", L"<Combo itemheight=\"100000\"/>"), L"100000 is outside 0..16384"},
        {Layout(L"", L"", L"<Combo><ListLabelElement height=\"99999\"/></Combo>"), L"99999 is outside"},
        {Layout(L"", L"", L"<Control bkimage=\"file='a.png' dest='0,0,70000,10'\"/>"), L"70000 is outside"},
        {Layout(L"", L"", L"<Button normalimage=\"file='b.png' source='-40000,0,8,8'\"/>"),
         L"-40000 is outside"},
        // Inside a type the build would skip, and as the root of a layout without a window.
        {Layout(L"", L"", L"<Gadget><Button width=\"70000\"/></Gadget>"), L"70000 is outside"},
        {L"<VerticalLayout name=\"root\" height=\"16385\"/>", L"16385 is outside"},
        // The window, its root and 255 levels below.
        {Layout(L"", L"", Nested(255)), L"elements nested deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toolkit::ToUtf8(c.layout));
        CRecordingWindow* window = Open(L"Refused", c.layout);
        ASSERT_NE(window, nullptr);
        Ui([&] {
            ASSERT_EQ(window->m_vecErrors.size(), 2u);
            EXPECT_NE(window->m_vecErrors[0].find(c.reason), std::wstring::npos)
                << toolkit::ToUtf8(window->m_vecErrors[0]);
            EXPECT_NE(window->m_vecErrors[1].find(L"the layout is refused"), std::wstring::npos);
            EXPECT_EQ(window->m_pm.GetRoot(), nullptr);
            // The window keeps the size it was made with; no caption, corner or font came in.
            RECT rc;
            ::GetWindowRect(window->GetHWND(), &rc);
            EXPECT_EQ(rc.right - rc.left, 400);
            EXPECT_EQ(rc.bottom - rc.top, 300);
            EXPECT_EQ(window->m_pm.GetCaptionRect(), (RECT{}));
            EXPECT_EQ(window->m_pm.GetRoundCorner(), (SIZE{}));
            ::DestroyWindow(window->GetHWND());
        });
    }
}

TEST_F(CToolkitTest, NumbersAtTheEndsOfTheirRangesAreBuilt) {
    const std::wstring layout = Layout(
        L" size=\"16384,16384\" caption=\"-32768,0,32768,32768\" roundcorner=\"16384,0\"",
        L"<Font id=\"1023\" size=\"1024\"/><Font id=\"-1\" size=\"1\"/>",
        L"<Control float=\"true\" pos=\"-32768,-32768,-16384,-16384\"/>"
        L"<Control float=\"true\" pos=\"16384,16384,32768,32768\" bkimage=\"file='a.png' "
        L"source='-32768,0,32768,9'\"/>"
        L"<Control width=\"16384\" height=\"0\" padding=\"-32768,32768,-32768,32768\" bordersize=\"16384\"/>"
        L"<Label font=\"1023\" textpadding=\"-32768,-32768,32768,32768\"/><Label font=\"-1\"/>"
        L"<Progress min=\"-1000000000\" max=\"1000000000\" value=\"1000000000\"/>"
        L"<Edit maxchar=\"1048576\"/><Combo itemheight=\"16384\" dropheight=\"0\"/>"
        L"<HorizontalLayout childpadding=\"16384\" inset=\"32768,-32768,32768,-32768\"/>" +
            Nested(254));  // the window, its root and 254 levels below: 256
    // Built without a paint manager, so no window 16384 px a side is made, then laid out and
    // painted inside a small one.
    CRecordingWindow* window =
        Open(L"Edges", L"<Window size=\"300,200\"><VerticalLayout name=\"host\"/></Window>");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        CDialogBuilder builder;
        CControlUI* root = builder.Create(layout.c_str());
        ASSERT_NE(root, nullptr);
        for (const std::wstring& error : builder.GetErrors()) ADD_FAILURE() << toolkit::ToUtf8(error);
        auto* host = static_cast<IContainerUI*>(window->Find(L"host")->GetInterface(L"IContainer"));
        ASSERT_TRUE(host->Add(root));
        window->m_pm.UpdateLayout();
        window->m_pm.Paint();
    });
}

// Many children with the largest width and padding allowed: the sums pass any int, the places
// still go one way.
TEST_F(CToolkitTest, ManyLargeChildrenArePlacedInOrderWithoutOverflow) {
    constexpr int kChildren = 30000;  // (16384 + 2 * 32768) * 30000 > 2^31
    std::wstring row;
    std::wstring column;
    for (int i = 0; i < kChildren; ++i) {
        row += L"<Control width=\"16384\" padding=\"32768,0,32768,0\"/>";
        column += L"<Control height=\"16384\" padding=\"0,32768,0,32768\"/>";
    }
    CRecordingWindow* window =
        Open(L"Many",
             L"<Window size=\"300,200\"><VerticalLayout name=\"root\">"
             L"<HorizontalLayout name=\"row\" height=\"50\" childpadding=\"16384\">" +
                 row +
                 L"<Control name=\"rowRest\"/></HorizontalLayout>"
                 L"<VerticalLayout name=\"column\" childpadding=\"16384\">" +
                 column + L"<Control name=\"columnRest\"/></VerticalLayout></VerticalLayout></Window>");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        ASSERT_TRUE(window->m_vecErrors.empty());
        window->m_pm.UpdateLayout();
        for (const wchar_t* name : {L"row", L"column"}) {
            auto* layout = static_cast<CContainerUI*>(window->Find(name)->GetInterface(L"Container"));
            ASSERT_EQ(layout->GetCount(), kChildren + 1);
            const bool horizontal = std::wstring(name) == L"row";
            LONG previous = horizontal ? layout->GetPos().left : layout->GetPos().top;
            for (int i = 0; i < layout->GetCount(); ++i) {
                const RECT rc = layout->GetItemAt(i)->GetPos();
                const LONG start = horizontal ? rc.left : rc.top;
                ASSERT_GE(start, previous) << name << " child " << i;
                ASSERT_GE(rc.right, rc.left) << name << " child " << i;
                ASSERT_GE(rc.bottom, rc.top) << name << " child " << i;
                previous = start;
            }
            // Nothing is left for the last child, which shares the rest.
            const RECT rest = layout->GetItemAt(kChildren)->GetPos();
            EXPECT_EQ(horizontal ? rest.right - rest.left : rest.bottom - rest.top, 0) << name;
        }
        window->m_pm.Paint();
    });
}

TEST_F(CToolkitTest, ComboListOfManyTallItemsIsAsHighAsItsDropHeight) {
    constexpr int kItems = 131073;  // items * 16384 > 2^31
    std::wstring items;
    for (int i = 0; i < kItems; ++i) items += L"<ListLabelElement text=\"x\"/>";
    CRecordingWindow* window =
        Open(L"Tall",
             L"<Window size=\"300,200\"><VerticalLayout name=\"root\">"
             L"<Combo name=\"combo\" float=\"true\" pos=\"0,0,100,20\" itemheight=\"16384\" "
             L"dropheight=\"100\">" +
                 items + L"</Combo></VerticalLayout></Window>");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        ASSERT_TRUE(window->m_vecErrors.empty());
        auto* combo = static_cast<CComboUI*>(window->Find(L"combo")->GetInterface(L"Combo"));
        ASSERT_NE(combo, nullptr);
        const RECT list = combo->GetOverlayRect();
        EXPECT_EQ(list.bottom - list.top, 16384 + 2) << "one item shows at least";
    });
}

}  // namespace
}  // namespace toolkittest
