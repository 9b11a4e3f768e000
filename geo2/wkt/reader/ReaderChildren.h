#pragma once
// The direct children of a node of either WKT tree, for the builders that
// read them as a list.

#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktParameter.h"

namespace Orv::geo2::wkt {

// Calls f with the node's child list; false, f not called, for a node of
// another kind.
template <class F>
bool visit_children(const const_wkt_object_interface& node, F&& f) {
    if (const auto* tree = dynamic_cast<const wkt_object*>(&node)) {
        f(tree->children());
        return true;
    }
    if (const auto* tree = dynamic_cast<const const_wkt_object_node*>(&node)) {
        f(tree->children());
        return true;
    }
    return false;
}

inline wkt_parameter_list child_parameters(const const_wkt_object_interface& node) {
    wkt_parameter_list list;
    visit_children(node, [&](const auto& children) { list = wkt_parameter_list(children); });
    return list;
}

}  // namespace Orv::geo2::wkt
