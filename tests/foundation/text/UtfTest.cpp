/*
 * Pins down how the conversions between UTF-8, UTF-16, UTF-32, Latin-1 and Windows-1252 treat
 * ordinary, boundary and malformed input. The functions in Orv report bad input by throwing, with
 * one exception type for malformed sequences and another for values beyond the Unicode range. The
 * ANSI functions outside that namespace put '?' in place of what they cannot convert. The strict
 * UTF-8 decoder and is_valid_utf8 run over the same table, so the two cannot drift apart. Byte
 * sweeps then show that the Windows-1252 mapping is reversible.
 */
#include "foundation/text/Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

// Builds the string byte by byte, so that a zero byte stays inside it. Building from a plain
// string literal would end at the first NUL and spoil the rows that test it.
std::string Bytes(std::initializer_list<unsigned> bytes) {
    std::string s;
    for (unsigned b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// EncodingError stands for sequences that are malformed, PlaneError for sequences that are well
// formed but decode too high: F4 90 80 80 gives 0x110000, one past the last character.
enum class Outcome { Units, EncodingError, PlaneError };

// The units field is compared only when the outcome is Units; the rows that expect an exception
// leave it empty.
struct Utf8Case {
    const char* what;
    std::string input;
    Outcome outcome;
    std::u16string units;
};

TEST(Utf8ToUtf16, EdgeCaseTable) {
    // Worked row: F0 9F 98 80 decodes to 0x1F600. Less 0x10000 that is 0xF600, whose upper ten
    // bits 0x3D and lower ten bits 0x200 give the pair D83D DE00. Over-long forms count as
    // malformed at five and six bytes too, so F8 80 80 80 AF is an encoding error while F8 88 80
    // 80 80, which is 0x200000, is a plane error.
    const Utf8Case cases[] = {
        {"euro sign", Bytes({0xE2, 0x82, 0xAC}), Outcome::Units, u"\u20AC"},
        {"astral character", Bytes({0xF0, 0x9F, 0x98, 0x80}), Outcome::Units, {0xD83D, 0xDE00}},
        {"over-long NUL", Bytes({0xC0, 0x80}), Outcome::EncodingError, {}},
        {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), Outcome::EncodingError, {}},
        {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), Outcome::PlaneError, {}},
        {"five-byte form", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), Outcome::PlaneError, {}},
        {"six-byte form", Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}), Outcome::PlaneError, {}},
        {"truncated at the end", Bytes({0xE2, 0x82}), Outcome::EncodingError, {}},
        {"NUL is not copied", Bytes({0x41, 0x00, 0x42}), Outcome::Units, u"AB"},
        // Over-long forms of every length are malformed.
        {"over-long 3-byte NUL", Bytes({0xE0, 0x80, 0x80}), Outcome::EncodingError, {}},
        {"over-long 3-byte slash", Bytes({0xE0, 0x80, 0xAF}), Outcome::EncodingError, {}},
        {"over-long 3-byte U+07FF", Bytes({0xE0, 0x9F, 0xBF}), Outcome::EncodingError, {}},
        {"over-long 4-byte U+FFFF", Bytes({0xF0, 0x8F, 0xBF, 0xBF}), Outcome::EncodingError, {}},
        {"over-long 5-byte form", Bytes({0xF8, 0x80, 0x80, 0x80, 0xAF}), Outcome::EncodingError, {}},
        {"over-long 6-byte form", Bytes({0xFC, 0x80, 0x80, 0x80, 0x80, 0xAF}), Outcome::EncodingError, {}},
        {"smallest 3-byte form", Bytes({0xE0, 0xA0, 0x80}), Outcome::Units, u"\u0800"},
        {"smallest 4-byte form", Bytes({0xF0, 0x90, 0x80, 0x80}), Outcome::Units, {0xD800, 0xDC00}},
        {"largest character", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), Outcome::Units, {0xDBFF, 0xDFFF}},
        {"stray continuation", Bytes({0x41, 0x80}), Outcome::EncodingError, {}},
        {"bad continuation", Bytes({0xC3, 0x41}), Outcome::EncodingError, {}},
        {"lead FE", Bytes({0xFE, 0x80, 0x80, 0x80, 0x80, 0x80}), Outcome::EncodingError, {}},
        {"lead FF", Bytes({0xFF}), Outcome::EncodingError, {}},
        {"empty", "", Outcome::Units, u""},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.outcome) {
            case Outcome::Units: EXPECT_EQ(Orv::utf8_to_utf16(c.input), c.units); break;
            case Outcome::EncodingError: EXPECT_THROW(Orv::utf8_to_utf16(c.input), Orv::utf_encoding_error); break;
            case Outcome::PlaneError: EXPECT_THROW(Orv::utf8_to_utf16(c.input), Orv::unicode_plane_error); break;
        }
        // The validator must say yes for exactly those rows the strict decoder converts, including
        // the empty text and the one with an embedded NUL.
        EXPECT_EQ(Orv::is_valid_utf8(c.input), c.outcome == Outcome::Units);
    }
}

TEST(Utf8ToUtf16, ErrorMessages) {
    EXPECT_STREQ(Orv::utf_encoding_error().what(), "invalid UTF encoding");
    EXPECT_STREQ(Orv::unicode_plane_error().what(), "character value is outside the Unicode plane");
}

TEST(Utf16ToUtf8, SurrogatesAndRanges) {
    EXPECT_EQ(Orv::utf16_to_utf8({0xD83D, 0xDE00}), Bytes({0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(Orv::utf16_to_utf8({0xFFFF}), Bytes({0xEF, 0xBF, 0xBF}));
    // 0x7FF is the last value that fits two bytes (DF BF) and 0x800 the first that needs three (E0
    // A0 80), so an off-by-one in the length choice fails here.
    EXPECT_EQ(Orv::utf16_to_utf8({0x41, 0x7FF, 0x800}), Bytes({0x41, 0xDF, 0xBF, 0xE0, 0xA0, 0x80}));
    // A lone high half, two lone low halves, and a high half followed by an ordinary letter. Both
    // decoders of UTF-16 have to refuse them.
    for (std::u16string bad : {std::u16string{0xD83D}, std::u16string{0xDC00}, std::u16string{0xDFFF},
                               std::u16string{0xD83D, 0x41}}) {
        EXPECT_THROW(Orv::utf16_to_utf8(bad), Orv::utf_encoding_error);
        EXPECT_THROW(Orv::utf16_to_utf32(bad), Orv::utf_encoding_error);
    }
    EXPECT_EQ(Orv::utf16_to_utf32({0xD83D, 0xDE00, 0x41}), (std::u32string{0x1F600, 0x41}));
}

TEST(Utf32, LenientDecoderAndEncoders) {
    // utf8_to_utf32 is looser than the UTF-16 decoder: it accepts surrogates and the old five and
    // six byte forms. Its ceiling is FD followed by five BF, which carries 1 + 5 * 6 = 31 set
    // bits, or 0x7FFFFFFF.
    EXPECT_EQ(Orv::utf8_to_utf32(Bytes({0xF8, 0x88, 0x80, 0x80, 0x80})), std::u32string{0x200000});
    EXPECT_EQ(Orv::utf8_to_utf32(Bytes({0xED, 0xA0, 0x80})), std::u32string{0xD800});
    EXPECT_EQ(Orv::utf8_to_utf32(Bytes({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF})), std::u32string{0x7FFFFFFF});
    EXPECT_EQ(Orv::utf8_to_utf32(Bytes({0x41, 0x00, 0x42})), U"AB");
    // The looseness ends at the structure: over-long forms, the lead byte FE and cut-off sequences
    // still throw.
    EXPECT_THROW(Orv::utf8_to_utf32(Bytes({0xC0, 0x80})), Orv::utf_encoding_error);
    EXPECT_THROW(Orv::utf8_to_utf32(Bytes({0xE0, 0x80, 0x80})), Orv::utf_encoding_error);
    EXPECT_THROW(Orv::utf8_to_utf32(Bytes({0xF8, 0x80, 0x80, 0x80, 0x80})), Orv::utf_encoding_error);
    EXPECT_THROW(Orv::utf8_to_utf32(Bytes({0xFE})), Orv::utf_encoding_error);
    EXPECT_THROW(Orv::utf8_to_utf32(Bytes({0xE2, 0x82})), Orv::utf_encoding_error);

    // UTF-16 has no way to write a single surrogate as a character, so the value is refused just
    // like one above 0x10FFFF.
    EXPECT_THROW(Orv::utf32_to_utf16(U"\xD800"), Orv::unicode_plane_error);
    EXPECT_THROW(Orv::utf32_to_utf16(std::u32string{0x110000}), Orv::unicode_plane_error);
    EXPECT_EQ(Orv::utf32_to_utf16(std::u32string{0x1F600}), (std::u16string{0xD83D, 0xDE00}));
    // The UTF-8 encoder does write a surrogate, as ED A0 80. The strict decoder rejects those
    // bytes, so such text can be read back only through utf8_to_utf32.
    EXPECT_EQ(Orv::utf32_to_utf8(std::u32string{0xD800}), Bytes({0xED, 0xA0, 0x80}));
    EXPECT_THROW(Orv::utf32_to_utf8(std::u32string{0x110000}), Orv::unicode_plane_error);
    EXPECT_EQ(Orv::utf32_to_utf8(std::u32string{0x10FFFF}), Bytes({0xF4, 0x8F, 0xBF, 0xBF}));
}

TEST(Latin1, BothDirections) {
    // 0xE9 splits into its top two bits and its low six: C0 | 3 is C3 and 80 | 29 is A9.
    EXPECT_EQ(Orv::latin1_to_utf8(Bytes({0xE9})), Bytes({0xC3, 0xA9}));
    EXPECT_EQ(Orv::latin1_to_utf8(Bytes({0x80})), Bytes({0xC2, 0x80}));
    EXPECT_EQ(Orv::latin1_to_utf8("abc"), "abc");
    EXPECT_EQ(Orv::utf8_to_latin1(Bytes({0xC3, 0xA9, 0x41})), Bytes({0xE9, 0x41}));
    // C4 80 is U+0100, the first character past one byte. The Latin-1 form throws here, whereas
    // utf8_to_cp1252 drops the same character.
    EXPECT_THROW(Orv::utf8_to_latin1(Bytes({0xC4, 0x80})), Orv::utf_encoding_error);
    EXPECT_THROW(Orv::utf8_to_latin1(Bytes({0xF0, 0x9F, 0x98, 0x80})), Orv::utf_encoding_error);
}

// The WHATWG windows-1252 index at 0x80..0x9F.
constexpr char16_t kWhatwg1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

TEST(Windows1252, MatchesWhatwgIndexAndRoundTrips) {
    for (unsigned b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // Only 0x80 to 0x9F differ from Latin-1; the other bytes are their own code point.
        const char16_t expected = (b >= 0x80 && b <= 0x9F) ? kWhatwg1252[b - 0x80] : static_cast<char16_t>(b);
        const std::string byte(1, static_cast<char>(b));
        // This stands before the skip on purpose: cp1252_to_wide keeps a NUL as one unit, so byte
        // 0 can still be checked.
        EXPECT_EQ(Orv::cp1252_to_wide(byte), std::u16string(1, expected));
        if (b == 0) continue;  // the UTF-8 decoders drop NUL
        const std::string utf8 = Orv::cp1252_to_utf8(byte);
        EXPECT_EQ(Orv::utf8_to_utf16(utf8), std::u16string(1, expected));
        EXPECT_EQ(Orv::utf8_to_cp1252(utf8), byte);
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(byte)), byte);
        EXPECT_EQ(Orv::ansi_to_utf8(byte), utf8);
    }
    // These five bytes have no character assigned and map to the control code of the same value.
    // Without that the round trip above would lose them.
    for (unsigned b : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du}) EXPECT_EQ(Orv::cp1252_code_point(b), b);
}

TEST(Windows1252, MissingCharacters) {
    // U+0100 has no Windows-1252 byte: dropped by the library form, '?' by the ANSI form.
    EXPECT_EQ(Orv::utf8_to_cp1252(Bytes({0xE2, 0x82, 0xAC})), Bytes({0x80}));
    EXPECT_EQ(Orv::utf8_to_cp1252(Bytes({0x41, 0xC4, 0x80, 0x42})), "AB");
    // Dropping applies to well-formed characters without a byte; malformed input still throws.
    EXPECT_THROW(Orv::utf8_to_cp1252(Bytes({0xC0, 0x80})), Orv::utf_encoding_error);
    EXPECT_EQ(Utf8ToAnsi(Bytes({0x41, 0xC4, 0x80, 0x42})), "A?B");
    // The character needs two UTF-16 units but yields a single '?', so replacement counts
    // characters, not units.
    EXPECT_EQ(Utf8ToAnsi(Bytes({0xF0, 0x9F, 0x98, 0x80})), "?");
}

TEST(AnsiConversions, EmptyAndMalformed) {
    EXPECT_EQ(AnsiToUtf8(""), "");
    EXPECT_EQ(Utf8ToAnsi(""), "");
    // Malformed UTF-8 does not throw here; the bad bytes become '?' and the rest is kept.
    EXPECT_EQ(Utf8ToAnsi(Bytes({0x41, 0xFF, 0x42, 0xE2, 0x82})), "A?B?");
    EXPECT_EQ(AnsiToUtf8(Bytes({0x80, 0x41})), Bytes({0xE2, 0x82, 0xAC, 0x41}));
    EXPECT_EQ(AnsiToWide(Bytes({0x80}), kCodePageAnsi), u"\u20AC");
    EXPECT_EQ(AnsiToWide(Bytes({0x80}), kCodePageLatin1), u"\u0080");
    EXPECT_EQ(AnsiToWide(Bytes({0xE2, 0x82, 0xAC}), kCodePageUtf8), u"\u20AC");
    // A code page the function does not convert gives an empty text, neither an exception nor a
    // '?'.
    EXPECT_EQ(AnsiToWide("x", 932), u"");
    EXPECT_EQ(Orv::ansi_to_wide(""), u"");
}

TEST(Utf, IsValidUtf8) {
    EXPECT_TRUE(Orv::is_valid_utf8(""));
    EXPECT_FALSE(Orv::is_valid_utf8(Bytes({0xFF})));
    EXPECT_TRUE(Orv::is_valid_utf8(Bytes({0xC3, 0xA9})));
    EXPECT_FALSE(Orv::is_valid_utf8(Bytes({0xF4, 0x90, 0x80, 0x80})));
}

}  // namespace

// UTF-16 into the code page never throws: what it cannot hold is one '?'.
TEST(AnsiConversions, WideToAnsi) {
    struct Case {
        std::u16string wide;
        std::string ansi;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Az\u00E9\u00FF", "Az\xE9\xFF"},
        {u"\u20AC\u2122", "\x80\x99"},
        {u"a\u4E2Db", "a?b"},
        {u"\U0001F600x", "?x"},                                    // a pair is one character
        {std::u16string(u"a\xD800" u"b"), "a?b"},                 // unpaired high surrogate
        {std::u16string(u"\xDC00\xD800"), "??"},                  // reversed pair, high one last
        {std::u16string(u"n\0m", 3), "nm"},                       // NUL dropped as by Utf8ToAnsi
    };
    for (const Case& c : cases) EXPECT_EQ(WideToAnsi(c.wide), c.ansi) << c.ansi;
    // Widens the bytes 1 to 255 through the code point table and expects WideToAnsi to give the
    // same bytes back. The sweep starts at 1 because NUL is dropped.
    std::u16string all;
    for (int b = 1; b <= 0xFF; ++b) all.push_back(Orv::cp1252_code_point(static_cast<unsigned char>(b)));
    std::string bytes;
    for (int b = 1; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
    EXPECT_EQ(WideToAnsi(all), bytes);
}
