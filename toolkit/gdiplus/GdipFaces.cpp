// Which face draws a text: the layout's families mapped to Windows faces, the faces of the
// texts' language, and fallbacks, each checked for being installed and for having the glyphs.
// Wine has none of Microsoft's faces; it finds the host's faces, which is why the faces the
// layouts name stay in the list after their Windows counterparts.
#include <unordered_map>
#include <vector>

#include "toolkit/gdiplus/GdipSession.h"

namespace toolkit::gdip {

namespace {

constexpr std::size_t kChoiceCapacity = 512;

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr,
                            nullptr);
    return utf8;
}

std::vector<std::wstring> SplitFamilies(const std::string& families) {
    std::vector<std::wstring> list;
    const std::wstring wide = Wide(families);
    std::size_t start = 0;
    while (start <= wide.size()) {
        std::size_t comma = wide.find(L',', start);
        if (comma == std::wstring::npos) comma = wide.size();
        std::wstring name = wide.substr(start, comma - start);
        const std::size_t first = name.find_first_not_of(L" \t");
        const std::size_t last = name.find_last_not_of(L" \t");
        if (first != std::wstring::npos) list.push_back(name.substr(first, last - first + 1));
        start = comma + 1;
    }
    return list;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool IsLatinFace(const std::wstring& face) {
    return face == L"DejaVu Sans" || face == L"Sans" || face == L"sans-serif";
}

bool IsCjkFace(const std::wstring& face) {
    return StartsWith(face, L"WenQuanYi") || StartsWith(face, L"IPA") || StartsWith(face, L"Noto Sans CJK");
}

// The language's Windows faces, then the Linux faces of the same language (found under Wine).
std::vector<std::wstring> LanguageFaces(const std::string& language) {
    if (language == "ja")
        return {L"Yu Gothic UI", L"Yu Gothic",  L"Meiryo",          L"MS Gothic",
                L"IPAGothic",    L"IPAPGothic", L"Noto Sans CJK JP"};
    if (language == "zh-CN" || language == "zh")
        return {L"Microsoft YaHei UI",  L"Microsoft YaHei", L"SimHei", L"SimSun",
                L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"};
    if (language == "ko") return {L"Malgun Gothic", L"Gulim", L"Noto Sans CJK KR"};
    return {};
}

// Every face worth trying for the requested font, best first, not yet checked for being installed.
std::vector<std::wstring> Candidates(const FontSpec& font) {
    std::vector<std::wstring> list;
    auto add = [&list](const std::wstring& face) {
        for (const std::wstring& known : list)
            if (known == face) return;
        list.push_back(face);
    };
    const std::vector<std::wstring> named = SplitFamilies(font.families);
    const std::vector<std::wstring> language = LanguageFaces(font.language);
    // CJK in a text of another language: Windows's faces, then the host's that Wine finds.
    const std::vector<std::wstring> anyCjk = {L"Microsoft YaHei",     L"Yu Gothic",        L"Malgun Gothic",
                                              L"WenQuanYi Micro Hei", L"Noto Sans CJK SC", L"IPAGothic"};
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (IsLatinFace(named[i])) add(L"Segoe UI");
        if (IsCjkFace(named[i])) {
            for (const std::wstring& face : language) add(face);
            for (const std::wstring& face : anyCjk) add(face);
        }
        add(named[i]);
        // The language's own shapes for Han characters come right after the first family.
        if (i == 0)
            for (const std::wstring& face : language) add(face);
    }
    for (const std::wstring& face : language) add(face);
    for (const std::wstring& face : anyCjk) add(face);
    add(L"Tahoma");
    add(L"Microsoft Sans Serif");
    return list;
}

// What one face can show, learnt through GDI's glyph lookup (BMP characters only).
class CFace {
public:
    explicit CFace(const std::wstring& name) {
        Gdiplus::FontFamily family(name.c_str());
        m_bInstalled = family.GetLastStatus() == Gdiplus::Ok && name.size() < LF_FACESIZE;
        if (!m_bInstalled) return;
        LOGFONTW logfont = {};
        logfont.lfHeight = -16;
        logfont.lfCharSet = DEFAULT_CHARSET;
        name.copy(logfont.lfFaceName, LF_FACESIZE - 1);
        m_hFont = CreateFontIndirectW(&logfont);
        m_bInstalled = m_hFont != nullptr;
    }
    ~CFace() {
        if (m_hFont != nullptr) DeleteObject(m_hFont);
    }
    CFace(const CFace&) = delete;
    CFace& operator=(const CFace&) = delete;

    bool Installed() const { return m_bInstalled; }

    bool Has(HDC dc, wchar_t ch) {
        auto found = m_mapHas.find(ch);
        if (found != m_mapHas.end()) return found->second;
        HGDIOBJ old = SelectObject(dc, m_hFont);
        WORD glyph = 0xFFFF;
        const bool has =
            GetGlyphIndicesW(dc, &ch, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 && glyph != 0xFFFF;
        SelectObject(dc, old);
        m_mapHas.emplace(ch, has);
        return has;
    }

private:
    bool m_bInstalled = false;
    HFONT m_hFont = nullptr;
    std::unordered_map<wchar_t, bool> m_mapHas;
};

// Characters that need a glyph: controls have none anywhere.
bool NeedsGlyph(wchar_t ch) {
    return ch >= 0x20 && ch != 0x7F;
}

bool IsHighSurrogate(wchar_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}

class CFaces {
public:
    CFaces() : m_hDC(CreateCompatibleDC(nullptr)) {}

    CFace& Face(const std::wstring& name) {
        auto found = m_mapFaces.find(name);
        if (found == m_mapFaces.end()) found = m_mapFaces.emplace(name, std::make_unique<CFace>(name)).first;
        return *found->second;
    }

    std::vector<CFace*> Installed(const FontSpec& font, std::vector<std::wstring>* names) {
        std::vector<CFace*> faces;
        for (const std::wstring& name : Candidates(font)) {
            CFace& face = Face(name);
            if (!face.Installed()) continue;
            faces.push_back(&face);
            if (names != nullptr) names->push_back(name);
        }
        return faces;
    }

    // The face's count of code points it cannot show; supplementary characters (surrogate
    // pairs) are beyond GDI's glyph lookup and count as not shown.
    int Lacking(CFace& face, const std::wstring& text) {
        int lacking = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (IsHighSurrogate(text[i]) && i + 1 < text.size()) {
                ++lacking;
                ++i;
                continue;
            }
            if (NeedsGlyph(text[i]) && !face.Has(m_hDC, text[i])) ++lacking;
        }
        return lacking;
    }

    std::wstring Choose(const FontSpec& font, const std::wstring& text) {
        std::string key = font.families + '|' + font.language + '|';
        key += Narrow(text);
        auto found = m_mapChoice.find(key);
        if (found != m_mapChoice.end()) return found->second;
        std::vector<std::wstring> names;
        const std::vector<CFace*> faces = Installed(font, &names);
        std::wstring chosen = names.empty() ? std::wstring(L"Tahoma") : names.front();
        int fewest = -1;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const int lacking = Lacking(*faces[i], text);
            if (fewest < 0 || lacking < fewest) {
                fewest = lacking;
                chosen = names[i];
            }
            if (lacking == 0) break;
        }
        if (m_mapChoice.size() >= kChoiceCapacity) m_mapChoice.clear();
        m_mapChoice.emplace(key, chosen);
        return chosen;
    }

    int Missing(const FontSpec& font, const std::wstring& text) {
        const std::vector<CFace*> faces = Installed(font, nullptr);
        int missing = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (IsHighSurrogate(text[i]) && i + 1 < text.size()) {
                ++missing;
                ++i;
                continue;
            }
            if (!NeedsGlyph(text[i])) continue;
            bool shown = false;
            for (CFace* face : faces) shown = shown || face->Has(m_hDC, text[i]);
            if (!shown) ++missing;
        }
        return missing;
    }

    void Forget() {
        m_mapChoice.clear();
        m_mapFaces.clear();
    }

private:
    HDC m_hDC;
    std::unordered_map<std::wstring, std::unique_ptr<CFace>> m_mapFaces;
    std::unordered_map<std::string, std::wstring> m_mapChoice;
};

CFaces& Faces() {
    static CFaces* faces = new CFaces();  // lives to the end of the process
    return *faces;
}

}  // namespace

std::wstring ChooseFace(const FontSpec& font, const std::wstring& text) {
    Started();
    return Faces().Choose(font, text);
}

int CountMissingGlyphs(const FontSpec& font, const std::wstring& text) {
    Started();
    return Faces().Missing(font, text);
}

std::string FaceForFirstCharacter(const FontSpec& font, const std::wstring& text) {
    if (text.empty()) return std::string();
    Started();
    const std::wstring chosen = Faces().Choose(font, text);
    const std::wstring first = text.substr(0, IsHighSurrogate(text[0]) ? 2 : 1);
    if (Faces().Lacking(Faces().Face(chosen), first) == 0) return Narrow(chosen);
    // The chosen face lacks it: the first face that has it would be the fallback.
    std::vector<std::wstring> names;
    const std::vector<CFace*> faces = Faces().Installed(font, &names);
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (Faces().Lacking(*faces[i], first) == 0) return Narrow(names[i]);
    return std::string();
}

void ForgetFaces() {
    Faces().Forget();
    ForgetFonts();
}

}  // namespace toolkit::gdip
