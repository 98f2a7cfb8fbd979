#include "runners/OLInteract.h"

IOLInteract::IOLInteract(std::wstring setupPath, std::wstring progressPath, std::wstring displayName,
                         InstallProgressFn fnProgress)
    : m_strSetupPath(std::move(setupPath)),
      m_strProgressPath(std::move(progressPath)),
      m_strDisplayName(std::move(displayName)),
      m_fnProgress(std::move(fnProgress)) {}

IOLInteract::~IOLInteract() {
    StopWorker();
}

void IOLInteract::Wait() {
    if (m_thWorker.joinable()) m_thWorker.join();
}

const std::wstring& IOLInteract::GetReportedName() const {
    return m_strDisplayName.empty() ? m_strSetupPath : m_strDisplayName;
}

void IOLInteract::ReportProgress(double percent) const {
    if (m_fnProgress) m_fnProgress(GetReportedName(), percent);
}

void IOLInteract::StopWorker() {
    m_bStop = true;
    if (m_thWorker.joinable()) m_thWorker.join();
}
