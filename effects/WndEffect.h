#pragma once
// The effect object: keeps the added transitions and plays them (see IUIEffect for the contract).
#include <map>
#include <memory>
#include <vector>

#include "effects/IUIEffect.h"
#include "effects/Transition.h"

class CWndEffect : public IUIEffect {
public:
    CWndEffect() = default;
    ~CWndEffect() override = default;
    CWndEffect(const CWndEffect&) = delete;
    CWndEffect& operator=(const CWndEffect&) = delete;

    int AddTransition(const TransitionParams& params) override;
    int RemoveTransition(void* pKey) override;
    int ClearTransitions() override;
    int RunTransitions(IUIEffectCallBack* pCallBack, int nReserved = 0) override;

private:
    using TransitionPtr = std::shared_ptr<effects::CTransition>;
    using Clock = effects::CTransition::Clock;

    // The transitions that may play now: the earliest one of each key.
    std::vector<TransitionPtr> Playable() const;
    // One pass: starts and advances every playable transition that is due, then ends those that
    // showed their last frame. Returns false when nothing was due.
    bool RunPass(IUIEffectCallBack* pCallBack, const std::vector<TransitionPtr>& playable);
    void Finish(IUIEffectCallBack* pCallBack, const TransitionPtr& pTransition);
    void Erase(const TransitionPtr& pTransition);

    std::vector<TransitionPtr> m_vecTransitions;   // in the order they were added
    // What each key's last finished transition left on screen; the next one of the key starts there.
    std::map<void*, std::shared_ptr<const effects::CPicture>> m_mapRemains;
    int m_nNextId = 1;
    bool m_bRunning = false;
};
