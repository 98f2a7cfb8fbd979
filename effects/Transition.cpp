/*
 * Keeps one transition: it checks the parameters, copies the caller's pixels, picks the two
 * pictures at Start and writes each frame into the caller's memory. The expected order is
 * construction, Start, then WriteNextFrame until it returns true. The final frame is always
 * written by WriteLastFrame rather than by the effect.
 */
#include "effects/Transition.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "effects/EffectCatalog.h"
#include "effects/Pixel.h"

namespace effects {

namespace {

constexpr int kLargestSide = 16384;
constexpr int kDefaultInterval = 50;
constexpr int kLongestInterval = 10000;

}  // namespace

bool CTransition::CanPlay(const TransitionParams& params) {
    return CEffectCatalog::IsValid(params.nEffect) && params.pBits != nullptr && params.nWidth > 0 &&
           params.nHeight > 0 && params.nWidth <= kLargestSide && params.nHeight <= kLargestSide;
}

CTransition::CTransition(int nId, const TransitionParams& params)
    : m_nId(nId),
      m_params(params),
      m_interval(std::chrono::milliseconds(
          params.nFrameInterval > 0 ? std::min(params.nFrameInterval, kLongestInterval) : kDefaultInterval)),
      m_pEffect(CEffectCatalog::Make(params.nEffect, params.nWidth, params.nHeight)),
      m_pCaptured(std::make_shared<CPicture>(params.nWidth, params.nHeight, static_cast<const uint32_t*>(params.pBits))) {
    // Colour channels above the alpha would carry into their neighbours in the blending
    // arithmetic; the effects get a mended copy, and the last frame still restores the exact bytes.
    const uint32_t* pSource = static_cast<const uint32_t*>(params.pBits);
    const size_t n = static_cast<size_t>(params.nWidth) * params.nHeight;
    // The exact bytes are kept only when some pixel fails the premultiplied check. An empty
    // m_vecExact therefore means the captured copy already matches the caller's bytes.
    if (!std::all_of(pSource, pSource + n, IsPremultiplied)) {
        m_vecExact.assign(pSource, pSource + n);
        m_pCaptured->MakePremultiplied();
    }
}

void CTransition::Start(const CPicture* pPrevious) {
    m_picBlank = CPicture(m_params.nWidth, m_params.nHeight);
    if (m_params.bBringIn == 0) {
        m_pFromPicture = m_pCaptured.get();
        m_pToPicture = &m_picBlank;
        return;
    }
    // A previous picture equal to the new one is passed over, so the change then starts from the
    // blank picture instead.
    const bool bUsable = pPrevious != nullptr && pPrevious->Width() == m_params.nWidth &&
                         pPrevious->Height() == m_params.nHeight && !(*pPrevious == *m_pCaptured);
    if (bUsable) m_picFrom = *pPrevious;
    m_pFromPicture = bUsable ? &m_picFrom : &m_picBlank;
    m_pToPicture = m_pCaptured.get();
}

bool CTransition::WriteNextFrame(Clock::time_point now) {
    ++m_nFrame;
    // A late pass shifts the schedule rather than crowding the frames that follow.
    m_tDue = m_nFrame == 1 ? now + m_interval : std::max(m_tDue + m_interval, now);
    const int count = FrameCount();
    // Frames 1 to count - 1 are drawn at p = frame / count; a count of 20 gives 0.05 up to 0.95.
    // Frame count is the exact final picture.
    if (m_nFrame >= count) {
        WriteLastFrame();
        return true;
    }
    FrameTarget out{static_cast<uint32_t*>(m_params.pBits), m_params.nWidth, m_params.nHeight};
    try {
        m_pEffect->Render(static_cast<double>(m_nFrame) / count, *m_pFromPicture, *m_pToPicture, out);
    } catch (const std::bad_alloc&) {
        // No memory for a frame's scratch tables: skip to the end rather than show a broken frame.
        m_nFrame = count;
        WriteLastFrame();
        return true;
    }
    return false;
}

void CTransition::WriteLastFrame() {
    uint32_t* pDest = static_cast<uint32_t*>(m_params.pBits);
    const size_t n = static_cast<size_t>(m_params.nWidth) * m_params.nHeight;
    if (m_params.bBringIn == 0) {
        // Taking out ends on all-zero pixels.
        std::fill(pDest, pDest + n, 0u);
    } else if (!m_vecExact.empty()) {
        std::memcpy(pDest, m_vecExact.data(), n * sizeof(uint32_t));
    } else {
        std::memcpy(pDest, m_pCaptured->Data(), n * sizeof(uint32_t));
    }
}

std::shared_ptr<const CPicture> CTransition::Remains() const {
    // After taking out, nothing remains on screen for a later transition of the same key to start
    // from.
    if (m_params.bBringIn == 0) return nullptr;
    return m_pCaptured;
}

}  // namespace effects
