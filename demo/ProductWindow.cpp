/*
 * Builds the product window from a DuiLib XML layout made at creation time, with the version and
 * folder escaped into attribute text, and routes its messages. Creation binds the paint manager
 * and loads the layout into it. Hit-testing makes every point but the close button a caption, so
 * the background drags the window. Destruction posts the quit message that ends the message loop.
 * Clicks reach Notify through the paint manager, which the window registers itself with as a
 * notifier.
 */
#include "demo/ProductWindow.h"

namespace demo {
namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 320;

// Escapes the characters that XML attributes may not hold as they stand.
std::wstring XmlText(const std::wstring& text) {
    // Example: a folder C:\A&B becomes C:\A&amp;B. Without this, an ampersand or a double quote in
    // a path would make the XML ill-formed or end the attribute early.
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            case L'"':
                out += L"&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The layout's own size attribute repeats kWidth and kHeight, so the two must change together.
std::wstring Layout(const std::wstring& version, const std::wstring& folder) {
    return LR"(<Window size="520,320" roundcorner="10,10">
  <Font id="0" name="DejaVu Sans" size="13" default="true"/>
  <Font id="1" name="DejaVu Sans" size="30" bold="true"/>
  <Font id="2" name="DejaVu Sans" size="16"/>
  <Font id="3" name="DejaVu Sans" size="18" bold="true"/>
  <VerticalLayout name="background" bkcolor="#FF17324D">
    <Control float="true" pos="0,0,520,6" bkcolor="#FF2FA4E7"/>
    <Label float="true" pos="24,18,300,40" textcolor="#FF9FC3E0" text="Vantorel"/>
    <Button name="closebtn" float="true" pos="476,14,504,42" font="3" text="×" align="center"
            textcolor="#FFCFE3F3" hottextcolor="#FFFFFFFF" pushedtextcolor="#FF2FA4E7"/>
    <Label name="ProductName" float="true" pos="20,96,500,146" font="1" align="center"
           textcolor="#FFFFFFFF" text="Vantorel Movelo"/>
    <Label name="ProductVersion" float="true" pos="20,152,500,178" font="2" align="center"
           textcolor="#FF9FC3E0" text="Version )" +
           XmlText(version) +
           LR"("/>
    <Control float="true" pos="160,206,360,207" bkcolor="#FF2F5577"/>
    <Label name="ProductFolder" float="true" pos="20,222,500,244" align="center" endellipsis="true"
           textcolor="#FF7FA6C6" text=")" +
           XmlText(folder) +
           LR"("/>
    <Label float="true" pos="20,282,500,302" align="center" textcolor="#FF56789A"
           text="The product is installed and running."/>
  </VerticalLayout>
</Window>)";
}

}  // namespace

CProductWindow::CProductWindow(std::wstring strVersion, std::wstring strFolder)
    : m_strVersion(std::move(strVersion)), m_strFolder(std::move(strFolder)) {}

bool CProductWindow::Open() {
    // WM_CREATE arrives during Create, and OnCreate returns -1 when the layout cannot be built.
    // Under Win32 this makes creation fail, so Open reports false.
    if (Create(nullptr, L"Vantorel Movelo", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight) == nullptr)
        return false;
    CenterWindow();
    ShowWindow(true, true);
    return true;
}

LRESULT CProductWindow::OnCreate() {
    // The paint manager must be bound to the window before the builder creates controls against it
    // and before AttachDialog.
    m_pm.Init(m_hWnd);
    DuiLib::CDialogBuilder builder;
    const std::wstring layout = Layout(m_strVersion, m_strFolder);
    DuiLib::CControlUI* root = builder.Create(layout.c_str(), nullptr, nullptr, &m_pm);
    if (root == nullptr) return -1;
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    return 0;
}

// The close button is the only control that takes clicks; everything else drags the window.
LRESULT CProductWindow::HitTest(LPARAM lParam) {
    // WM_NCHITTEST carries screen coordinates while FindControl works in client coordinates, hence
    // the conversion.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    DuiLib::CControlUI* control = m_pm.FindControl(pt);
    const bool onButton = control != nullptr && control->GetName() == L"closebtn";
    // HTCAPTION makes the system treat a press as one on a title bar, so dragging anywhere else
    // moves the borderless WS_POPUP window.
    return onButton ? HTCLIENT : HTCAPTION;
}

LRESULT CProductWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_CREATE:
            return OnCreate();
        case WM_NCHITTEST:
            return HitTest(lParam);
        case WM_DESTROY:
            ::PostQuitMessage(0);
            break;
        default:
            break;
    }
    LRESULT lRes = 0;
    // The paint manager handles painting and control input first; only messages it leaves
    // unhandled reach the CWindowWnd default handling.
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CProductWindow::Notify(DuiLib::TNotifyUI& msg) {
    // Only a click whose sender is the control named closebtn closes the window, which in turn
    // ends the message loop through WM_DESTROY.
    if (msg.sType == L"click" && msg.pSender != nullptr && msg.pSender->GetName() == L"closebtn") Close(0);
}

}  // namespace demo
