/*
 * Chooses, queries and closes the message queue's backend, which decides where windows appear. A
 * new backend is installed only while no window exists. CloseDisplay destroys every window, then
 * resets the queue and removes its backend.
 */
#include "toolkit/Display.h"

#include "toolkit/DesktopBackend.h"
#include "toolkit/HeadlessBackend.h"
#include "toolkit/MessageQueue.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/WinApi.h"

namespace toolkit {

namespace {

bool AnyWindow() {
    return !CNativeWindow::All().empty();
}

}  // namespace

bool UseDesktopDisplay(const char* pszDriver) {
    if (AnyWindow()) return false;
    CMessageQueue& queue = CMessageQueue::Get();
    queue.SetBackend(nullptr);  // a display system may have to close before it starts again
    auto backend = CreateDesktopBackend(pszDriver);
    if (!backend) return false;
    queue.SetBackend(std::move(backend));
    return true;
}

bool UseHeadlessDisplay() {
    if (AnyWindow()) return false;
    CMessageQueue::Get().SetBackend(std::make_unique<CHeadlessBackend>());
    return true;
}

void CloseDisplay() {
    // Windows without an owner are destroyed first; the second pass destroys whatever remains.
    for (auto& window : CNativeWindow::All()) {
        if (window->Owner() == nullptr) ::DestroyWindow(window->Handle());
    }
    for (auto& window : CNativeWindow::All()) ::DestroyWindow(window->Handle());
    CMessageQueue& queue = CMessageQueue::Get();
    // Queued messages and timers are dropped before the backend they belong to is closed.
    queue.Reset();
    queue.SetBackend(nullptr);
}

void* PlatformWindowHandle(HWND hWnd) {
    auto window = CNativeWindow::Find(hWnd);
    // Null when the handle names no window, the window has no backend window, or that backend has
    // no platform handle.
    IBackendWindow* native = window ? window->BackendWindow() : nullptr;
    return native ? native->PlatformHandle() : nullptr;
}

std::string DisplayName() {
    CMessageQueue& queue = CMessageQueue::Get();
    // Without a backend the name is empty, as before the first choice.
    return queue.HasBackend() ? queue.Backend().Name() : std::string();
}

}  // namespace toolkit
