/*
 * Builds the process-wide runner factory: a map from exact class names to creator lambdas, filled
 * once in the constructor. Create splits a specification into a class name and a display name,
 * then calls the matching creator. The files-in-use prompt is held under a mutex and handed to
 * each chainer runner when it is made, so a later change reaches only runners made afterwards.
 */
#include "runners/OLInteractFactory.h"

#include "platform/ProcessWide.h"
#include "runners/CInnosetupOLInteract.h"
#include "runners/ConfigOLInteract.h"

COLInteractFactory::COLInteractFactory() {
    m_mapCreators[L"CConfigOLInteract"] = [](const std::wstring& setupPath, const std::wstring& progressPath,
                                             const std::wstring& displayName, const InstallProgressFn& fn) {
        return std::unique_ptr<IOLInteract>(new CConfigOLInteract(setupPath, progressPath, displayName, fn));
    };
    // This creator captures the factory and reads the prompt at each creation, not when the lambda
    // is stored.
    m_mapCreators[L"CCInnosetupOLInteract"] =
        [this](const std::wstring& setupPath, const std::wstring& progressPath,
               const std::wstring& displayName, const InstallProgressFn& fn) {
            auto runner = std::make_unique<CCInnosetupOLInteract>(setupPath, progressPath, displayName, fn);
            runner->SetFilesInUsePrompt(GetFilesInUsePrompt());
            return std::unique_ptr<IOLInteract>(std::move(runner));
        };
}

COLInteractFactory* COLInteractFactory::Instance() {
    return platform::ProcessWide<COLInteractFactory>().Get([] { return new COLInteractFactory(); });
}

void COLInteractFactory::Release() {
    platform::ProcessWide<COLInteractFactory>().Reset();
}

std::unique_ptr<IOLInteract> COLInteractFactory::Create(const std::wstring& spec,
                                                        const std::wstring& progressPath,
                                                        const std::wstring& setupPath,
                                                        const InstallProgressFn& fnProgress) const {
    std::wstring className = spec;
    std::wstring displayName;
    const size_t comma = spec.find(L',');
    // A comma at position 0 leaves the whole specification as the class name, which matches no
    // entry. For example, "CConfigOLInteract,Product" gives class "CConfigOLInteract" and display
    // name "Product".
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
