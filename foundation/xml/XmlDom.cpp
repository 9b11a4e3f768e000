// GCC 12 takes the empty boost::optional that add_vertex builds for a graph
// without vertex names as uninitialised (a false positive).
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "foundation/xml/XmlDom.h"

#include <stdexcept>
#include <vector>

namespace Orv::xml {

dom::dom(reader& r) {
    std::vector<vertex> open;
    vertex lastText = 0;
    node_kind previous = node_kind::none;
    while (r.read()) {
        const node_kind kind = r.node_type();
        switch (kind) {
        case node_kind::element: {
            element_node node{r.name(), r.namespace_uri(), {}};
            const int count = r.attribute_count();
            for (int i = 0; i < count; ++i) {
                if (r.move_to_attribute(i)) node.attributes[r.name()] = r.value();
            }
            r.move_to_element();
            const vertex v = boost::add_vertex(content(std::move(node)), graph);
            if (!open.empty()) boost::add_edge(open.back(), v, graph);
            open.push_back(v);
            break;
        }
        case node_kind::end_element:
            // Tested before popping: the root's own end tag empties the stack.
            if (open.empty()) throw std::runtime_error("xml::dom: too many tags closed");
            open.pop_back();
            break;
        case node_kind::comment:
        case node_kind::processing_instruction: {
            // Outside every element there is nothing to hang it from: dropped,
            // so that vertex 0 stays the document element.
            if (open.empty()) break;
            const vertex v = kind == node_kind::comment
                                 ? boost::add_vertex(content(comment_node{r.value()}), graph)
                                 : boost::add_vertex(content(instruction_node{r.value()}), graph);
            boost::add_edge(open.back(), v, graph);
            break;
        }
        case node_kind::text:
            if (open.empty()) break;
            if (previous == node_kind::text) {
                boost::get<text_node>(graph[lastText]).data += r.value();
            } else {
                lastText = boost::add_vertex(content(text_node{r.value()}), graph);
                boost::add_edge(open.back(), lastText, graph);
            }
            break;
        default:
            break;
        }
        previous = r.node_type();
    }
}

std::pair<bool, dom::vertex> dom::find_child(vertex v, const std::string& name) const {
    if (v >= boost::num_vertices(graph)) return {false, 0};
    for (auto [it, end] = boost::out_edges(v, graph); it != end; ++it) {
        const vertex child = boost::target(*it, graph);
        const auto* e = boost::get<element_node>(&graph[child]);
        if (e && e->name == name) return {true, child};
    }
    return {false, 0};
}

std::string dom::element_text(vertex v) const {
    std::string out;
    if (v >= boost::num_vertices(graph)) return out;
    for (auto [it, end] = boost::out_edges(v, graph); it != end; ++it) {
        // Any other kind of child is passed over; nothing else is caught.
        try {
            out += boost::get<text_node>(graph[boost::target(*it, graph)]).data;
        } catch (const boost::bad_get&) {
        }
    }
    return out;
}

}  // namespace Orv::xml
