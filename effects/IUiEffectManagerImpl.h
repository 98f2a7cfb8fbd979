#pragma once
// The process-wide maker of effect objects.
#include "effects/IUIEffect.h"

class IUiEffectManagerImpl {
public:
    // The one manager of the process, made on first use; safe from any thread. It lives until
    // ReleaseInstance or the end of the process.
    static IUiEffectManagerImpl* GetInstance();
    // Destroys the manager. Effect objects it made stay valid and are still released with
    // ReleaseEffect (of any manager). Not while another thread uses the manager.
    static void ReleaseInstance();

    // A new effect object with no transitions. Never null. Any thread.
    IUIEffect* CreateEffect();
    // Deletes *ppEffect and sets it to null. Does nothing when ppEffect or *ppEffect is null.
    // Never from inside that object's own callbacks.
    void ReleaseEffect(IUIEffect** ppEffect);

    IUiEffectManagerImpl(const IUiEffectManagerImpl&) = delete;
    IUiEffectManagerImpl& operator=(const IUiEffectManagerImpl&) = delete;

private:
    IUiEffectManagerImpl() = default;
    ~IUiEffectManagerImpl() = default;
};
