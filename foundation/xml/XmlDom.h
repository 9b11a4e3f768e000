#pragma once
// A whole XML document as an indexed tree: a Boost Graph adjacency list whose
// vertices are the nodes in document order (vertex 0 the document element) and
// whose out-edges are the children. Include it only where a tree is used.

#include <boost/graph/adjacency_list.hpp>
#include <boost/variant.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "foundation/xml/XmlReader.h"

namespace Orv::xml {

class dom {
public:
    struct element_node {
        std::string name;
        std::string namespace_uri;
        std::map<std::string, std::string> attributes;
    };
    struct instruction_node {
        std::string data;  // the target is not kept
    };
    struct comment_node {
        std::string text;
    };
    struct text_node {
        std::string data;
    };
    using content = boost::variant<element_node, instruction_node, comment_node, text_node>;
    using graph_type = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, content>;
    using vertex = graph_type::vertex_descriptor;

    // Reads the whole document; reader::parse_error passes through.
    explicit dom(reader& r);

    static vertex root() { return 0; }
    // The first child element of v with that local name.
    std::pair<bool, vertex> find_child(vertex v, const std::string& name) const;
    // The concatenated direct text children of v; the text inside child
    // elements is not part of it.
    std::string element_text(vertex v) const;

    graph_type graph;
};

}  // namespace Orv::xml
