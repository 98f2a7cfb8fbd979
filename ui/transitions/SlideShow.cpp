/*
 * Drives the download window's slides from a process-wide counter. ShowNext moves the counter on,
 * wrapping after the last slide, and picks that slide's row from the table. PlaceTexts then moves
 * and translates the four text controls. ShowNext next sets the slide's picture as the animated
 * layout's background and starts its transition, which returns only when the transition is over.
 */
#include "ui/transitions/SlideShow.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "i18n/LanguageManager.h"
#include "toolkit/ControlUI.h"
#include "toolkit/PaintManagerUI.h"
#include "ui/transitions/AnimLayout.h"

using namespace DuiLib;

namespace {

// One slide: the title's alignment, the title's top-left position, and the message keys of the
// title and its three following lines.
struct CSlide {
    const wchar_t* pszAlign;
    int x;
    int y;
    const wchar_t* pszTitle;
    const wchar_t* pszOne;
    const wchar_t* pszTwo;
    const wchar_t* pszThree;
};

// The texts are message keys; two of them end with a space because more text follows on screen.
constexpr CSlide kSlides[CSlideShow::kSlideCount] = {
    {L"center", 5, 75, L"100% Free, Clean, No AD, No Bundle", L"", L"", L""},
    {L"left", 42, 110, L"Download YouTube", L"to Video and ", L"Audio", L""},
    {L"left", 36, 90, L"Download", L"8K 5K 4K 1080P", L"Videos from ", L"YouTube"},
    {L"left", 370, 120, L"Download", L"YouTube Playlists,", L"Subtitles Free", L""},
};

// UI thread only; atomic so that a test thread may read it.
std::atomic<int> g_nSlide{0};

// Moves a control so that its top-left corner is at (x, y), keeping its size.
void MoveTo(CControlUI* control, int x, int y) {
    RECT rc = control->GetPos();
    LONG width = rc.right - rc.left;
    LONG height = rc.bottom - rc.top;
    if (control->IsFloat()) {
        // A floating control's own place is known even before its first layout pass.
        const RECT& offsets = control->GetFloatPos();
        width = offsets.right - offsets.left;
        height = offsets.bottom - offsets.top;
    }
    // A 200 by 40 label moved to (42, 110) gets {42, 110, 242, 150}.
    control->SetPos(RECT{x, y, x + width, y + height});
}

void PlaceLine(CPaintManagerUI* pManager, LPCTSTR pszName, LPCTSTR pszKey, int x, int y) {
    CControlUI* control = pManager->FindControl(pszName);
    if (control == nullptr) return;
    MoveTo(control, x, y);
    // A null key is translated as an empty key, so the control is still given text.
    control->SetText(CLanguageManager::Instance()->TranslateW(pszKey == nullptr ? L"" : pszKey).c_str());
}

}  // namespace

void CSlideShow::ShowNext(CPaintManagerUI* pManager) {
    // Checked before the counter moves, so a window without the background leaves the sequence
    // where it was.
    if (pManager == nullptr || pManager->FindControl(L"VerticalLayout_background") == nullptr) return;
    CControlUI* layout = pManager->FindControl(L"AnimLayout");

    // From 0 the first slide is 1; after 4, 5 exceeds kSlideCount and wraps to 1. The table is
    // indexed from 0, hence slide - 1.
    int slide = g_nSlide.load() + 1;
    if (slide > kSlideCount) slide = 1;
    g_nSlide.store(slide);

    const CSlide& s = kSlides[slide - 1];
    PlaceTexts(pManager, s.pszTitle, s.pszOne, s.pszTwo, s.pszThree, s.pszAlign, s.x, s.y);

    wchar_t picture[256];
    // Slide 3 gives "Download_Pic3.png" and then the attribute text "file='Download_Pic3.png'".
    std::swprintf(picture, 256, L"Download_Pic%d.png", slide);
    wchar_t image[260];
    std::swprintf(image, 260, L"file='%ls'", picture);
    // By here the counter and the texts have already changed, even when no "AnimLayout" exists.
    if (layout == nullptr) return;
    layout->SetBkImage(image);
    // GetInterface answers null for a control that is not an AnimLayout, so such a layout shows
    // the picture without a transition.
    if (auto* anim = static_cast<AnimLayout*>(layout->GetInterface(L"AnimLayout"))) anim->StartTransition();
}

void CSlideShow::PlaceTexts(CPaintManagerUI* pManager, LPCTSTR pszTitle, LPCTSTR pszOne, LPCTSTR pszTwo,
                            LPCTSTR pszThree, LPCTSTR pszAlign, int x, int y) {
    if (pManager == nullptr) return;
    if (CControlUI* title = pManager->FindControl(L"Download_PageAnima_Title")) {
        // Only the title gets the slide's alignment; the other lines keep theirs.
        title->SetAttribute(L"align", pszAlign);
    }
    PlaceLine(pManager, L"Download_PageAnima_Title", pszTitle, x, y);
    // With y = 90 the three lines land at 130, 170 and 210.
    PlaceLine(pManager, L"Download_PageAnima_TextOne", pszOne, x, y + kLineSpacing);
    PlaceLine(pManager, L"Download_PageAnima_TextTow", pszTwo, x, y + 2 * kLineSpacing);
    PlaceLine(pManager, L"Download_PageAnima_TextThree", pszThree, x, y + 3 * kLineSpacing);
}

int CSlideShow::Current() {
    return g_nSlide.load();
}
