// The transformation and projection writers on what the reader builds from
// the input's WKT, and on objects made from the input's numbers: nothing
// throws or crashes, and a written element always parses again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;
using OrvFuzz::take;

void check(bool condition, const char* what) { OrvFuzz::check(condition, "fuzz_wkt_transformation_writer", what); }

void parses(const std::string& text) {
    if (text.empty()) return;
    wkt_object tree;
    check(tree.parse(text), "a written element parses");
}

std::unique_ptr<transformation> read(const wkt_object& node) {
    wkt_reader reader;
    std::unique_ptr<transformation> out;
    const geodetic_datum source("source", datum_ellipsoid::wgs_84(), datum_meridian::greenwich());
    const geodetic_datum target("target", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    if (node.keyword() == "CONCAT_MT")
        reader.read_grid_transformation(node, out);
    else
        reader.read_transformation(node, out, source, target, authority());
    return out;
}

void write_all(const transformation* t) {
    wkt_writer writer(0);
    parses(writer.transformation_wkt(t, true));
    const std::string text = writer.transformation_wkt(t, false);
    parses(text);
    if (const auto* m = dynamic_cast<const transformation_matrix*>(t)) {
        parses(writer.helmert_wkt(m));
        wkt_object node;
        writer.write_seven_parameter_helmert(m, node);
        parses(node.to_string());
    }
    if (const auto* p = dynamic_cast<const transformation_polynomial*>(t)) parses(writer.polynomial_wkt(p));
    if (const auto* g = dynamic_cast<const transformation_grid*>(t)) parses(writer.grid_shift_wkt(g->grid_shift()));
}

double number(const std::uint8_t*& data, std::size_t& size) {
    switch (take<std::uint8_t>(data, size) % 4) {
        case 0: return take<double>(data, size);
        case 1: return 0.0;
        case 2: return 1.0;
        default: return take<std::int16_t>(data, size) / 16.0;
    }
}

unit_of_measure unit(const std::uint8_t*& data, std::size_t& size) {
    switch (take<std::uint8_t>(data, size) % 6) {
        case 0: return unit_of_measure::meter();
        case 1: return unit_of_measure::foot();
        case 2: return unit_of_measure::arcsecond();
        case 3: return unit_of_measure::degree();
        case 4: return unit_of_measure::part_per_million();
        default: return unit_of_measure(number(data, size), take<std::uint8_t>(data, size) % 4);
    }
}

void from_numbers(const std::uint8_t*& data, std::size_t& size) {
    transformation_matrix m(number(data, size), number(data, size), number(data, size), number(data, size),
                            number(data, size), number(data, size), number(data, size), number(data, size),
                            number(data, size), number(data, size), unit(data, size), unit(data, size),
                            unit(data, size), take<std::uint8_t>(data, size) % 2, take<std::uint8_t>(data, size) % 3);
    if (take<std::uint8_t>(data, size) & 1) m.set_method_authority(authority("EPSG", take<std::int16_t>(data, size)));
    if (take<std::uint8_t>(data, size) & 1) m.set_heights(number(data, size), number(data, size));
    write_all(&m);

    std::vector<double> a(take<std::uint8_t>(data, size) % 40), b(take<std::uint8_t>(data, size) % 40);
    for (double& v : a) v = number(data, size);
    for (double& v : b) v = number(data, size);
    const std::int32_t variants[] = {0, 1, 2, 3, 1041, 7};
    const transformation_polynomial p(variants[take<std::uint8_t>(data, size) % 6], a, b, number(data, size),
                                      number(data, size), number(data, size), number(data, size), number(data, size),
                                      area_of_use<double>(number(data, size), number(data, size), number(data, size),
                                                          number(data, size)),
                                      std::make_unique<transformation_matrix>(m));
    write_all(&p);

    transformation_geographic g(number(data, size), number(data, size), number(data, size));
    g.set_variant(take<std::int8_t>(data, size) % 6, false);
    g.set_angular_unit(unit(data, size));
    g.set_linear_unit(unit(data, size));
    write_all(&g);

    shift_grid s;
    s.coordinate_kind = take<std::uint16_t>(data, size);
    s.interpolation = take<std::int8_t>(data, size) % 4;
    s.file_format = take<std::int8_t>(data, size) % 24;
    s.unit_factors = {number(data, size), number(data, size), number(data, size)};
    const char* files[] = {"", "a.gsb", "b.las"};
    s.first_file = files[take<std::uint8_t>(data, size) % 3];
    s.second_file = files[take<std::uint8_t>(data, size) % 3];
    s.third_file = files[take<std::uint8_t>(data, size) % 3];
    transformation_grid grid(take<std::int8_t>(data, size), &s, &m);
    write_all(&grid);

    // Projection parameters by class, id, value and unit.
    std::unique_ptr<map_projection> projections[] = {
        std::make_unique<transverse_mercator>(), std::make_unique<transverse_mercator_south>(),
        std::make_unique<lambert_conic_conformal_1sp_west>(), std::make_unique<mercator>(),
        std::make_unique<hotine_oblique_mercator>()};
    wkt_writer extended(1);
    for (auto& projection : projections) {
        projection->set_variant(take<std::int8_t>(data, size) % 4, false);
        projection->set_axis_orientation(take<std::int8_t>(data, size) % 4, false);
        projection->set_angular_unit(unit(data, size));
        projection->set_linear_unit(unit(data, size));
        const std::int32_t id = take<std::uint8_t>(data, size) % 30;
        parses(extended.projection_parameter_wkt(*projection, id, number(data, size)));
        parses(extended.projection_wkt(*projection, true));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* p = data;
    std::size_t n = size;
    from_numbers(p, n);

    // The input as WKT: every top-level node the reader builds is written.
    const std::string text(reinterpret_cast<const char*>(data), size);
    wkt_object tree;
    if (!tree.parse(text)) return 0;
    for (const wkt_object& node : tree.children()) {
        const std::unique_ptr<transformation> t = read(node);
        if (!t) continue;
        write_all(t.get());
    }
    return 0;
}
