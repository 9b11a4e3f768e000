/*
 * Checks const_wkt_object, a read-only tree parsed from WKT text, against expected shapes and
 * against the mutable wkt_object. The document is itself the root node, with an empty keyword, and
 * the top-level nodes of the text are its children. Nodes are handed out as plain pointers into
 * the document, so the last tests check that such pointers stay good through move and swap and
 * that copies do not lean on their source. The tests between cover lookup, strict and tolerant
 * equality, and conversion to the mutable tree.
 */
#include "geo2/wkt/ConstWktObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Orv::geo2::wkt::const_wkt_object;
using Orv::geo2::wkt::const_wkt_object_node;
using Orv::geo2::wkt::wkt_object;
using Orv::geo2::wkt::wkt_value;

// The tree as keyword(values;children) with values joined by "|".
std::string shape(const const_wkt_object_node& node) {
    // The document's empty keyword makes its own shape start with the bracket. Quotes around a
    // value are gone in value_string, but a doubled quote inside stays doubled.
    std::string out(node.keyword().text());
    out += "(";
    for (std::size_t i = 0; i < node.value_count(); ++i) out += (i ? "|" : "") + node.value_string(i);
    out += ";";
    bool first = true;
    for (const const_wkt_object_node& c : node.children()) {
        out += (first ? "" : ",") + shape(c);
        first = false;
    }
    return out + ")";
}

// The shape is compared as well as the one-line text because the text does not show everything:
// for "1,A[2]" the document holds the value 1, yet to_string gives "A[2]".
TEST(ConstWktObject, ReadingShapes) {
    struct Case {
        const char* text;
        const char* shape;
        const char* one_line;
    };
    const Case cases[] = {
        {"", "(;)", ""},
        {"A[1", "(;)", ""},  // brackets left open: nothing linked
        {"A[\"x\",B[1],2]", "(;A(x;B(1;)))", "A[\"x\",B[1]]"},  // values after a child are dropped
        {"1,A[2]", "(1;A(2;))", "A[2]"},                       // values before the first keyword: the document's
        {"A[1]]B[2]", "(;A(1;))", "A[1]"},                     // a stray closing bracket ends the document
        {"A[2019-01-01,x_1,\"q\"\"r\"]", "(;A(2019-01-01|x_1|q\"\"r;))", "A[2019-01-01,x_1,\"q\"\"r\"]"},
        {" GEOGCS [ \"g\" , DATUM[\"d\"] , PRIMEM[\"p\",0] ]", "(;GEOGCS(g;DATUM(d;),PRIMEM(p|0;)))",
         "GEOGCS[\"g\",DATUM[\"d\"],PRIMEM[\"p\",0]]"},
        {"A[1],B[C[2],D[3]]", "(;A(1;),B(;C(2;),D(3;)))", "A[1],B[C[2],D[3]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const const_wkt_object doc(c.text);
        EXPECT_EQ(shape(doc), c.shape);
        EXPECT_EQ(doc.to_string(false), c.one_line);
        EXPECT_TRUE(doc.is_root());
    }
}

// Text that cannot be read gives an empty document instead of an exception, and lookups in it
// return null.
TEST(ConstWktObject, EmptyAndUnreadableFindNothing) {
    for (const char* text : {"", "A[1", "GEOGCS[\"x\",DATUM[\"d\""}) {
        SCOPED_TRACE(text);
        const const_wkt_object doc(text);
        EXPECT_EQ(doc.child_count(), 0u);
        EXPECT_EQ(doc.find("A"), nullptr);
        EXPECT_EQ(doc.find("DATUM"), nullptr);
        EXPECT_EQ(doc.first_child(), nullptr);
        EXPECT_EQ(doc.to_string(true), "");
    }
}

// The loop includes kMaxDepth itself, so the text nests one level more than allowed.
TEST(ConstWktObject, OverDeepTextHasNoChildren) {
    std::string deep;
    for (int i = 0; i <= wkt_object::kMaxDepth; ++i) deep += "A[";
    // As many closing as opening brackets, so that the depth alone can be the reason for refusal.
    deep.append(static_cast<std::size_t>(wkt_object::kMaxDepth) + 1, ']');
    EXPECT_EQ(const_wkt_object(deep).child_count(), 0u);
    // Drops "A[" at the front and one "]" at the end, three characters in all, which leaves
    // exactly kMaxDepth levels.
    const std::string fits = deep.substr(2, deep.size() - 3);  // one level less
    EXPECT_EQ(const_wkt_object(fits).child_count(), 1u);
}

// UNIT occurs twice, nested in GEOGCS and directly under PROJCS, which tells the depth-first find
// from child, which looks at direct children.
TEST(ConstWktObject, InterfaceOperations) {
    const const_wkt_object doc(
        "PROJCS[\"p\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.25]],UNIT[\"degree\",0.0174]],"
        "PARAMETER[\"k\",0.9996],PARAMETER[\"fe\",500000],AXIS[\"E\",EAST],UNIT[\"m\",1]]");
    const const_wkt_object_node* projcs = doc.child("PROJCS");
    ASSERT_NE(projcs, nullptr);
    EXPECT_FALSE(projcs->is_root());
    EXPECT_EQ(projcs->name(), "p");
    // GEOGCS, two PARAMETER, AXIS and UNIT; nodes nested deeper do not count.
    EXPECT_EQ(projcs->child_count(), 5u);
    EXPECT_EQ(projcs->value_count(), 1u);
    EXPECT_EQ(projcs->value_string(1), "");  // out of range
    EXPECT_EQ(projcs->value_int(7), 0);
    EXPECT_EQ(projcs->value_double(7), 0.0);

    // Pre-order, this node included.
    EXPECT_EQ(doc.find("UNIT")->name(), "degree");
    EXPECT_EQ(projcs->find("PROJCS"), projcs);
    // The second argument must match a value of the same node, so the search passes over the
    // degree unit.
    EXPECT_EQ(doc.find("UNIT", "m")->value_double(1), 1.0);
    EXPECT_EQ(doc.find("UNIT", "x"), nullptr);
    EXPECT_EQ(projcs->child("UNIT")->name(), "m");  // direct children only
    EXPECT_EQ(projcs->child("PARAMETER", "500000")->name(), "fe");
    // UNIT has the value 1 but no PARAMETER does: keyword and value must both fit one node.
    EXPECT_EQ(projcs->child("PARAMETER", "1"), nullptr);
    const const_wkt_object_node* spheroid = doc.find("SPHEROID");
    EXPECT_EQ(spheroid->value_int(1), 6378137);
    EXPECT_DOUBLE_EQ(spheroid->value_double(2), 298.25);
    EXPECT_TRUE(spheroid->has_value("298.25"));
    // has_value compares the text as written, not the number.
    EXPECT_FALSE(spheroid->has_value("298.250"));

    // Exact keyword test: no trimming, no prefix.
    EXPECT_TRUE(doc.find("DATUM")->keyword_is("DATUM"));
    EXPECT_FALSE(doc.find("DATUM")->keyword_is(" DATUM"));
    EXPECT_FALSE(doc.find("DATUM")->keyword_is("DATUMS"));
    EXPECT_FALSE(doc.find("DATUM")->keyword_is("DAT"));
    // The document's keyword is the empty one; mutable trees trim.
    EXPECT_TRUE(doc.keyword_is(""));
    EXPECT_TRUE(wkt_object("DATUM[\"d\"]").find("DATUM")->keyword_is(" DATUM"));

    // Children follow through the sibling links.
    std::vector<std::string> names;
    // The last child has no next sibling, and that null ends the loop.
    for (const const_wkt_object_node* c = projcs->first_child(); c; c = c->next_sibling()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"g", "k", "fe", "E", "m"}));
}

// Documents read separately from one text are equal, as are their matching nodes. A value that
// loses its quotes or a child that is absent breaks the equality.
TEST(ConstWktObject, EqualityAcrossAndWithinDocuments) {
    const std::string text = "A[\"x\",B[1,\"q\"],B[1,\"q\"]]";
    const const_wkt_object one(text);
    const const_wkt_object two(text);
    EXPECT_TRUE(one.equals(two, true));
    EXPECT_TRUE(one == two);
    EXPECT_TRUE(*one.first_child() == *two.first_child());

    // The same text at two places of one document: strictly different, and
    // (keywords by place) not equivalent either.
    const const_wkt_object_node* a = one.first_child();
    const const_wkt_object_node& b1 = *a->first_child();
    const const_wkt_object_node& b2 = *b1.next_sibling();
    EXPECT_EQ(b1.to_string(), b2.to_string());
    EXPECT_TRUE(b1 != b2);
    EXPECT_TRUE(b1 == b1);

    EXPECT_FALSE(one == const_wkt_object("A[\"x\",B[1,\"q\"],B[1,q]]"));  // quoted against bare word
    EXPECT_FALSE(one == const_wkt_object("A[\"x\",B[1,\"q\"]]"));
}

// Here equals is called on nodes of two documents and follows looser rules than operator==:
// numbers have a tolerance and children may change order.
TEST(ConstWktObject, Equivalence) {
    struct Case {
        const char* a;
        const char* b;
        // Passed to equals as its second argument; false lets the names of GEOGCS and DATUM
        // differ.
        bool names;
        bool equal;
    };
    const Case cases[] = {
        {"PARAMETER[\"a\",0]", "PARAMETER[\"a\",0.000001]", true, true},  // exactly 1e-6 counts as equal
        {"PARAMETER[\"a\",0]", "PARAMETER[\"a\",0.0000011]", true, false},
        {"PARAMETER[\"a\",1]", "PARAMETER[\"a\",1e0]", true, true},
        {"PARAMETER[\"a\",1]", "PARAMETER[\"a\",\"1\"]", true, false},  // a number is no text
        {"AXIS[\"x\",NORTH]", "AXIS[\"x\",EAST]", true, false},
        {"GEOGCS[\"a\",DATUM[\"d\"]]", "GEOGCS[\"b\",DATUM[\"d\"]]", false, true},
        {"GEOGCS[\"a\",DATUM[\"d\"]]", "GEOGCS[\"b\",DATUM[\"d\"]]", true, false},
        {"DATUM[\"a\"]", "DATUM[\"b\"]", false, true},
        {"DATUMX[\"a\"]", "DATUMX[\"b\"]", false, false},  // exact keyword, not a prefix
        {"X[T[2019-01-01]]", "X[T[2020-05-05]]", true, true},    // date-times compare by kind only
        {"G[A[1],B[2],UNIT[\"u\",1]]", "G[UNIT[\"u\",1],B[2],A[1]]", true, true},  // any order
        {"G[A[1],UNIT[\"u\",1]]", "G[A[1],UNIT[\"u\",2]]", true, false},
        // AUTHORITY, UNIT and PROJECTION_NAME compare only when both have one.
        {"G[A[1],AUTHORITY[\"E\",\"1\"]]", "G[A[1]]", true, true},
        {"G[A[1],AUTHORITY[\"E\",\"1\"]]", "G[A[1],AUTHORITY[\"E\",\"2\"]]", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const const_wkt_object a(c.a);
        const const_wkt_object b(c.b);
        // Compares the top-level nodes, so the text of each case must be readable or first_child
        // would be null.
        EXPECT_EQ(a.first_child()->equals(*b.first_child(), c.names), c.equal);
    }
    // The mutable tree's own rule is strictly below 1e-6.
    EXPECT_FALSE(wkt_object("PARAMETER[\"a\",0]").equals(wkt_object("PARAMETER[\"a\",0.000001]"), true));
}

// Conversion from the read-only tree keeps all four values, the date-time included, which reading
// the same text into a mutable tree does not.
TEST(ConstWktObject, ToWktObjectKeepsDateTimes) {
    const std::string text = "EPOCH[\"e\",2019-01-01,42,1.5e3,X[\"y\"]]";
    const const_wkt_object doc(text);
    const wkt_object converted = doc.first_child()->to_wkt_object();
    ASSERT_EQ(converted.value_count(), 4u);
    EXPECT_EQ(converted.value_kind(0), wkt_value::quoted);
    EXPECT_EQ(converted.value_string(1), "2019-01-01");
    // The mutable tree holds the date-time as an unquoted value.
    EXPECT_EQ(converted.value_kind(1), wkt_value::unquoted);
    EXPECT_EQ(converted.value_string(3), "1.5e3");  // the number as written
    EXPECT_EQ(converted.child_count(), 1u);
    // Read directly, the mutable tree drops the date-time.
    EXPECT_EQ(wkt_object(text).find("EPOCH")->value_count(), 3u);
    // The document converts to a root like the one reading makes.
    const const_wkt_object two("A[1],B[\"x\",C[2]]");
    EXPECT_TRUE(two.to_wkt_object() == wkt_object("A[1],B[\"x\",C[2]]"));
}

// A copy needs tokens and links of its own, since the source is destroyed before the copies are
// read.
TEST(ConstWktObject, CopyOutlivesItsSource) {
    auto source = std::make_unique<const_wkt_object>("GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",1,2]],UNIT[\"u\",3]]");
    const std::string expected = source->to_string(true);
    const const_wkt_object copy(*source);
    const_wkt_object assigned;
    // The target already exists, so this runs the assignment operator and not the copy
    // constructor.
    assigned = *source;
    source.reset();  // AddressSanitizer reports any token or link left pointing into it
    // A list of pointers, so that looping over the documents makes no further copies.
    for (const const_wkt_object* doc : std::initializer_list<const const_wkt_object*>{&copy, &assigned}) {
        EXPECT_EQ(doc->to_string(true), expected);
        EXPECT_EQ(doc->find("SPHEROID")->value_double(2), 2.0);
        EXPECT_EQ(doc->find("UNIT")->name(), "u");
    }
    EXPECT_TRUE(copy == assigned);
}

// Move and swap hand over the nodes without relocating them: a pointer obtained earlier stays
// valid and belongs to the document that received the nodes.
TEST(ConstWktObject, MoveAndSwapKeepNodes) {
    const_wkt_object a("A[\"a\",B[1]]");
    const const_wkt_object_node* a_child = a.find("B");
    const_wkt_object moved(std::move(a));
    EXPECT_EQ(moved.find("B"), a_child);
    EXPECT_EQ(a_child->value_int(0), 1);
    EXPECT_EQ(a.child_count(), 0u);  // NOLINT: the moved-from document is empty and usable
    EXPECT_EQ(a.to_string(), "");

    const_wkt_object c("C[\"c\",D[2]]");
    const const_wkt_object_node* c_child = c.find("D");
    // From here moved holds the C tree and c the A tree, and both node pointers have changed
    // owner.
    moved.swap(c);
    EXPECT_EQ(moved.find("D"), c_child);
    EXPECT_EQ(c.find("B"), a_child);
    EXPECT_EQ(moved.to_string(), "C[\"c\",D[2]]");
    EXPECT_EQ(c.to_string(), "A[\"a\",B[1]]");

    // The target starts with content of its own, which the move assignment has to replace.
    const_wkt_object target("X[1]");
    target = std::move(c);
    EXPECT_EQ(target.find("B"), a_child);
    EXPECT_EQ(target.to_string(), "A[\"a\",B[1]]");
}

}  // namespace
