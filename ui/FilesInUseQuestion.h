#pragma once
// The framework installer's files-in-use question, asked by the download window: the install
// thread calls AskFilesInUse, which posts the question to the window and waits; the window shows
// its dialog on the UI thread and hands the answer back with Answer. A question that cannot
// reach the window (gone, or closing) is answered "N": nothing the user has open is closed unasked,
// and the install thread never waits for a window that will not answer.
#include <condition_variable>
#include <mutex>
#include <string>

#include "runners/FilesInUsePrompt.h"
#include "toolkit/WinDef.h"

class CFilesInUseQuestion : public IFilesInUsePrompt {
public:
    // Posted to the window when a question waits; no parameters.
    static constexpr UINT WM_FILES_IN_USE = WM_USER + 105;

    explicit CFilesInUseQuestion(HWND hWnd) : m_hWnd(hWnd) {}

    // Install thread (any thread but the window's): blocks until Answer or Cancel.
    wchar_t AskFilesInUse(const std::wstring& setupName) override;

    // UI thread: the waiting question's setup name; false when none waits.
    bool Pending(std::wstring& setupName) const;
    // UI thread: answers the waiting question ('Y', 'N' or 'R').
    void Answer(wchar_t answer);
    // Any thread: answers "N" to a waiting question and to every later one.
    void Cancel();

private:
    const HWND m_hWnd;
    mutable std::mutex m_mtx;
    std::condition_variable m_cv;
    bool m_bCancelled = false;
    bool m_bWaiting = false;
    bool m_bAnswered = false;
    wchar_t m_chAnswer = L'N';
    std::wstring m_strSetupName;
};
