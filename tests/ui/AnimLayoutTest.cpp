// The animated layout and the slide show on it: the effect numbers drawn, a transition played
// over the control's capture with its frames shown in place of the children, the refusals (a
// transition already playing, nothing to capture, the kit saying no), and the slides in turn with
// their pictures, texts and places.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "DownloadHostWindow.h"
#include "ui/transitions/AnimLayout.h"
#include "ui/transitions/SlideShow.h"

namespace dltest {
namespace {

using namespace DuiLib;

// An animated layout that records what the kit tells it, and what the window shows at each frame.
class CWatchedAnim : public AnimLayout {
public:
    // Records the effect number and checks that the transition key is the layout itself before the
    // base class starts.
    void OnTransitionBegin(void* pKey, int nEffect) override {
        m_vecBegins.push_back(nEffect);
        EXPECT_EQ(pKey, static_cast<void*>(this));
        AnimLayout::OnTransitionBegin(pKey, nEffect);
    }
    // After the base class paints the frame, counts the back-buffer pixels in the band x 0..299, y
    // 70..199 (below the caption label) that are not opaque red.
    void OnTransitionFrame() override {
        AnimLayout::OnTransitionFrame();  // paints the frame now
        // How much of the area below the caption is not yet the red picture.
        const CGdiBitmap& shown = CNativeWindow::Find(m_pManager->GetPaintWindow())->BackBuffer();
        int others = 0;
        for (int y = 70; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) others += shown.PixelAt(x, y) != 0xFFFF0000u ? 1 : 0;
        }
        m_vecNotRed.push_back(others);
        // Only on the first frame, asks for a second transition and records IsPlaying. This shows
        // that a request made while a transition plays is refused.
        if (m_vecNotRed.size() == 1) {
            m_bSecondRefused = !StartTransition();
            m_bPlayingDuringFrame = IsPlaying();
        }
    }
    void OnTransitionEnd(void* pKey, int nEffect) override {
        m_vecEnds.push_back(nEffect);
        AnimLayout::OnTransitionEnd(pKey, nEffect);
    }

    std::vector<int> m_vecBegins;
    std::vector<int> m_vecEnds;
    std::vector<int> m_vecNotRed;  // per frame
    bool m_bSecondRefused = false;
    bool m_bPlayingDuringFrame = false;
};

// Creates a CWatchedAnim for the AnimLayout tag and answers nullptr for every other class. m_pLast
// lets the test reach the instance the layout created.
class CWatchedBuilder : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        if (std::wstring(pstrClass) != L"AnimLayout") return nullptr;
        m_pLast = new CWatchedAnim();
        return m_pLast;
    }
    CWatchedAnim* m_pLast = nullptr;
};

using AnimatedLayout = CHostTest;

TEST(AnimLayoutEffects, DrawnNumbersAreTwoToSeventyNineWithoutFadeBlurAndWave) {
    std::set<int> seen;
    // 200000 draws are enough for every allowed number to appear. 2..79 is 78 numbers; taking away
    // 25, 77 and 78 leaves the 75 expected below.
    for (int i = 0; i < 200000; ++i) {
        const int n = AnimLayout::DrawEffectNumber();
        ASSERT_GE(n, 2);
        ASSERT_LE(n, 79);
        ASSERT_NE(n, 25);
        ASSERT_NE(n, 77);
        ASSERT_NE(n, 78);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 75u);  // every other number of 2 to 79 comes up
}

TEST_F(AnimatedLayout, ATransitionShowsItsFramesThenTheChildrenAgain) {
    CWatchedBuilder builder;
    CHostWindow* window = Open(
        LR"(<Window size="300,200"><VerticalLayout name="root" bkcolor="#FF0000FF">
        <AnimLayout name="anim" float="true" pos="0,0,300,200" bkcolor="#FFFF0000">
          <Label name="caption" float="true" pos="10,10,290,60" text="WWWWWWWWWW" font="0" textcolor="#FF00FF00"/>
        </AnimLayout></VerticalLayout></Window>)",
        &builder, 300, 200);
    ASSERT_NE(window, nullptr);
    Ui([&] {
        CWatchedAnim* anim = builder.m_pLast;
        ASSERT_NE(anim, nullptr);
        const std::uint32_t red = window->PixelAt(150, 100);
        EXPECT_EQ(red, 0xFFFF0000u);

        // StartTransition plays the whole transition before it returns. That is why playing is
        // already false and exactly one begin and one matching end were recorded.
        EXPECT_TRUE(anim->StartTransition());
        EXPECT_FALSE(anim->IsPlaying());
        ASSERT_EQ(anim->m_vecBegins.size(), 1u);
        ASSERT_EQ(anim->m_vecEnds, anim->m_vecBegins);
        EXPECT_GE(anim->m_vecBegins[0], 2);
        EXPECT_LE(anim->m_vecBegins[0], 79);
        EXPECT_TRUE(anim->m_bSecondRefused) << "a transition asked for while one plays is refused";
        EXPECT_TRUE(anim->m_bPlayingDuringFrame);
        // At least two frames are needed so that the first frame and the last frame are different
        // samples.
        ASSERT_GE(anim->m_vecNotRed.size(), 2u);
        // The first frame is not yet the picture (it comes in over the blue page); the last is.
        EXPECT_GT(anim->m_vecNotRed.front(), 0);
        EXPECT_EQ(anim->m_vecNotRed.back(), 0);

        // Idle again: the layout paints itself and its children (the green text) normally.
        EXPECT_EQ(window->PixelAt(150, 100), red);
        int green = 0;
        for (int x = 10; x < 290; ++x) {
            for (int y = 10; y < 60; ++y) {
                // The mask keeps the red and green channels and ignores alpha and blue. So
                // 0xFF00FF00 counts as green, while the red background 0xFFFF0000 does not.
                if ((window->PixelAt(x, y) & 0x00FFFF00u) == 0x0000FF00u) ++green;
            }
        }
        EXPECT_GT(green, 20);
    });
}

TEST_F(AnimatedLayout, NothingToCaptureOrARefusedTransitionLeavesTheLayoutIdle) {
    CWatchedBuilder builder;
    CHostWindow* window = Open(
        LR"(<Window size="300,200"><VerticalLayout name="root">
        <AnimLayout name="anim" float="true" pos="0,0,0,0"/></VerticalLayout></Window>)",
        &builder, 300, 200);
    ASSERT_NE(window, nullptr);
    Ui([&] {
        CWatchedAnim* anim = builder.m_pLast;
        ASSERT_NE(anim, nullptr);
        // A 0,0,0,0 position gives an empty rectangle, so StartTransition is refused before
        // anything is captured.
        EXPECT_FALSE(anim->StartTransition()) << "an empty rectangle gives no capture";
        EXPECT_FALSE(anim->IsPlaying());

        // Wider than the kit takes: refused, and the capture is released.
        anim->SetPos(RECT{0, 0, 17000, 4});
        EXPECT_FALSE(anim->StartTransition());
        EXPECT_FALSE(anim->IsPlaying());
        // Neither refusal reached OnTransitionBegin, so the refusals happen before any transition
        // begins.
        EXPECT_TRUE(anim->m_vecBegins.empty());

        // Afterwards a transition of a size the kit takes plays.
        anim->SetPos(RECT{0, 0, 40, 30});
        // The same layout still plays once it has a size the kit accepts.
        EXPECT_TRUE(anim->StartTransition());
        EXPECT_EQ(anim->m_vecEnds.size(), 1u);
    });
}

// A layout with the control names the slide show looks up, under a VerticalLayout named
// VerticalLayout_background. The tests below show that without that parent name nothing changes.
const wchar_t* kSlideLayout =
    LR"(<Window size="650,520">
  <Font id="5" name="DejaVu Sans" size="26" bold="true"/>
  <Font id="8" name="DejaVu Sans" size="19"/>
  <VerticalLayout name="VerticalLayout_background">
    <AnimLayout name="AnimLayout" float="true" pos="0,0,650,300" bkimage="file='none.png'">
      <Label name="Download_PageAnima_Title" float="true" pos="5,75,645,155" font="5" align="center top" multiline="true"/>
      <Label name="Download_PageAnima_TextOne" float="true" pos="5,115,605,147" font="8"/>
      <Label name="Download_PageAnima_TextTow" float="true" pos="5,155,605,187" font="8"/>
      <Label name="Download_PageAnima_TextThree" float="true" pos="5,195,605,227" font="8"/>
    </AnimLayout>
  </VerticalLayout></Window>)";

// x and y place the first text line, and each later line sits 40 pixels lower. bCentred is whether
// the title has DT_CENTER.
struct SlideSpec {
    bool bCentred;
    int x;
    int y;
    std::array<std::wstring, 4> texts;
};

const SlideSpec kSlides[4] = {
    {true, 5, 75, {L"100% Free, Clean, No AD, No Bundle", L"", L"", L""}},
    {false, 42, 110, {L"Download YouTube", L"to Video and ", L"Audio", L""}},
    {false, 36, 90, {L"Download", L"8K 5K 4K 1080P", L"Videos from ", L"YouTube"}},
    {false, 370, 120, {L"Download", L"YouTube Playlists,", L"Subtitles Free", L""}},
};

const wchar_t* kTextNames[4] = {L"Download_PageAnima_Title", L"Download_PageAnima_TextOne",
                                L"Download_PageAnima_TextTow", L"Download_PageAnima_TextThree"};

// Five calls to ShowNext wrap past slide 4. A start of 0 gives slides 1,2,3,4,1, and a start of 3
// gives 4,1,2,3,4.
TEST_F(AnimatedLayout, SlidesFollowOneToFourAndAgainWithTheirPicturesTextsAndPlaces) {
    CHostWindow* window = Open(kSlideLayout);
    ASSERT_NE(window, nullptr);
    // The texts are compared after French translation, which shows that ShowNext translates the
    // slide texts.
    UseLanguage("fr");
    Ui([&] {
        const int start = CSlideShow::Current();
        ASSERT_GE(start, 0);
        ASSERT_LE(start, 4);
        for (int shown = 1; shown <= 5; ++shown) {
            CSlideShow::ShowNext(&window->m_pm);
            const int slide = (start + shown - 1) % 4 + 1;
            SCOPED_TRACE(slide);
            ASSERT_EQ(CSlideShow::Current(), slide);
            const SlideSpec& spec = kSlides[slide - 1];
            EXPECT_EQ(window->Find(L"AnimLayout")->GetBkImage(),
                      L"file='Download_Pic" + std::to_wstring(slide) + L".png'");
            for (int line = 0; line < 4; ++line) {
                CControlUI* text = window->Find(kTextNames[line]);
                EXPECT_EQ(text->GetText(), CLanguageManager::Instance()->TranslateW(spec.texts[line]))
                    << line;
                const RECT& pos = text->GetPos();
                EXPECT_EQ(pos.left, spec.x) << line;
                EXPECT_EQ(pos.top, spec.y + 40 * line) << line;
                EXPECT_EQ(pos.right - pos.left, line == 0 ? 640 : 600) << line;
                EXPECT_EQ(pos.bottom - pos.top, line == 0 ? 80 : 32) << line;
            }
            const UINT style = static_cast<CLabelUI*>(window->Find(kTextNames[0]))->GetTextStyle();
            EXPECT_EQ((style & DT_CENTER) != 0, spec.bCentred);
            EXPECT_EQ(style & (DT_VCENTER | DT_BOTTOM), 0u) << "the title keeps its vertical alignment";
            EXPECT_FALSE(static_cast<AnimLayout*>(window->Find(L"AnimLayout"))->IsPlaying());
        }
        // Two keys end with a space: so do their translations.
        EXPECT_EQ(CLanguageManager::Instance()->TranslateW(L"to Video and "), L"en vid\u00E9o et ");
    });
}

// The parent here is named "other". The counter, the picture, the title's text and its position
// are all expected unchanged.
TEST_F(AnimatedLayout, WithoutTheBackgroundLayoutTheSlidesStandStill) {
    CHostWindow* window = Open(
        LR"(<Window size="650,520"><VerticalLayout name="other">
        <AnimLayout name="AnimLayout" float="true" pos="0,0,650,300" bkimage="file='none.png'">
          <Label name="Download_PageAnima_Title" float="true" pos="1,2,101,42" text="kept"/>
        </AnimLayout></VerticalLayout></Window>)");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        const int before = CSlideShow::Current();
        CSlideShow::ShowNext(&window->m_pm);
        EXPECT_EQ(CSlideShow::Current(), before);
        EXPECT_EQ(window->Find(L"AnimLayout")->GetBkImage(), L"file='none.png'");
        EXPECT_EQ(window->Find(L"Download_PageAnima_Title")->GetText(), L"kept");
        EXPECT_EQ(window->Find(L"Download_PageAnima_Title")->GetPos(), (RECT{1, 2, 101, 42}));
    });
}

// With no AnimLayout and only two of the four labels, the slide still advances and the labels that
// exist are updated.
TEST_F(AnimatedLayout, MissingControlsAreSkippedAndTheOthersStillChange) {
    // No animated layout and only two of the texts.
    CHostWindow* window = Open(
        LR"(<Window size="650,520"><VerticalLayout name="VerticalLayout_background">
        <Label name="Download_PageAnima_Title" float="true" pos="0,0,640,80"/>
        <Label name="Download_PageAnima_TextTow" float="true" pos="0,0,600,32"/>
      </VerticalLayout></Window>)");
    ASSERT_NE(window, nullptr);
    Ui([&] {
        const int before = CSlideShow::Current();
        CSlideShow::ShowNext(&window->m_pm);
        const int slide = before % 4 + 1;
        EXPECT_EQ(CSlideShow::Current(), slide);
        const SlideSpec& spec = kSlides[slide - 1];
        // No language is chosen in this test, so the slide texts are compared as written.
        EXPECT_EQ(window->Find(kTextNames[0])->GetText(), spec.texts[0]);
        EXPECT_EQ(window->Find(kTextNames[2])->GetText(), spec.texts[2]);
        EXPECT_EQ(window->Find(kTextNames[2])->GetPos().top, spec.y + 80);
    });
}

}  // namespace
}  // namespace dltest
