#include "ui/SystemFolderPicker.h"

#include <atomic>
#include <memory>
#include <thread>

#include "platform/FolderPicker.h"
#include "toolkit/Display.h"
#include "toolkit/WinApi.h"

std::optional<bool> ChooseWithSystemPicker(HWND hOwner, const std::wstring& title,
                                           const std::wstring& startFolder, std::wstring& folder) {
    if (!platform::HasSystemFolderPicker()) return std::nullopt;
    struct CRun {
        platform::FolderPick pick;  // written by the picker's thread before `done`
        std::atomic<bool> done{false};
    };
    auto run = std::make_shared<CRun>();
    // The picker runs on a thread of its own, so that this thread's loop goes on painting our
    // windows; it is owned by the owner's real window, where there is one.
    void* ownerHandle = hOwner != nullptr ? toolkit::PlatformWindowHandle(hOwner) : nullptr;
    std::thread picker([run, ownerHandle, title, startFolder, hOwner] {
        run->pick = platform::PickFolder(ownerHandle, title, startFolder);
        run->done = true;
        if (hOwner != nullptr) ::PostMessageW(hOwner, WM_NULL, 0, 0);  // wakes the loop below
    });
    const bool wasEnabled = hOwner != nullptr && ::IsWindowEnabled(hOwner);
    if (wasEnabled) ::EnableWindow(hOwner, FALSE);
    // A quit cancels the picker and is passed on once it has closed. This thread keeps taking
    // messages until then: the picker's thread may be waiting on its owner window here.
    std::optional<int> quitCode;
    MSG msg;
    while (hOwner != nullptr && !run->done && ::IsWindow(hOwner)) {
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            quitCode = static_cast<int>(msg.wParam);
        } else {
            ::DispatchMessageW(&msg);
        }
        // Again on each wake: the picker's window may not have existed yet the time before.
        if (quitCode) platform::CancelFolderPickers();
    }
    picker.join();
    if (quitCode) ::PostQuitMessage(*quitCode);
    if (wasEnabled && ::IsWindow(hOwner)) {
        ::EnableWindow(hOwner, TRUE);
        ::SetActiveWindow(hOwner);
    }
    switch (run->pick.status) {
        case platform::FolderPick::Status::Chosen:
            folder = run->pick.folder;
            return !folder.empty();
        case platform::FolderPick::Status::Cancelled:
            return false;
        case platform::FolderPick::Status::Unavailable:
            break;
    }
    return std::nullopt;
}
