/*
 * Checks CMarkup, an XML document read and built through a cursor that stands on one element at a
 * time. SetDoc parses text, FindElem moves forward among siblings, and IntoElem and OutOfElem
 * change the level. AddElem and SetAttrib write at the cursor, and GetDoc turns the result back
 * into text. Tests of writing mostly parse that text into a second CMarkup and compare there, so
 * writer and parser have to agree.
 */
#include "platform/xml/Markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives the 128 bytes from 0x80 to 0xFF. The counter is an int because an unsigned char would wrap
// from 0xFF to 0 and the loop would never end.
std::string HighBytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// The order matters to the cursor test: Version stands before Rows, Other separates the two Row
// elements, and only the second Row has an ID.
const char* kRows =
    "<?xml version=\"1.0\"?>\n"
    "<Root>\n"
    "  <Version>3</Version>\n"
    "  <Rows>\n"
    "    <Row n=\"1\"><Name>first</Name></Row>\n"
    "    <Other/>\n"
    "    <Row n=\"2\"><Name>second</Name><ID>b</ID></Row>\n"
    "  </Rows>\n"
    "</Root>\n";

TEST(Markup, CursorWalksFindsEntersAndLeaves) {
    CMarkup doc;
    ASSERT_TRUE(doc.SetDoc(kRows));
    ASSERT_TRUE(doc.FindElem("Root"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindElem("Rows"));
    EXPECT_FALSE(doc.FindElem("Version")) << "Version stands before the current element";
    EXPECT_EQ(doc.GetTagName(), "Rows") << "a failed search keeps the position";
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindElem("Row"));
    EXPECT_EQ(doc.GetAttrib("n"), "1");
    EXPECT_EQ(doc.GetData(), "") << "an element holding elements has no data";
    // Without a name the search takes the next sibling whatever its tag, here Other; the named
    // search after it goes on from there to the second Row.
    ASSERT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), "Other");
    ASSERT_TRUE(doc.FindElem("Row"));
    EXPECT_EQ(doc.GetAttrib("n"), "2");
    EXPECT_EQ(doc.GetAttrib("missing"), "");
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindElem("ID"));
    EXPECT_EQ(doc.GetData(), "b");
    // Leaving and entering again starts at the first child.
    ASSERT_TRUE(doc.OutOfElem());
    // OutOfElem lands on the element that was entered, so its attributes can be read again.
    EXPECT_EQ(doc.GetAttrib("n"), "2");
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), "Name");
    EXPECT_EQ(doc.GetData(), "second");
    EXPECT_FALSE(doc.IntoElem() && doc.FindElem()) << "Name has no child elements";
    // IntoElem succeeds even on the childless Name, which is why four steps out are needed: to
    // Name, Row, Rows and then Root. Had it failed, the third step would already reach Root and
    // the fourth would fail.
    ASSERT_TRUE(doc.OutOfElem());
    ASSERT_TRUE(doc.OutOfElem());
    ASSERT_TRUE(doc.OutOfElem());
    ASSERT_TRUE(doc.OutOfElem());
    EXPECT_EQ(doc.GetTagName(), "Root");
    EXPECT_FALSE(doc.OutOfElem()) << "nothing above the top level";
}

TEST(Markup, WithoutCurrentElementNothingIsReadOrSet) {
    CMarkup doc;
    EXPECT_FALSE(doc.IntoElem());
    EXPECT_FALSE(doc.SetAttrib("a", "1"));
    EXPECT_EQ(doc.GetData(), "");
    EXPECT_EQ(doc.GetAttrib("a"), "");
    EXPECT_FALSE(doc.FindElem());
}

TEST(Markup, AddedElementsFollowTheCurrentOneAndParseBack) {
    CMarkup doc;
    ASSERT_TRUE(doc.AddElem("Root"));
    EXPECT_FALSE(doc.AddElem("Second")) << "one element at the top level";
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.AddElem("A", "1"));
    ASSERT_TRUE(doc.AddElem("C", "3"));
    // Stepping out to Root and in again puts the cursor before the first child; a search from C
    // would not find A, since searches only run forward.
    ASSERT_TRUE(doc.OutOfElem() && doc.IntoElem() && doc.FindElem("A"));
    ASSERT_TRUE(doc.AddElem("B", "2"));  // between A and C
    // The new element becomes the current one, so the attributes go to B and not to A.
    ASSERT_TRUE(doc.SetAttrib("k", 7));
    ASSERT_TRUE(doc.SetAttrib("k", "8"));  // replaces
    ASSERT_TRUE(doc.SetAttrib("j", ""));
    // The same names are refused for elements and attributes: empty, starting with a digit or a
    // hyphen, or holding a space or '<'.
    for (const char* bad : {"", "1a", "a b", "a<", "-x"}) {
        EXPECT_FALSE(doc.AddElem(bad)) << bad;
        EXPECT_FALSE(doc.SetAttrib(bad, "v")) << bad;
    }

    CMarkup back;
    ASSERT_TRUE(back.SetDoc(doc.GetDoc())) << doc.GetDoc();
    ASSERT_TRUE(back.FindElem("Root") && back.IntoElem());
    std::string order;
    while (back.FindElem()) order += back.GetTagName() + back.GetData() + back.GetAttrib("k") + ",";
    // Each entry is tag, data and k: B with data 2 and k 8 gives "B28", while A and C have no k
    // and add nothing for it.
    EXPECT_EQ(order, "A1,B28,C3,");
}

TEST(Markup, MalformedTextIsRefusedAndTheDocumentKept) {
    const char* cases[] = {
        "<a>",
        "<a></b>",
        "<a/><b/>",
        "<a x=\"1\" x=\"2\"/>",
        "<a>&unknown;</a>",
        "<a>\x01</a>",
        "text",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"eeeeeeeeee\"><!ENTITY f \"&e;&e;&e;&e;\">]><a>&f;</a>",
        "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>",
    };
    CMarkup doc;
    ASSERT_TRUE(doc.SetDoc("<kept a=\"1\"/>"));
    // The length is passed because both texts hold NUL bytes, at which a plain literal would be
    // cut off.
    EXPECT_FALSE(doc.SetDoc(std::string("<\0a\0/\0>\0", 8))) << "UTF-16 is no 8-bit text";
    EXPECT_FALSE(doc.SetDoc(std::string("<a>\0</a>", 8)));
    ASSERT_TRUE(doc.FindElem());
    // Taken with the cursor on the kept element, so the loop can check text and position after
    // each refusal.
    const std::string before = doc.GetDoc();
    for (const char* text : cases) {
        EXPECT_FALSE(doc.SetDoc(text)) << text;
        EXPECT_FALSE(doc.GetError().empty()) << text;
        EXPECT_EQ(doc.GetDoc(), before) << text;
        EXPECT_EQ(doc.GetAttrib("a"), "1") << "the cursor stays too";
    }
    std::string deep;
    for (std::size_t i = 0; i <= CMarkup::kMaxDepth; ++i) deep += "<d>";
    EXPECT_FALSE(doc.SetDoc(deep));
    EXPECT_EQ(doc.GetDoc(), before);
}

TEST(Markup, TextWithoutElementsIsAnEmptyDocument) {
    for (const char* text : {"", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n", "  <!-- note -->  "}) {
        CMarkup doc;
        EXPECT_TRUE(doc.SetDoc(text)) << text;
        EXPECT_FALSE(doc.FindElem()) << text;
        EXPECT_TRUE(doc.AddElem("Root")) << text;
    }
    CMarkup doc;
    ASSERT_TRUE(doc.SetDoc("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // rfind from position 0 can match only at the start, so this tests a prefix: the declaration
    // must still open the text.
    EXPECT_EQ(doc.GetDoc().rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u) << doc.GetDoc();
}

// Every byte from 0x80 on comes back as it was, whatever the declaration says.
TEST(Markup, EightBitTextRoundTripsUnderAnyDeclaration) {
    const std::string high = HighBytes();
    // Read as UTF-8 these bytes would be invalid, so the UTF-8 case passes only if the declared
    // encoding does not decide how bytes are read.
    const std::string latinName = "N\xC0\xE9\xFF\xB7";
    for (const char* declaration : {"", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"}) {
        CMarkup doc;
        ASSERT_TRUE(doc.SetDoc(declaration)) << declaration;
        ASSERT_TRUE(doc.AddElem("Root") && doc.IntoElem());
        ASSERT_TRUE(doc.AddElem(latinName, high));
        ASSERT_TRUE(doc.SetAttrib("v" + latinName, high));
        const std::string text = doc.GetDoc();
        EXPECT_NE(text.find(high), std::string::npos) << "written as bytes, not as references";

        CMarkup back;
        ASSERT_TRUE(back.SetDoc(text)) << declaration << ": " << back.GetError();
        ASSERT_TRUE(back.FindElem("Root") && back.IntoElem() && back.FindElem(latinName)) << declaration;
        EXPECT_EQ(back.GetData(), high) << declaration;
        EXPECT_EQ(back.GetAttrib("v" + latinName), high) << declaration;
    }
}

TEST(Markup, EntitiesCdataAndSpecialCharacters) {
    CMarkup doc;
    ASSERT_TRUE(doc.SetDoc("<a x=\"&lt;&amp;&gt;&apos;&quot;\" y='&#233;&#x4E2D;'>"
                           "<b>&lt;&amp;&gt;&apos;&quot;</b><c><![CDATA[<raw & \"text\">]]></c></a>"));
    ASSERT_TRUE(doc.FindElem("a"));
    EXPECT_EQ(doc.GetAttrib("x"), "<&>'\"");
    // 233 is 0xE9 and fits one byte; 0x4E2D does not, and becomes a single '?'.
    EXPECT_EQ(doc.GetAttrib("y"), "\xE9?") << "a character beyond one byte reads as '?'";
    ASSERT_TRUE(doc.IntoElem() && doc.FindElem("b"));
    EXPECT_EQ(doc.GetData(), "<&>'\"");
    ASSERT_TRUE(doc.FindElem("c"));
    EXPECT_EQ(doc.GetData(), "<raw & \"text\">");

    // What a caller sets comes back exactly, line breaks and tabs included.
    const std::string awkward = "a<b>&c\"d'e]]>f\tg\nh\r\ni  ";
    CMarkup out;
    ASSERT_TRUE(out.AddElem("r", awkward));
    // XML parsers turn a raw "\r\n" into "\n", and raw tabs and line breaks in attributes into
    // spaces, so an exact return depends on how the writer escapes them.
    ASSERT_TRUE(out.SetAttrib("v", awkward));
    CMarkup back;
    ASSERT_TRUE(back.SetDoc(out.GetDoc())) << out.GetDoc();
    ASSERT_TRUE(back.FindElem("r"));
    EXPECT_EQ(back.GetData(), awkward);
    EXPECT_EQ(back.GetAttrib("v"), awkward);
}

TEST(Markup, ControlCharactersXmlCannotHoldAreLeftOut) {
    CMarkup doc;
    // Built in pieces because "\x1F" directly followed by b would be read as one longer hex
    // escape, and because the NUL would end a plain literal. Of the five characters only a and b
    // remain.
    ASSERT_TRUE(doc.AddElem("r", std::string("a\x01\x1F", 3) + std::string(1, '\0') + "b"));
    CMarkup back;
    ASSERT_TRUE(back.SetDoc(doc.GetDoc()));
    ASSERT_TRUE(back.FindElem("r"));
    EXPECT_EQ(back.GetData(), "ab");
}

TEST(Markup, CommentsAndInstructionsAreKept) {
    CMarkup doc;
    ASSERT_TRUE(doc.SetDoc("<!-- head --><a><!-- GEOID_LINES = 900 --><?pi data?><b/></a>"));
    const std::string text = doc.GetDoc();
    EXPECT_NE(text.find("<!-- head -->"), std::string::npos) << text;
    EXPECT_NE(text.find("<!-- GEOID_LINES = 900 -->"), std::string::npos) << text;
    EXPECT_NE(text.find("<?pi data?>"), std::string::npos) << text;
    // The unnamed search passes over the comment and the instruction inside a and stops at b.
    ASSERT_TRUE(doc.FindElem("a") && doc.IntoElem() && doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), "b") << "comments are not elements";
}

}  // namespace
