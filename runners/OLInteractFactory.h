#pragma once
// COLInteractFactory: makes runners by class name. One per process, made on first use.
//
// A specification is a class name, optionally followed by a comma and a display name; the first
// comma splits them unless it is the first character. Class names compare exactly.
//   "CConfigOLInteract"      the product's setup program, followed through its progress file
//   "CCInnosetupOLInteract"  the .NET Framework installer, followed through the chainer section
//
// The map of creators does not change after construction, so Create may be called from any
// thread. The files-in-use prompt is set by the UI thread and read when a chainer runner is made.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "runners/FilesInUsePrompt.h"
#include "runners/OLInteract.h"

class COLInteractFactory {
public:
    using Creator = std::function<std::unique_ptr<IOLInteract>(
        const std::wstring& setupPath, const std::wstring& progressPath, const std::wstring& displayName,
        const InstallProgressFn& fnProgress)>;

    // The process-wide factory (thread-safe). After Release a fresh one is made.
    static COLInteractFactory* Instance();
    static void Release();

    // A new runner for the runner specification `spec`, or null when the class is unknown (an empty
    // specification, one that starts with a comma, a name that differs in letter case).
    // Note the order: the progress file path comes before the setup path.
    std::unique_ptr<IOLInteract> Create(const std::wstring& spec, const std::wstring& progressPath,
                                        const std::wstring& setupPath,
                                        const InstallProgressFn& fnProgress) const;

    // Who answers the chained installer's files-in-use question for runners made from now on.
    // Without one the runners answer "N": nothing the user has open is closed unasked.
    void SetFilesInUsePrompt(std::shared_ptr<IFilesInUsePrompt> prompt);
    std::shared_ptr<IFilesInUsePrompt> GetFilesInUsePrompt() const;

private:
    COLInteractFactory();

    std::map<std::wstring, Creator> m_mapCreators;
    mutable std::mutex m_mtxPrompt;
    std::shared_ptr<IFilesInUsePrompt> m_pPrompt;
};
