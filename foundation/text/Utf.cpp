/*
 * Converts text between UTF-8, UTF-16, UTF-32, Latin-1 and Windows-1252. UTF-8 input bound for
 * UTF-16 passes through decode_strict, and valid UTF-16 is walked by for_each_utf16_code_point;
 * most other conversions are built from these and the append helpers. Two policies live side by
 * side: the strict functions throw utf_encoding_error or unicode_plane_error, while Utf8ToAnsi,
 * WideToAnsi and the UTF-8 case of AnsiToWide put a replacement character in place of what they
 * can't convert. The UTF-8 decoders drop U+0000 from their output.
 */
#include "foundation/text/Utf.h"

#include <array>
#include <cstdint>

namespace Orv {
namespace {

// Bytes 0x80..0x9F of Windows-1252 (WHATWG index).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// plane_error means a well-formed sequence whose value lies beyond U+10FFFF; other failures are
// encoding_error. The strict callers turn each into its own exception.
enum class Decode { ok, encoding_error, plane_error };

inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Reads `count` continuation bytes into `value`; false when one is missing or
// not of the form 10xxxxxx.
inline bool read_continuations(const unsigned char*& p, const unsigned char* end, int count, std::uint32_t& value) {
    // On failure p stays on the byte that didn't fit, which may be the start of the next
    // character.
    for (int i = 0; i < count; ++i) {
        if (p == end || !is_continuation(*p)) return false;
        // value enters with the payload bits of the lead byte and gains six bits per step. For E2
        // 82 AC it goes from 0x2 to 0x82 to 0x20AC, the euro sign.
        value = (value << 6) | (*p++ & 0x3Fu);
    }
    return true;
}

// Strict decoding of one character for the UTF-16 decoder. Over-long forms of
// every length are malformed; encoded surrogates are malformed; values above
// U+10FFFF and the old five- and six-byte forms are outside the plane.
Decode decode_strict(const unsigned char*& p, const unsigned char* end, char32_t& out) {
    // Reads without a check, so callers must make sure that p < end. out is written only when the
    // result is ok.
    const unsigned char lead = *p++;
    std::uint32_t v = 0;
    if (lead < 0x80) {
        out = lead;
        return Decode::ok;
    }
    if (lead < 0xC2) return Decode::encoding_error;  // stray continuation or over-long 2-byte form
    if (lead < 0xE0) {
        v = lead & 0x1Fu;
        if (!read_continuations(p, end, 1, v)) return Decode::encoding_error;
    } else if (lead < 0xF0) {
        v = lead & 0x0Fu;
        if (!read_continuations(p, end, 2, v)) return Decode::encoding_error;
        // Three bytes are needed only from U+0800 on. E0 80 AF would decode to 0x2F, a second
        // spelling of '/', and is refused.
        if (v < 0x800) return Decode::encoding_error;
        if (v >= 0xD800 && v <= 0xDFFF) return Decode::encoding_error;
    } else if (lead < 0xF8) {
        v = lead & 0x07u;
        if (!read_continuations(p, end, 3, v)) return Decode::encoding_error;
        if (v < 0x10000) return Decode::encoding_error;
        // F4 90 80 80 decodes to 0x110000, the first value beyond the limit.
        if (v > 0x10FFFF) return Decode::plane_error;
    } else if (lead < 0xFC) {
        v = lead & 0x03u;
        if (!read_continuations(p, end, 4, v)) return Decode::encoding_error;
        if (v < 0x200000) return Decode::encoding_error;
        return Decode::plane_error;
    } else {
        v = lead & 0x01u;
        if (!read_continuations(p, end, 5, v)) return Decode::encoding_error;
        // FE and FF share this branch but start no character, so they are malformed whatever
        // follows them.
        if (lead >= 0xFE) return Decode::encoding_error;
        if (v < 0x4000000) return Decode::encoding_error;
        return Decode::plane_error;
    }
    out = v;
    return Decode::ok;
}

inline void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The 20 bits left after the subtraction are split into two halves of ten. U+1F600 leaves
        // 0xF600, which gives 0xD83D and 0xDE00. The value must not exceed U+10FFFF, or the first
        // unit would leave the high surrogate range.
        const std::uint32_t v = cp - 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
}

// Makes no checks of its own and relies on its callers to keep cp within U+10FFFF. U+00E9 takes
// the two-byte form: 0xC0 | 3 and 0x80 | 0x29, so C3 A9.
inline void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | ((cp >> 18) & 0x07)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

inline bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Walks UTF-16 text calling `emit` with each code point; surrogates must pair.
template <typename Emit>
void for_each_utf16_code_point(const std::u16string& text, Emit emit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t u = text[i];
        if (is_high_surrogate(u)) {
            // The bounds test must come first, since a high surrogate may be the last unit of the
            // text.
            if (i + 1 >= text.size() || !is_low_surrogate(text[i + 1])) throw utf_encoding_error();
            // Advancing i here consumes the low half, so the loop goes on behind the pair. A low
            // surrogate met at the top of the loop therefore has no partner.
            const char32_t low = text[++i];
            // Reverses the split in append_utf16: 0xD83D and 0xDE00 give 0xF400 + 0x200 + 0x10000
            // = 0x1F600.
            emit(static_cast<char32_t>(((u - 0xD800) << 10) + (low - 0xDC00) + 0x10000));
        } else if (is_low_surrogate(u)) {
            throw utf_encoding_error();
        } else {
            emit(u);
        }
    }
}

// The byte of a code point in Windows-1252, or -1 when it has none.
int cp1252_byte(char32_t u) {
    // Outside 0x80 to 0x9F the code page equals Unicode, so only that block needs the table
    // search. U+20AC is found at index 0 and gives byte 0x80, while U+0080 is not in the table and
    // gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == u) return static_cast<int>(0x80 + i);
    }
    return -1;
}

// Lenient UTF-8 decoding: a malformed or unrepresentable sequence gives U+FFFD
// and decoding resumes at the next byte that could start a character.
std::u16string utf8_to_utf16_replacing(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = p + text.size();
    while (p < end) {
        const unsigned char* start = p;
        char32_t cp = 0;
        if (decode_strict(p, end, cp) == Decode::ok) {
            if (cp != 0) append_utf16(out, cp);
        } else {
            out.push_back(0xFFFD);
            // Restarts from the lead byte, not from where decoding stopped, and skips the
            // continuation bytes after it, so one broken sequence gives one U+FFFD. E2 82 41 gives
            // U+FFFD and then 'A'.
            p = start + 1;
            while (p < end && is_continuation(*p)) ++p;
        }
    }
    return out;
}

}  // namespace

// The inverse of cp1252_byte. Each byte has a code point, because the five positions without a
// character map to the control code of the same number.
char16_t cp1252_code_point(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

std::u16string utf8_to_utf16(const std::string& text) {
    std::u16string out;
    // Enough for any input: forms of one to three bytes give one unit and four-byte forms give
    // two, so the units never outnumber the bytes.
    out.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = p + text.size();
    while (p < end) {
        char32_t cp = 0;
        switch (decode_strict(p, end, cp)) {
            case Decode::ok: break;
            case Decode::encoding_error: throw utf_encoding_error();
            case Decode::plane_error: throw unicode_plane_error();
        }
        // Zero characters are left out, so the result can be shorter than the character count of
        // the text.
        if (cp != 0) append_utf16(out, cp);
    }
    return out;
}

std::string utf16_to_utf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size() + 3);
    // An unpaired surrogate throws out of the walk. U+0000 is kept here as a zero byte, so a round
    // trip through utf8_to_utf16 loses it.
    for_each_utf16_code_point(text, [&](char32_t cp) { append_utf8(out, cp); });
    return out;
}

// Has its own decoding loop with wider limits than decode_strict: five- and six-byte forms and
// encoded surrogates come out as their plain values. The upper limit is applied later, by
// utf32_to_utf8 and utf32_to_utf16.
std::u32string utf8_to_utf32(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = p + text.size();
    // Smallest value of each form length, so that over-long forms are refused.
    static constexpr std::uint32_t kMinimum[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    while (p < end) {
        const unsigned char lead = *p++;
        std::uint32_t v = 0;
        int length = 1;
        if (lead < 0x80) {
            v = lead;
        } else if (lead < 0xC2) {
            throw utf_encoding_error();
        } else if (lead >= 0xFE) {
            throw utf_encoding_error();
        } else {
            if (lead < 0xE0) { length = 2; v = lead & 0x1Fu; }
            else if (lead < 0xF0) { length = 3; v = lead & 0x0Fu; }
            else if (lead < 0xF8) { length = 4; v = lead & 0x07u; }
            else if (lead < 0xFC) { length = 5; v = lead & 0x03u; }
            else { length = 6; v = lead & 0x01u; }
            if (!read_continuations(p, end, length - 1, v)) throw utf_encoding_error();
            // F0 82 82 AC carries 0x20AC in four bytes; the minimum for that length is 0x10000, so
            // it is refused.
            if (v < kMinimum[length]) throw utf_encoding_error();
        }
        if (v != 0) out.push_back(static_cast<char32_t>(v));
    }
    return out;
}

std::u32string utf16_to_utf32(const std::u16string& text) {
    std::u32string out;
    out.reserve(text.size());
    for_each_utf16_code_point(text, [&](char32_t cp) { out.push_back(cp); });
    return out;
}

std::string utf32_to_utf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size() + 3);
    for (const char32_t cp : text) {
        // Has to precede append_utf8, whose four-byte form has no room for larger values and would
        // cut off their upper bits.
        if (cp > 0x10FFFF) throw unicode_plane_error();
        append_utf8(out, cp);
    }
    return out;
}

std::u16string utf32_to_utf16(const std::u32string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char32_t cp : text) {
        // A surrogate value would be written as half a pair and make the UTF-16 malformed, so it
        // is refused with the same exception as a value that is too large.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw unicode_plane_error();
        append_utf16(out, cp);
    }
    return out;
}

std::string latin1_to_utf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size() + 3);
    for (const char ch : latin1) {
        const auto b = static_cast<unsigned char>(ch);
        // Latin-1 bytes equal their code points, so two bytes are always enough. 0x80 to 0xBF keep
        // their value behind C2; from 0xC0 on the second byte is 0x40 lower behind C3, so E9
        // becomes C3 A9.
        if (b < 0x80) {
            out.push_back(ch);
        } else if (b < 0xC0) {
            out.push_back(static_cast<char>(0xC2));
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC3));
            out.push_back(static_cast<char>(b - 0x40));
        }
    }
    return out;
}

std::string utf8_to_latin1(const std::string& text) {
    const std::u16string wide = utf8_to_utf16(text);
    std::string out;
    out.reserve(wide.size());
    for (const char16_t u : wide) {
        // Characters beyond U+FFFF arrive as surrogates, which are above 0xFF too, so they also
        // end here. The euro sign throws as well, since Latin-1 has no place for it.
        if (u > 0xFF) throw utf_encoding_error();
        out.push_back(static_cast<char>(u));
    }
    return out;
}

std::u16string cp1252_to_wide(const std::string& cp1252) {
    std::u16string out;
    out.reserve(cp1252.size());
    for (const char ch : cp1252) out.push_back(cp1252_code_point(static_cast<unsigned char>(ch)));
    return out;
}

// The intermediate text holds no surrogates, because the table has none, so the strict UTF-16 walk
// can't throw an encoding error here.
std::string cp1252_to_utf8(const std::string& cp1252) { return utf16_to_utf8(cp1252_to_wide(cp1252)); }

std::string utf8_to_cp1252(const std::string& text) {
    const std::u16string wide = utf8_to_utf16(text);
    std::string out;
    out.reserve(wide.size());
    for (const char16_t u : wide) {
        const int b = cp1252_byte(u);
        // Characters missing from the code page are dropped without a trace, where Utf8ToAnsi
        // writes '?'. Malformed UTF-8 still throws from the decoder.
        if (b >= 0) out.push_back(static_cast<char>(b));
    }
    return out;
}

// Here "ansi" means Windows-1252 whatever the system's own code page is.
std::u16string ansi_to_wide(const std::string& ansi) { return cp1252_to_wide(ansi); }

std::string ansi_to_utf8(const std::string& ansi) { return utf16_to_utf8(ansi_to_wide(ansi)); }

// Decodes the whole text and discards the result, so it accepts exactly what utf8_to_utf16
// accepts, the empty text included, at the cost of a temporary string.
bool is_valid_utf8(const std::string& text) {
    try {
        (void)utf8_to_utf16(text);
        return true;
    } catch (const utf_encoding_error&) {
        return false;
    } catch (const unicode_plane_error&) {
        return false;
    }
}

}  // namespace Orv

std::string AnsiToUtf8(const std::string& ansi) {
    if (ansi.empty()) return {};
    return Orv::cp1252_to_utf8(ansi);
}

std::string Utf8ToAnsi(const std::string& utf8) {
    std::string out;
    if (utf8.empty()) return out;
    const std::u16string wide = Orv::utf8_to_utf16_replacing(utf8);
    try {
        out.reserve(wide.size());
    } catch (const std::exception&) {
        throw std::runtime_error("Could not reserve memory for UTF-8 to MCBS conversion.");
    }
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t u = wide[i];
        // A surrogate pair is one character and gets one replacement.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size()) ++i;
        // After a pair u still holds the high half, which has no byte and so gives '?'. The
        // decoder produces only complete pairs, which is why the step above needn't look at the
        // second unit. U+FFFD also ends up as '?'.
        const int b = Orv::cp1252_byte(u);
        out.push_back(b >= 0 ? static_cast<char>(b) : '?');
    }
    return out;
}

std::string WideToAnsi(const std::u16string& wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t u = wide[i];
        if (u == 0) continue;
        // A surrogate pair is one character beyond the code page.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
        // The input may hold unpaired surrogates, so the skip above checks for a real low half. A
        // pair gives one '?', and so does a lone half, without swallowing the character after it.
        const int b = (u >= 0xD800 && u <= 0xDFFF) ? -1 : Orv::cp1252_byte(u);
        out.push_back(b >= 0 ? static_cast<char>(b) : '?');
    }
    return out;
}

std::u16string AnsiToWide(const std::string& text, unsigned codePage) {
    switch (codePage) {
        case kCodePageAnsi:
        case kCodePageWindows1252: return Orv::cp1252_to_wide(text);
        case kCodePageLatin1: {
            std::u16string out;
            out.reserve(text.size());
            // Without the cast a negative char would be sign-extended, and byte 0xE9 would become
            // 0xFFE9.
            for (const char ch : text) out.push_back(static_cast<unsigned char>(ch));
            return out;
        }
        case kCodePageUtf8: return Orv::utf8_to_utf16_replacing(text);
        // An unsupported code page gives an empty text, which callers can't tell from the result
        // of an empty input.
        default: return {};
    }
}
