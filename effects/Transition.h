#pragma once
// One added transition: the kit's own copy of the captured picture, the effect that draws it
// and where it stands in its frames.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/IEffect.h"
#include "effects/Picture.h"
#include "effects/TransitionParams.h"

namespace effects {

class CTransition {
public:
    using Clock = std::chrono::steady_clock;

    // A transition for params, which must be valid (CanPlay). Copies the picture now.
    // Throws std::bad_alloc when memory runs out; CWndEffect turns that into a refusal.
    CTransition(int nId, const TransitionParams& params);

    // True when params name an effect number 2 to 85, pixels and a size of 1 to 16384 each way.
    static bool CanPlay(const TransitionParams& params);

    int Id() const { return m_nId; }
    void* Key() const { return m_params.pKey; }
    int Effect() const { return m_params.nEffect; }
    int FrameCount() const { return m_pEffect->FrameCount(); }
    Clock::duration Interval() const { return m_interval; }

    bool Started() const { return m_nFrame > 0; }
    bool Removed() const { return m_bRemoved; }
    void MarkRemoved() { m_bRemoved = true; }

    Clock::time_point Due() const { return m_tDue; }
    void SetDue(Clock::time_point t) { m_tDue = t; }

    // Fixes the picture the change starts from: pPrevious is what an earlier transition of the
    // same key left on screen (may be null). Bringing in: that picture when it has the same size
    // and differs from the new one, else nothing (transparent). Taking out: the captured picture.
    void Start(const CPicture* pPrevious);

    // Writes the next frame into the caller's pixels and sets the next due time. Returns true
    // when that frame was the last one, which is the captured picture itself (taking out: a
    // transparent picture).
    bool WriteNextFrame(Clock::time_point now);

    // What stays on screen after the end: the captured picture, or nothing after taking out.
    std::shared_ptr<const CPicture> Remains() const;

private:
    void WriteLastFrame();

    int m_nId;
    TransitionParams m_params;
    Clock::duration m_interval;
    std::unique_ptr<IEffect> m_pEffect;
    std::shared_ptr<CPicture> m_pCaptured;   // premultiplied copy, what the effects read
    std::vector<uint32_t> m_vecExact;        // the caller's bytes when they were not premultiplied
    CPicture m_picFrom;
    const CPicture* m_pFromPicture = nullptr;
    const CPicture* m_pToPicture = nullptr;
    CPicture m_picBlank;
    int m_nFrame = 0;
    bool m_bRemoved = false;
    Clock::time_point m_tDue{};
};

}  // namespace effects
