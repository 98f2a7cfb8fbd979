/*
 * Builds a control tree from layout XML, given inline or read from a file resolved against the
 * paint manager's resource path. Create parses the text with pugixml and runs CheckBounds over the
 * whole document before anything is applied. A Window root then gives its size, caption, round
 * corner, focus colour and fonts to the paint manager, and Build makes the controls recursively
 * through MakeControl. Every problem goes through Report, which needs m_strSource and m_strText to
 * stay set during one Create, because it counts newlines in the text to find an error's line.
 * m_vecErrors is cleared at the start of each Create, so GetErrors describes only the latest
 * build.
 */
#include "toolkit/DialogBuilder.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <pugixml.hpp>
#include <sstream>

#include "toolkit/AttributeParse.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/CheckBoxUI.h"
#include "toolkit/ComboUI.h"
#include "toolkit/EditUI.h"
#include "toolkit/HorizontalLayoutUI.h"
#include "toolkit/LabelUI.h"
#include "toolkit/LayoutBounds.h"
#include "toolkit/ListLabelElementUI.h"
#include "toolkit/OptionUI.h"
#include "toolkit/PaintManagerUI.h"
#include "toolkit/ProgressUI.h"
#include "toolkit/TextUI.h"
#include "toolkit/Utf8.h"
#include "toolkit/VerticalLayoutUI.h"
#include "toolkit/WinApi.h"

namespace DuiLib {

namespace {

// pugixml attributes and names are UTF-8; a null pointer is read as empty text.
std::wstring Wide(const char* text) {
    return toolkit::FromUtf8(text == nullptr ? "" : text);
}

#ifdef _WIN32
constexpr const wchar_t* kSeparators = L"\\/";
constexpr wchar_t kSeparator = L'\\';
#else
constexpr const wchar_t* kSeparators = L"/";
constexpr wchar_t kSeparator = L'/';
#endif

// The file system's path of a wide name: the wide text itself on Windows, its UTF-8 on Linux
// (where a wide path would be converted in the C locale, which knows no character beyond ASCII).
std::filesystem::path FilePath(const std::wstring& name) {
#ifdef _WIN32
    return std::filesystem::path(name);
#else
    return std::filesystem::path(toolkit::ToUtf8(name));
#endif
}

// The layout's file: a name given whole is taken as it is; any other joins the resource folder
// with one separator of the system's kind, whatever the folder ends in ("skin\\/" included).
std::wstring LayoutPath(const std::wstring& resourceFolder, const std::wstring& given) {
    // A name starting with '/' is kept whole on Windows too, where it is not absolute for
    // std::filesystem.
    if (given[0] == L'/' || FilePath(given).is_absolute()) return given;
    // Trailing separators of either kind are cut before one separator is added: "skin\\/" joined
    // with "main.xml" gives "skin\\main.xml" on Windows. A folder made only of separators gives
    // the root, "/main.xml" on Linux, and an empty folder gives the name unchanged.
    const size_t end = resourceFolder.find_last_not_of(kSeparators);
    if (end == std::wstring::npos) return resourceFolder.empty() ? given : kSeparator + given;
    return resourceFolder.substr(0, end + 1) + kSeparator + given;
}

// Opened by its wide name: a narrow name would pass through the ANSI code page on Windows, and
// any folder outside it (an account named in another script) could not be read.
bool ReadFile(const std::wstring& path, std::string& text) {
    const std::filesystem::path file = FilePath(path);
    // Binary mode keeps the bytes as stored, with no line-end translation, so pugixml's byte
    // offsets and Report's newline count refer to the same text.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
    m_vecErrors.clear();
    m_pCallback = pCallback;
    // A null name counts as empty and ends in the "cannot read" report below, with an empty path.
    const std::wstring given = xml.m_lpstr == nullptr ? L"" : xml.m_lpstr;
    if (!given.empty() && given[0] == L'<') {
        m_strSource = L"(layout text)";
        // The inline text is kept as UTF-8 so parsing and Report's line counting work on the same
        // bytes as for a file.
        m_strText = toolkit::ToUtf8(given);
    } else {
        m_strSource = given;
        const std::wstring path =
            given.empty() ? given : LayoutPath(CPaintManagerUI::GetResourcePath(), given);
        if (given.empty() || !ReadFile(path, m_strText)) {
            Report(pugi::xml_node(), L"cannot read the layout file " + path);
            return nullptr;
        }
    }
    pugi::xml_document document;
    // The text stays in m_strText after parsing because Report reads it for line numbers on every
    // later error in this Create.
    const pugi::xml_parse_result parsed = document.load_buffer(m_strText.data(), m_strText.size());
    if (!parsed) {
        std::wstringstream message;
        message << L"malformed layout at byte " << parsed.offset << L": " << Wide(parsed.description());
        Report(pugi::xml_node(), message.str());
        return nullptr;
    }
    pugi::xml_node top = document.document_element();
    // The whole document is checked before ApplyWindow or Build touches the paint manager or makes
    // a control, so a refused layout leaves nothing half applied.
    if (!CheckBounds(top)) {
        Report(top, L"the layout is refused");
        return nullptr;
    }
    pugi::xml_node rootNode = top;
    // A Window element wraps its settings and fonts; its first element child other than Font
    // becomes the root. Any other top element is the root control itself.
    if (std::string(top.name()) == "Window") {
        ApplyWindow(top, pManager);
        rootNode = pugi::xml_node();
        for (pugi::xml_node child : top.children()) {
            if (child.type() != pugi::node_element || std::string(child.name()) == "Font") continue;
            if (rootNode) {
                Report(child, L"a window holds one root control; this one is skipped");
                continue;
            }
            rootNode = child;
        }
    }
    if (!rootNode) {
        Report(top, L"the layout has no control");
        return nullptr;
    }
    CControlUI* root = Build(rootNode);
    // Null when the root's type is unknown; Build has already reported it.
    if (root == nullptr) return nullptr;
    if (pParent != nullptr) {
        auto* container = static_cast<IContainerUI*>(pParent->GetInterface(L"IContainer"));
        if (container == nullptr || !container->Add(root)) {
            Report(rootNode, L"the parent holds no controls");
            // The caller never receives a root that could not be attached, so it is deleted here.
            delete root;
            return nullptr;
        }
    }
    return root;
}

void CDialogBuilder::ApplyWindow(const pugi::xml_node& window, CPaintManagerUI* pManager) {
    for (pugi::xml_attribute attribute : window.attributes()) {
        const std::string name = attribute.name();
        const std::wstring value = Wide(attribute.value());
        // Unknown names are reported even without a paint manager; the known ones then need a
        // manager to go to.
        if (name != "size" && name != "caption" && name != "roundcorner" && name != "focuscolor") {
            Report(window, L"unknown window attribute \"" + Wide(name.c_str()) + L"\" skipped");
            continue;
        }
        if (pManager == nullptr) continue;
        if (name == "size") {
            const SIZE size = ParseSize(value);
            // A size with a zero or negative side is ignored without a report.
            if (size.cx <= 0 || size.cy <= 0) continue;
            pManager->SetInitSize(size.cx, size.cy);
            // An open window is resized at once, without moving it or changing its z-order or
            // activation.
            if (pManager->GetPaintWindow() != nullptr) {
                ::SetWindowPos(pManager->GetPaintWindow(), nullptr, 0, 0, size.cx, size.cy,
                               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
            }
        } else if (name == "caption") {
            pManager->SetCaptionRect(ParseRect(value));
        } else if (name == "focuscolor") {
            DWORD color = 0;
            if (!ParseColor(value, color)) {
                Report(window, L"invalid focus colour \"" + value + L"\" skipped");
                continue;
            }
            pManager->SetFocusRingColor(color);
        } else {
            // The only name left here is "roundcorner", read as a width and height pair.
            const SIZE corner = ParseSize(value);
            pManager->SetRoundCorner(corner.cx, corner.cy);
        }
    }
    for (pugi::xml_node font : window.children("Font")) {
        for (pugi::xml_attribute attribute : font.attributes()) {
            const std::string name = attribute.name();
            if (name != "id" && name != "name" && name != "size" && name != "bold" && name != "italic" &&
                name != "underline" && name != "default") {
                Report(font, L"unknown font attribute \"" + Wide(name.c_str()) + L"\" skipped");
            }
        }
        if (pManager == nullptr) continue;
        // Read as the bounds check read them (LayoutBounds.h).
        const pugi::xml_attribute id = font.attribute("id");
        const pugi::xml_attribute size = font.attribute("size");
        pManager->AddFont(id ? ParseInt(Wide(id.value())) : -1, Wide(font.attribute("name").value()),
                          size ? ParseInt(Wide(size.value())) : 12, font.attribute("bold").as_bool(),
                          font.attribute("underline").as_bool(), font.attribute("italic").as_bool(),
                          font.attribute("default").as_bool());
    }
}

bool CDialogBuilder::CheckBounds(const pugi::xml_node& top) {
    const bool window = std::string(top.name()) == "Window";
    // Reports only the first attribute out of range in a node and returns false, which ends the
    // whole check.
    auto inRange = [&](const pugi::xml_node& node, LayoutElement element) {
        for (pugi::xml_attribute attribute : node.attributes()) {
            const std::wstring name = Wide(attribute.name());
            const std::wstring value = Wide(attribute.value());
            const std::wstring wrong = CheckLayoutNumbers(element, name, value);
            if (wrong.empty()) continue;
            Report(node, L"number out of range in " + name + L"=\"" + value + L"\" of " + Wide(node.name()) +
                             L": " + wrong);
            return false;
        }
        return true;
    };
    if (!inRange(top, window ? LayoutElement::Window : LayoutElement::Control)) return false;
    // Every element below, also inside types the build will skip: a file with such numbers is
    // broken. Walked without recursion, since the depth is the file's to choose.
    int depth = 2;  // of the node at hand; top is 1
    // A pre-order walk: step into the first child when there is one, otherwise climb until a
    // parent has a next sibling, and end on coming back to top. For top > a > b, a is checked at
    // depth 2 and b at depth 3.
    for (pugi::xml_node node = top.first_child(); node && node != top;) {
        if (node.type() == pugi::node_element) {
            if (depth > kMaxLayoutDepth) {
                Report(node, L"elements nested deeper than " + std::to_wstring(kMaxLayoutDepth) + L" levels");
                return false;
            }
            // Only a Font directly under a Window root is checked as a font; a Font anywhere else
            // is checked as a control.
            const bool font = window && node.parent() == top && std::string(node.name()) == "Font";
            if (!inRange(node, font ? LayoutElement::Font : LayoutElement::Control)) return false;
        }
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node != top && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node != top) node = node.next_sibling();
    }
    return true;
}

// The callback is asked first, so a window can replace even the standard type names. Null means
// the type is unknown.
CControlUI* CDialogBuilder::MakeControl(const std::wstring& strType) {
    if (m_pCallback != nullptr) {
        if (CControlUI* own = m_pCallback->CreateControl(strType.c_str())) return own;
    }
    if (strType == L"Control") return new CControlUI();
    if (strType == L"Container") return new CContainerUI();
    if (strType == L"VerticalLayout") return new CVerticalLayoutUI();
    if (strType == L"HorizontalLayout") return new CHorizontalLayoutUI();
    if (strType == L"Label") return new CLabelUI();
    if (strType == L"Text") return new CTextUI();
    if (strType == L"Button") return new CButtonUI();
    if (strType == L"Option") return new COptionUI();
    if (strType == L"CheckBox") return new CCheckBoxUI();
    if (strType == L"Edit") return new CEditUI();
    if (strType == L"Combo") return new CComboUI();
    if (strType == L"ListLabelElement") return new CListLabelElementUI();
    if (strType == L"Progress") return new CProgressUI();
    return nullptr;
}

// The recursion through children is bounded, since CheckBounds has already refused documents
// nested deeper than kMaxLayoutDepth.
CControlUI* CDialogBuilder::Build(const pugi::xml_node& node) {
    const std::wstring type = Wide(node.name());
    CControlUI* control = MakeControl(type);
    if (control == nullptr) {
        Report(node, L"unknown control type \"" + type + L"\" skipped");
        return nullptr;
    }
    for (pugi::xml_attribute attribute : node.attributes()) {
        const std::wstring name = Wide(attribute.name());
        const std::wstring value = Wide(attribute.value());
        // A refused attribute is reported, and the remaining attributes are still applied in
        // document order.
        if (!control->SetAttribute(name.c_str(), value.c_str())) {
            Report(node,
                   L"unknown or invalid attribute " + name + L"=\"" + value + L"\" of " + type + L" skipped");
        }
    }
    auto* container = static_cast<IContainerUI*>(control->GetInterface(L"IContainer"));
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (container == nullptr) {
            Report(child, L"a " + type + L" holds no controls; \"" + Wide(child.name()) + L"\" skipped");
            continue;
        }
        // A child of unknown type returns null after its own report and is left out with its whole
        // subtree.
        if (CControlUI* built = Build(child)) container->Add(built);
    }
    return control;
}

void CDialogBuilder::Report(const pugi::xml_node& node, const std::wstring& strMessage) {
    std::wstring where = m_strSource;
    if (node) {
        const std::ptrdiff_t offset = node.offset_debug();
        if (offset >= 0 && static_cast<std::size_t>(offset) <= m_strText.size()) {
            const long line = 1 + std::count(m_strText.begin(), m_strText.begin() + offset, '\n');
            where += L":" + std::to_wstring(line);
        }
    }
    const std::wstring line = where + L": " + strMessage;
    m_vecErrors.push_back(line);
    std::cerr << "layout: " << toolkit::ToUtf8(line) << std::endl;
}

}  // namespace DuiLib
