/*
 * Checks the WKT tree through reading, editing, searching, comparing and writing. Most tests parse
 * a short text, work on its nodes and compare the to_string result with an exact text, so a change
 * in spacing or number form fails them too. Parsing puts the nodes of a text under a document node
 * without a keyword, which is why the tests step down through children()[0] or first_child()
 * before they touch the node they mean. Refused input leaves no nodes from that text behind, and
 * several tests rely on an empty tree to show it.
 */
#include "geo2/wkt/WktObject.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "geo2/wkt/WktTextLayout.h"
#include "geo2/wkt/WktUnits.h"

namespace {

using namespace Orv::geo2::wkt;

const std::string kGeogcs =
    R"(GEOGCS["WGS 84",DATUM["D",SPHEROID["S",6378137,298.257223563]],UNIT["degree",0.0174532925199433]])";
// In the indented form a child node starts a new line, four blanks deeper than its parent, while
// plain values stay on the line of their keyword and closing brackets follow the last child
// directly.
const std::string kGeogcsIndented = "GEOGCS[\"WGS 84\",\n"
                                    "    DATUM[\"D\",\n"
                                    "        SPHEROID[\"S\",6378137,298.257223563]],\n"
                                    "    UNIT[\"degree\",0.0174532925199433]]";

// An input that is refused has two empty expected texts, the same as an empty input.
struct text_case {
    const char* input;
    const char* one_line;
    const char* indented;
};

class WktObjectText : public testing::TestWithParam<text_case> {};

TEST_P(WktObjectText, ReadsAndWritesBothForms) {
    const text_case& c = GetParam();
    const wkt_object tree{std::string(c.input)};
    EXPECT_EQ(tree.to_string(false), c.one_line);
    EXPECT_EQ(tree.to_string(true), c.indented);
}

// Round brackets are read but come out square, and a doubled quote inside a string stays doubled.
// Indentation follows depth: C in A[B[C[1]]] lies two levels down and gets eight blanks, while B
// in A[1],B[2] is on the top level and gets a line break only.
INSTANTIATE_TEST_SUITE_P(
    EdgeTexts, WktObjectText,
    testing::Values(text_case{"", "", ""},                                     // empty text
                    text_case{"A[1", "", ""},                                  // bracket left open
                    text_case{"A[1]]", "A[1]", "A[1]"},                        // extra bracket ignored
                    text_case{R"(A(1,B["x"]))", R"(A[1,B["x"]])", "A[1,\n    B[\"x\"]]"},
                    text_case{R"(GEOGCS ["x"])", R"(GEOGCS["x"])", R"(GEOGCS["x"])"},
                    text_case{R"(A["say ""hi"""])", R"(A["say ""hi"""])", R"(A["say ""hi"""])"},
                    text_case{"A[2020-01-01T00:00:00Z,1]", "A[1]", "A[1]"},   // bare date-time lost
                    text_case{"A[1.0,NORTH]", "A[1.0,NORTH]", "A[1.0,NORTH]"},  // numbers keep their form
                    text_case{"A[1],B[2]", "A[1],B[2]", "A[1],\nB[2]"},        // document of two nodes
                    text_case{"A[B[C[1]]]", "A[B[C[1]]]", "A[\n    B[\n        C[1]]]"},
                    text_case{"A[]", "A[]", "A[]"}));

TEST(WktObject, GeogcsExampleByteForByte) {
    const wkt_object tree(kGeogcs);
    EXPECT_EQ(tree.to_string(false), kGeogcs);
    EXPECT_EQ(tree.to_string(true), kGeogcsIndented);
    // Line breaks and blanks between tokens are not part of the tree, so both layouts must read to
    // equal trees under the strict comparison.
    EXPECT_EQ(wkt_object(kGeogcsIndented), tree);
    EXPECT_EQ(wkt_text_layout{}.lay_out(tree), kGeogcsIndented);
}

TEST(WktObject, ReadingFormsTheDocumentNode) {
    const wkt_object tree(R"(A(1,B["x"]))");
    ASSERT_TRUE(tree.is_root());
    ASSERT_EQ(tree.child_count(), 1u);
    const wkt_object& a = tree.first_child()[0];
    EXPECT_EQ(a.keyword(), "A");
    EXPECT_EQ(a.value_kind(0), wkt_value::unquoted);
    // B is a child and not a second value, so index 1 is already past the values, and asking for
    // its kind is allowed.
    EXPECT_EQ(a.value_kind(1), wkt_value::none);
    ASSERT_EQ(a.child_count(), 1u);
    EXPECT_EQ(a.first_child()->name(), "x");
    EXPECT_EQ(a.first_child()->value_kind(0), wkt_value::quoted);

    wkt_object doc;
    EXPECT_TRUE(doc.parse(""));
    EXPECT_EQ(doc.child_count(), 0u);
    EXPECT_TRUE(doc.parse("A[1]"));
    // A refused parse must leave the nodes of earlier calls alone: A[1] is still there afterwards,
    // and C[1] is added behind it.
    EXPECT_FALSE(doc.parse("B[1"));
    EXPECT_TRUE(doc.parse("C[1]"));
    EXPECT_EQ(doc.to_string(), "A[1],C[1]");  // parse appends
}

TEST(WktObject, DeepNestingIsRefusedNotOverflowed) {
    // Builds one keyword and bracket per level, so nested(2) is A[A[1]].
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "A[";
        text += "1";
        text.append(static_cast<std::size_t>(depth), ']');
        return text;
    };
    const std::string deepest = nested(wkt_object::kMaxDepth);
    EXPECT_EQ(wkt_object(deepest).to_string(), deepest);
    EXPECT_EQ(wkt_object(deepest).count("A"), static_cast<std::size_t>(wkt_object::kMaxDepth));
    wkt_object tree;
    // One level past the limit is refused as a whole, not cut down to the allowed depth. The
    // million levels further down check that the refusal also holds far beyond it.
    EXPECT_FALSE(tree.parse(nested(wkt_object::kMaxDepth + 1)));
    EXPECT_EQ(tree.child_count(), 0u);
    EXPECT_EQ(wkt_object(nested(1000000)).to_string(), "");
}

// Whether a text is refused follows the brackets however the nodes came:
// nodes read before a refusal are dropped with it.
TEST(WktObject, RefusedBracketForms) {
    // Brackets without a keyword count towards the depth too: kMaxDepth of them inside one A[ make
    // one level too many.
    const std::string over(static_cast<std::size_t>(wkt_object::kMaxDepth), '[');
    const std::string under(static_cast<std::size_t>(wkt_object::kMaxDepth), ']');
    struct bracket_case {
        std::string text;
        bool read;
        const char* kept;
    };
    // An open bracket at the end drops the complete A[1] before it as well. Surplus closing
    // brackets are skipped and reading goes on, so B[2] is kept. Brackets without a keyword leave
    // no node, and the 2 inside them becomes a value of A.
    const bracket_case cases[] = {
        {"A[1],B[2", false, ""},
        {"A[1]]],B[2]", true, "A[1],B[2]"},
        {"A[" + over + "1" + under + "]", false, ""},
        {"A[" + over + "1" + under + "],B[2]", false, ""},
        {"[" + over + "]" + under + "A[1]", false, ""},
        {"A[1,[[2]]]", true, "A[1,2]"},
    };
    for (const bracket_case& c : cases) {
        wkt_object tree;
        // The texts can hold thousands of brackets when the limit is high, so the message shows
        // just the first 40 characters.
        EXPECT_EQ(tree.parse(c.text), c.read) << c.text.substr(0, 40);
        EXPECT_EQ(tree.to_string(), c.kept) << c.text.substr(0, 40);
    }
}

TEST(WktObject, ValueEdits) {
    struct edit_case {
        const char* what;
        void (*edit)(wkt_object&);
        const char* expected;
    };
    // Each edit gets a fresh A[1,2]. Numbers given as text keep their form, 7.0 included, and an
    // empty one adds nothing, whereas an empty string is a value and adds "". Setters return false
    // and change nothing when the index is past the values or, for set_string, when the value is
    // not quoted.
    const edit_case cases[] = {
        {"number 0.5", [](wkt_object& n) { n.add_number(0.5); }, "A[1,2,0.500000000000000]"},
        {"number text", [](wkt_object& n) { n.add_number(std::string("7.0")); }, "A[1,2,7.0]"},
        {"empty number text", [](wkt_object& n) { n.add_number(std::string()); }, "A[1,2]"},
        {"empty string", [](wkt_object& n) { n.add_string(""); }, R"(A[1,2,""])"},
        {"set_number 0", [](wkt_object& n) { EXPECT_TRUE(n.set_number(0, 0.25)); }, "A[0.25,2]"},
        {"set_number out of range", [](wkt_object& n) { EXPECT_FALSE(n.set_number(2, 1)); }, "A[1,2]"},
        {"set_string unquoted", [](wkt_object& n) { EXPECT_FALSE(n.set_string(0, "x")); }, "A[1,2]"},
    };
    for (const edit_case& c : cases) {
        wkt_object tree("A[1,2]");
        c.edit(tree.children()[0]);
        EXPECT_EQ(tree.to_string(), c.expected) << c.what;
    }
    wkt_object named(R"(A["n",1])");
    EXPECT_TRUE(named.children()[0].set_string(0, "m"));
    EXPECT_EQ(named.to_string(), R"(A["m",1])");
}

// Readers take the leading number and ignore the rest, so 12.75 read as an int is 12 and NORTH is
// 0. Too large a value gives 0 as an int but infinity as a double, and an index past the values
// gives 0 or an empty string.
TEST(WktObject, ValueReadersFollowAtoiAndAtof) {
    const wkt_object tree("A[12.75,-3e2,+5,NORTH,99999999999,1e999]");
    const wkt_object& a = tree.children()[0];
    EXPECT_EQ(a.value_int(0), 12);
    EXPECT_DOUBLE_EQ(a.value_double(0), 12.75);
    EXPECT_DOUBLE_EQ(a.value_double(1), -300);
    EXPECT_EQ(a.value_int(2), 5);
    EXPECT_EQ(a.value_int(3), 0);
    EXPECT_EQ(a.value_double(3), 0.0);
    EXPECT_EQ(a.value_int(4), 0);  // beyond int
    EXPECT_TRUE(std::isinf(a.value_double(5)));
    EXPECT_EQ(a.value_int(9), 0);
    EXPECT_EQ(a.value_string(9), "");
    EXPECT_EQ(wkt_text_to_double("  \t1.5xyz"), 1.5);

    // A decimal comma locale does not change how numbers read.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string behind the
    // returned pointer.
    const std::string saved = old ? old : "C";
    // setlocale returns null and changes nothing where this locale is not installed, and the check
    // is then skipped. The locale belongs to the whole process, so it has to be put back for the
    // tests that follow.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_DOUBLE_EQ(a.value_double(0), 12.75);
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST(WktObject, ChildEdits) {
    wkt_object tree("X[1]");
    // Adding a document adds its nodes and not the document node itself, so the count goes from 1
    // to 3.
    tree.add_child(wkt_object("A[1],B[2]"));
    EXPECT_EQ(tree.child_count(), 3u);
    EXPECT_EQ(tree.to_string(), "X[1],A[1],B[2]");
    wkt_object nested;
    nested.add_child(wkt_object("C[3]"));
    wkt_object outer;
    outer.add_child(nested);
    tree.add_child(outer);  // nested documents flatten
    EXPECT_EQ(tree.to_string(), "X[1],A[1],B[2],C[3]");

    wkt_object wrapper("W[1]");
    // The text is parsed and its nodes go inside a new K node; blanks between tokens vanish, but
    // those inside quotes stay. A blank text adds no node at all, so E is missing from the result.
    wrapper.children()[0].add_wrapped_child("K", R"( A[ "a b" ] , B[2] )");
    wrapper.children()[0].add_wrapped_child("E", "  ");
    EXPECT_EQ(wrapper.to_string(), R"(W[1,K[A["a b"],B[2]]])");

    wkt_object removal("R[A[1],B[2],A[3,X[1]]]");
    wkt_object& r = removal.children()[0];
    r.remove_child(1);
    // An index past the last child is ignored.
    r.remove_child(7);
    EXPECT_EQ(removal.to_string(), "R[A[1],A[3,X[1]]]");
    // The call on the document node reaches X two levels further down, inside the second A. Null
    // is answered with false, so the result of a find without a match can be passed on unchecked.
    EXPECT_TRUE(removal.remove(removal.find("X")));
    EXPECT_FALSE(removal.remove(nullptr));
    const wkt_object stranger("X[1]");
    EXPECT_FALSE(removal.remove(&stranger));
    EXPECT_EQ(removal.to_string(), "R[A[1],A[3]]");
}

// A node that has had children, and a text refused after its first nodes
// were read, have none to give: no pointer into the list's memory.
TEST(WktObject, FirstChildOfAnEmptiedList) {
    wkt_object lone("L[A[1]]");
    wkt_object& l = lone.children()[0];
    l.remove_child(0);
    EXPECT_EQ(l.first_child(), nullptr);
    for (const char* refused : {"TOWGS84[1,2,[3,4]", "A[1],B[2,[3]"}) {
        const wkt_object tree(refused);
        EXPECT_EQ(tree.first_child(), nullptr) << refused;
        // With no child to step down to, unwrap_root must hand back the tree itself.
        EXPECT_EQ(&unwrap_root(tree), &tree) << refused;
    }
}

TEST(WktObject, RemoveForms) {
    struct remove_case {
        const char* what;
        bool (*edit)(wkt_object&);
        bool result;
        const char* expected;
    };
    const char* text = R"(P[D["n"],D["m",1],Q[D["n"],U[2,D["x",B[1]]]]])";
    // remove_all works at every depth and takes children along, so D["x",B[1]] goes with its B.
    // remove_bare spares nodes that hold more than a name: D["m",1] has a second value and
    // D["x",B[1]] a child. The node the call is made on is not removed, as the last row shows, and
    // the result tells whether anything went.
    const remove_case cases[] = {
        {"all D", [](wkt_object& n) { return n.remove_all("D"); }, true, "P[Q[U[2]]]"},
        {"all Z", [](wkt_object& n) { return n.remove_all("Z"); }, false, text},
        {"D with n", [](wkt_object& n) { return n.remove_all("D", "n"); }, true,
         R"(P[D["m",1],Q[U[2,D["x",B[1]]]]])"},
        {"bare D", [](wkt_object& n) { return n.remove_bare("D"); }, true, R"(P[D["m",1],Q[U[2,D["x",B[1]]]]])"},
        {"the root itself", [](wkt_object& n) { return n.children()[0].remove_all("P"); }, false, text},
    };
    for (const remove_case& c : cases) {
        // Braces are needed here: with round brackets the line would declare a function that takes
        // a string named text.
        wkt_object tree{std::string(text)};
        EXPECT_EQ(c.edit(tree), c.result) << c.what;
        EXPECT_EQ(tree.to_string(), c.expected) << c.what;
    }
}

TEST(WktObject, Searches) {
    const wkt_object tree(R"(P["p",D["a",S["s",1]],G["g",D["b",S["t",2]]],S["t",3]])");
    const wkt_object& p = tree.children()[0];
    EXPECT_EQ(p.find("P"), &p);  // this node included
    EXPECT_EQ(p.find("S")->value_string(1), "1");
    EXPECT_EQ(p.find("S", "t")->value_string(1), "2");  // pre-order: the nested one first
    // child looks at direct children only, so it passes over the S nodes inside D and G that find
    // would reach first.
    EXPECT_EQ(p.child("S")->value_string(1), "3");
    // The second argument may match a value other than the name; here it is the 3 in S["t",3].
    EXPECT_EQ(p.child("S", "3")->name(), "t");
    EXPECT_EQ(p.child("D", "zz"), nullptr);
    EXPECT_EQ(p.find("Z"), nullptr);
    // The first D holds an S named s, so the search goes on to the D inside G.
    EXPECT_EQ(p.find_containing("D", "S", "t")->name(), "b");
    EXPECT_EQ(p.find_containing("P", "S", "t"), &p);
    EXPECT_EQ(p.find_containing("G", "S", "s"), nullptr);

    std::vector<wkt_object> found;
    p.collect("S", found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].to_string(), R"(S["s",1])");
    EXPECT_EQ(found[2].to_string(), R"(S["t",3])");
    found.clear();
    p.collect("S", "t", found);
    EXPECT_EQ(found.size(), 2u);
    found.clear();
    p.collect("P", found);  // this node excluded
    EXPECT_TRUE(found.empty());

    EXPECT_EQ(p.count("S"), 3u);
    // count includes the node it is called on, unlike collect, which found no P above.
    EXPECT_EQ(p.count("P"), 1u);
    EXPECT_EQ(tree.count("X"), 0u);
    const const_wkt_object_interface& base = p;
    EXPECT_EQ(base.find("G", "g")->child_count(), 1u);
}

TEST(WktObject, KeywordTest) {
    const wkt_object datum("DATUM[1]");
    const wkt_object& d = datum.children()[0];
    const wkt_object vert("VERT_DATUM[1]");
    const wkt_object empty;
    struct kw_case {
        const wkt_object* node;
        const char* text;
        bool expected;
    };
    // The node's keyword has to open the given text after leading blanks, with case respected, so
    // DATUM accepts DATUM_X but VERT_DATUM does not accept DATUM. An empty keyword matches blank
    // text only, although it is formally a prefix of everything.
    const kw_case cases[] = {
        {&d, "DATUM", true},         {&d, "  \tDATUM", true},      {&d, "DATUM_X", true}, {&d, "datum", false},
        {&vert.children()[0], "DATUM", false}, {&empty, "", true}, {&empty, " \t ", true}, {&empty, "A", false},
    };
    for (const kw_case& c : cases) EXPECT_EQ(c.node->keyword_is(c.text), c.expected) << c.text;
}

TEST(WktObject, NameEdits) {
    wkt_object tree(R"(PROJCS["a_b",GEOGCS["g h",AUTHORITY["EPSG","1"]],X["x y",AUTHORITY["E","2"]],)"
                    R"(PARAMETER["p_q",1],TRANSFORM["t_u"],Y["v_w"],Z[1]])");
    wkt_object under = tree;
    // Names of PARAMETER and TRANSFORM nodes keep their underscores, while those of PROJCS and Y
    // change.
    under.underscores_to_blanks();
    EXPECT_EQ(under.to_string(), R"(PROJCS["a b",GEOGCS["g h",AUTHORITY["EPSG","1"]],X["x y",AUTHORITY["E","2"]],)"
                                 R"(PARAMETER["p_q",1],TRANSFORM["t_u"],Y["v w"],Z[1]])");
    wkt_object blanks = tree;
    blanks.blanks_to_underscores();
    EXPECT_EQ(blanks.to_string(), R"(PROJCS["a_b",GEOGCS["g_h",AUTHORITY["EPSG","1"]],X["x_y",AUTHORITY["E","2"]],)"
                                  R"(PARAMETER["p_q",1],TRANSFORM["t_u"],Y["v_w"],Z[1]])");
    wkt_object cleared = tree;
    // X, which has an AUTHORITY child, loses its name, and Y, which has none, keeps it. PARAMETER
    // and AUTHORITY keep theirs as well, and a cleared name stays as an empty string so that later
    // values do not move up.
    cleared.clear_names();
    EXPECT_EQ(cleared.to_string(), R"(PROJCS["",GEOGCS["",AUTHORITY["EPSG","1"]],X["",AUTHORITY["E","2"]],)"
                                   R"(PARAMETER["p_q",1],TRANSFORM[""],Y["v_w"],Z[1]])");
    wkt_object renamed = tree;
    EXPECT_TRUE(renamed.rename("Y", "v_w", "new"));
    // The first call left no Y named v_w, so the second finds nothing to rename.
    EXPECT_FALSE(renamed.rename("Y", "v_w", "again"));
    EXPECT_FALSE(renamed.rename("Z", "1", "x"));  // unquoted name
    EXPECT_EQ(renamed.find("Y")->name(), "new");
}

TEST(WktObject, Equivalence) {
    struct eq_case {
        const char* a;
        const char* b;
        bool names;
        bool expected;
    };
    // Numbers match when they differ by less than 1e-6, so 2 and 2.0000001 do, and children may
    // come in another order. A UNIT on one side only is tolerated, but two different ones are not,
    // and neither is an extra B. With names set to false, the names of DATUM, SPHEROID and GEOGCS
    // nodes are ignored.
    const eq_case cases[] = {
        {R"(DATUM["a",SPHEROID["s",1,2]])", R"(DATUM["b",SPHEROID["t",1,2.0000001]])", false, true},
        {R"(DATUM["a",SPHEROID["s",1,2]])", R"(DATUM["b",SPHEROID["t",1,2.0000001]])", true, false},
        {"A[0]", "A[0.000001]", true, false},  // strictly less than 1e-6
        {"A[2]", "A[2.0000001]", true, true},
        {R"(A[B[1],C[2]])", R"(A[C[2],B[1]])", true, true},
        {R"(A[B[1],C[2],UNIT["m",1]])", R"(A[C[2],B[1]])", true, true},
        {R"(A[B[1],UNIT["m",1]])", R"(A[B[1],UNIT["m",2]])", true, false},
        {R"(AXIS["x",NORTH])", R"(AXIS["x",EAST])", true, false},
        {R"(AXIS["x",NORTH])", R"(AXIS["x",NORTH])", true, true},
        {R"(A[NORTH])", R"(A[0])", true, false},
        {R"(A["1"])", R"(A[1])", true, false},  // kinds differ
        {R"(A[B[1]])", R"(A[B[1],B[2]])", true, false},
        {R"(GEOGCS["x",B[1]])", R"(GEOGCS["y",B[1]])", false, true},
        {R"(GEOGCS["x",B[1]])", R"(GEOGCS["y",B[1]])", true, false},
    };
    for (const eq_case& c : cases) {
        const wkt_object a{std::string(c.a)};
        const wkt_object b{std::string(c.b)};
        EXPECT_EQ(a.children()[0].equals(b.children()[0], c.names), c.expected) << c.a << " vs " << c.b;
    }
    const wkt_object a("A[1.0]");
    EXPECT_TRUE(a.equals(a, true));
    // equals compares the numbers, so 1.0 and 1 agree here, while the operators below compare
    // their texts.
    EXPECT_TRUE(a.equals(wkt_object("A[1]"), true));
    EXPECT_NE(a, wkt_object("A[1]"));  // strict: texts differ
    EXPECT_EQ(a, wkt_object(" A [ 1.0 ] "));
}

TEST(WktObject, PredicatesAndCopies) {
    const wkt_object tree(R"(PROJCS["p",INVERSE_MT[1],TRANSFORM[1],VERT_DATUM[1],SPHEROID[1]])");
    const wkt_object& p = tree.children()[0];
    EXPECT_TRUE(p.is_cs());
    EXPECT_TRUE(p.child("INVERSE_MT")->is_math_transform());
    EXPECT_TRUE(p.child("TRANSFORM")->is_transform());
    EXPECT_TRUE(p.child("VERT_DATUM")->is_datum_or_spheroid());
    EXPECT_TRUE(p.child("SPHEROID")->is_datum_or_spheroid());
    EXPECT_FALSE(p.is_datum_or_spheroid());

    wkt_object copy = tree;
    copy.children()[0].children().clear();
    EXPECT_EQ(tree.children()[0].child_count(), 4u);  // deep copy
    const auto& self = copy;  // self-assignment, through a name the compiler does not flag
    // The assignment must not empty its own source: the PROJCS node has to be there afterwards.
    copy = self;
    EXPECT_EQ(copy.to_string(), R"(PROJCS["p"])");
    copy.clear();
    EXPECT_EQ(copy.to_string(), "");
    // A cleared node has no values left, and its name then reads as empty.
    EXPECT_EQ(copy.name_ref(), "");
}

}  // namespace
