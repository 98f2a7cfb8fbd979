/*
 * Plays the added transitions as a queue per key. Only the earliest transition of each key is
 * playable. A pass writes one frame of every playable transition that is due and then fires a
 * single frame callback. A finished transition hands the picture it left to the next transition of
 * its key and sets when that one is due. Between passes in which nothing was due, the run sleeps
 * until the earliest due time. Removal marks a transition before erasing it, so a pass that still
 * holds it in its copied list skips it even when a callback removed it mid-pass.
 */
#include "effects/WndEffect.h"

#include <algorithm>
#include <limits>
#include <new>
#include <set>
#include <thread>

#include "effects/RowWorkers.h"

namespace {

// Bounds the pictures remembered for keys that never come back.
constexpr size_t kMostRemembered = 16;

}  // namespace

int CWndEffect::AddTransition(const TransitionParams& params) {
    // Zero is the failure value: a transition that cannot play or cannot be allocated gets no id,
    // and the id counter stays where it was.
    if (!effects::CTransition::CanPlay(params)) return 0;
    const int nId = m_nNextId;
    try {
        m_vecTransitions.push_back(std::make_shared<effects::CTransition>(nId, params));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Wraps from the largest int back to 1, so a returned id is never 0 or negative.
    m_nNextId = m_nNextId == std::numeric_limits<int>::max() ? 1 : m_nNextId + 1;
    // The row workers start with the set-up, not in the first frame, which keeps its time.
    effects::CRowWorkers::Shared();
    return nId;
}

int CWndEffect::RemoveTransition(void* pKey) {
    int nRemoved = 0;
    for (const TransitionPtr& p : m_vecTransitions) {
        if (p->Key() != pKey) continue;
        // Marked before it is erased, because a run under way may still hold the pointer in its
        // playable list; RunPass checks the mark. The return value counts only this key's
        // transitions.
        p->MarkRemoved();
        ++nRemoved;
    }
    // Also drops any transition that was marked earlier.
    std::erase_if(m_vecTransitions, [](const TransitionPtr& p) { return p->Removed(); });
    return nRemoved;
}

int CWndEffect::ClearTransitions() {
    const int nRemoved = static_cast<int>(m_vecTransitions.size());
    for (const TransitionPtr& p : m_vecTransitions) p->MarkRemoved();
    m_vecTransitions.clear();
    return nRemoved;
}

std::vector<CWndEffect::TransitionPtr> CWndEffect::Playable() const {
    std::vector<TransitionPtr> playable;
    std::set<void*> keys;
    for (const TransitionPtr& p : m_vecTransitions) {
        // set::insert reports a key as new only the first time. With keys A, B, A added in that
        // order, the list holds the first A and B; the second A waits until Finish erases the
        // first.
        if (keys.insert(p->Key()).second) playable.push_back(p);
    }
    return playable;
}

int CWndEffect::RunTransitions(IUIEffectCallBack* pCallBack, int /*nReserved*/) {
    // Zero on a null callback or on a nested call from inside a callback. The mark below clears
    // the flag on every exit, an exception included.
    if (pCallBack == nullptr || m_bRunning) return 0;
    m_bRunning = true;
    struct CRunningMark {
        bool& bRunning;
        ~CRunningMark() { bRunning = false; }
    } mark{m_bRunning};
    while (!m_vecTransitions.empty()) {
        const std::vector<TransitionPtr> playable = Playable();
        if (RunPass(pCallBack, playable)) continue;
        Clock::time_point next = Clock::time_point::max();
        for (const TransitionPtr& p : playable) next = std::min(next, p->Due());
        // RunPass found nothing due at its own now, so each playable transition is due later and
        // the sleep ends at the soonest of them.
        std::this_thread::sleep_until(next);
    }
    return 1;
}

bool CWndEffect::RunPass(IUIEffectCallBack* pCallBack, const std::vector<TransitionPtr>& playable) {
    const Clock::time_point now = Clock::now();
    std::vector<TransitionPtr> written;
    std::vector<TransitionPtr> finished;
    for (const TransitionPtr& p : playable) {
        if (p->Removed() || p->Due() > now) continue;
        if (!p->Started()) {
            pCallBack->OnTransitionBegin(p->Key(), p->Effect());
            if (p->Removed()) continue;  // the callback dropped it
            const auto it = m_mapRemains.find(p->Key());
            // The key's last remains, if any, is the starting picture; otherwise nullptr.
            p->Start(it == m_mapRemains.end() ? nullptr : it->second.get());
        }
        written.push_back(p);
        if (p->WriteNextFrame(now)) finished.push_back(p);
    }
    if (written.empty()) return false;
    // One frame callback per pass, after all due transitions have written; then the finished ones
    // end. A transition removed by the frame callback gets no end callback.
    pCallBack->OnTransitionFrame();
    for (const TransitionPtr& p : finished) {
        if (!p->Removed()) Finish(pCallBack, p);
    }
    return true;
}

void CWndEffect::Finish(IUIEffectCallBack* pCallBack, const TransitionPtr& pTransition) {
    // Once 16 keys are remembered, the whole map is forgotten before this key's entry is stored,
    // which keeps the map bounded.
    if (m_mapRemains.size() >= kMostRemembered) m_mapRemains.clear();
    if (auto remains = pTransition->Remains()) {
        m_mapRemains[pTransition->Key()] = std::move(remains);
    } else {
        m_mapRemains.erase(pTransition->Key());
    }
    // The next transition of the same key starts one interval after this last frame.
    const auto next = std::find_if(m_vecTransitions.begin(), m_vecTransitions.end(), [&](const TransitionPtr& p) {
        return p != pTransition && p->Key() == pTransition->Key();
    });
    // Only the first other transition of the key, in added order, is the one Playable picks next.
    if (next != m_vecTransitions.end()) (*next)->SetDue(Clock::now() + (*next)->Interval());
    pCallBack->OnTransitionEnd(pTransition->Key(), pTransition->Effect());
    Erase(pTransition);
}

void CWndEffect::Erase(const TransitionPtr& pTransition) {
    pTransition->MarkRemoved();
    std::erase(m_vecTransitions, pTransition);
}
