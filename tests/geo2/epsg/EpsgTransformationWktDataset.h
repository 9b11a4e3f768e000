#pragma once
// The CRS composers' dataset with transformations beside it (codes 84xx,
// usages 85xx): one per method family, the file-parameter and message
// edges, the worked examples, geoid models and vertical offsets.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/geo2/epsg/EpsgCrsWktDataset.h"

namespace Orv::geo2::test {

struct transformation_row {
    std::int64_t code;
    const char* name;
    std::int64_t method, source, target;
    double accuracy;
    int usages;
};

struct parameter_row {
    std::int64_t operation, parameter;
    double value;
    const char* file;  // empty for a number
    std::int64_t unit;
};

inline void add_transformation_wkt_rows(epsg_dataset_builder& b) {
    using i = std::int64_t;
    const struct {
        i code;
        const char* name;
        const char* type;
        i target;
        double factor_b, factor_c;
    } units[] = {
        {1030, "parts per billion per year", "scale", 1036, 1.0, 31556925445000000.0},
    };
    for (const auto& u : units) add_unit(b, u.code, u.name, u.type, u.target, u.factor_b, u.factor_c);
    // A geoid's vertical CRS, and a geographic 2D CRS on the 3D WGS 84.
    b.add("epsg_datum", {{"datum_code", i{1027}},
                         {"datum_name", std::string("EGM2008 geoid")},
                         {"datum_type", std::string("vertical")},
                         {"deprecated", i{0}}});
    add_usage(b, 8500, "epsg_datum", 1027, 1262, 1027);
    add_crs(b, 3855, "EGM2008 height", "vertical", i{6499}, i{1027});
    add_crs(b, 8431, "WGS 84", "geographic 2D", i{6422}, i{6326}, i{4979});

    const struct {
        i code;
        const char* name;
    } methods[] = {
        {9636, "Molodensky-Badekas (CF geog2D domain)"},
        {1054, "Time-dependent Position Vector tfm (geog2D)"},
        {1057, "Time-dependent Coordinate Frame rotation (geog2D)"},
        {1053, "Time-dependent Position Vector tfm (geocentric)"},
        {9613, "NADCON"},
        {9619, "Geographic2D offsets"},
        {9660, "Geographic3D offsets"},
        {9618, "Geographic2D with Height Offsets"},
        {1025, "Geographic3D to GravityRelatedHeight (EGM2008)"},
        {9616, "Vertical Offset"},
    };
    for (const auto& m : methods) add_method(b, m.code, m.name);
    const struct {
        i code;
        const char* name;
    } parameters[] = {
        {8601, "Latitude offset"},
        {8603, "Vertical Offset"},
        {8617, "Ordinate 1 of evaluation point"},
        {8618, "Ordinate 2 of evaluation point"},
        {8667, "Ordinate 3 of evaluation point"},
        {1040, "Rate of change of X-axis translation"},
        {1041, "Rate of change of Y-axis translation"},
        {1042, "Rate of change of Z-axis translation"},
        {1043, "Rate of change of X-axis rotation"},
        {1046, "Rate of change of Scale difference"},
        // After the fixture's row of the same code, so this name is cached.
        {1047, "Parameter reference epoch"},
        {1049, "Transformation reference epoch"},
        {8657, "Latitude difference file"},
        {8658, "Longitude difference file"},
        {8666, "Geoid (height correction) model file"},
        {8699, "Test extra parameter"},
    };
    for (const auto& p : parameters) {
        b.add("epsg_coordoperationparam",
              {{"parameter_code", p.code}, {"parameter_name", std::string(p.name)}, {"deprecated", i{0}}});
    }

    const transformation_row transformations[] = {
        {8401, "ED50 to WGS 84 (1)", 9603, 4230, 4326, 5.0, 1},
        {8402, "Test position vector", 9606, 4230, 4326, 1.0, 1},
        {8403, "Test coordinate frame", 9607, 4258, 4326, 0.1, 1},
        {8404, "Test Molodensky-Badekas", 9636, 4230, 4326, 1.0, 1},
        {8405, "Test time-dependent position vector", 1054, 4258, 4326, 0.01, 1},
        {8406, "Test time-dependent coordinate frame", 1057, 4258, 4326, 0.01, 1},
        {8407, "Test geocentric time-dependent", 1053, 4978, 4979, 0.01, 1},
        {8408, "Test NADCON", 9613, 4269, 4326, 0.15, 1},
        {8409, "Test NTv2", 9615, 4230, 4326, 0.5, 1},
        {8411, "Test files without names", 9615, 4230, 4326, 0.5, 1},
        {8412, "Test geographic offset", 9619, 4230, 4326, 5.0, 1},
        {8413, "Test geographic offset 3D", 9660, 4230, 4326, 5.0, 1},
        {8414, "Test no keyword", 9618, 4230, 4326, 1.0, 1},
        {8415, "Test unnamed method", 9798, 4230, 4326, 1.0, 1},
        {8416, "Test messages twice", 9603, 7612, 4326, 1.0, 2},
        {3858, "WGS 84 to EGM2008 height (1)", 1025, 4979, 3855, 1.0, 1},
        {8420, "Test vertical offset", 9616, 5714, 5621, 0.0, 1},
        {8421, "Test vertical offset in feet", 9616, 5714, 5621, 0.0, 1},
        {8422, "Test geoid unknown file", 1025, 4979, 3855, 1.0, 1},
        {8423, "Test geoid bin", 1025, 4937, 3855, 1.0, 1},
        {8424, "Test geoid two usages", 1025, 4979, 3855, 1.0, 2},
    };
    i usage = 8501;
    for (const transformation_row& t : transformations) {
        add_transformation(b, t.code, t.name, t.method, t.source, t.target, t.accuracy);
        for (int k = 0; k < t.usages; ++k) add_usage(b, usage++, "epsg_coordoperation", t.code, 1262, 1027);
    }
    const parameter_row values[] = {
        {8401, 8605, -87.0, "", 9001}, {8401, 8606, -98.0, "", 9001}, {8401, 8607, -121.0, "", 9001},
        // Microradians and parts per billion; 8694 has no cached name.
        {8402, 8605, 565.04, "", 9001}, {8402, 8606, 49.91, "", 9001}, {8402, 8607, 465.84, "", 9001},
        {8402, 8608, 2.0, "", 9109},    {8402, 8609, 0.0, "", 9109},   {8402, 8610, -1.0, "", 9109},
        {8402, 8611, 4812.0, "", 1028}, {8402, 8694, 7.0, "", 9001},
        // A translation in feet.
        {8403, 8605, 1.0, "", 9002},    {8403, 8606, 0.0, "", 9001},   {8403, 8607, 0.0, "", 9001},
        {8403, 8608, 0.1, "", 9104},    {8403, 8609, 0.2, "", 9104},   {8403, 8610, -0.3, "", 9104},
        {8403, 8611, 1.2, "", 9202},
        {8404, 8605, -270.933, "", 9001}, {8404, 8606, 115.599, "", 9001}, {8404, 8607, -360.226, "", 9001},
        {8404, 8608, -5.266, "", 9104},   {8404, 8609, -1.238, "", 9104},  {8404, 8610, 2.381, "", 9104},
        {8404, 8611, -5.109, "", 9202},   {8404, 8617, 2464351.59, "", 9001},
        {8404, 8618, -5783466.61, "", 9001}, {8404, 8667, 974809.81, "", 9002},
        // Rates in millimetres and parts per billion per year.
        {8405, 8605, 0.01, "", 9001},   {8405, 8606, -0.02, "", 9001}, {8405, 8607, 0.03, "", 9001},
        {8405, 1040, 1.5, "", 1027},    {8405, 1041, -0.5, "", 1027},  {8405, 1042, 2.0, "", 1042},
        {8405, 1043, 0.0001, "", 1043}, {8405, 1046, 0.1, "", 1030},   {8405, 1047, 2010.0, "", 1029},
        {8406, 8605, 1.0, "", 9001},    {8406, 8606, 2.0, "", 9001},   {8406, 8607, 3.0, "", 9001},
        {8406, 1040, 1.5, "", 1027},    {8406, 1049, 2020.0, "", 1029},
        {8407, 8605, 0.01, "", 9001},   {8407, 1040, 1.5, "", 1027},   {8407, 1047, 2010.0, "", 1029},
        {8407, 8699, 0.5, "", 9201},
        {8408, 8657, 0.0, "conus.las", 0}, {8408, 8658, 0.0, "conus.los", 0},
        {8409, 8656, 0.0, "ntv2_0.gsb", 0},
        // Named by their endings; the last one's ending is not known.
        {8411, 8697, 0.0, "a.las", 0}, {8411, 8698, 0.0, "b.los", 0}, {8411, 8696, 0.0, "c.bin", 0},
        {8411, 8695, 0.0, "d.LAS", 0},
        {8412, 8601, -18.0, "", 9104},  {8412, 8602, 4.4, "", 9104},
        // Sexagesimal 0 00 18 and a height in feet.
        {8413, 8601, 0.0018, "", 9110}, {8413, 8602, -2.5, "", 9104},  {8413, 8603, 10.0, "", 9002},
        {8414, 8601, 1.0, "", 9104},
        {8415, 8605, 1.0, "", 9001},
        {8416, 8605, 1.0, "", 9001},
        {3858, 8666, 0.0, "egm08_25.gtx", 0},
        {8420, 8603, 0.3, "", 9001},
        {8421, 8603, 1.0, "", 9002},
        {8422, 8666, 0.0, "geoid.xyz", 0},
        {8423, 8666, 0.0, "geoid.bin", 0},
        {8424, 8666, 0.0, "egm08_25.gtx", 0},
    };
    for (const parameter_row& v : values) {
        const std::string file = v.file;
        b.add("epsg_coordoperationparamvalue",
              {{"coord_op_code", v.operation},
               {"parameter_code", v.parameter},
               {"parameter_value", file.empty() ? sql_value(v.value) : sql_null},
               {"param_value_file_ref", file.empty() ? sql_null : sql_value(file)},
               {"uom_code", v.unit == 0 ? sql_null : sql_value(v.unit)}});
    }
}

inline epsg_dataset_builder transformation_wkt_dataset() {
    epsg_dataset_builder b = crs_wkt_dataset();
    add_transformation_wkt_rows(b);
    return b;
}

}  // namespace Orv::geo2::test
