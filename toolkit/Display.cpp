#include "toolkit/Display.h"

#include "toolkit/HeadlessBackend.h"
#include "toolkit/MessageQueue.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/DesktopBackend.h"
#include "toolkit/sdl/SdlBackend.h"

namespace toolkit {

namespace {

bool AnyWindow() {
    return !CNativeWindow::All().empty();
}

}  // namespace

bool UseSdlDisplay(const char* pszVideoDriver) {
    if (AnyWindow()) return false;
    CMessageQueue& queue = CMessageQueue::Get();
    queue.SetBackend(nullptr);  // SDL's video must be closed before it starts again
    auto backend = CreateSdlBackend(pszVideoDriver);
    if (!backend) return false;
    queue.SetBackend(std::move(backend));
    return true;
}

bool UseDesktopDisplay() {
    if (AnyWindow()) return false;
    CMessageQueue& queue = CMessageQueue::Get();
    queue.SetBackend(nullptr);
    auto backend = CreateDesktopBackend();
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
    for (auto& window : CNativeWindow::All()) {
        if (window->Owner() == nullptr) window->Destroy();
    }
    for (auto& window : CNativeWindow::All()) window->Destroy();
    CMessageQueue& queue = CMessageQueue::Get();
    queue.Reset();
    queue.SetBackend(nullptr);
}

void* PlatformWindowHandle(HWND hWnd) {
    auto window = CNativeWindow::Find(hWnd);
    IBackendWindow* native = window ? window->BackendWindow() : nullptr;
    return native ? native->PlatformHandle() : nullptr;
}

std::string DisplayName() {
    CMessageQueue& queue = CMessageQueue::Get();
    return queue.HasBackend() ? queue.Backend().Name() : std::string();
}

}  // namespace toolkit
