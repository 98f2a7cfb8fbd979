#pragma once
// One effect object: a list of transitions added by the caller and played by RunTransitions.
// Made and released by IUiEffectManagerImpl. An effect object belongs to one thread: every
// operation, and every callback, runs on the thread that plays it.
#include "effects/IUIEffectCallBack.h"
#include "effects/TransitionParams.h"

class IUIEffect {
public:
    virtual ~IUIEffect() = default;

    // Copies the picture at params.pBits and queues a transition of kind params.nEffect.
    // Returns a nonzero id when accepted; 0 when refused: an effect number outside 2 to 85, no
    // pixels, or a width or height outside 1 to 16384.
    virtual int AddTransition(const TransitionParams& params) = 0;

    // Drops every queued or playing transition with this key, without notifications.
    // Returns the number dropped. Safe from inside a callback.
    virtual int RemoveTransition(void* pKey) = 0;

    // Drops every transition, without notifications. Returns the number dropped. Safe from inside
    // a callback.
    virtual int ClearTransitions() = 0;

    // Plays every queued transition on the calling thread and returns when none is left (also
    // those added by a callback meanwhile). Transitions with different keys play side by side;
    // those with one key play one after another, each starting from the picture the one before it
    // left. Per pass: OnTransitionBegin for each transition starting, its next frame written into
    // its pixels, then one OnTransitionFrame; OnTransitionEnd after the pass that wrote a
    // transition's last frame, which removes it. Passes follow each other at the frame interval.
    // Returns 1 when it played (or nothing was queued); 0 at once when pCallBack is null (the
    // queue is kept) or when called from inside one of its own callbacks.
    // nReserved: pass 0.
    virtual int RunTransitions(IUIEffectCallBack* pCallBack, int nReserved = 0) = 0;
};
