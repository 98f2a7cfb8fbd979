#pragma once
// The structure check of a GNU gettext catalogue (MO file). The catalogue library trusts every
// offset, length and hash entry in the file (an offset outside it crashes the reader, a hash
// table of size 2 divides by zero, a deeply nested plural expression exhausts the stack), so
// every catalogue passes this check before it is moved into the language folder or loaded.
// Thread-safe: works on the bytes it is given only.
#include <cstddef>
#include <string_view>

namespace i18n {

// Larger files are refused without being looked at; the installer's catalogues are a few KB.
constexpr size_t kMaxMoFileBytes = 1024 * 1024;
// Longer plural expressions are refused; real ones stay under 150 bytes.
constexpr size_t kMaxPluralExpressionBytes = 256;

// Why a catalogue is refused; None for a sound one.
enum class MoFault {
    None,
    Size,      // shorter than the fixed header, or larger than kMaxMoFileBytes
    Magic,     // neither byte order of the magic number
    Revision,  // a major revision other than 0, or a minor revision other than 0 and 1
    Table,     // no entries, or a string table outside the file
    String,    // a string outside the file or not ended by a zero byte at its length
    Hash,      // a hash table of size 1 or 2, outside the file, or naming an entry that is not there
    Header,    // the first entry is not the header (the empty key)
    Charset,   // the header names no charset or another one than UTF-8
    Plural,    // the header's plural expression is longer than kMaxPluralExpressionBytes
    Text,      // a key or translation that is not valid UTF-8
};

// The first fault of the catalogue in bytes, in the order of the enumeration.
MoFault CheckMoFile(std::string_view bytes);

}  // namespace i18n
