#include "runners/OLInteractFactory.h"

#include <atomic>

#include "runners/CInnosetupOLInteract.h"
#include "runners/ConfigOLInteract.h"

namespace {

std::mutex g_mtxInstance;
std::atomic<COLInteractFactory*> g_pInstance{nullptr};

}  // namespace

COLInteractFactory::COLInteractFactory() {
    m_mapCreators[L"CConfigOLInteract"] = [](const std::wstring& setupPath, const std::wstring& progressPath,
                                             const std::wstring& displayName, const InstallProgressFn& fn) {
        return std::unique_ptr<IOLInteract>(new CConfigOLInteract(setupPath, progressPath, displayName, fn));
    };
    m_mapCreators[L"CCInnosetupOLInteract"] =
        [this](const std::wstring& setupPath, const std::wstring& progressPath,
               const std::wstring& displayName, const InstallProgressFn& fn) {
            auto runner = std::make_unique<CCInnosetupOLInteract>(setupPath, progressPath, displayName, fn);
            runner->SetFilesInUsePrompt(GetFilesInUsePrompt());
            return std::unique_ptr<IOLInteract>(std::move(runner));
        };
}

COLInteractFactory* COLInteractFactory::Instance() {
    COLInteractFactory* p = g_pInstance.load(std::memory_order_acquire);
    if (p != nullptr) return p;
    std::lock_guard<std::mutex> lock(g_mtxInstance);
    p = g_pInstance.load(std::memory_order_relaxed);
    if (p == nullptr) {
        p = new COLInteractFactory();
        g_pInstance.store(p, std::memory_order_release);
    }
    return p;
}

void COLInteractFactory::Release() {
    std::lock_guard<std::mutex> lock(g_mtxInstance);
    delete g_pInstance.exchange(nullptr, std::memory_order_acq_rel);
}

std::unique_ptr<IOLInteract> COLInteractFactory::Create(const std::wstring& spec,
                                                        const std::wstring& progressPath,
                                                        const std::wstring& setupPath,
                                                        const InstallProgressFn& fnProgress) const {
    std::wstring className = spec;
    std::wstring displayName;
    const size_t comma = spec.find(L',');
    if (comma != std::wstring::npos && comma != 0) {
        className = spec.substr(0, comma);
        displayName = spec.substr(comma + 1);
    }
    const auto it = m_mapCreators.find(className);
    if (it == m_mapCreators.end()) return nullptr;
    return it->second(setupPath, progressPath, displayName, fnProgress);
}

void COLInteractFactory::SetFilesInUsePrompt(std::shared_ptr<IFilesInUsePrompt> prompt) {
    std::lock_guard<std::mutex> lock(m_mtxPrompt);
    m_pPrompt = std::move(prompt);
}

std::shared_ptr<IFilesInUsePrompt> COLInteractFactory::GetFilesInUsePrompt() const {
    std::lock_guard<std::mutex> lock(m_mtxPrompt);
    return m_pPrompt;
}
