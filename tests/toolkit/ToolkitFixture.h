#pragma once
// Test windows for the toolkit suites: a window that builds a layout given as text and records
// its notifications, a headless test driver running the UI thread, a scratch resource folder,
// and small PNG pictures made on the spot.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "toolkit/MessageQueue.h"
#include "toolkit/PngFile.h"
#include "toolkit/TestDriver.h"
#include "toolkit/UIlib.h"

namespace toolkittest {

using namespace DuiLib;

struct CNote {
    std::wstring strType;
    std::wstring strSender;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool bCheckedAtNotify = false;  // a check box's state while its notification is handled
};

// A window built from layout text, recording notifications and chosen messages. UI thread only.
class CRecordingWindow : public CWindowWnd, public INotifyUI {
public:
    CRecordingWindow(std::wstring strClass, std::wstring strLayout,
                     IDialogBuilderCallback* pCallback = nullptr)
        : m_strClass(std::move(strClass)), m_strLayout(std::move(strLayout)), m_pCallback(pCallback) {}

    LPCTSTR GetWindowClassName() const override { return m_strClass.c_str(); }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        m_vecMessages.push_back(uMsg);
        if (m_fnHandler) {
            bool handled = false;
            const LRESULT result = m_fnHandler(uMsg, wParam, lParam, handled);
            if (handled) return result;
        }
        if (uMsg == WM_CREATE) {
            m_pm.Init(m_hWnd);
            CDialogBuilder builder;
            CControlUI* root = builder.Create(m_strLayout.c_str(), nullptr, m_pCallback, &m_pm);
            m_vecErrors = builder.GetErrors();
            if (root != nullptr) m_pm.AttachDialog(root);
            m_pm.AddNotifier(this);
            return 0;
        }
        LRESULT lRes = 0;
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

    void Notify(TNotifyUI& msg) override {
        CNote note;
        note.strType = msg.sType;
        note.strSender = msg.pSender == nullptr ? L"" : msg.pSender->GetName();
        note.wParam = msg.wParam;
        note.lParam = msg.lParam;
        if (msg.pSender != nullptr) {
            if (auto* box = static_cast<CCheckBoxUI*>(msg.pSender->GetInterface(L"CheckBox"))) {
                note.bCheckedAtNotify = box->GetCheck();
            }
        }
        m_vecNotes.push_back(note);
        if (m_fnNotify) m_fnNotify(msg);
    }

    // Notifications of one type, by sender name.
    std::vector<std::wstring> Senders(const std::wstring& strType) const {
        std::vector<std::wstring> senders;
        for (const CNote& note : m_vecNotes) {
            if (note.strType == strType) senders.push_back(note.strSender);
        }
        return senders;
    }

    CControlUI* Find(const wchar_t* name) { return m_pm.FindControl(name); }

    CPaintManagerUI m_pm;
    std::vector<CNote> m_vecNotes;
    std::vector<UINT> m_vecMessages;
    std::vector<std::wstring> m_vecErrors;
    std::function<void(TNotifyUI&)> m_fnNotify;
    std::function<LRESULT(UINT, WPARAM, LPARAM, bool&)> m_fnHandler;

private:
    std::wstring m_strClass;
    std::wstring m_strLayout;
    IDialogBuilderCallback* m_pCallback;
};

// A solid picture of w by h pixels in colour 0xAARRGGBB; with a second colour, its right half
// has that colour.
inline void WritePicture(const std::filesystem::path& path, int w, int h, std::uint32_t argb,
                         std::uint32_t argbRight = 0) {
    auto premultiplied = [](std::uint32_t c) {
        const std::uint32_t a = c >> 24;
        auto channel = [a](std::uint32_t v) { return (v * a + 127) / 255; };
        return (a << 24) | (channel((c >> 16) & 0xFF) << 16) | (channel((c >> 8) & 0xFF) << 8) |
               channel(c & 0xFF);
    };
    CGdiBitmap picture(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            picture.Pixels()[y * w + x] = premultiplied(argbRight != 0 && x >= w / 2 ? argbRight : argb);
        }
    }
    std::filesystem::create_directories(path.parent_path());
    toolkit::SavePng(picture, path.string());
}

// Channel values of a premultiplied opaque pixel.
inline int Red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int Green(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int Blue(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
inline int Alpha(std::uint32_t p) {
    return static_cast<int>(p >> 24);
}

// A headless UI thread with a manual clock, a scratch resource folder, and windows that the
// test opens and the fixture closes.
class CToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        CPaintManagerUI::SetResourcePath(m_dir.Path().wstring().c_str());
        ASSERT_TRUE(m_driver.Start(nullptr));
    }

    void TearDown() override {
        m_driver.Call([this] {
            for (auto& window : m_vecWindows) {
                if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
            }
            m_vecWindows.clear();
        });
        m_driver.Stop();
        EXPECT_FALSE(m_driver.TimedOut());
    }

    // Opens a window of the class name, built from the layout text, at x, y.
    CRecordingWindow* Open(const std::wstring& strClass, const std::wstring& strLayout, int x = 100,
                           int y = 100, int cx = 400, int cy = 300, HWND hParent = nullptr) {
        return m_driver.Call([&]() -> CRecordingWindow* {
            auto window = std::make_unique<CRecordingWindow>(strClass, strLayout);
            if (window->Create(hParent, strClass.c_str(), WS_POPUP | WS_VISIBLE, 0, x, y, cx, cy) ==
                nullptr) {
                return nullptr;
            }
            m_vecWindows.push_back(std::move(window));
            return m_vecWindows.back().get();
        });
    }

    // Runs fn on the UI thread.
    template <class F>
    auto Ui(F fn) {
        return m_driver.Call(std::move(fn));
    }

    testsupport::ScratchDir m_dir;
    toolkit::CTestDriver m_driver;
    std::vector<std::unique_ptr<CRecordingWindow>> m_vecWindows;  // UI thread only
};

}  // namespace toolkittest
