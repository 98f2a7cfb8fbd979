#pragma once
// What the kit calls while IUIEffect::RunTransitions plays, on the thread that called it.

class IUIEffectCallBack {
public:
    virtual ~IUIEffectCallBack() = default;

    // A transition is about to write its first frame.
    virtual void OnTransitionBegin(void* pKey, int nEffect) = 0;
    // A transition has shown its last frame (the picture as captured); called once per transition.
    // The kit writes no more into its pixels, so the caller may free them here.
    virtual void OnTransitionEnd(void* pKey, int nEffect) = 0;
    // One pass has written a new frame of every transition that was due; show them now.
    virtual void OnTransitionFrame() = 0;
};
