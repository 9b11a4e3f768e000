// The WKT reader's entry and its transformation definitions on the input
// read as WKT text: nothing throws, and a success leaves what it promises;
// the manager read is written back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/TransformManager.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const std::string* current_input = nullptr;

void check(bool condition, const char* what) {
    if (!condition) OrvFuzz::fail("fuzz_wkt_reader_entry", what, current_input);
}

// Every TRANSFORM node of the tree, the root's own children first.
void collect_transforms(const wkt_object& node, std::vector<const wkt_object*>& out) {
    if (node.keyword_is("TRANSFORM")) out.push_back(&node);
    for (const wkt_object& child : node.children()) collect_transforms(child, out);
}

void read_definitions(const std::string& text) {
    const wkt_object tree(text);
    std::vector<const wkt_object*> transforms;
    collect_transforms(tree, transforms);
    for (const wkt_object* node : transforms) {
        wkt_reader reader;
        coordinate_manager manager;
        transformation_definition definition;
        if (reader.read_transformation_definition(*node, definition, &manager)) {
            check(manager.find_datum(definition.source_datum().name()) != nullptr, "source datum registered");
            check(manager.find_datum(definition.target_datum().name()) != nullptr, "target datum registered");
        } else {
            check(!reader.message.empty(), "a refused definition says why");
            check(manager.datum_count() == 0, "a refused definition registers nothing");
        }
        transformation_definition unregistered;
        reader.read_transformation_definition(*node, unregistered, nullptr);
    }
    // The same texts through the read-only tree.
    const const_wkt_object read_only(text);
    if (const const_wkt_object_interface* first = read_only.first_child()) {
        wkt_reader reader;
        transformation_definition definition;
        reader.read_transformation_definition(*first, definition, nullptr);
    }
}

// Whatever was read is written without throwing, and the names a first
// write stores make the second write give the same text.
void write_back(const coordinate_manager& read) {
    for (const int option : {0, 1})
        for (const bool to_wgs84 : {false, true}) {
            coordinate_manager manager = read;
            wkt_writer writer(option);
            writer.clock = wkt_clock::fixed(0, 0);
            writer.settings.name = "fuzz";
            writer.settings.version = 1;
            const std::string first = writer.manager_wkt(manager, to_wgs84);
            check(writer.manager_wkt(manager, to_wgs84) == first, "a second write gives the same text");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    current_input = &text;

    for (const bool rebuild : {false, true}) {
        wkt_reader reader;
        coordinate_manager manager;
        const bool ok = reader.read_coordinate_manager(text, manager, rebuild);
        if (ok && manager.datum_count() > 0) check(manager.has_current_datum(), "a read datum becomes current");
        if (ok && manager.get_map_projection() != nullptr)
            check(manager.linear_unit.type() == 1, "a projection's unit is a length");
        if (rebuild) write_back(manager);
    }
    wkt_reader reader;
    transform_manager list;
    const bool appended = reader.append_coordinate_manager(text, list, false);
    check(list.count() == (appended ? 1 : 0), "only a successful manager is appended");

    read_definitions(text);
    current_input = nullptr;
    return 0;
}
