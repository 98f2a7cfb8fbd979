/*
 * Makes a vertical layout that plays a transition effect over a picture of itself. StartTransition
 * creates a memory DC and a bitmap of the control, sets m_bPlaying and hands both to the effect
 * object. While the effect object writes frames into that bitmap, DoPaint blends the bitmap
 * instead of painting the layout, and OnTransitionFrame forces each frame onto the screen.
 * OnTransitionEnd clears the flag and repaints normally. ReleaseCapture is the one teardown for
 * the DC, the bitmap and the selected object, used on every failure, at the end and in the
 * destructor.
 */
#include "ui/transitions/AnimLayout.h"

#include <cstdlib>
#include <string>

#include "toolkit/PaintManagerUI.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/WinApi.h"

using namespace DuiLib;

AnimLayout::AnimLayout()
    : m_pEffectManager(IUiEffectManagerImpl::GetInstance()), m_pEffect(m_pEffectManager->CreateEffect()) {}

AnimLayout::~AnimLayout() {
    if (m_pEffect != nullptr) m_pEffect->ClearTransitions();
    m_pEffectManager->ReleaseEffect(&m_pEffect);
    // A control destroyed mid-transition can still hold a capture; ReleaseCapture nulls each
    // handle it frees, so calling it again after an earlier release does nothing.
    ReleaseCapture();
}

LPCTSTR AnimLayout::GetClass() const {
    return L"AnimLayoutUI";
}

void* AnimLayout::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"AnimLayout") return this;
    return CVerticalLayoutUI::GetInterface(pstrName);
}

bool AnimLayout::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    return CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void AnimLayout::DoPaint(HDC hDC, const RECT& rcPaint) {
    if (!m_bPlaying) {
        CVerticalLayoutUI::DoPaint(hDC, rcPaint);
        return;
    }
    // The source is the bitmap's pixel size and the destination the item rectangle, so AlphaBlend
    // scales between them: a 400x300 layout captured as 600x450 is drawn back at 400x300.
    const int width = m_rcItem.right - m_rcItem.left;
    const int height = m_rcItem.bottom - m_rcItem.top;
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(hDC, m_rcItem.left, m_rcItem.top, width, height, m_hMemDC, 0, 0, m_szBitmap.cx, m_szBitmap.cy,
               blend);
}

bool AnimLayout::StartTransition() {
    if (m_bPlaying || m_pEffect == nullptr) return false;
    // The DC exists before the bitmap is checked, so a failed capture must still go through
    // ReleaseCapture to free it.
    m_hMemDC = CreateCompatibleDC(m_pManager != nullptr ? m_pManager->GetPaintDC() : nullptr);
    m_hBitmap = CRenderEngine::GenerateBitmap(m_pManager, this, m_rcItem);
    if (m_hBitmap == nullptr) {
        ReleaseCapture();
        return false;
    }
    // The previous object is kept so that ReleaseCapture can select it back before deleting the
    // bitmap.
    m_hOldObject = SelectObject(m_hMemDC, m_hBitmap);
    BITMAP bm;
    GetObjectW(m_hBitmap, sizeof(bm), &bm);
    m_szBitmap = SIZE{bm.bmWidth, bm.bmHeight};

    TransitionParams params;
    params.pKey = this;
    params.hBitmap = m_hBitmap;
    params.hDC = m_hMemDC;
    params.nWidth = bm.bmWidth;
    params.nHeight = bm.bmHeight;
    params.pBits = bm.bmBits;
    params.nEffect = DrawEffectNumber();
    params.nFrameInterval = kFrameIntervalMs;
    params.bBringIn = 1;
    if (m_pEffect->AddTransition(params) == 0) {
        ReleaseCapture();
        return false;
    }
    // Set before RunTransitions so that the repaints it causes draw the bitmap rather than the
    // layout.
    m_bPlaying = true;
    m_pEffect->RunTransitions(this, 0);
    return true;
}

int AnimLayout::DrawEffectNumber() {
    int effect = 0;
    do {
        // rand() % 78 gives 0 to 77, so the result is 2 to 79; the loop draws again on an excluded
        // number.
        effect = std::rand() % 78 + 2;  // NOLINT: the program's own code does not seed or need better
    } while (effect == 78 || effect == 25 || effect == 77);
    return effect;
}

void AnimLayout::OnTransitionBegin(void*, int) {}

void AnimLayout::OnTransitionEnd(void* pKey, int) {
    if (pKey == nullptr) return;
    m_bPlaying = false;
    ReleaseCapture();
    Invalidate();
}

void AnimLayout::OnTransitionFrame() {
    if (m_pManager == nullptr) return;
    // RDW_UPDATENOW paints at once; the UI thread is inside RunTransitions and would not otherwise
    // reach a WM_PAINT between frames.
    RedrawWindow(m_pManager->GetPaintWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void AnimLayout::ReleaseCapture() {
    if (m_hMemDC != nullptr && m_hOldObject != nullptr) SelectObject(m_hMemDC, m_hOldObject);
    m_hOldObject = nullptr;
    if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    if (m_hMemDC != nullptr) DeleteDC(m_hMemDC);
    m_hMemDC = nullptr;
}
