// The text renderer on pango, drawing through the cairo canvas's context.
#include <pango/pangocairo.h>

#include <list>
#include <mutex>
#include <unordered_map>

#include "toolkit/TextRenderer.h"
#include "toolkit/Utf8.h"
#include "toolkit/cairo/CairoCanvas.h"
#include "toolkit/cairo/CairoSurface.h"

namespace {

// The number of layouts the cache keeps; one more evicts the least recently used.
constexpr std::size_t kCacheCapacity = 512;

// Faces with the language's own shapes of Han characters, tried right after a font's first
// family (before any CJK fallback the font names), best first.
const char* PreferredFamilies(const std::string& language) {
    if (language == "ja") return "IPAGothic, IPAPGothic, Noto Sans CJK JP";
    if (language == "zh-CN" || language == "zh") return "WenQuanYi Micro Hei, Noto Sans CJK SC";
    return nullptr;
}

// Inserts the preferred faces after the first family. Example: "DejaVu Sans, Sans" with "ja" gives
// "DejaVu Sans, IPAGothic, IPAPGothic, Noto Sans CJK JP, Sans". A lone "Sans" gets them appended,
// and an unlisted language leaves the list unchanged.
std::string FamiliesFor(const std::string& families, const std::string& language) {
    const char* preferred = PreferredFamilies(language);
    if (preferred == nullptr) return families;
    const std::size_t comma = families.find(',');
    if (comma == std::string::npos) return families + ", " + preferred;
    return families.substr(0, comma) + ", " + preferred + families.substr(comma);
}

// The font as pango describes it, for texts in that language; the caller frees it.
PangoFontDescription* Describe(const CGdiFont& font, const std::string& language) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, FamiliesFor(font.Family(), language).c_str());
    // The font's size is used as an absolute size in device units, not points, scaled by
    // PANGO_SCALE.
    pango_font_description_set_absolute_size(description, static_cast<double>(font.Size()) * PANGO_SCALE);
    pango_font_description_set_weight(description, font.Bold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, font.Italic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return description;
}

// The process's pango state. Own font map (not pango's per-thread default), so that tests that
// run the UI on a new thread each time share one set of loaded fonts.
class CPangoState {
public:
    // Grey antialiasing and slight hinting; with hint metrics off, glyph advances are not rounded
    // to whole pixels. The context copies the options, so they are freed at once.
    CPangoState() {
        m_pFontMap = pango_cairo_font_map_new();
        m_pContext = pango_font_map_create_context(m_pFontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(m_pContext, options);
        cairo_font_options_destroy(options);
    }

    // A layout of the text, from the cache or made now. nWidth < 0: no width (one line, no wrap).
    PangoLayout* Layout(const CGdiFont& font, const std::wstring& text, int nWidth, bool bWrap,
                        bool bEllipsis, UINT uAlign) {
        // The key holds every input that shapes the layout. Example: width 120 with wrap, ellipsis
        // and DT_CENTER adds "|120we1|" before the text. Equal keys share one layout.
        const std::string utf8 = toolkit::ToUtf8(text);
        std::string key = font.Key();
        key += '|' + std::to_string(nWidth) + (bWrap ? "w" : "") + (bEllipsis ? "e" : "") +
               std::to_string(uAlign) + '|' + utf8;
        auto found = m_mapCache.find(key);
        // On a hit the entry's node moves to the front; splice moves the node itself, so the
        // iterator kept in the map stays valid.
        if (found != m_mapCache.end()) {
            m_lstOrder.splice(m_lstOrder.begin(), m_lstOrder, found->second.second);
            // The cache keeps ownership: callers do not unref the layout, and must finish with it
            // while holding m_mtx, since a later Layout call may evict and free it.
            return found->second.first;
        }
        PangoLayout* layout = pango_layout_new(m_pContext);
        PangoFontDescription* description = Describe(font, m_strLanguage);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
        if (font.Underline() || !m_strLanguage.empty()) {
            PangoAttrList* attrs = pango_attr_list_new();
            if (font.Underline())
                pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            // The language also steers fontconfig's choice among fallback faces.
            if (!m_strLanguage.empty())
                pango_attr_list_insert(
                    attrs, pango_attr_language_new(pango_language_from_string(m_strLanguage.c_str())));
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
        // A width is set only for fitted text (see Draw); without one, pango breaks lines only at
        // newlines and the caller positions the text.
        if (nWidth >= 0) {
            pango_layout_set_width(layout, nWidth * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            // Without wrapping this is reached only for ellipsis; single paragraph mode keeps
            // newlines from starting new lines.
            if (!bWrap) pango_layout_set_single_paragraph_mode(layout, TRUE);
            if (bEllipsis) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            // DT_CENTER is tested first, so a format with both DT_CENTER and DT_RIGHT is centred.
            pango_layout_set_alignment(layout, (uAlign & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                               : (uAlign & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                                     : PANGO_ALIGN_LEFT);
        }
        m_lstOrder.push_front(key);
        m_mapCache.emplace(key, std::make_pair(layout, m_lstOrder.begin()));
        // The new entry is at the front, so the entry at the back is the least recently used. At
        // 513 entries it is unreffed and removed from both the map and the list.
        if (m_mapCache.size() > kCacheCapacity) {
            auto last = m_mapCache.find(m_lstOrder.back());
            g_object_unref(last->second.first);
            m_mapCache.erase(last);
            m_lstOrder.pop_back();
        }
        return layout;
    }

    void SetLanguage(const std::string& language) {
        if (language == m_strLanguage) return;
        m_strLanguage = language;
        Clear();  // cached layouts were shaped for the other language
    }

    void Clear() {
        for (auto& entry : m_mapCache) g_object_unref(entry.second.first);
        m_mapCache.clear();
        m_lstOrder.clear();
    }

    // Public so that each CTextRenderer function can hold it across the Layout call and its use of
    // the returned layout.
    std::mutex m_mtx;

private:
    std::string m_strLanguage;
    PangoFontMap* m_pFontMap = nullptr;
    PangoContext* m_pContext = nullptr;
    // Keys, most recently used first; each map entry holds its layout and the iterator to its own
    // node in this list.
    std::list<std::string> m_lstOrder;
    std::unordered_map<std::string, std::pair<PangoLayout*, std::list<std::string>::iterator>> m_mapCache;
};

CPangoState& State() {
    // Never deleted, so no destructor unrefs the layouts or the font map at exit.
    static CPangoState* state = new CPangoState();  // lives to the end of the process
    return *state;
}

// Logical extents, the box used for positioning, which includes line spacing rather than only the
// ink drawn.
SIZE PixelSize(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return SIZE{logical.width, logical.height};
}

}  // namespace

// Measured as one unwrapped, unaligned line; MissingGlyphs, HitTest, OffsetOf and FamilyUsed ask
// for the same layout and get it from the cache.
SIZE CTextRenderer::Measure(const CGdiFont& font, const std::wstring& text) {
    if (text.empty()) return SIZE{};
    std::lock_guard<std::mutex> lock(State().m_mtx);
    return PixelSize(State().Layout(font, text, -1, false, false, 0));
}

void CTextRenderer::Draw(toolkit::ICanvas* pCanvas, const CGdiFont& font, const std::wstring& text,
                         const RECT& rc, DWORD dwColor, UINT uFormat) {
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (pCanvas == nullptr || text.empty() || width <= 0 || height <= 0) return;
    cairo_t* cr = toolkit::CCairoCanvas::ContextOf(*pCanvas);
    // Wrapping needs DT_WORDBREAK without DT_SINGLELINE. Only wrapped or ellipsized text gets the
    // rectangle's width, so pango aligns it; other text is aligned below.
    const bool wrap = (uFormat & DT_WORDBREAK) != 0 && (uFormat & DT_SINGLELINE) == 0;
    const bool ellipsis = (uFormat & DT_END_ELLIPSIS) != 0;
    std::lock_guard<std::mutex> lock(State().m_mtx);
    const bool fitted = wrap || ellipsis;
    PangoLayout* layout =
        State().Layout(font, text, fitted ? width : -1, wrap, ellipsis, uFormat & (DT_CENTER | DT_RIGHT));
    const SIZE size = PixelSize(layout);
    double x = rc.left;
    // Example: width 100 and text 40 wide with DT_CENTER give x = left + 30; height 20 and text 16
    // high with DT_VCENTER add 2 to y.
    if (!fitted) {
        if (uFormat & DT_CENTER) x += (width - size.cx) / 2.0;
        if (uFormat & DT_RIGHT) x += width - size.cx;
    }
    double y = rc.top;
    if (uFormat & DT_VCENTER) y += (height - size.cy) / 2.0;
    if (uFormat & DT_BOTTOM) y += height - size.cy;
    // The clip cuts off text that overflows rc, and restore lifts it again; the start point is
    // truncated to whole pixels.
    cairo_save(cr);
    cairo_rectangle(cr, rc.left, rc.top, width, height);
    cairo_clip(cr);
    toolkit::SetCairoColor(cr, dwColor);
    cairo_move_to(cr, static_cast<int>(x), static_cast<int>(y));
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

int CTextRenderer::MissingGlyphs(const CGdiFont& font, const std::wstring& text) {
    if (text.empty()) return 0;
    std::lock_guard<std::mutex> lock(State().m_mtx);
    return pango_layout_get_unknown_glyphs_count(State().Layout(font, text, -1, false, false, 0));
}

int CTextRenderer::HitTest(const CGdiFont& font, const std::wstring& text, int x) {
    if (text.empty() || x <= 0) return 0;
    std::lock_guard<std::mutex> lock(State().m_mtx);
    PangoLayout* layout = State().Layout(font, text, -1, false, false, 0);
    int index = 0;
    int trailing = 0;
    // Pango answers with the byte index of the character under x and a trailing count, nonzero in
    // its second half. In "abc", x in the right half of "b" gives byte 1 plus 1, so offset 2. The
    // result is clamped to the text's length.
    pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
    const char* utf8 = pango_layout_get_text(layout);
    const long offset = g_utf8_pointer_to_offset(utf8, utf8 + index) + trailing;
    return static_cast<int>(std::min<long>(offset, static_cast<long>(text.size())));
}

int CTextRenderer::OffsetOf(const CGdiFont& font, const std::wstring& text, int nIndex) {
    if (text.empty() || nIndex <= 0) return 0;
    std::lock_guard<std::mutex> lock(State().m_mtx);
    PangoLayout* layout = State().Layout(font, text, -1, false, false, 0);
    // An index at or past the end gives the width of the whole line.
    if (nIndex >= static_cast<int>(text.size())) return PixelSize(layout).cx;
    const char* utf8 = pango_layout_get_text(layout);
    // The character index becomes a byte index into the UTF-8 text. pos.x is that character's
    // leading edge in pango units, and PANGO_PIXELS rounds it, for example 5120 to 5.
    const int byteIndex = static_cast<int>(g_utf8_offset_to_pointer(utf8, nIndex) - utf8);
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, byteIndex, &pos);
    return PANGO_PIXELS(pos.x);
}

void CTextRenderer::ClearCache() {
    std::lock_guard<std::mutex> lock(State().m_mtx);
    State().Clear();
}

void CTextRenderer::SetLanguage(const std::string& strLanguage) {
    std::lock_guard<std::mutex> lock(State().m_mtx);
    State().SetLanguage(strLanguage);
}

std::string CTextRenderer::FamilyUsed(const CGdiFont& font, const std::wstring& text) {
    if (text.empty()) return std::string();
    std::lock_guard<std::mutex> lock(State().m_mtx);
    PangoLayout* layout = State().Layout(font, text, -1, false, false, 0);
    // Uses the font of the first run of the first line, which is the face pango picked for the
    // start of the text and may be a fallback.
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (line == nullptr || line->runs == nullptr) return std::string();
    const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
    if (run == nullptr || run->item == nullptr || run->item->analysis.font == nullptr) return std::string();
    PangoFontDescription* description = pango_font_describe(run->item->analysis.font);
    const char* family = pango_font_description_get_family(description);
    // The family string belongs to the description, so it is copied before the description is
    // freed.
    std::string result = family == nullptr ? "" : family;
    pango_font_description_free(description);
    return result;
}
