/*
 * Builds the placeholder window from an inline layout on WM_CREATE and ends start-up's message
 * loop when the window is destroyed. Other messages go first to the shared top-level handler, then
 * to the paint manager, then to the base window. A click on the close button closes the window,
 * after which OnFinalMessage deletes the object, so nothing may touch it once the window is gone.
 */
#include "ui/DownloadPlaceholder.h"

using namespace DuiLib;

namespace {

const wchar_t* const kLayout =
    LR"(<Window size="650,520" caption="0,0,0,40" roundcorner="16,16">
  <Font id="0" name="DejaVu Sans" size="13" default="true"/>
  <Font id="3" name="DejaVu Sans" size="16" bold="true"/>
  <VerticalLayout name="VerticalLayout_background" bkimage="file='Main.png'">
    <Button name="closebtn" float="true" pos="610,8,642,40" normalimage="close_light_normal.png"
            hotimage="close_light_hot.png" pushedimage="close_light_pushed.png"/>
    <Label name="PlaceholderText" float="true" pos="40,330,610,370" font="3" textcolor="#FF111827"
           align="center" text="The download window comes next."/>
  </VerticalLayout>
</Window>)";

}  // namespace

LRESULT CDownloadPlaceholder::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    switch (uMsg) {
        case WM_CREATE:
            LoadSkin(*this, *this, kLayout);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            if (HandleTopLevelMessage(m_hWnd, uMsg, wParam, lParam, lRes)) return lRes;
            break;
    }
    // Reached only for messages the top-level handler declined.
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CDownloadPlaceholder::OnFinalMessage(HWND) {
    delete this;
}

void CDownloadPlaceholder::Notify(TNotifyUI& msg) {
    if (msg.sType == L"click" && msg.pSender != nullptr && msg.pSender->GetName() == L"closebtn") Close(0);
}
