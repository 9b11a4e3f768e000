// The grid shift, grid transformation, datum, ellipsoid and engineering
// grid builders of the WKT reader on PARAMETER lists made from the input
// and on every node of the input read as WKT text: nothing throws, and a
// success always leaves what it promises.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/Operation.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/reader/ReaderChildren.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;
using OrvFuzz::take;

[[noreturn]] void fail(const char* what) {
    OrvFuzz::fail("fuzz_wkt_grid_datum_builders", what);
}

#define check(condition) ((condition) ? (void)0 : fail(#condition))

const char* const names[] = {
    "latitude_difference_file", "longitude_difference_file", "latitude_and_longitude_difference_file",
    "easting_difference_file", "northing_difference_file", "easting_and_northing_difference_file",
    "geoid_model_file", "coordinates", "interpolation_method", "file_format", "x_factor", "y_factor", "z_factor",
    "transformation_accuracy", "accuracy", "dx", "dy", "dz", "ex", "ppm", "semi_major", "semi_minor",
    "latitude_of_origin", "central_meridian", "x_local", "y_local", "x_global", "y_global", "x_scale", "y_scale",
    "local_rotation", "azimuth_local", "azimuth_global", "x_local_to", "y_local_to", "x_global_to", "y_global_to", "",
};
const char* const texts[] = {"\"geographic\"", "\"topocentric\"", "\"OSTN15_E\"", "\"ostn02\"", "\"hpgn.las\"",
                             "\"bilinear\"", "\"ntv2\"", "\"\"", "1e308", "-0", "nan"};
const char* const nodes[] = {"PARAM_MT[\"grid_shift\"", "PARAM_MT[\"horizontal offset model\"",
                             "PARAM_MT[\"Transverse_Mercator\"", "PARAM_MT[\"engineering\"",
                             "INVERSE_MT[\"Lambert_Conformal_Conic_1SP\""};

std::string parameters_text(const std::uint8_t*& data, std::size_t& size) {
    std::string body;
    const int count = take<std::uint8_t>(data, size) % 16;
    for (int k = 0; k < count && size > 0; ++k) {
        body += ",PARAMETER[\"" + std::string(names[take<std::uint8_t>(data, size) % (sizeof names / sizeof *names)]) +
                "\",";
        const std::uint8_t pick = take<std::uint8_t>(data, size);
        body += pick < 128 ? std::to_string(take<double>(data, size)) : texts[pick % (sizeof texts / sizeof *texts)];
        if (pick & 1) body += ",UNIT[\"foot\",0.3048]";
        body += "]";
    }
    return body;
}

template <class Node>
void run_on_node(wkt_reader& reader, const Node& node) {
    std::unique_ptr<transformation> slot;
    geodetic_datum datum;
    unit_of_measure unit;
    (void)reader.read_geographic_datum(node, datum, unit, slot);
    (void)reader.read_datum(node, datum, slot);
    datum_ellipsoid e;
    (void)reader.read_spheroid(node, e);
    engineering_grid grid;
    (void)reader.read_engineering_grid(node, grid);
    shift_grid shift;
    (void)reader.read_grid_shift(node, shift);
    if (reader.read_grid_transformation(node, slot)) {
        const auto* g = dynamic_cast<const transformation_grid*>(slot.get());
        check(g != nullptr && g->source_projection() != nullptr && g->target_projection() != nullptr);
        std::unique_ptr<Orv::geo2::operation> op;
        try {
            g->new_operation(op);
        } catch (const geo_error&) {
            // A projection class that does not compute yet.
        }
        std::unique_ptr<transformation> copy;
        g->clone(copy);
    }
    const wkt_parameter_list list = child_parameters(node);
    if (reader.read_nadcon_shift(list, slot, authority("ORV", 59))) check(slot != nullptr);
    if (reader.read_ntv2_shift(list, slot, authority("EPSG", 9282))) check(slot != nullptr);
    if (reader.message.size() > (1u << 20)) reader.message.clear();
}

void walk(wkt_reader& reader, const wkt_object& node, int depth) {
    run_on_node(reader, node);
    if (depth > 16) return;
    for (const wkt_object& c : node.children()) walk(reader, c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::uint8_t* p = data;
    std::size_t n = size;
    wkt_reader reader;

    // A CONCAT_MT of generated PARAM_MT nodes, inside a DATUM inside a GEOGCS.
    std::string concat = "CONCAT_MT[";
    const int count = take<std::uint8_t>(p, n) % 5;
    for (int k = 0; k < count; ++k) {
        concat += (k ? "," : "") + std::string(nodes[take<std::uint8_t>(p, n) % (sizeof nodes / sizeof *nodes)]) +
                  parameters_text(p, n) + "]";
    }
    concat += "]";
    const std::string text = "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"e\"," + std::to_string(take<double>(p, n)) + "," +
                             std::to_string(take<double>(p, n)) + "]," + concat + "],PRIMEM[\"p\"," +
                             std::to_string(take<double>(p, n)) + "]]";
    const wkt_object tree(text);
    walk(reader, tree, 0);
    const const_wkt_object doc(text);
    run_on_node(reader, doc);

    // The input itself as WKT: every node goes through every builder.
    reader.message.clear();
    walk(reader, wkt_object(raw), 0);
    return 0;
}
