#pragma once
// A plain window that builds layout text with a builder callback (the download window's by
// default), for tests of the page control, the animated layout and the slide show apart from
// the download window; and a fixture with a headless UI thread and a copy of the built skin.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "i18n/LanguageManager.h"
#include "platform/TextConv.h"
#include "state/InstallPublic.h"
#include "support/ScratchDir.h"
#include "toolkit/NativeWindow.h"
#include "toolkit/TestDriver.h"
#include "toolkit/UIlib.h"
#include "ui/Download.h"

namespace dltest {

class CHostWindow : public DuiLib::CWindowWnd {
public:
    CHostWindow(std::wstring layout, DuiLib::IDialogBuilderCallback* callback)
        : m_strLayout(std::move(layout)), m_pCallback(callback) {}

    LPCTSTR GetWindowClassName() const override { return L"DownloadHost"; }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_CREATE) {
            m_pm.Init(m_hWnd);
            DuiLib::CDialogBuilder builder;
            DuiLib::CControlUI* root = builder.Create(m_strLayout.c_str(), nullptr, m_pCallback, &m_pm);
            m_vecErrors = builder.GetErrors();
            if (root != nullptr) m_pm.AttachDialog(root);
            return 0;
        }
        LRESULT lRes = 0;
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

    DuiLib::CControlUI* Find(const wchar_t* name) const { return m_pm.FindControl(name); }
    // Reads one pixel of the back buffer (premultiplied 0xAARRGGBB), painted first when something
    // changed since the last paint: tests read thousands of pixels of one picture, and a paint
    // costs milliseconds under Wine's GDI+.
    std::uint32_t PixelAt(int x, int y) {
        const std::shared_ptr<CNativeWindow> native = CNativeWindow::Find(m_hWnd);
        if (!m_bPainted || native->IsInvalid()) {
            m_pm.Paint();
            native->Validate();
            m_bPainted = true;
        }
        return native->BackBuffer().PixelAt(x, y);
    }

    DuiLib::CPaintManagerUI m_pm;
    std::vector<std::wstring> m_vecErrors;

private:
    bool m_bPainted = false;
    std::wstring m_strLayout;
    DuiLib::IDialogBuilderCallback* m_pCallback;
};

class CHostTest : public ::testing::Test {
protected:
    template <class F>
    auto Ui(F fn) {
        return m_driver.Call(std::move(fn));
    }

    void SetUp() override {
        m_skin = m_dir.Path() / "skin_anima";
        std::filesystem::copy(MOVELO_SKIN_DIR, m_skin, std::filesystem::copy_options::recursive);
        UseResources(m_skin);
        ASSERT_TRUE(m_driver.Start(nullptr));
    }

    void TearDown() override {
        Ui([this] {
            for (auto& window : m_vecWindows) {
                if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
            }
            m_vecWindows.clear();
        });
        m_driver.Stop();
        EXPECT_FALSE(m_driver.TimedOut());
        UseLanguage("");
    }

    static void UseResources(const std::filesystem::path& folder) {
        DuiLib::CPaintManagerUI::SetResourcePath(platform::Utf8ToWide(folder.string() + "/").c_str());
    }

    // Opens a window built from the layout text (on the UI thread, from the test thread).
    CHostWindow* Open(const std::wstring& layout, DuiLib::IDialogBuilderCallback* callback = nullptr,
                      int cx = 650, int cy = 520) {
        return Ui([&]() -> CHostWindow* {
            auto window = std::make_unique<CHostWindow>(layout, callback != nullptr ? callback : &m_builder);
            if (window->Create(nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 0, cx, cy) == nullptr)
                return nullptr;
            m_vecWindows.push_back(std::move(window));
            return m_vecWindows.back().get();
        });
    }

    void UseLanguage(const std::string& code) {
        CLanguageManager::Instance()->UseCatalogue(code.empty() ? "en" : code,
                                                   platform::Utf8ToWide((m_skin / "lang").string()));
    }

    testsupport::ScratchDir m_dir;
    std::filesystem::path m_skin;
    toolkit::CTestDriver m_driver;
    CDownload m_builder;
    std::vector<std::unique_ptr<CHostWindow>> m_vecWindows;  // UI thread
};

}  // namespace dltest
