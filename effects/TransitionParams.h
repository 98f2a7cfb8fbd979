#pragma once
// The parameter record of one transition, handed to IUIEffect::AddTransition.
//
// The kit reads the pixels once, at AddTransition, and keeps its own copy; while the transition
// plays it writes every frame into the same pixel memory, which must stay valid until
// OnTransitionEnd for this transition has been called (or the transition has been removed).

struct TransitionParams {
    void* pKey = nullptr;      // the caller's key; handed back in OnTransitionBegin/End, used by RemoveTransition
    void* hBitmap = nullptr;   // the caller's bitmap handle; the kit never touches it
    void* hDC = nullptr;       // the caller's drawing context; the kit never touches it
    int nWidth = 0;            // picture width in pixels (> 0)
    int nHeight = 0;           // picture height in pixels (> 0)
    void* pBits = nullptr;     // nWidth * nHeight pixels, 32-bit premultiplied ARGB in native byte
                               // order (cairo's ARGB32), rows top to bottom, no padding between rows
    int nEffect = 0;           // kind of transition, 2 to 85
    int nFrameInterval = 50;   // milliseconds between frames; 0 or less means 50
    int bBringIn = 1;          // nonzero: the picture comes into view; 0: it leaves the view
};
