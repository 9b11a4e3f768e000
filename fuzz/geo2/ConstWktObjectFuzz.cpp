// The read-only WKT tree on arbitrary bytes, and the unit, authority, area
// and parameter readers on every node it reads, on the read-only tree and
// on its mutable conversion: nothing throws, and a copy equals its source.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// Points at the entry point's local text, so it is good only during a run; fail passes it on with
// the message.
const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) {
    OrvFuzz::fail("fuzz_const_wkt_object", what, g_input);
}

// A macro rather than a function, so that the text of the condition itself becomes the failure
// message.
#define check(condition) ((condition) ? (void)0 : fail(#condition))

// A small item for the name, authority, unit and area readers to fill; its resets give degrees and
// the world area.
struct probe_item : geodetic_item {
    probe_item() : geodetic_item("probe") {}
    void reset_unit() override { unit_ = unit_of_measure::degree(); }
    void reset_area() override { area_ = world_radian_area(); }
};

// Templated so that the same calls run on the read-only and the mutable nodes. What the readers
// return is ignored: they need only come back without throwing, and the one checked result is that
// each listed parameter is usable.
template <class Node, class Children>
void read_all(const Node& node, const Children& children) {
    unit_of_measure u;
    wkt_read_unit(node, u);
    authority a;
    wkt_read_authority_node(node, a);
    wkt_read_authority(children, a);
    degree_area area;
    read_area_of_use(node, area);
    probe_item item;
    read_node_name(node, item);
    read_node_authority(node, item);
    read_first_unit(children, item);
    read_first_area(children, item);
    find_child_index("UNIT", children, 0);
    const wkt_parameter_list list(children);
    for (const wkt_parameter& p : list) {
        check(p.is_usable());
        (void)p.value_in(unit_of_measure::meter());
    }
    (void)list.get("scale_factor");
    wkt_reader reader;
    datum_meridian m;
    reader.read_prime_meridian(node, m, unit_of_measure::grad());
    is_projection_name(node.name());
    is_horizontal_offset_model_name(node.name());
}

// Visits the node before its children, recursing as deep as the text nests.
void walk(const const_wkt_object_node& node) {
    read_all(node, node.children());
    for (const const_wkt_object_node& c : node.children()) walk(c);
}

void walk(const wkt_object& node) {
    read_all(node, node.children());
    for (const wkt_object& c : node.children()) walk(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Set before the first parse, so that any failing check can report the input.
    g_input = &text;

    const const_wkt_object doc(text);
    const const_wkt_object copy(doc);
    // The copy is compared twice, by the tree's own equality and by its written text.
    check(copy == doc);
    check(copy.to_string(false) == doc.to_string(false));
    (void)doc.to_string(true);
    (void)doc.equals(copy, false);
    walk(doc);
    const wkt_object converted = doc.to_wkt_object();
    walk(converted);
    const const_wkt_object again(doc.to_string(false));
    // Only the number of top-level children is compared after writing and reading again, and a
    // document without children passes whatever the second reading gives.
    check(again.child_count() == doc.child_count() || doc.child_count() == 0);
    return 0;
}
