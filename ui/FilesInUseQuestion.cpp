/*
 * Hands one question at a time from the install thread to the UI thread under one mutex:
 * AskFilesInUse marks it waiting and posts the message, Pending and Answer read and settle it, and
 * Cancel wakes the waiter for good.
 */
#include "ui/FilesInUseQuestion.h"

#include "toolkit/WinApi.h"

wchar_t CFilesInUseQuestion::AskFilesInUse(const std::wstring& setupName) {
    std::unique_lock<std::mutex> lock(m_mtx);
    if (m_bCancelled) return L'N';
    m_bWaiting = true;
    m_bAnswered = false;
    m_strSetupName = setupName;
    if (!::PostMessageW(m_hWnd, WM_FILES_IN_USE, 0, 0)) {
        // A failed post clears the flag, so Pending never reports a question the window was never
        // told of.
        m_bWaiting = false;
        return L'N';
    }
    m_cv.wait(lock, [this] { return m_bAnswered || m_bCancelled; });
    m_bWaiting = false;
    // An answer given before Cancel still counts; only an unanswered question gets 'N'.
    return m_bAnswered ? m_chAnswer : L'N';
}

bool CFilesInUseQuestion::Pending(std::wstring& setupName) const {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (!m_bWaiting || m_bAnswered) return false;
    setupName = m_strSetupName;
    return true;
}

void CFilesInUseQuestion::Answer(wchar_t answer) {
    std::lock_guard<std::mutex> lock(m_mtx);
    // An answer with no waiting question is dropped, so a late click cannot settle the next
    // question.
    if (!m_bWaiting) return;
    m_chAnswer = answer;
    m_bAnswered = true;
    m_cv.notify_all();
}

void CFilesInUseQuestion::Cancel() {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bCancelled = true;
    m_cv.notify_all();
}
