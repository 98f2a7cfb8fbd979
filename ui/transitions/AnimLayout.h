#pragma once
// A vertical layout that can play a page transition over itself: StartTransition captures the
// control's look (background picture and children) into a bitmap, hands it to the transition-
// effect kit with a randomly drawn effect, and, while the kit writes frames into the bitmap,
// paints the frame in place of the control. The slide show of the download window runs on it.
//
// Everything runs on the UI thread; StartTransition returns only when the transition has ended.
#include "effects/IUIEffect.h"
#include "effects/IUIEffectCallBack.h"
#include "effects/IUiEffectManagerImpl.h"
#include "toolkit/VerticalLayoutUI.h"

class AnimLayout : public DuiLib::CVerticalLayoutUI, public IUIEffectCallBack {
public:
    static constexpr int kFrameIntervalMs = 50;

    // Takes the process-wide effect manager and a new effect object of its own.
    AnimLayout();
    // Drops any queued transition and releases the effect object (and a capture still held).
    ~AnimLayout() override;

    LPCTSTR GetClass() const override;  // "AnimLayoutUI"
    // "AnimLayout" gives this control; other names what the vertical layout answers.
    void* GetInterface(LPCTSTR pstrName) override;
    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    // Idle: the layout's own painting. Playing: the current frame, blended source-over onto the
    // control's rectangle (the children are in the frame, so they are not painted).
    void DoPaint(HDC hDC, const RECT& rcPaint) override;

    // Captures the control and plays one transition over it; returns after it has ended (true).
    // False at once, changing nothing, while a transition plays, when the capture fails (no
    // window, empty rectangle) or when the kit refuses the transition.
    bool StartTransition();
    bool IsPlaying() const { return m_bPlaying; }

    // An effect number for the slide show: 2 to 79, never the plain fade (25), the blur (77) or
    // the wave (78). Uses rand(), which the program does not seed.
    static int DrawEffectNumber();

    // Called by the kit during StartTransition.
    void OnTransitionBegin(void* pKey, int nEffect) override;
    void OnTransitionEnd(void* pKey, int nEffect) override;
    void OnTransitionFrame() override;

private:
    void ReleaseCapture();

    bool m_bPlaying = false;
    HDC m_hMemDC = nullptr;
    HGDIOBJ m_hOldObject = nullptr;
    HBITMAP m_hBitmap = nullptr;
    SIZE m_szBitmap{0, 0};  // the captured bitmap's pixels: the layout size times the screen scale
    IUiEffectManagerImpl* m_pEffectManager = nullptr;
    IUIEffect* m_pEffect = nullptr;
};
