#pragma once
// The fixture with the rows the CRS composers need beside it: datum usages,
// the worked-example CRSs and synthetic CRSs (codes 76xx) for each edge.

#include <cstdint>
#include <string>

#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2::test {

inline void add_crs_wkt_rows(epsg_dataset_builder& b) {
    using i = std::int64_t;
    const sql_value n = sql_null;
    // Units the TOWGS84 conversion meets in the dataset.
    const struct {
        i code;
        const char* name;
        const char* type;
        i target;
        double factor_b, factor_c;
    } units[] = {
        {9109, "microradian", "angle", 9101, 1.0, 1000000.0},
        {1031, "milliarc-second", "angle", 9101, 3.14159265358979, 648000000.0},
        {1028, "parts per billion", "scale", 9201, 1.0, 1000000000.0},
        {9301, "British chain (Sears 1922 truncated)", "length", 9001, 20.116756, 1.0},
    };
    for (const auto& u : units) add_unit(b, u.code, u.name, u.type, u.target, u.factor_b, u.factor_c);
    const struct {
        i code;
        const char* name;
        const char* type;
        sql_value ellipsoid, meridian;
    } datums[] = {
        {6289, "Amersfoort", "geodetic", i{7004}, i{8901}},
        {6314, "Deutsches Hauptdreiecksnetz", "geodetic", i{7004}, i{8901}},
        {5109, "Normaal Amsterdams Peil", "vertical", n, n},
        {7650, "Test chart datum", "vertical", n, n},
        {7651, "Test datum, no spheroid", "geodetic", i{7999}, i{8999}},
    };
    for (const auto& d : datums) {
        b.add("epsg_datum", {{"datum_code", d.code},
                             {"datum_name", std::string(d.name)},
                             {"datum_type", std::string(d.type)},
                             {"ellipsoid_code", d.ellipsoid},
                             {"prime_meridian_code", d.meridian},
                             {"deprecated", i{0}}});
    }
    b.add("epsg_scope", {{"scope_code", i{7690}}, {"scope", std::string("Hydrography and nautical charting.")},
                         {"deprecated", i{0}}});
    // The datum row query reads the scope through the usage records.
    i usage = 7700;
    for (const i datum : {6326, 6258, 6230, 6275, 6807, 6269, 6289, 6314, 5109, 5100, 7651}) {
        add_usage(b, usage++, "epsg_datum", datum, 1262, 1027);
    }
    add_usage(b, usage++, "epsg_datum", 7650, 1262, 7690);

    const struct {
        i code;
        const char* name;
        const char* type;
        i dimension;
    } systems[] = {
        {7660, "Vertical CS. Axis: depth (D). Orientation: down.", "vertical", 1},
        {7661, "Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north. UoM: grad.", "ellipsoidal", 2},
        {7662, "Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north, east. UoM: sexagesimal DMS.",
         "ellipsoidal", 2},
    };
    for (const auto& s : systems) {
        b.add("epsg_coordinatesystem", {{"coord_sys_code", s.code},
                                        {"coord_sys_name", std::string(s.name)},
                                        {"coord_sys_type", std::string(s.type)},
                                        {"dimension", s.dimension},
                                        {"deprecated", i{0}}});
    }

    add_crs(b, 4937, "ETRS89", "geographic 3D", i{6423}, i{6258});
    add_crs(b, 4289, "Amersfoort", "geographic 2D", i{6422}, i{6289});
    add_crs(b, 4314, "DHDN", "geographic 2D", i{6422}, i{6314});
    add_crs(b, 28992, "Amersfoort / RD New", "projected", i{4400}, n, i{4289}, i{19914});
    add_crs(b, 27572, "NTF (Paris) / Lambert zone II", "projected", i{4400}, n, i{4807}, i{18082});
    add_crs(b, 5709, "NAP height", "vertical", i{6499}, i{5109});
    add_crs(b, 7415, "Amersfoort / RD New + NAP height", "compound", n, n, n, n, i{28992}, i{5709});
    // Synthetic edges.
    add_crs(b, 7601, "Test engineering", "engineering", i{4400}, i{9315});
    add_crs(b, 7602, "Test / unnamed method", "projected", i{4400}, n, i{4326}, i{7682});
    add_crs(b, 7603, "Test / over 3D", "projected", i{4400}, n, i{4979}, i{16031});
    add_crs(b, 7604, "Test 3D + MSL height", "compound", n, n, n, n, i{4979}, i{5714});
    add_crs(b, 7605, "WGS 84 + empty vertical", "compound", n, n, n, n, i{4326}, i{7606});
    add_crs(b, 7606, "Test vertical, no datum code", "vertical", i{6499}, n);
    add_crs(b, 7607, "Test / unsupported + MSL height", "compound", n, n, n, n, i{7608}, i{5714});
    add_crs(b, 7608, "Test / unsupported", "projected", i{4400}, n, i{4326}, i{7683});
    add_crs(b, 7609, "Test vertical, datum without row", "vertical", i{6499}, i{7698});
    add_crs(b, 7610, "Test depth", "vertical", i{7660}, i{7650});
    add_crs(b, 7611, "Test unequal axes", "geographic 2D", i{7661}, i{6230});
    add_crs(b, 7612, "Test no spheroid", "geographic 2D", i{6422}, i{7651});
    add_crs(b, 7613, "Test / no base", "projected", i{4400}, n, i{7699}, i{16031});
    add_crs(b, 7614, "Test / no method", "projected", i{4400}, n, i{4326}, i{7684});
    add_crs(b, 7616, "Test + missing horizontal", "compound", n, n, n, n, i{7699}, i{5714});
    add_crs(b, 7617, "Test sexagesimal axes", "geographic 2D", i{7662}, i{6230});
    add_crs(b, 7618, "Test / chains", "projected", i{4400}, n, i{4326}, i{7685});

    const struct {
        i code;
        const char* name;
        i method;
    } conversions[] = {
        {19914, "RD New", 9809}, {18082, "Lambert zone II", 9801}, {7682, "Test unnamed", 7690},
        {7683, "Test unsupported", 7691}, {7685, "Test chains", 9807},
    };
    for (const auto& c : conversions) {
        add_usage(b, c.code + 100000, "epsg_coordoperation", c.code, 1262, 1024);
        b.add("epsg_coordoperation", {{"coord_op_code", c.code},
                                      {"coord_op_name", std::string(c.name)},
                                      {"coord_op_type", std::string("conversion")},
                                      {"coord_op_method_code", c.method},
                                      {"show_operation", i{1}},
                                      {"deprecated", i{0}}});
    }
    // 7690 has no method row; 7691 has one whose name cleans to nothing.
    add_method(b, 9809, "Oblique Stereographic");
    add_method(b, 9801, "Lambert Conic Conformal (1SP)");
    add_method(b, 7691, "");
    const struct {
        i op, method, parameter;
        double value;
        i unit;
    } values[] = {
        // Sexagesimal degrees: 52 09 22.178 and 5 23 15.500.
        {19914, 9809, 8801, 52.0922178, 9110}, {19914, 9809, 8802, 5.23155, 9110},
        {19914, 9809, 8805, 0.9999079, 9201},  {19914, 9809, 8806, 155000.0, 9001},
        {19914, 9809, 8807, 463000.0, 9001},   {18082, 9801, 8801, 52.0, 9105},
        {18082, 9801, 8802, 0.0, 9105},        {18082, 9801, 8805, 0.99987742, 9201},
        {18082, 9801, 8806, 600000.0, 9001},   {18082, 9801, 8807, 2200000.0, 9001},
        {7685, 9807, 8805, 0.99984, 9201},     {7685, 9807, 8806, 40000.0, 9301},
    };
    for (const auto& v : values) {
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", v.op},
                                                {"coord_op_method_code", v.method},
                                                {"parameter_code", v.parameter},
                                                {"parameter_value", v.value},
                                                {"uom_code", v.unit}});
    }
}

// Geographic CRSs 7620.. on datum 6230, each with one Helmert
// transformation to WGS 84 (7720..): the TOWGS84 cases.
struct towgs84_case {
    std::int64_t crs;
    std::int64_t method;
    double values[7];
    std::int64_t units[3];  // translations, rotations, scale
};

inline constexpr towgs84_case towgs84_cases[] = {
    {7620, 9603, {598.1, 73.7, 418.2, 0, 0, 0, 0}, {9001, 9104, 9202}},
    {7621, 9606, {565.2369, 50.0087, 465.658, -0.406857, 0.350733, -1.87035, 4.0812}, {9001, 9104, 9202}},
    {7622, 9607, {-89.5, -93.8, -123.1, 0.1, -0.2, 0.156, 1.2}, {9001, 9104, 9202}},
    {7623, 1032, {1, 2, 3, 0.5, -0.25, 2, 0}, {9001, 9104, 9202}},
    {7624, 1038, {1, 2, 3, 0.5, -0.25, 2, 0}, {9001, 9104, 9202}},
    {7625, 9606, {1, 2, 3, 4.84813681109536, 0, -9.69627362219072, 0}, {9001, 9109, 9202}},
    {7626, 9606, {1, 2, 3, 4.84813681109536e-06, 0, 0, 1500}, {9001, 9101, 1028}},
    {7627, 9606, {1, 2, 3, 250, 0, 0, 0}, {9001, 1031, 9202}},
};

inline void add_towgs84_rows(epsg_dataset_builder& b) {
    using i = std::int64_t;
    for (const towgs84_case& c : towgs84_cases) {
        const i op = c.crs + 100;
        add_crs(b, c.crs, "Test TOWGS84 " + std::to_string(c.method), "geographic 2D", i{6422}, i{6230});
        add_transformation(b, op, "Test to WGS 84", c.method, c.crs, 4326, 1.0);
        add_usage(b, op + 1000, "epsg_coordoperation", op, 1262, 1027);
        const int count = c.method == 9603 ? 3 : 7;
        for (int k = 0; k < count; ++k) {
            b.add("epsg_coordoperationparamvalue", {{"coord_op_code", op},
                                                    {"coord_op_method_code", c.method},
                                                    {"parameter_code", i{8605 + k}},
                                                    {"parameter_value", c.values[k]},
                                                    {"uom_code", c.units[k < 3 ? 0 : k < 6 ? 1 : 2]}});
        }
    }
}

inline epsg_dataset_builder crs_wkt_dataset() {
    epsg_dataset_builder b = epsg_fixture();
    add_crs_wkt_rows(b);
    add_towgs84_rows(b);
    return b;
}

}  // namespace Orv::geo2::test
