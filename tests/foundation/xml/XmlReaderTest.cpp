/*
 * Feeds short XML strings to a pull reader and checks what it reports, then checks the helpers and
 * the tree built on top of it. The reader only moves forward and is used up by a pass, so a test
 * that looks at the same input twice makes a new stream and reader. Errors show in two ways:
 * read() and the tree's constructor throw, while the searching helpers return false. Near the end,
 * random documents are parsed both here and by Boost.PropertyTree, and both trees are flattened to
 * the same list form for comparison.
 */
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <random>
// GCC names the address sanitizer with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test sits in an #if of its own because a preprocessor without __has_feature could not parse
// the call, even behind a defined() check on the same line.
#define ORV_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef ORV_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif
#include <sstream>
#include <vector>

#include "foundation/xml/ModelListDocument.h"
#include "foundation/xml/XmlDom.h"
#include "foundation/xml/XmlReader.h"

namespace {

using Orv::xml::dom;
using Orv::xml::node_kind;
using Orv::xml::reader;

// Holds copies of what the reader reported, since the reader's own answers change with the next
// read().
struct Node {
    node_kind kind;
    std::string name;
    std::string value;
    int depth;
};

// Every node the reader reports, chunks that complete none left out.
std::vector<Node> nodes_of(const std::string& xml) {
    std::istringstream in(xml);
    reader r(in);
    std::vector<Node> out;
    // A parse error throws out of this loop, so callers must pass well-formed input.
    while (r.read()) {
        if (r.node_type() != node_kind::none) out.push_back({r.node_type(), r.name(), r.value(), r.depth()});
    }
    return out;
}

TEST(XmlReader, ElementDepthsAndEnd) {
    std::istringstream in("<a><b/></a>");
    reader r(in);
    // A start tag counts its own element, while an end tag reports the depth left after closing: a
    // starts at 1, b at 2, then b ends at 1 and a at 0. The two tags of one element therefore
    // differ by one.
    const std::vector<std::pair<node_kind, int>> expected{
        {node_kind::element, 1}, {node_kind::element, 2}, {node_kind::end_element, 1}, {node_kind::end_element, 0}};
    std::vector<std::pair<node_kind, int>> got;
    while (r.read()) {
        if (r.node_type() != node_kind::none) got.emplace_back(r.node_type(), r.depth());
    }
    EXPECT_EQ(got, expected);
    // Reading past the end keeps returning false and does not throw.
    EXPECT_FALSE(r.read());
}

TEST(XmlReader, AttributesByIndexAndName) {
    std::istringstream in("<e x=\"1\" y=\"two\"/>");
    reader r(in);
    ASSERT_TRUE(read_to_element(r, "e"));
    EXPECT_TRUE(r.has_attributes());
    EXPECT_EQ(r.attribute_count(), 2);
    EXPECT_EQ(r.get_attribute(0), "1");
    EXPECT_EQ(r.get_attribute(1), "two");
    EXPECT_EQ(r.get_attribute("y"), "two");
    try {
        // With two attributes, index 2 is the first one out of range. The try block is used
        // instead of EXPECT_THROW so that the message can be checked too.
        r.get_attribute(2);
        FAIL() << "no throw";
    } catch (const reader::attribute_out_of_range& e) {
        EXPECT_STREQ(e.what(), "xml::reader::get_attribute: index out of range");
    }
    EXPECT_THROW(r.get_attribute("z"), reader::attribute_out_of_range);
    // The move functions report a missing attribute by returning false, where get_attribute
    // throws.
    EXPECT_FALSE(r.move_to_attribute(2));
    EXPECT_FALSE(r.move_to_attribute("z"));
    // From here the cursor stands on an attribute, and node_type(), name() and value() describe
    // that attribute until move_to_element() brings it back.
    ASSERT_TRUE(r.move_to_first_attribute());
    EXPECT_EQ(r.node_type(), node_kind::attribute);
    EXPECT_EQ(r.name(), "x");
    EXPECT_EQ(r.value(), "1");
    ASSERT_TRUE(r.move_to_next_attribute());
    EXPECT_EQ(r.name(), "y");
    EXPECT_FALSE(r.move_to_next_attribute());
    EXPECT_TRUE(r.move_to_element());
    EXPECT_EQ(r.node_type(), node_kind::element);
    std::string out;
    EXPECT_TRUE(read_attribute(r, "x", out));
    EXPECT_EQ(out, "1");
    // A missing attribute also clears the output, so the "1" left by the call before does not
    // survive.
    EXPECT_FALSE(read_attribute(r, "missing", out));
    EXPECT_TRUE(out.empty());
}

// Expat's attribute array lives only inside its start handler; the reader
// keeps its own copy, so that the attributes of an element stay readable
// after the parser has gone on (or failed) behind it.
TEST(XmlReader, AttributesOutliveTheParsersBuffers) {
    {
        // An undefined entity in the next element fails the parse after
        // <D> was reported; its attributes are still asked for.
        std::istringstream in("<D><r s=\"&e;\">");
        reader r(in);
        std::pair<std::string, std::string> pair;
        // The helper turns the parse error into false; a plain read() would throw here.
        EXPECT_FALSE(read_next_element_with_text(r, pair));
        std::string id;
        EXPECT_FALSE(read_attribute(r, "id", id));
    }
    // An element whose start tag runs over several of the reader's 1024-byte chunks.
    std::istringstream in("<a id=\"7\" name=\"" + std::string(3000, 'n') + "\"><b/></a>");
    // The start tag takes 16 + 3000 + 2 = 3018 bytes, so it is complete only in the third chunk,
    // and the reads before that yield no node.
    reader r(in);
    ASSERT_TRUE(read_to_element(r, "a"));
    EXPECT_EQ(r.get_attribute("name"), std::string(3000, 'n'));
    std::string value;
    EXPECT_TRUE(read_attribute(r, "id", value));
    EXPECT_EQ(value, "7");
}

TEST(XmlReader, NamespacedElement) {
    std::istringstream in("<p:a xmlns:p=\"urn:x\"><b/></p:a>");
    reader r(in);
    ASSERT_TRUE(read_to_element(r, "a"));
    EXPECT_EQ(r.name(), "a");
    EXPECT_EQ(r.namespace_uri(), "urn:x");
    // The qualified name is built from the namespace URI and not from the prefix: "urn:x" and "a"
    // give "urn:x:a". Without a namespace there is no colon either, as b shows.
    EXPECT_EQ(r.qualified_name(), "urn:x:a");
    ASSERT_TRUE(read_to_element(r, "b"));
    EXPECT_EQ(r.namespace_uri(), "");
    EXPECT_EQ(r.qualified_name(), "b");
}

TEST(XmlReader, Declaration) {
    std::istringstream in("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
    reader r(in);
    // The loop ends at the declaration or at the end of input; the assertion after it tells the
    // two apart.
    while (r.read() && r.node_type() != node_kind::xml_declaration) {
    }
    ASSERT_EQ(r.node_type(), node_kind::xml_declaration);
    EXPECT_EQ(r.name(), "xml");
    EXPECT_EQ(r.value(), "version=\"1.0\" encoding=\"UTF-8\"");
    // has_value() is false although value() returned text just above, so it cannot be used to ask
    // whether value() is empty.
    EXPECT_FALSE(r.has_value());
}

TEST(XmlReader, TextWhitespaceAndOtherNodes) {
    struct Case {
        const char* xml;
        std::vector<std::pair<node_kind, std::string>> inner;  // nodes between <a> and </a>
    };
    // A line feed inside character data comes out as a whitespace node of its own, so "one\ntwo"
    // gives three nodes. Code that wants the whole text has to join the pieces.
    const Case cases[] = {
        {"<a>hello</a>", {{node_kind::text, "hello"}}},
        {"<a> \t</a>", {{node_kind::whitespace, " \t"}}},
        {"<a>one\ntwo</a>", {{node_kind::text, "one"}, {node_kind::whitespace, "\n"}, {node_kind::text, "two"}}},
        {"<a><!--c--></a>", {{node_kind::comment, "c"}}},
        {"<a><?t d?></a>", {{node_kind::processing_instruction, "d"}}},
    };
    for (const auto& c : cases) {
        auto nodes = nodes_of(c.xml);
        // The first and last nodes are the tags of a, which the loop below leaves out. A failed
        // assertion leaves the whole test, so the remaining cases are not run.
        ASSERT_GE(nodes.size(), 2u) << c.xml;
        std::vector<std::pair<node_kind, std::string>> inner;
        for (std::size_t i = 1; i + 1 < nodes.size(); ++i) inner.emplace_back(nodes[i].kind, nodes[i].value);
        EXPECT_EQ(inner, c.inner) << c.xml;
    }
}

TEST(XmlReader, TextAcrossChunkBoundaryIsOneDomVertex) {
    const std::string head = "<a>";
    const std::string text(2000, 'x');
    const std::string xml = head + text + "</a>";
    std::string joined;
    // The text is longer than one chunk and may arrive in several text nodes. Joining them accepts
    // any split, while the tree below must have merged them into the single vertex 1 beside the
    // root.
    for (const auto& n : nodes_of(xml)) {
        if (n.kind == node_kind::text) joined += n.value;
    }
    EXPECT_EQ(joined, text);
    std::istringstream in(xml);
    reader r(in);
    dom d(r);
    ASSERT_EQ(boost::num_vertices(d.graph), 2u);
    EXPECT_EQ(boost::get<dom::text_node>(d.graph[1]).data, text);
    EXPECT_EQ(d.element_text(0), text);
}

TEST(XmlReader, MalformedInput) {
    const char* cases[] = {"<a><b>", "<a></b>", "", "<a x='1' x='2'/>", "junk", "<a>&undefined;</a>"};
    for (const char* xml : cases) {
        {
            std::istringstream in(xml);
            reader r(in);
            EXPECT_THROW(
                {
                    while (r.read()) {
                    }
                },
                reader::parse_error)
                << xml;
        }
        std::istringstream in(xml);
        reader r(in);
        // No input has an element zz, so the search runs into the same error, but the helper
        // reports it as not found.
        EXPECT_FALSE(read_to_element(r, "zz")) << xml;
    }
    std::istringstream in("<a>\n<b>");
    reader r(in);
    EXPECT_FALSE(read_to_element(r, "c"));
    try {
        std::istringstream again("<a>\n<b>");
        reader r2(again);
        while (r2.read()) {
        }
        FAIL();
    } catch (const reader::parse_error& e) {
        EXPECT_STREQ(e.what(), "xml parse error");
        EXPECT_NE(e.code, 0);
        // Lines count from 1, and the input breaks off after its one line feed, hence 2.
        EXPECT_EQ(e.line, 2);
    }
}

TEST(XmlReader, HostileDocuments) {
    // Entity expansion that would explode: Expat's amplification limit refuses it.
    std::string bomb = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    for (char name = 'b'; name <= 'j'; ++name) {
        // Each entity refers ten times to the one before it.
        bomb += std::string("<!ENTITY ") + name + " \"";
        // The entity b stands for 10 copies of a, c for 100, and j for 10^9. The cast is needed
        // because name - 1 is an int, which cannot be appended to a string.
        for (int k = 0; k < 10; ++k) bomb += std::string("&") + static_cast<char>(name - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><r>&j;</r>";
    {
#ifdef ORV_ADDRESS_SANITIZER
        // Expat 2.5 leaks one open-entity record when a parser suspended inside
        // an entity fails on the amplification limit; not ours to free.
        __lsan::ScopedDisabler expatLeak;
#endif
        // The stream and reader come after the leak disabler, so it covers what the parser
        // allocates from its creation up to the throw.
        std::istringstream in(bomb);
        reader r(in);
        // The braces matter: dom(r); as a statement would declare a new variable r instead of
        // building a tree from the reader.
        EXPECT_THROW(dom{r}, reader::parse_error);
    }
    // Deep nesting: neither the reader nor the tree recurses.
    const int depth = 20000;
    std::string deep;
    for (int i = 0; i < depth; ++i) deep += "<d>";
    for (int i = 0; i < depth; ++i) deep += "</d>";
    std::istringstream in(deep);
    reader r(in);
    dom d(r);
    // The document has no text, so the tree holds exactly one vertex for each of the 20000
    // elements.
    EXPECT_EQ(boost::num_vertices(d.graph), static_cast<std::size_t>(depth));
}

TEST(XmlReader, FreeFunctions) {
    const std::string xml = "<r><a>  one <x/>two</a><b></b><c>three</c></r>";
    {
        std::istringstream in(xml);
        reader r(in);
        std::string out;
        EXPECT_TRUE(read_element_text(r, "a", out));
        EXPECT_EQ(out, "  one ");  // stops at the child x
        EXPECT_EQ(r.name(), "x");
        // The element b exists but has no text, which also counts as failure. The search must not
        // run on past c, since the next call still finds it.
        EXPECT_FALSE(read_element_text(r, "b", out));
        EXPECT_TRUE(read_element_text(r, "c", out));
        EXPECT_EQ(out, "three");
        // The only c lies behind the reader by now, and it never goes back.
        EXPECT_FALSE(read_element_text(r, "c", out));
    }
    {
        std::istringstream in(xml);
        reader r(in);
        std::pair<std::string, std::string> out;
        ASSERT_TRUE(read_next_element_with_text(r, out));
        EXPECT_EQ(out, std::make_pair(std::string("a"), std::string("  one ")));
        // The text "two" follows the end of x and so does not belong to it, and b is empty; c is
        // the next element that has text.
        ASSERT_TRUE(read_next_element_with_text(r, out));
        EXPECT_EQ(out.first, "c");
        EXPECT_FALSE(read_next_element_with_text(r, out));
        EXPECT_TRUE(out.first.empty());
    }
    {
        std::istringstream in("<r><a><b/></a><c/></r>");
        reader r(in);
        // The element a starts at depth 2, which is the limit passed to the calls below. The end
        // of b still reports 2, but the end of a reports 1 and stops the search before c.
        ASSERT_TRUE(read_to_element(r, "a"));
        EXPECT_TRUE(read_to_next_element(r, 2));   // b
        EXPECT_FALSE(read_to_next_element(r, 2));  // the end of a comes first
    }
}

TEST(XmlDom, TreeShape) {
    std::istringstream in("<?xml version=\"1.0\"?><!--before--><r k=\"v\"><a>1</a><a>2</a><!--c--><?p d?>t</r>");
    reader r(in);
    dom d(r);
    const auto& root = boost::get<dom::element_node>(d.graph[dom::root()]);
    EXPECT_EQ(root.name, "r");
    EXPECT_EQ(root.attributes.at("k"), "v");
    auto [found, v] = d.find_child(0, "a");
    ASSERT_TRUE(found);
    // Of the two children named a, find_child returns the first in document order.
    EXPECT_EQ(d.element_text(v), "1");
    EXPECT_FALSE(d.find_child(0, "zz").first);
    // The five children are both a elements, the comment, the instruction and the text t. The
    // attribute k is kept in the node and adds no edge.
    EXPECT_EQ(boost::out_degree(0, d.graph), 5u);
    EXPECT_EQ(d.element_text(0), "t");
}

// The tree against Boost.PropertyTree on generated documents.
struct Generated {
    std::string xml;
};

// Adds up to three elements at this level and recurses while depth is below 4, so a call with 0
// nests at most five levels. Names repeat among siblings, but attribute names are numbered within
// an element, because a duplicate would make the document malformed.
void generate(std::mt19937& rng, std::string& out, int depth) {
    const int children = static_cast<int>(rng() % 4);
    for (int i = 0; i < children; ++i) {
        const std::string name = "e" + std::to_string(rng() % 5);
        out += "<" + name;
        const int attrs = static_cast<int>(rng() % 3);
        for (int k = 0; k < attrs; ++k) out += " a" + std::to_string(k) + "=\"v" + std::to_string(rng() % 100) + "\"";
        out += ">";
        // The line feed makes the reader split this text, and the comment, children and tail that
        // may follow split it further, so joining the pieces gets tested.
        if (rng() % 2) out += "word" + std::to_string(rng() % 10) + "\n  more ";
        if (rng() % 3 == 0) out += "<!-- note -->";
        if (depth < 4) generate(rng, out, depth + 1);
        if (rng() % 2) out += "tail";
        out += "</" + name + ">";
    }
}

using Flat = std::vector<std::tuple<std::string, std::map<std::string, std::string>, std::string>>;

// Lists elements with the parent before its children. Boost.PropertyTree keeps attributes and
// comments as children under the reserved keys <xmlattr> and <xmlcomment>, so these are taken out
// here and not listed as elements.
void flatten_ptree(const std::string& name, const boost::property_tree::ptree& t, Flat& out) {
    std::map<std::string, std::string> attrs;
    if (auto a = t.get_child_optional("<xmlattr>")) {
        for (const auto& [k, v] : *a) attrs[k] = v.data();
    }
    std::string text;
    // The tree drops character data that is only white space, so white space is removed on both
    // sides before comparing: "word3\n  more tail" becomes "word3moretail".
    for (char c : t.data()) {
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') text += c;
    }
    out.emplace_back(name, attrs, text);
    for (const auto& [k, child] : t) {
        if (k != "<xmlattr>" && k != "<xmlcomment>") flatten_ptree(k, child, out);
    }
}

// Must produce the same order and the same white space removal as flatten_ptree, or equal trees
// would compare unequal. The vertex passed in has to be an element, since this form of boost::get
// throws for other kinds.
void flatten_dom(const dom& d, dom::vertex v, Flat& out) {
    const auto& e = boost::get<dom::element_node>(d.graph[v]);
    std::string text;
    for (char c : d.element_text(v)) {
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') text += c;
    }
    out.emplace_back(e.name, e.attributes, text);
    for (auto [it, end] = boost::out_edges(v, d.graph); it != end; ++it) {
        const auto child = boost::target(*it, d.graph);
        // Given a pointer, boost::get returns null for another kind of node, which skips text and
        // comments without an exception.
        if (boost::get<dom::element_node>(&d.graph[child])) flatten_dom(d, child, out);
    }
}

TEST(XmlDom, MatchesPropertyTree) {
    // The fixed seed, used without a standard distribution, gives the same 50 documents on each
    // run and platform, so a failure can be repeated.
    std::mt19937 rng(46);
    for (int round = 0; round < 50; ++round) {
        std::string body;
        generate(rng, body, 0);
        const std::string xml = "<root x=\"1\">" + body + "</root>";
        std::istringstream in1(xml);
        boost::property_tree::ptree pt;
        boost::property_tree::read_xml(in1, pt);
        Flat expected;
        // The parsed ptree is an unnamed holder of the document, so the root element has to be
        // fetched as its child.
        flatten_ptree("root", pt.get_child("root"), expected);
        std::istringstream in2(xml);
        reader r(in2);
        dom d(r);
        Flat got;
        flatten_dom(d, 0, got);
        EXPECT_EQ(got, expected) << xml;
    }
}

TEST(ModelList, EntryReaderIsCalledUntilFalse) {
    EXPECT_TRUE(Orv::xml::ModelListDocument("", [](reader&, Orv::xml::model_entry&) { return true; }).models.empty());
    // The callback never returns false, so reading entries until it does would not end. A file
    // that cannot be opened must give an empty list without getting that far.
    EXPECT_TRUE(Orv::xml::ModelListDocument("/nonexistent/file.xml",
                                            [](reader&, Orv::xml::model_entry&) { return true; })
                    .models.empty());
}

}  // namespace
