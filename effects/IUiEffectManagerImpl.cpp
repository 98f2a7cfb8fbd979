/*
 * Keeps the process's single manager in an atomic pointer, created on first use under a mutex and
 * deleted by ReleaseInstance or by a static object at exit. Effect objects are created as
 * CWndEffect and deleted through the IUIEffect virtual destructor.
 */
#include "effects/IUiEffectManagerImpl.h"

#include <atomic>
#include <mutex>

#include "effects/WndEffect.h"

namespace {

std::mutex g_mtxInstance;
std::atomic<IUiEffectManagerImpl*> g_pInstance{nullptr};

// Destroys the manager at process exit when nobody released it before.
struct CInstanceReaper {
    // Runs during static destruction. After an explicit release it finds null and deletes nothing.
    ~CInstanceReaper() { IUiEffectManagerImpl::ReleaseInstance(); }
} g_reaper;

}  // namespace

// Double-checked creation. The acquire load serves the common case with no lock. Under the lock a
// relaxed reload is enough, because the mutex orders it with any earlier store. The release store
// pairs with other threads' acquire loads, so they see a fully built object.
IUiEffectManagerImpl* IUiEffectManagerImpl::GetInstance() {
    IUiEffectManagerImpl* pManager = g_pInstance.load(std::memory_order_acquire);
    if (pManager != nullptr) return pManager;
    std::lock_guard<std::mutex> lock(g_mtxInstance);
    pManager = g_pInstance.load(std::memory_order_relaxed);
    if (pManager == nullptr) {
        pManager = new IUiEffectManagerImpl();
        g_pInstance.store(pManager, std::memory_order_release);
    }
    return pManager;
}

void IUiEffectManagerImpl::ReleaseInstance() {
    std::lock_guard<std::mutex> lock(g_mtxInstance);
    // The exchange leaves null behind, so a second call deletes null and does nothing.
    delete g_pInstance.exchange(nullptr, std::memory_order_acq_rel);
}

IUIEffect* IUiEffectManagerImpl::CreateEffect() { return new CWndEffect(); }

void IUiEffectManagerImpl::ReleaseEffect(IUIEffect** ppEffect) {
    if (ppEffect == nullptr || *ppEffect == nullptr) return;
    delete *ppEffect;
    *ppEffect = nullptr;
}
