// The text of a node of the document tree: its direct text children only.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/xml/XmlDom.h"
#include "foundation/xml/XmlReader.h"

namespace {

using Orv::xml::dom;
using Orv::xml::reader;

dom parse(const std::string& xml) {
    std::istringstream in(xml);
    reader r(in);
    return dom(r);
}

TEST(XmlDomElementText, DirectTextChildrenOnly) {
    const struct {
        const char* xml;
        const char* child;  // the child element read, or the root
        const char* want;
    } cases[] = {
        {"<a>x<y>y</y>z</a>", nullptr, "xz"},
        {"<a>x<y>y</y>z</a>", "y", "y"},
        {"<a>x<y>y<w>deep</w></y>z</a>", "y", "y"},
        {"<a><y>y</y></a>", nullptr, ""},
        {"<a/>", nullptr, ""},
        // Comments and instructions between the pieces are passed over.
        {"<a>1<!--c-->2<?p d?>3</a>", nullptr, "123"},
        // Character data of white space alone is no text child.
        {"<a> \t\r\n<y/>\n</a>", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const dom d = parse(c.xml);
        dom::vertex v = dom::root();
        if (c.child != nullptr) {
            const auto [found, child] = d.find_child(v, c.child);
            ASSERT_TRUE(found);
            v = child;
        }
        EXPECT_EQ(d.element_text(v), c.want);
    }
}

TEST(XmlDomElementText, TextNodeAndUnknownNodeHaveNone) {
    const dom d = parse("<a>x<y>y</y>z</a>");
    // Node 1 is the text x: a node without children.
    ASSERT_EQ(boost::get<dom::text_node>(d.graph[1]).data, "x");
    EXPECT_EQ(d.element_text(1), "");
    EXPECT_EQ(d.element_text(boost::num_vertices(d.graph)), "");
}

}  // namespace
