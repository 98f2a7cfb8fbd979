// The desktop shell's own ShellExecute, reached through its window on the desktop: the shell
// windows list gives the desktop's browser, whose active view's automation object leads to the
// shell's Application object, which starts programs in Explorer's process.
#include <windows.h>
// After windows.h, which they need.
#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "platform/win32/ComApartment.h"
#include "platform/win32/DesktopShellStart.h"

using Microsoft::WRL::ComPtr;

namespace platform {
namespace {

// Builds the reason handed back in `why`: the step's description followed by HresultText of the
// code in parentheses.
std::string Failed(const char* step, HRESULT hr) {
    return std::string(step) + " (" + HresultText(hr) + ")";
}

// A VARIANT that frees what it holds.
class CVariant {
public:
    // VariantInit leaves the variant VT_EMPTY, so the destructor's VariantClear is harmless on one
    // never filled, and `root` and `directory` go out empty.
    CVariant() { ::VariantInit(&m_v); }
    explicit CVariant(const std::wstring& text) : CVariant() { SetText(text); }
    explicit CVariant(long value) : CVariant() {
        m_v.vt = VT_I4;
        m_v.lVal = value;
    }
    ~CVariant() { ::VariantClear(&m_v); }
    CVariant(const CVariant&) = delete;
    CVariant& operator=(const CVariant&) = delete;
    void SetText(const std::wstring& text) {
        ::VariantClear(&m_v);
        m_v.vt = VT_BSTR;
        m_v.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    VARIANT* Get() { return &m_v; }
    // ShellExecute takes its VARIANTs by value; the struct copy it gets shares the BSTR, which
    // stays owned here and is freed by the destructor.
    const VARIANT& operator*() const { return m_v; }

private:
    VARIANT m_v;
};

// The shell's Application object behind the desktop window, or why there is none.
HRESULT DesktopShellDispatch(ComPtr<IShellDispatch2>& dispatch, std::string& why) {
    ComPtr<IShellWindows> windows;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&windows));
    if (FAILED(hr)) {
        why = Failed("no shell windows list", hr);
        return hr;
    }
    // With SWC_DESKTOP, FindWindowSW looks for the desktop's own window; CSIDL_DESKTOP goes in as
    // a VT_I4 location and the root stays empty. SWFO_NEEDDISPATCH asks for the browser's
    // IDispatch in `browserDispatch`.
    CVariant location(static_cast<long>(CSIDL_DESKTOP));
    CVariant root;
    long desktopWindow = 0;
    ComPtr<IDispatch> browserDispatch;
    hr = windows->FindWindowSW(location.Get(), root.Get(), SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH,
                               &browserDispatch);
    // Any success code other than S_OK is treated as no window: `why` shows E_NOINTERFACE when the
    // call said S_OK but gave no object, and a non-failing code is returned as E_FAIL so the
    // caller's FAILED() check still stops.
    if (hr != S_OK || !browserDispatch) {
        why = Failed("no desktop shell window", hr == S_OK ? E_NOINTERFACE : hr);
        return FAILED(hr) ? hr : E_FAIL;
    }
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> viewDispatch;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IDispatch> application;
    // Each link runs only while every earlier one succeeded, and `step` is updated just before it,
    // so at the end `step` describes the first link that failed.
    const char* step = "the desktop window offers no services";
    hr = browserDispatch.As(&services);
    if (SUCCEEDED(hr)) {
        step = "the desktop has no shell browser";
        hr = services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser));
    }
    if (SUCCEEDED(hr)) {
        step = "the desktop has no active view";
        hr = browser->QueryActiveShellView(&view);
    }
    if (SUCCEEDED(hr)) {
        step = "the desktop view has no automation object";
        hr = view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&viewDispatch));
    }
    if (SUCCEEDED(hr)) {
        step = "the desktop view is no folder view";
        hr = viewDispatch.As(&folderView);
    }
    if (SUCCEEDED(hr)) {
        step = "the desktop view has no shell application";
        hr = folderView->get_Application(&application);
    }
    // A successful get_Application with a null object would make the next As call on a null
    // pointer, so it counts as a failure.
    if (SUCCEEDED(hr) && !application) hr = E_NOINTERFACE;
    if (SUCCEEDED(hr)) {
        step = "the shell application cannot start programs";
        // IShellDispatch2 is the interface that carries ShellExecute.
        hr = application.As(&dispatch);
    }
    if (FAILED(hr)) why = Failed(step, hr);
    return hr;
}

}  // namespace

Elevation ProcessElevation() {
    HANDLE token = nullptr;
    // Unknown when the token cannot be opened or read; the token is closed before `ok` is checked,
    // so neither path leaks it.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return Elevation::Unknown;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL ok = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    ::CloseHandle(token);
    if (!ok) return Elevation::Unknown;
    return elevation.TokenIsElevated != 0 ? Elevation::Elevated : Elevation::NotElevated;
}

bool StartThroughDesktopShell(const std::wstring& path, const std::wstring& folder, int nShowCmd,
                              std::string& why) {
    // Declared first, so it is destroyed last, after `shell` and the variants have been released.
    CComApartment apartment;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(DesktopShellDispatch(shell, why))) return false;
    // The path is copied into its own BSTR, which is freed right after ShellExecute whatever that
    // returns.
    BSTR file = ::SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    if (file == nullptr) {
        why = "out of memory";
        return false;
    }
    // An empty BSTR rather than VT_EMPTY: the program gets no arguments.
    CVariant arguments(std::wstring{});
    CVariant directory;  // empty: the shell's choice
    if (!folder.empty()) directory.SetText(folder);
    CVariant verb(std::wstring(L"open"));
    // The show command travels as a VT_I4, for example SW_SHOWNORMAL.
    CVariant show(static_cast<long>(nShowCmd));
    const HRESULT hr = shell->ShellExecute(file, *arguments, *directory, *verb, *show);
    ::SysFreeString(file);
    // A failing HRESULT is reported; on success `why` is left untouched.
    if (FAILED(hr)) {
        why = Failed("the desktop shell refused to start it", hr);
        return false;
    }
    return true;
}

}  // namespace platform
