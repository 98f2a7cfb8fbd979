#pragma once
// The download window's slide show: four promotional slides (a picture and up to four lines of
// text) that follow each other on the window's animated layout, each brought in by a transition.
// The slide counter belongs to the process: the slides run 1, 2, 3, 4, 1, ... however often the
// show is restarted. UI thread only.
#include "toolkit/WinDef.h"

namespace DuiLib {
class CPaintManagerUI;
}

class CSlideShow {
public:
    static constexpr int kSlideCount = 4;

    // Shows the next slide in the window of `pManager`: moves the counter on, places and
    // translates the slide's texts, sets the slide's picture ("Download_Pic<n>.png") as the
    // background of "AnimLayout" and plays a transition over it (returns when it has ended).
    // Does nothing, and leaves the counter, when the layout has no "VerticalLayout_background".
    static void ShowNext(DuiLib::CPaintManagerUI* pManager);

    // Sets the four slide texts ("Download_PageAnima_Title", "..._TextOne", "..._TextTow",
    // "..._TextThree") to the translations of the keys, the title with the alignment at (x, y)
    // in window client coordinates, line k 40 * k pixels below it; each keeps its size. A
    // missing control is skipped.
    static void PlaceTexts(DuiLib::CPaintManagerUI* pManager, LPCTSTR pszTitle, LPCTSTR pszOne,
                           LPCTSTR pszTwo, LPCTSTR pszThree, LPCTSTR pszAlign, int x, int y);

    // The slide shown last (1 to 4), 0 before the first.
    static int Current();

    static constexpr int kLineSpacing = 40;
};
