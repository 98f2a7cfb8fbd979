/*
 * Converts between wide and 8-bit text with Boost.Locale's UTF-to-UTF conversion. The four strict
 * functions share Convert, which stops at the first invalid sequence and gives empty text; only
 * the two UTF-8 ones print the error. The lenient decoder and DecodeTextFile skip what does not
 * decode instead.
 */
#include "platform/TextConv.h"

#include <boost/locale/encoding_utf.hpp>
#include <cstdio>

#include "platform/WideText.h"

namespace platform {
namespace {

template <typename To, typename From>
bool Convert(const From& in, To& out, bool report) {
    try {
        // The stop policy throws on an invalid sequence rather than dropping it, so a
        // half-converted text never reaches the caller.
        out = boost::locale::conv::utf_to_utf<typename To::value_type>(in, boost::locale::conv::stop);
        return true;
    } catch (const std::exception& e) {
        if (report) std::printf("%s\n", e.what());
        out.clear();
        return false;
    }
}

}  // namespace

std::string WideToAnsi(const std::wstring& text) {
    std::string out;
    Convert(text, out, false);
    return out;
}

std::wstring AnsiToWide(const std::string& text) {
    std::wstring out;
    Convert(text, out, false);
    return out;
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    Convert(text, out, true);
    return out;
}

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring out;
    Convert(text, out, true);
    return out;
}

std::wstring Utf8ToWideLenient(const std::string& text) {
    return boost::locale::conv::utf_to_utf<wchar_t>(text, boost::locale::conv::skip);
}

// A UTF-16LE mark FF FE is tried first; otherwise a UTF-8 mark is dropped, and text with no mark
// at all is read as UTF-8.
std::wstring DecodeTextFile(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return DecodeUtf16Le<std::wstring>(bytes, 2);
    size_t start = 0;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    return Utf8ToWideLenient(bytes.substr(start));
}

}  // namespace platform
