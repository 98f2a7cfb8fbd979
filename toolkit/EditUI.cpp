/*
 * A single-line text editor built on the label control. The caret and the anchor are indexes in
 * wchar_t units into m_strText, and the selection lies between them. Mouse and key events change
 * these positions through MoveCaret, SetSel and ReplaceSel, which keep them off the middle of a
 * surrogate pair and call ScrollToCaret so the caret stays in view. ReplaceSel is the only path
 * that edits the text from input, and it sends "textchanged" through Changed. PaintText draws the
 * text shifted left by m_nScroll, then the selection, then the caret.
 */
#include "toolkit/EditUI.h"

#include <algorithm>

#include "toolkit/AttributeParse.h"
#include "toolkit/DeviceContext.h"
#include "toolkit/MessageQueue.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/TextRenderer.h"
#include "toolkit/WinApi.h"

namespace DuiLib {

namespace {

bool Held(int nVirtKey) {
    // The high bit of GetKeyState is set while the key is down.
    return (GetKeyState(nVirtKey) & 0x8000) != 0;
}

// A character beyond U+FFFF is two units of UTF-16 text (Windows' wchar_t): the caret steps over
// both, and deleting or cutting one never leaves half of it. Text in 32-bit units has no pairs.
bool IsHighSurrogate(wchar_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t ch) {
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

bool SplitsPair(const std::wstring& text, int pos) {
    // True when pos lies between a high and a low surrogate. In "a", pair, "b", with the pair at 1
    // and 2, position 2 splits it, so PreviousCharacter(3) gives 1, NextCharacter(1) gives 3 and
    // CharacterStart(2) gives 1.
    return pos > 0 && pos < static_cast<int>(text.size()) && IsHighSurrogate(text[pos - 1]) &&
           IsLowSurrogate(text[pos]);
}

int PreviousCharacter(const std::wstring& text, int pos) {
    return SplitsPair(text, pos - 1) ? pos - 2 : pos - 1;
}

int NextCharacter(const std::wstring& text, int pos) {
    return SplitsPair(text, pos + 1) ? pos + 2 : pos + 1;
}

// The position itself, or the start of the character it would cut in two.
int CharacterStart(const std::wstring& text, int pos) {
    return SplitsPair(text, pos) ? pos - 1 : pos;
}

}  // namespace

CEditUI::CEditUI() {
    m_uTextStyle = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    m_rcTextPadding = RECT{4, 0, 4, 0};
}

LPCTSTR CEditUI::GetClass() const {
    return L"EditUI";
}

void* CEditUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && std::wstring(pstrName) == L"Edit") return this;
    return CLabelUI::GetInterface(pstrName);
}

void CEditUI::SetText(LPCTSTR pstrText) {
    CLabelUI::SetText(pstrText);
    // Setting the text puts the caret at its end with nothing selected. No "textchanged" is sent,
    // because only ReplaceSel calls Changed.
    m_nCaret = m_nAnchor = static_cast<int>(m_strText.size());
    ScrollToCaret();
    Invalidate();
}

UINT CEditUI::GetAccessibleState() const {
    return CLabelUI::GetAccessibleState() | (m_bReadOnly ? UISTATE_READONLY : 0);
}

void CEditUI::SetReadOnly(bool bReadOnly) {
    m_bReadOnly = bReadOnly;
    Invalidate();
}

void CEditUI::SetMaxChar(int nMax) {
    m_nMaxChar = std::max(nMax, 0);
}

void CEditUI::SetSel(int nStart, int nEnd) {
    const int size = static_cast<int>(m_strText.size());
    // A negative end stands for the end of the text. The anchor takes nStart and the caret nEnd,
    // so the caret is placed at nEnd.
    if (nEnd < 0) nEnd = size;
    m_nAnchor = CharacterStart(m_strText, std::clamp(nStart, 0, size));
    m_nCaret = CharacterStart(m_strText, std::clamp(nEnd, 0, size));
    ScrollToCaret();
    Invalidate();
}

void CEditUI::GetSel(int& nStart, int& nEnd) const {
    nStart = std::min(m_nAnchor, m_nCaret);
    nEnd = std::max(m_nAnchor, m_nCaret);
}

std::wstring CEditUI::GetSelText() const {
    int start = 0;
    int end = 0;
    GetSel(start, end);
    return m_strText.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

void CEditUI::ReplaceSel(const std::wstring& strText) {
    // Only text before the first line break is kept, and then control characters are removed.
    std::wstring text = strText.substr(0, strText.find_first_of(L"\r\n"));
    std::erase_if(text, [](wchar_t c) { return c < 0x20 || c == 0x7F; });
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // The room is the limit less the text kept outside the selection: with a limit of 10, 8
    // characters and 2 selected, room is 4, and pasting "abcdef" inserts "abcd".
    const int room = m_nMaxChar - (static_cast<int>(m_strText.size()) - (end - start));
    if (room < static_cast<int>(text.size())) {
        text.resize(static_cast<std::size_t>(std::max(room, 0)));
        // A cut that ends on a high surrogate drops it, so no half pair enters the text.
        if (!text.empty() && IsHighSurrogate(text.back())) text.pop_back();
    }
    // Inserting nothing over an empty selection changes nothing, and no notification is sent. An
    // empty insert over a selection deletes it.
    if (text.empty() && start == end) return;
    m_strText.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), text);
    m_nCaret = m_nAnchor = start + static_cast<int>(text.size());
    Changed();
}

void CEditUI::Changed() {
    ScrollToCaret();
    Invalidate();
    if (m_pManager != nullptr) m_pManager->SendNotify(this, L"textchanged");
}

bool CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    const std::wstring name = pstrName == nullptr ? L"" : pstrName;
    const std::wstring value = pstrValue == nullptr ? L"" : pstrValue;
    DWORD color = 0;
    if (name == L"readonly") {
        SetReadOnly(ParseBool(value));
    } else if (name == L"wantreturn") {
        m_bWantReturn = ParseBool(value);
    } else if (name == L"maxchar") {
        SetMaxChar(ParseInt(value));
    } else if (name == L"normalimage") {
        m_strNormalImage = value;
    } else if (name == L"hotimage") {
        m_strHotImage = value;
    } else if (name == L"focusedimage") {
        m_strFocusedImage = value;
    } else if (name == L"disabledimage") {
        m_strDisabledImage = value;
    } else if (name == L"selectioncolor") {
        // A colour that does not parse returns false, which DialogBuilder reports as an invalid
        // attribute.
        if (!ParseColor(value, color)) return false;
        m_dwSelectionColor = color;
    } else if (name == L"selectedtextcolor") {
        if (!ParseColor(value, color)) return false;
        m_dwSelectedTextColor = color;
    } else if (name == L"text") {
        SetText(value.c_str());
    } else {
        return CLabelUI::SetAttribute(pstrName, pstrValue);
    }
    return true;
}

void CEditUI::PaintStatusImage(HDC hDC) {
    if (!IsEnabled()) {
        // A state image that is empty or fails to draw falls back to the normal image.
        if (!m_strDisabledImage.empty() && DrawImage(hDC, m_strDisabledImage)) return;
    } else if (IsFocused()) {
        if (!m_strFocusedImage.empty() && DrawImage(hDC, m_strFocusedImage)) return;
    } else if (m_bHot) {
        if (!m_strHotImage.empty() && DrawImage(hDC, m_strHotImage)) return;
    }
    if (!m_strNormalImage.empty()) DrawImage(hDC, m_strNormalImage);
}

void CEditUI::PaintText(HDC hDC) {
    toolkit::ICanvas* canvas = hDC->Canvas();
    if (canvas == nullptr || m_pManager == nullptr) return;
    const RECT area = TextRect();
    if (area.right <= area.left || area.bottom <= area.top) return;
    HFONT font = m_pManager->GetFont(m_iFont);
    const int origin = area.left - m_nScroll;
    // The line height is measured on sample text and kept at least 1.
    const int lineHeight = std::max(CTextRenderer::Measure(*font, L"Ag").cy, 1);
    const int top = area.top + (area.bottom - area.top - lineHeight) / 2;
    canvas->Save();
    canvas->ClipRect(area);
    int start = 0;
    int end = 0;
    GetSel(start, end);
    const bool focused = IsFocused();
    // Text first, then the selection painted over it with the selected text clipped inside.
    const RECT line{origin, area.top,
                    std::max(area.right, origin + CTextRenderer::Measure(*font, m_strText).cx + 1),
                    area.bottom};
    CTextRenderer::Draw(canvas, *font, m_strText, line, CurrentTextColor(),
                        m_uTextStyle & ~(DT_CENTER | DT_RIGHT));
    // The selection is shown only while focused; its text is drawn again in the selected colour,
    // clipped to the highlight.
    if (focused && start != end) {
        const int x1 = origin + CTextRenderer::OffsetOf(*font, m_strText, start);
        const int x2 = origin + CTextRenderer::OffsetOf(*font, m_strText, end);
        const RECT selection{x1, top, x2, top + lineHeight};
        CRenderEngine::DrawColor(hDC, selection, m_dwSelectionColor);
        canvas->Save();
        canvas->ClipRect(selection);
        CTextRenderer::Draw(canvas, *font, m_strText, line, m_dwSelectedTextColor,
                            m_uTextStyle & ~(DT_CENTER | DT_RIGHT));
        canvas->Restore();
    }
    // The caret is a 1 pixel bar in the text colour, shown only when focused and editable.
    if (focused && !m_bReadOnly) {
        const int x = origin + CTextRenderer::OffsetOf(*font, m_strText, m_nCaret);
        CRenderEngine::DrawColor(hDC, RECT{x, top, x + 1, top + lineHeight}, m_dwTextColor);
    }
    // Restores the first Save, leaving the canvas as it was found.
    canvas->Restore();
}

int CEditUI::CaretFromPoint(POINT pt) {
    if (m_pManager == nullptr) return m_nCaret;
    const RECT area = TextRect();
    // The point is moved into text coordinates by undoing the text area's left edge and the
    // scroll.
    return CTextRenderer::HitTest(*m_pManager->GetFont(m_iFont), m_strText, pt.x - area.left + m_nScroll);
}

void CEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CLabelUI::SetPos(rc, bNeedInvalidate);
    // A new width can leave the caret outside the view or the scroll past the text's end.
    ScrollToCaret();
}

void CEditUI::ScrollToCaret() {
    if (m_pManager == nullptr) return;
    HFONT font = m_pManager->GetFont(m_iFont);
    const RECT area = TextRect();
    // One pixel is kept back for the caret bar. With 100 pixels usable, a caret at 150 and no
    // scroll, the scroll becomes 50.
    const int width = std::max(0, static_cast<int>(area.right - area.left) - 1);
    const int caretX = CTextRenderer::OffsetOf(*font, m_strText, m_nCaret);
    if (caretX - m_nScroll > width) m_nScroll = caretX - width;
    if (caretX - m_nScroll < 0) m_nScroll = caretX;
    const int textWidth = CTextRenderer::Measure(*font, m_strText).cx;
    // The clamp stops scrolling past the end of the text, which matters after the text or the
    // width shrinks.
    m_nScroll = std::clamp(m_nScroll, 0, std::max(0, textWidth - width));
}

void CEditUI::MoveCaret(int nCaret, bool bExtend) {
    m_nCaret = CharacterStart(m_strText, std::clamp(nCaret, 0, static_cast<int>(m_strText.size())));
    // With bExtend, as with Shift held, the anchor stays and the selection grows or shrinks.
    if (!bExtend) m_nAnchor = m_nCaret;
    ScrollToCaret();
    Invalidate();
}

void CEditUI::KeyDown(TEventUI& event) {
    const bool shift = Held(VK_SHIFT);
    const bool ctrl = Held(VK_CONTROL);
    int start = 0;
    int end = 0;
    GetSel(start, end);
    switch (event.chKey) {
        case VK_LEFT:
            // Without Shift, an existing selection collapses to its left or right edge instead of
            // moving the caret.
            MoveCaret(!shift && start != end ? start : PreviousCharacter(m_strText, m_nCaret), shift);
            break;
        case VK_RIGHT:
            MoveCaret(!shift && start != end ? end : NextCharacter(m_strText, m_nCaret), shift);
            break;
        case VK_HOME:
            MoveCaret(0, shift);
            break;
        case VK_END:
            MoveCaret(static_cast<int>(m_strText.size()), shift);
            break;
        case VK_BACK:
            if (m_bReadOnly) break;
            // With nothing selected, the anchor is moved over the previous character so that
            // ReplaceSel deletes it; at position 0 nothing changes.
            if (start == end && start > 0) m_nAnchor = PreviousCharacter(m_strText, start);
            ReplaceSel(L"");
            break;
        case VK_DELETE:
            if (m_bReadOnly) break;
            if (start == end && end < static_cast<int>(m_strText.size()))
                m_nAnchor = NextCharacter(m_strText, end);
            ReplaceSel(L"");
            break;
        case VK_RETURN:
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"return");
            break;
        case 'A':
            if (ctrl) SetSel(0, -1);
            break;
        case 'C':
            // Copy works in read-only mode, as do all caret movements.
            if (ctrl && start != end) CMessageQueue::Get().Backend().SetClipboardText(GetSelText());
            break;
        case 'X':
            if (ctrl && start != end && !m_bReadOnly) {
                CMessageQueue::Get().Backend().SetClipboardText(GetSelText());
                ReplaceSel(L"");
            }
            break;
        case 'V':
            if (ctrl && !m_bReadOnly) ReplaceSel(CMessageQueue::Get().Backend().GetClipboardText());
            break;
        default:
            break;
    }
}

void CEditUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
            if (!IsEnabled()) break;
            // Shift with a click extends the selection from the anchor; the drag that follows
            // continues it.
            MoveCaret(CaretFromPoint(event.ptMouse), Held(VK_SHIFT));
            m_bSelecting = true;
            break;
        case UIEVENT_DBLCLICK:
            if (IsEnabled()) SetSel(0, -1);
            break;
        case UIEVENT_MOUSEMOVE:
            if (m_bSelecting) MoveCaret(CaretFromPoint(event.ptMouse), true);
            break;
        case UIEVENT_BUTTONUP:
            m_bSelecting = false;
            break;
        case UIEVENT_MOUSEENTER:
            m_bHot = true;
            Invalidate();
            break;
        case UIEVENT_MOUSELEAVE:
            m_bHot = false;
            Invalidate();
            break;
        case UIEVENT_KEYDOWN:
            KeyDown(event);
            break;
        case UIEVENT_CHAR:
            // Control characters and keys typed with Ctrl are left to KeyDown, which handles the
            // shortcuts.
            if (!m_bReadOnly && event.chKey >= 0x20 && event.chKey != 0x7F && !Held(VK_CONTROL)) {
                ReplaceSel(std::wstring(1, event.chKey));
            }
            break;
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            // A focus change ends any drag, and a repaint follows because the caret and selection
            // are drawn only while focused.
            m_bSelecting = false;
            Invalidate();
            break;
        default:
            break;
    }
}

}  // namespace DuiLib
