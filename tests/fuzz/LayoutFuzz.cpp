// Layout files with their attribute values, as the windows load them from the skin folder: a
// window on the headless backend is built from the file, laid out and painted, then destroyed.
// The skin's pictures (MOVELO_FUZZ_SKIN) are the resources, so picture attributes load too.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "toolkit/TestDriver.h"
#include "toolkit/UIlib.h"

#ifndef MOVELO_FUZZ_SKIN
#error "MOVELO_FUZZ_SKIN names the built skin folder"
#endif

namespace {

using namespace DuiLib;

constexpr const wchar_t* kClass = L"FuzzLayout";

class CLayoutWindow : public CWindowWnd {
public:
    explicit CLayoutWindow(std::wstring strFile) : m_strFile(std::move(strFile)) {}

    LPCTSTR GetWindowClassName() const override { return kClass; }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_CREATE) {
            m_pm.Init(m_hWnd);
            CDialogBuilder builder;
            CControlUI* root = builder.Create(m_strFile.c_str(), nullptr, nullptr, &m_pm);
            if (root != nullptr) m_pm.AttachDialog(root);
            return 0;
        }
        LRESULT lRes = 0;
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

    CPaintManagerUI m_pm;

private:
    std::wstring m_strFile;
};

toolkit::CTestDriver* g_driver = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string skin = MOVELO_FUZZ_SKIN;
    CPaintManagerUI::SetResourcePath(std::wstring(skin.begin(), skin.end()).c_str());
    // Never deleted: its UI thread serves every input and is stopped once, at exit.
    g_driver = new toolkit::CTestDriver();
    FUZZ_CHECK(g_driver->Start(nullptr));
    std::atexit([] { g_driver->Stop(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::ScratchFolder() + "Layout.xml";
    fuzzsupport::WriteFile(path, data, size);
    const std::wstring file(path.begin(), path.end());
    g_driver->Call([&file] {
        CLayoutWindow window(file);
        if (window.Create(nullptr, kClass, WS_POPUP | WS_VISIBLE, 0, 10, 10, 400, 300) == nullptr) return;
        window.m_pm.Paint();
        ::DestroyWindow(window.GetHWND());
    });
    g_driver->WaitIdle();
    FUZZ_CHECK(!g_driver->TimedOut());
    return 0;
}
