/*
 * Pins the results of the string helpers in namespace Orv, from number formatting and reading to
 * replacement, paths, UTF-8 and word splitting. The tests share no state; the larger ones walk a
 * local table with one row for each edge and print the failing text. Many narrow functions have a
 * UTF-16 twin that is checked for the same rule. Readers either return a caller's fallback or
 * leave their output alone when nothing valid is read, and the tables cover that side as closely
 * as success.
 */
#include "foundation/text/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace Orv;

TEST(StringUtilsNumbers, FixedAndNotationForms)
{
    EXPECT_EQ(double_to_string(2.5, 3), "2.500");
    EXPECT_EQ(double_to_string(2.0, 0), "2");
    EXPECT_EQ(double_to_string(-0.125, 2), "-0.12");  // nearest of the exact binary value, as printf
    // 0.1f widened to double is about 0.10000000149, so ten decimals show the float's own error
    // and end in 15.
    EXPECT_EQ(float_to_string(0.1f, 10), "0.1000000015");
    // With notation 0 the precision counts significant digits, as in %g: 1234.5 has exponent 3,
    // which is not below the precision 3, so it goes to exponent form. Under kNotationScientific
    // the precision counts digits after the point, so 2 gives the same text.
    EXPECT_EQ(double_to_string_notation(1234.5, 3, 0), "1.23e+03");
    EXPECT_EQ(double_to_string_notation(1234.5, 2, kNotationScientific), "1.23e+03");
    EXPECT_EQ(double_to_string_notation(1234.5, 2, kNotationFixed), "1234.50");
    EXPECT_EQ(double_to_wstring(2.5, 1), u"2.5");
    EXPECT_EQ(int_to_string(-42), "-42");
    EXPECT_EQ(int64_to_string(-9000000000LL), "-9000000000");
    EXPECT_EQ(int_to_wstring(7), u"7");
}

TEST(StringUtilsNumbers, ReadersFallBack)
{
    struct Case { const char* text; std::int32_t expected; };
    // The fallback 7 comes back when no digit is found or the value does not fit 32 bits;
    // 2147483648 is one above the maximum and must not wrap to a negative number. Leading blanks
    // and trailing text are tolerated, so "  -15xyz" gives -15.
    const Case cases[] = {
        {"", 7}, {"abc", 7}, {"-", 7}, {"99999999999", 7}, {"-99999999999", 7},
        {"  -15xyz", -15}, {"12abc", 12}, {" 42", 42}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"2147483648", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(string_to_int(c.text, 7), c.expected) << '"' << c.text << '"';
        // Copying char by char into char16_t is a correct conversion only because the table texts
        // are all ASCII.
        EXPECT_EQ(wstring_to_int(std::u16string(c.text, c.text + std::strlen(c.text)), 7), c.expected) << c.text;
    }
    // The literal is split because "\034" would be read as one octal escape. The length 5 keeps
    // the embedded zero and the digits after it in the string, and reading must stop at the zero.
    EXPECT_EQ(string_to_int(std::string("12\0" "34", 5), 0), 12);
    EXPECT_EQ(wstring_to_int(u"\u00A012", 3), 3);  // a non-ASCII unit is not white space
    // The same text falls back in the 32-bit reader above, but fits here.
    EXPECT_EQ(string_to_int64("99999999999", 7), 99999999999LL);
    EXPECT_EQ(string_to_int64("99999999999999999999", 7), 7);
    EXPECT_EQ(wstring_to_int64(u"-5", 0), -5);
    // Overflow and underflow both count as failures: the caller gets the fallback, not infinity or
    // zero.
    EXPECT_EQ(string_to_double("1e999", -1.0), -1.0);
    EXPECT_EQ(string_to_double("1e-999", -1.0), -1.0);
    EXPECT_EQ(string_to_double("2.5e2x", 0.0), 250.0);
    EXPECT_EQ(string_to_double("x", 3.0), 3.0);
    // This reader accepts "inf" and hexadecimal, which classic_strtod and read_decimal refuse.
    // Swapping one for the other changes which texts are valid.
    EXPECT_TRUE(std::isinf(string_to_double("inf", 0.0)));
    EXPECT_EQ(wstring_to_double(u" 0x10", 0.0), 16.0);
}

TEST(StringUtilsNumbers, ClassicStrtodTellsRangeErrorsFromValues)
{
    // Out of range or no decimal number: nothing read.
    struct Case { const char* text; double value; std::size_t read; bool outOfRange; };
    // The read count includes leading blanks: " 7.3x" reads the blank and three characters, so 4.
    // Where it is 0 the end pointer must equal the start, and only outOfRange tells "1e999" from
    // "x".
    const Case cases[] = {{" 7.3x", 7.3, 4, false}, {"x", 0.0, 0, false},     {"1e999", 0.0, 0, true},
                          {"-1e999", 0.0, 0, true}, {"1e-999", 0.0, 0, true}, {"inf", 0.0, 0, false},
                          {"0x10", 0.0, 0, false},  {"nan", 0.0, 0, false}};
    for (const auto& c : cases) {
        const char* end = nullptr;
        // Starts as the opposite of the expected flag, so a call that fails to write it is caught
        // in both directions.
        bool outOfRange = !c.outOfRange;
        EXPECT_EQ(classic_strtod(c.text, &end, &outOfRange), c.value) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.read) << c.text;
        EXPECT_EQ(outOfRange, c.outOfRange) << c.text;
    }
}

// The reader of numbers in device and file text: decimal only, and finite.
TEST(StringUtilsNumbers, ReadDecimalTakesDecimalNumbersOnly)
{
    struct Case {
        const char* text;
        int read;  // characters read; -1 nothing
        double value;
        bool outOfRange = false;
    };
    // A prefix that forms a number is enough, and an exponent without digits is left unread: "1e+"
    // reads one character. Hexadecimal is refused outright, so "0x10" gives nothing rather than
    // the 0 before the x.
    const Case cases[] = {
        {"12.5", 4, 12.5},        {"  -0.25,", 7, -0.25},  {"+3", 2, 3.0},          {".5", 2, 0.5},
        {"5.", 2, 5.0},           {"1e2", 3, 100.0},        {"1E-2x", 4, 0.01},      {"1e", 1, 1.0},
        {"1e+", 1, 1.0},          {"4.5.6", 3, 4.5},        {"007", 3, 7.0},         {"-0", 2, -0.0},
        {"0x10", -1, 0},          {"0X1p3", -1, 0},         {"-0x1", -1, 0},         {"0x", -1, 0},
        {"inf", -1, 0},           {"-Infinity", -1, 0},     {"nan", -1, 0},          {"NAN(0)", -1, 0},
        {"", -1, 0},              {" ", -1, 0},             {"-", -1, 0},            {".", -1, 0},
        {"+-1", -1, 0},           {"e5", -1, 0},            {"1e999", -1, 0, true},  {"-1e999", -1, 0, true},
        {"1e-999", -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* first = c.text;
        const char* last = first + std::strlen(first);
        // No row expects 123, so finding it again after a failed read proves that the output was
        // not written.
        double value = 123.0;
        bool outOfRange = !c.outOfRange;
        const char* end = read_decimal(first, last, value, true, &outOfRange);
        EXPECT_EQ(outOfRange, c.outOfRange);
        if (c.read < 0) {
            EXPECT_EQ(end, nullptr);
            EXPECT_EQ(value, 123.0);
            continue;
        }
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end - first, c.read);
        EXPECT_EQ(value, c.value);
        // -0.0 equals 0.0 under ==, so only the sign bit shows that "-0" kept its sign.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
    // Never past the end it is given: "12" of "123", no exponent of "1e5".
    double value = 0.0;
    const char* digits = "123";
    EXPECT_EQ(read_decimal(digits, digits + 2, value), digits + 2);
    EXPECT_EQ(value, 12.0);
    const char* exponent = "1e5";
    EXPECT_EQ(read_decimal(exponent, exponent + 2, value), exponent + 1);
    // Without exponents "2e3" is 2.
    EXPECT_EQ(read_decimal(exponent, exponent + 3, value, false), exponent + 1);
    EXPECT_EQ(value, 1.0);

    // Integers, and whole texts.
    std::int64_t integer = 0;
    // The last text exceeds 64 bits. A refused integer gives a null end pointer, so callers must
    // test it before using it as a position.
    for (const char* text : {"0x10", "-0X1", "inf", "nan", "", "+", "99999999999999999999"}) {
        const std::string t = text;
        EXPECT_EQ(read_decimal_integer(t.data(), t.data() + t.size(), integer), nullptr) << text;
    }
    const std::string id = " +42.5";
    // Blank, sign and two digits make four characters; reading stops at the point without
    // rounding.
    EXPECT_EQ(read_decimal_integer(id.data(), id.data() + id.size(), integer), id.data() + 4);
    EXPECT_EQ(integer, 42);
    EXPECT_TRUE(read_decimal_text("-1.5e1", value));
    EXPECT_EQ(value, -15.0);
    // read_decimal_text wants the whole text to be the number, so even a blank on either side
    // fails. "1e1" fails only because the last argument turns exponents off.
    for (const char* text : {" 1", "1 ", "1x", "", "inf", "0x1", "1e1"}) {
        value = 7.0;
        EXPECT_EQ(read_decimal_text(text, value, false), false) << text;
        EXPECT_EQ(value, 7.0);
    }
}

TEST(StringUtilsNumbers, ExtractLastNumberMatchesTheRegexRule)
{
    EXPECT_EQ(extract_last_number("ab12cd34ef", -1), 34);
    EXPECT_EQ(extract_last_number("abc", -1), -1);
    // Digits that do not fit the result give the fallback 5, just as if there were none.
    EXPECT_EQ(extract_last_number("x99999999999", 5), 5);
    // The minus sign is not part of the number.
    EXPECT_EQ(extract_last_number("dx-12", 0), 12);
    EXPECT_EQ(extract_last_number_w(u"run\u00e97", 0), 7);
    // A full match of ".*?([0-9]+)[^0-9]*": the lazy prefix crosses no line
    // terminator, the tail may hold any non-digit.
    struct Case { const char* text; int expected; };
    // In "1\n2" the digits 1 cannot match because the tail would hold the 2, and the prefix may
    // not cross the newline to reach it, so the fallback -9 results. In "12 34\n\n" the prefix
    // takes "12 " and the newlines fall in the tail, which gives 34.
    const Case cases[] = {{"a\n12", -9}, {"12\n", 12}, {"1\n2", -9}, {"\n", -9}, {"7", 7},
                          {"a1b\r22c", -9}, {"12 34\n\n", 34}, {"x\n1y", -9}};
    for (const auto& c : cases) EXPECT_EQ(extract_last_number(c.text, -9), c.expected) << c.text;
    // Long inputs must not exhaust the stack.
    EXPECT_EQ(extract_last_number(std::string(200000, 'x') + "5", 0), 5);
}

TEST(StringUtilsSubstrings, LeftRightMid)
{
    // Counts larger than the text are clamped, and a start at or past the end gives an empty
    // string. std::string::substr would throw for mid_from("abc", 9).
    EXPECT_EQ(left("abcdef", 2), "ab");
    EXPECT_EQ(left("ab", 5), "ab");
    EXPECT_EQ(right("abcdef", 2), "ef");
    EXPECT_EQ(right("ab", 5), "ab");
    EXPECT_EQ(mid("abcdef", 2, 3), "cde");
    EXPECT_EQ(mid("abcdef", 4, 30), "ef");
    EXPECT_EQ(mid("abc", 3, 1), "");
    EXPECT_EQ(mid_from("abcdef", 4), "ef");
    EXPECT_EQ(mid_from("abc", 9), "");
}

TEST(StringUtilsFormat, PrintfForms)
{
    EXPECT_EQ(printf_to_string("%s", ""), "");
    EXPECT_EQ(printf_to_string("%d-%s-%.2f", 3, "x", 1.5), "3-x-1.50");
    const std::string big(5000, 'q');
    // 5000 letters plus the two angle brackets: a long result must come back whole, not cut to a
    // buffer size.
    EXPECT_EQ(printf_to_string("<%s>", big.c_str()).size(), 5002u);
    EXPECT_EQ(printf_to_wstring(u""), u"");
    // The emoji lies beyond 16 bits, so the expected text holds it as a surrogate pair.
    EXPECT_EQ(printf_to_wstring(u"%d:%ls", 12, L"\u00e9t\U0001F600"), u"12:\u00e9t\U0001F600");
    EXPECT_EQ(printf_to_wstring(u"%ls", std::wstring(3000, L'w').c_str()).size(), 3000u);
}

TEST(StringUtilsCompare, EqualityAndTests)
{
    EXPECT_TRUE(strings_equal("Abc", "aBC", true));
    EXPECT_FALSE(strings_equal("Abc", "aBC", false));
    EXPECT_FALSE(strings_equal("\xe9", "\xc9", true));  // only ASCII folds
    // The texts differ in case, points and a blank. Turning off either of the first two flags is
    // enough to make them unequal.
    EXPECT_TRUE(strings_equal_filtered("W.G.S 84", "wgs84", true, true, true));
    EXPECT_FALSE(strings_equal_filtered("W.G.S 84", "wgs84", false, true, true));
    EXPECT_FALSE(strings_equal_filtered("W.G.S 84", "wgs84", true, false, true));
    EXPECT_TRUE(string_contains("Hello World", "WORLD", true));
    EXPECT_FALSE(string_contains("Hello World", "WORLD", false));
    EXPECT_TRUE(string_contains("abc", "", false));
    // The third argument asks for all entries instead of any one, and the fourth ignores case. An
    // empty list therefore passes for "all" and fails for "any".
    EXPECT_TRUE(string_contains_list("abc", {}, true, false));
    EXPECT_FALSE(string_contains_list("abc", {}, false, false));
    EXPECT_TRUE(string_contains_list("abc", {"A", "c"}, true, true));
    EXPECT_FALSE(string_contains_list("abc", {"a", "x"}, true, false));
    EXPECT_TRUE(string_contains_list("abc", {"x", "b"}, false, false));
    EXPECT_TRUE(string_starts_with("Model.pro", "MODEL", true));
    EXPECT_TRUE(string_starts_with("x", "", false));
    EXPECT_FALSE(string_starts_with("ab", "abc", false));
    EXPECT_FALSE(string_starts_with_any("abc", {}, false));
    EXPECT_TRUE(string_starts_with_any("abc", {"x", "ab"}, false));
    EXPECT_TRUE(string_ends_with("file.TXT", ".txt", true));
    EXPECT_FALSE(string_ends_with("file.TXT", ".txt", false));
    EXPECT_TRUE(string_ends_with("x", "", false));
    EXPECT_FALSE(string_ends_with("t", "xt", false));
    EXPECT_FALSE(string_ends_with_any("abc", {}, false));
    EXPECT_TRUE(string_ends_with_any("abc", {"x", "BC"}, true));
}

TEST(StringUtilsReplace, AllAndEnding)
{
    std::string s = "aaa";
    // Inserted text is not searched again; otherwise replacing "a" by "aa" would never end.
    replace_all(s, "a", "aa");
    EXPECT_EQ(s, "aaaaaa");
    s = "abc";
    // An empty pattern would match everywhere, so it leaves the text as it is.
    replace_all(s, "", "x");
    EXPECT_EQ(s, "abc");
    std::u16string w = u"a-b-c";
    replace_all_w(w, u"-", u"--");
    EXPECT_EQ(w, u"a--b--c");

    s = "model.PRO";
    // The ending is matched without regard to case, and the result tells whether the text changed.
    EXPECT_TRUE(replace_ending(s, ".pro", ".grd"));
    EXPECT_EQ(s, "model.grd");
    s = "model.pro.bak";
    EXPECT_FALSE(replace_ending(s, ".pro", ".grd"));
    EXPECT_EQ(s, "model.pro.bak");
    w = u"x.PRO";
    EXPECT_TRUE(replace_ending_w(w, u".pro", u".g"));
    EXPECT_EQ(w, u"x.g");
}

TEST(StringUtilsPaths, ForwardSlashAndJoin)
{
    EXPECT_EQ(to_forward_slash_path("  C:\\data\\ ", false), "C:/data");
    EXPECT_EQ(to_forward_slash_path("  C:\\data\\ ", true), "C:/data/");
    EXPECT_EQ(to_forward_slash_path("C:\\data", true), "C:/data/");
    // Only one trailing slash is removed.
    EXPECT_EQ(to_forward_slash_path("a//", false), "a/");
    // A blank path stays empty even when a trailing slash is asked for, because "/" would name the
    // root.
    EXPECT_EQ(to_forward_slash_path("   ", true), "");
    EXPECT_EQ(to_forward_slash_path_w(u" a\\b ", false), u"a/b");

    struct Case { const char* folder; const char* name; const char* expected; };
    // A folder whose last elements already equal the name, ignoring case, is returned unchanged.
    // The match must begin at an element: "/srv/data" ends in "ta" but still gets "/ta" appended.
    // The separator added follows the style the folder already uses, and an empty folder gets
    // none.
    const Case cases[] = {
        {"C:\\data", "file.txt", "C:\\data\\file.txt"},
        {"/srv/data", "file.txt", "/srv/data/file.txt"},
        {"C:\\data\\FILE.TXT", "file.txt", "C:\\data\\FILE.TXT"},
        {"/srv/data", "a", "/srv/data/a"},  // ends in "a" but not as an element
        {"/srv/data", "ta", "/srv/data/ta"},
        {"/srv/data/A", "a", "/srv/data/A"},
        {"/srv/x/sub/f", "sub/f", "/srv/x/sub/f"},
        {"/srv/", "f", "/srv/f"},
        {"C:\\x\\", "f", "C:\\x\\f"},
        {"", "f", "f"},
        {"data", "data", "data"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_path(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
    EXPECT_EQ(join_path_w(u"/srv/data", u"a"), u"/srv/data/a");
    EXPECT_EQ(join_path_w(u"C:\\d", u"f"), u"C:\\d\\f");
}

TEST(StringUtilsUtf8, Ucs2Bridge)
{
    EXPECT_EQ(to_utf8(u"a\u00e9\u20ac"), "a\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(from_utf8("a\xc3\xa9\xe2\x82\xac"), u"a\u00e9\u20ac");
    try {
        from_utf8("\xff");
        // Reached only if the byte 0xff, which never occurs in UTF-8, was accepted.
        FAIL() << "no exception";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "bad conversion");
    }
    EXPECT_THROW(from_utf8("\xf0\x9f\x98\x80"), std::range_error);  // beyond one 16-bit unit
    EXPECT_THROW(to_utf8(std::u16string(1, char16_t(0xD800))), std::range_error);
}

TEST(StringUtilsWords, CaseAndIdentifierWords)
{
    EXPECT_EQ(to_lower("AbC\xc9-Z"), "abc\xc9-z");
    EXPECT_EQ(to_lower_w(u"AB\u00c9"), u"ab\u00c9");
    EXPECT_EQ(separate_letters_and_digits("ITRF2008"), "ITRF 2008");
    EXPECT_EQ(separate_letters_and_digits("2008ITRF"), "2008 ITRF");
    EXPECT_EQ(separate_letters_and_digits("a1b2"), "a 1 b 2");
    // A blank goes in only where a letter and a digit touch, so the hyphen keeps these apart
    // unchanged.
    EXPECT_EQ(separate_letters_and_digits("A-1"), "A-1");
    // The letter-digit boundary splits too, and separators keep the empty words around them, hence
    // the last "" after the hyphen.
    EXPECT_EQ(split_words("ITRF2008_final-"), (StringList{"ITRF", "2008", "final", ""}));
    // Empty text gives one empty word, whereas Orv::split gives no pieces for it.
    EXPECT_EQ(split_words(""), (StringList{""}));
    EXPECT_EQ(split_words("-a  b"), (StringList{"", "a", "", "b"}));
}
