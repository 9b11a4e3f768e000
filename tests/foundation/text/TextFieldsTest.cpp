/*
 * Checks the helpers for separated text and name lists: splitting, picking fields, comparing
 * without case, padding, unique names and collecting font names. The tests share no state, but
 * several reuse one output array from call to call, so pieces left over from an earlier call would
 * show. Similar splitters differ in how they treat empty input, empty pieces and an empty
 * separator set, and those differences are what the cases fix.
 */
#include "foundation/text/TextFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using Orv::StringList;

TEST(TextFieldsSplit, SplitStringKeepsOrSkipsEmptyPieces)
{
    struct Case { const char* text; bool skip; StringArray expected; };
    // Without skipping, n separators give n + 1 pieces, so "," gives two empty ones; empty text is
    // the exception and gives none.
    const Case cases[] = {
        {"a,,b", false, {"a", "", "b"}},
        {"a,,b", true, {"a", "b"}},
        {"a,", false, {"a", ""}},
        {",", false, {"", ""}},
        {"abc", false, {"abc"}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone afterwards, even when no piece is found.
        StringArray out{"stale"};
        EXPECT_EQ(SplitString(c.text, out, ',', c.skip), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(TextFieldsSplit, SplitStringAnyOfWithTrimAndEmptyPieces)
{
    StringArray out;
    EXPECT_EQ(SplitStringAnyOf("a;b,,c", out, ";,", true, false), 4);
    EXPECT_EQ(out, (StringArray{"a", "b", "", "c"}));
    EXPECT_EQ(SplitStringAnyOf("a;b,,c", out, ";,", false, false), 3);
    EXPECT_EQ(out, (StringArray{"a", "b", "c"}));
    // The last flag strips blanks only from the front of a piece: " b" becomes "b", but "a " keeps
    // its blank.
    EXPECT_EQ(SplitStringAnyOf("a , b", out, ",", false, true), 2);
    EXPECT_EQ(out, (StringArray{"a ", "b"}));
    // Nothing but blanks counts as empty text, so no piece results although empty pieces are kept.
    EXPECT_EQ(SplitStringAnyOf("  ", out, ",", true, true), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(SplitStringAnyOf("a,", out, ",", true, false), 2);  // the trailing separator gives an empty piece
    EXPECT_EQ(out, (StringArray{"a", ""}));
    EXPECT_THROW(SplitStringAnyOf("a", out, "", true, false), std::invalid_argument);
}

TEST(TextFieldsSplit, StandardStringSplitters)
{
    EXPECT_EQ(Orv::split("a,", ','), (StringList{"a", ""}));
    EXPECT_EQ(Orv::split(",", ','), (StringList{"", ""}));
    EXPECT_TRUE(Orv::split("", ',').empty());
    EXPECT_EQ(Orv::split_any_of("a;b,c", ";,"), (StringList{"a", "b", "c"}));
    // With no separators the whole text is one piece, whereas SplitStringAnyOf throws.
    EXPECT_EQ(Orv::split_any_of("a;b", ""), (StringList{"a;b"}));
    EXPECT_TRUE(Orv::split_any_of("", ";").empty());
}

TEST(TextFieldsFields, BetweenFieldsAndCounts)
{
    EXPECT_EQ(ExtractBetween("a(b)c", '(', ')'), "b");
    EXPECT_EQ(ExtractBetween("a()c", '(', ')'), "");
    EXPECT_EQ(ExtractBetween("x)y(z", '(', ')'), "");
    EXPECT_EQ(ExtractBetween("abc", '(', ')'), "");
    EXPECT_EQ(GetField("a,b,c", 2, ','), "c");
    EXPECT_EQ(GetField("a,b,c", 3, ','), "");
    // An empty field and a missing one both give "", so the result alone cannot tell them apart.
    EXPECT_EQ(GetField("a,,c", 1, ','), "");
    EXPECT_EQ(GetField("a,b", -1, ','), "");
    EXPECT_EQ(GetField("", 0, ','), "");
    EXPECT_EQ(CountChar("a,b,,c", ','), 3);
    EXPECT_EQ(Orv::count_char("", ','), 0);
}

TEST(TextFieldsCompare, CaseInsensitiveComparisonAndSearch)
{
    // compare_no_case is held to exactly -1, 0 or 1; for CompareTextNoCase only the sign is
    // checked.
    EXPECT_EQ(Orv::compare_no_case("abc", "ABD"), -1);
    EXPECT_EQ(Orv::compare_no_case("ab", "AB"), 0);
    EXPECT_EQ(Orv::compare_no_case("ab", "abc"), -1);
    EXPECT_EQ(Orv::compare_no_case("abd", "ABC"), 1);
    // Upper-cased: '_' (95) lies above 'A' (65).
    EXPECT_EQ(Orv::compare_no_case("_", "a"), 1);
    EXPECT_EQ(CompareTextNoCase("Hello", "hELLO"), 0);
    EXPECT_LT(CompareTextNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareTextNoCase("abc", "AB"), 0);
    EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6);
    EXPECT_EQ(FindNoCase("Hello", "xyz"), -1);
}

TEST(TextFieldsWidth, PadAndShorten)
{
    // The first flag allows cutting and the second aligns to the right. Cutting on the
    // right-aligned side keeps the end, so "abcdef" at width 3 gives "def".
    EXPECT_EQ(PadText("abc", 5, false, true), "  abc");
    EXPECT_EQ(PadText("abc", 5, false, false), "abc  ");
    EXPECT_EQ(PadText("abcdef", 3, true, false), "abc");
    EXPECT_EQ(PadText("abcdef", 3, true, true), "def");
    EXPECT_EQ(PadText("abcdef", 3, false, false), "abcdef");
    // The first 12 characters end in the blank after "world", and the cut falls there. Without a
    // blank the text is cut at the width.
    EXPECT_EQ(ShortenAtWord("hello world foo", 12), "hello world");
    EXPECT_EQ(ShortenAtWord("abcdefghij", 4), "abcd");
    EXPECT_EQ(ShortenAtWord("short", 10), "short");
    EXPECT_EQ(ShortenAtWord(" abcdef", 3), " ab");  // a blank only at the start is no place to cut
}

TEST(TextFieldsNames, UniqueNamesAndListConversions)
{
    const StringArray names{"Line", "line1"};
    // The first flag makes case count. Without it "LINE" collides with "Line" and "LINE1" with
    // "line1", so 2 is the first free number; with it "LINE" is free at once.
    EXPECT_EQ(MakeUniqueName(names, false, "LINE"), "LINE2");
    EXPECT_EQ(MakeUniqueName(names, true, "LINE"), "LINE");
    EXPECT_EQ(MakeUniqueName(names, true, "Line"), "Line1");

    StringArray array{"old"};
    // A zero byte ends the entry, so "b\0c" arrives as "b", and the old content is replaced.
    VectorToCStringArray({"a", std::string("b\0c", 3)}, array);
    EXPECT_EQ(array, (StringArray{"a", "b"}));
    EXPECT_EQ(CStringArrayToVector(array), (StringList{"a", "b"}));
}

TEST(TextFieldsFonts, CollectorsTakeNamesWhoseTypeLiesInTheMask)
{
    using namespace Orv::Platform;
    EnumLogFontEx font;
    std::strcpy(font.logFont.faceName, "Arial");
    std::strcpy(font.fullName, "Arial Bold");
    StringArray names;
    FontNameCollector collector{&names, kTrueTypeFontType};
    EXPECT_NE(AddFontFaceName(&font, nullptr, kTrueTypeFontType, &collector), 0);
    EXPECT_NE(AddFontFullName(&font, nullptr, kTrueTypeFontType, &collector), 0);
    // One type bit outside the mask is enough to skip the font, but the result stays nonzero
    // because zero would end a font enumeration.
    EXPECT_NE(AddFontFaceName(&font, nullptr, kTrueTypeFontType | kRasterFontType, &collector), 0);
    EXPECT_EQ(names, (StringArray{"Arial", "Arial Bold"}));

    // A face name that fills its field without a terminator stays bounded.
    std::memset(font.logFont.faceName, 'x', sizeof font.logFont.faceName);
    // Type 0 has no bit outside the mask, so the name is taken.
    AddFontFaceName(&font, nullptr, 0, &collector);
    EXPECT_EQ(names.back(), std::string(kLfFaceSize, 'x'));
}
