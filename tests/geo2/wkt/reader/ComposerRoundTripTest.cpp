// The EPSG composers' text read back by the WKT reader: every geographic,
// projected and compound CRS of the fixture and of PROJ's proj.db converted
// into the dataset schema gives the dataset's own ellipsoid, prime meridian
// and units, the projection as composed, the vertical datum and TOWGS84.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <random>
#include <set>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/wkt/ProjectionFactory.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/epsg/EpsgCrsWktDataset.h"
#include "tests/geo2/epsg/EpsgTransformationWktDataset.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2::test {
namespace {

using wkt::wkt_object;
using wkt::wkt_reader;

constexpr double pi = 3.14159265358979323846;

bool near_relative(double actual, double expected, double tolerance = 1e-12) {
    if (expected == 0.0) return std::fabs(actual) <= tolerance;
    return std::fabs(actual - expected) <= tolerance * std::fabs(expected);
}

// The dataset read straight through SQLite: the oracle of the round trip.
struct dataset_tables {
    struct crs {
        std::string kind, name;
        std::int64_t datum = 0, base = 0, horizontal = 0, vertical = 0;
    };
    struct datum {
        std::string name;
        std::int64_t ellipsoid = 0, meridian = 0;
    };
    struct ellipsoid {
        double a = 0, inverse_flattening = 0, b = 0;
        std::int64_t unit = 0;
    };
    struct meridian {
        double longitude = 0;
        std::int64_t unit = 0;
    };
    struct unit {
        double b = 0, c = 0;
    };
    struct operation {
        std::int64_t method = 0, source = 0, target = 0;
        std::map<std::int64_t, std::pair<double, std::int64_t>> values;  // parameter: value, unit
    };
    std::map<std::int64_t, crs> crss;
    std::map<std::int64_t, operation> operations;
    std::map<std::int64_t, datum> datums;
    std::map<std::int64_t, ellipsoid> ellipsoids;
    std::map<std::int64_t, meridian> meridians;
    std::map<std::int64_t, unit> units;

    explicit dataset_tables(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        const auto rows = [db](const char* sql, auto&& f) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK)
                while (sqlite3_step(s) == SQLITE_ROW) f(s);
            sqlite3_finalize(s);
        };
        const auto text = [](sqlite3_stmt* s, int i) {
            const unsigned char* t = sqlite3_column_text(s, i);
            return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t));
        };
        rows("SELECT coord_ref_sys_code, coord_ref_sys_kind, datum_code, base_crs_code, cmpd_horizcrs_code, "
             "cmpd_vertcrs_code, coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE deprecated = 0",
             [&](sqlite3_stmt* s) {
                 crss[sqlite3_column_int64(s, 0)] = {text(s, 1), text(s, 6), sqlite3_column_int64(s, 2),
                                                     sqlite3_column_int64(s, 3), sqlite3_column_int64(s, 4),
                                                     sqlite3_column_int64(s, 5)};
             });
        rows("SELECT coord_op_code, coord_op_method_code, source_crs_code, target_crs_code FROM epsg_coordoperation "
             "WHERE coord_op_type = 'transformation' AND deprecated = 0",
             [&](sqlite3_stmt* s) {
                 operations[sqlite3_column_int64(s, 0)] = {sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
                                                           sqlite3_column_int64(s, 3), {}};
             });
        rows("SELECT coord_op_code, parameter_code, parameter_value, uom_code FROM epsg_coordoperationparamvalue "
             "WHERE parameter_value IS NOT NULL",
             [&](sqlite3_stmt* s) {
                 const auto o = operations.find(sqlite3_column_int64(s, 0));
                 if (o != operations.end())
                     o->second.values[sqlite3_column_int64(s, 1)] = {sqlite3_column_double(s, 2),
                                                                     sqlite3_column_int64(s, 3)};
             });
        rows("SELECT datum_code, datum_name, ellipsoid_code, prime_meridian_code FROM epsg_datum",
             [&](sqlite3_stmt* s) {
                 datums[sqlite3_column_int64(s, 0)] = {text(s, 1), sqlite3_column_int64(s, 2),
                                                       sqlite3_column_int64(s, 3)};
             });
        rows("SELECT ellipsoid_code, semi_major_axis, inv_flattening, semi_minor_axis, uom_code FROM epsg_ellipsoid",
             [&](sqlite3_stmt* s) {
                 ellipsoids[sqlite3_column_int64(s, 0)] = {sqlite3_column_double(s, 1), sqlite3_column_double(s, 2),
                                                           sqlite3_column_double(s, 3), sqlite3_column_int64(s, 4)};
             });
        rows("SELECT prime_meridian_code, greenwich_longitude, uom_code FROM epsg_primemeridian",
             [&](sqlite3_stmt* s) {
                 meridians[sqlite3_column_int64(s, 0)] = {sqlite3_column_double(s, 1), sqlite3_column_int64(s, 2)};
             });
        rows("SELECT uom_code, factor_b, factor_c FROM epsg_unitofmeasure", [&](sqlite3_stmt* s) {
            units[sqlite3_column_int64(s, 0)] = {sqlite3_column_double(s, 1), sqlite3_column_double(s, 2)};
        });
        sqlite3_close(db);
    }

    double factor(std::int64_t code) const {
        const auto u = units.find(code);
        return u == units.end() || u->second.c == 0 ? 0.0 : u->second.b / u->second.c;
    }
    // The geodetic datum under a CRS, through base and horizontal CRSs.
    std::int64_t geodetic_datum(std::int64_t code, int depth = 0) const {
        const auto c = crss.find(code);
        if (c == crss.end() || depth > 4) return 0;
        if (c->second.kind == "compound") return geodetic_datum(c->second.horizontal, depth + 1);
        if (c->second.datum != 0) return c->second.datum;
        return geodetic_datum(c->second.base, depth + 1);
    }
    // A parameter value in the target unit; false when the operation lacks it.
    bool value_in(const operation& o, std::int64_t parameter, std::int64_t target, double& out) const {
        const auto v = o.values.find(parameter);
        if (v == o.values.end()) return false;
        const auto [value, unit] = v->second;
        if (unit == target) {
            out = value;
        } else if (unit == 9110) {
            out = packed_dms(value) * (pi / 180.0) / factor(target);
        } else {
            out = value * factor(unit) / factor(target);
        }
        return true;
    }
    double meridian_radians(const meridian& m) const {
        if (m.unit == 9110) return packed_dms(m.longitude) * pi / 180.0;
        return m.longitude * factor(m.unit);
    }
};

// One kind of difference, with a few codes as examples.
struct tally {
    std::map<std::string, std::vector<std::int64_t>> cases;
    void add(const std::string& what, std::int64_t code) { cases[what].push_back(code); }
    std::size_t count(const std::string& what) const {
        const auto c = cases.find(what);
        return c == cases.end() ? 0 : c->second.size();
    }
    std::string summary() const {
        std::string out;
        for (const auto& [what, codes] : cases) {
            out += "  " + what + ": " + std::to_string(codes.size()) + " (e.g.";
            for (std::size_t i = 0; i < codes.size() && i < 6; ++i) out += " " + std::to_string(codes[i]);
            out += ")\n";
        }
        return out;
    }
};

// The first UNIT's AUTHORITY code among a node's children; 0 when none.
std::int64_t unit_code(const wkt_object& node) {
    const wkt_object* unit = node.child("UNIT");
    if (unit == nullptr) return 0;
    const wkt_object* a = unit->child("AUTHORITY");
    return a == nullptr || a->value_count() < 2 ? 0 : Orv::string_to_int(a->value_string(1), 0);
}

void check_projection(const wkt_object& projcs, const coordinate_manager& manager, const dataset_tables& data,
                      std::int64_t code, tally& t) {
    // The projection holds each written PARAMETER it takes, in radians and
    // metres, under the method's name.
    const map_projection* p = manager.get_map_projection();
    if (p == nullptr) return t.add("no map projection", code);
    const wkt_object* method = projcs.child("PROJECTION");
    if (method == nullptr || p->name() != method->name()) t.add("projection method name", code);
    int written_count = 0, compared = 0;
    for (const wkt_object& child : projcs.children()) {
        if (!child.keyword_is("PARAMETER") || child.value_count() < 2) continue;
        ++written_count;
        std::string name = Orv::to_lower(child.value_string(0));
        std::replace(name.begin(), name.end(), ' ', '_');
        int n = 7;
        while (n <= 25 && projection_parameter_wkt_name(projection_parameter_id_t{n}) != name) ++n;
        const projection_parameter_id_t id{n};
        if (n > 25 || !p->is_set(id)) continue;  // a parameter the class does not keep under that id
        double written = Orv::string_to_double(child.value_string(1), 0.0);
        // A written zero scale factor reads as 1.
        if (name == "scale_factor" && written == 0.0) written = 1.0;
        // The westing and southing classes hold their false origin negated.
        const bool south = typeid(*p) == typeid(transverse_mercator_south) && p->axis_orientation() == 2;
        const bool west = typeid(*p) == typeid(lambert_conic_conformal_1sp_west) && p->axis_orientation() == 3;
        if (n == 9 || n == 10) written *= p->linear_unit().factor() * (south || (west && n == 9) ? -1.0 : 1.0);
        if (n == 18) written *= p->linear_unit().factor();
        if (n == 7 || n == 8 || (n >= 12 && n <= 15)) written *= p->angular_unit().factor();
        ++compared;
        if (!near_relative(p->value(id), written, 1e-12)) t.add("parameter " + name + " value", code);
    }
    // Parameters written but none of them compared: the check saw nothing.
    if (written_count > 0 && compared == 0) t.add("no parameter compared", code);
    const double unit = data.factor(unit_code(projcs));
    if (unit == 0.0 || !near_relative(manager.linear_unit.factor(), unit)) t.add("linear unit factor", code);
    if (manager.linear_unit.type() != 1) t.add("linear unit type", code);
    if (code == 3395 && (wkt::has_web_mercator_hint(projcs.children()) || typeid(*p) == typeid(pseudo_mercator)))
        t.add("3395 read as pseudo-Mercator", code);
}

void check_towgs84(const wkt_object& geogcs, const coordinate_manager& manager, std::int64_t code, tally& t) {
    const wkt_object* towgs84 = geogcs.find("TOWGS84");
    if (towgs84 == nullptr) return;
    const transformation_matrix* m = nullptr;
    for (const transformation_definition& link : manager.transformation_definitions())
        if (link.source_datum().name() == geogcs.name())
            m = dynamic_cast<const transformation_matrix*>(link.transformation());
    if (m == nullptr) return t.add("TOWGS84 without its definition", code);
    double v[7];
    for (std::size_t i = 0; i < 7; ++i) v[i] = towgs84->value_double(i);
    const double read[7] = {m->translations().x, m->translations().y, m->translations().z, m->rotations().x,
                            m->rotations().y,    m->rotations().z,    m->scale_difference()};
    for (int i = 0; i < 7; ++i)
        if (!near_relative(read[i], v[i])) return t.add("TOWGS84 values", code);
    if (m->linear_unit().factor() != 1.0 || !near_relative(m->angular_unit().factor(), pi / 648000.0) ||
        m->scale_unit().factor() != 1e-6)
        t.add("TOWGS84 units", code);
}

// Reads one composed text and compares what the manager holds with the dataset.
void check_crs(const std::string& text, std::int64_t code, const dataset_tables& data, tally& t) {
    const wkt_object tree(text);
    if (!tree.is_root()) return t.add("composed text does not parse", code);
    const wkt_object& top = tree.children().front();
    // What the composer left out is its own suite's matter; these are listed.
    const wkt_object* composed_geogcs = top.keyword() == "GEOGCS" ? &top : top.find("GEOGCS");
    if (composed_geogcs != nullptr && composed_geogcs->child("DATUM") == nullptr)
        return t.add("composer wrote no DATUM", code);
    if (const wkt_object* projcs = top.find("PROJCS"); projcs != nullptr && projcs->child("PROJECTION") == nullptr)
        return t.add("composer wrote no PROJECTION", code);
    wkt_reader reader;
    coordinate_manager manager;
    if (!reader.read_coordinate_manager(tree, manager, false)) return t.add("read failed: " + reader.message, code);

    const std::int64_t datum_code = data.geodetic_datum(code);
    const auto d = data.datums.find(datum_code);
    const geodetic_datum* read = manager.get_datum(manager.current_datum_index());
    if (d == data.datums.end() || read == nullptr) return t.add("no geodetic datum", code);
    const auto e = data.ellipsoids.find(d->second.ellipsoid);
    if (e != data.ellipsoids.end()) {
        const double to_metre = data.factor(e->second.unit);
        const double a = e->second.a * to_metre;
        const double f = e->second.inverse_flattening != 0.0 ? 1.0 / e->second.inverse_flattening
                         : e->second.b != 0.0                ? (e->second.a - e->second.b) / e->second.a
                                                             : 0.0;
        if (!near_relative(read->ellipsoid().a(), a)) t.add("semi-major axis", code);
        if (!near_relative(read->ellipsoid().f(), f)) t.add("flattening", code);
    }
    const auto m = data.meridians.find(d->second.meridian);
    if (m != data.meridians.end() &&
        std::fabs(read->meridian().longitude() - data.meridian_radians(m->second)) > 1e-12)
        t.add("prime meridian", code);

    const wkt_object* geogcs = top.keyword() == "GEOGCS" ? &top : top.find("GEOGCS");
    if (geogcs == nullptr) return t.add("no GEOGCS composed", code);
    const double angular = data.factor(unit_code(*geogcs));
    if (angular == 0.0 || !near_relative(manager.angular_unit.factor(), angular)) t.add("angular unit factor", code);
    if (manager.angular_unit.type() != 2) t.add("angular unit type", code);
    check_towgs84(*geogcs, manager, code, t);

    if (const wkt_object* projcs = top.keyword() == "PROJCS" ? &top : top.find("PROJCS"))
        check_projection(*projcs, manager, data, code, t);

    const auto c = data.crss.find(code);
    if (c != data.crss.end() && c->second.kind == "compound") {
        const auto v = data.crss.find(c->second.vertical);
        const auto vd = v == data.crss.end() ? data.datums.end() : data.datums.find(v->second.datum);
        if (vd == data.datums.end()) return;
        if (manager.vertical_datums().size() != 1)
            t.add("compound without its vertical datum", code);
        else if (manager.vertical_datums()[0].datum().name() != vd->second.name)
            t.add("vertical datum name", code);
    }
}

// Composing takes some 50 ms a CRS under the sanitizers: with a sample
// below 1, CRSs are taken by a fixed-seed draw (named ones always).
tally round_trip(const std::string& path, const std::set<std::string>& kinds, std::size_t& read_count,
                 double sample = 1.0) {
    const dataset_tables data(path);
    epsg_database reader(path);
    tally t;
    read_count = 0;
    std::mt19937 draw(72);
    std::uniform_real_distribution<double> unit_interval(0.0, 1.0);
    const std::set<std::int64_t> always{3395, 3857, 27572, 27700, 2056, 28992, 32631, 5514, 3031};
    for (const auto& [code, crs] : data.crss) {
        if (kinds.count(crs.kind) == 0) continue;
        if (unit_interval(draw) >= sample && always.count(code) == 0) continue;
        for (const bool towgs84 : {false, true}) {
            std::string error;
            const std::string text = reader.crs_wkt(code, towgs84, 0, error);
            // The composer's own refusals are its suite's matter.
            if (text.empty()) continue;
            ++read_count;
            check_crs(text, code, data, t);
        }
    }
    return t;
}

// ---- transformations ----------------------------------------------------

// The class and level or variant the reader builds for an EPSG method; empty
// for a method it does not read.
std::string expected_class(std::int64_t method) {
    switch (method) {
        case 9603: case 1031: case 1035: return "matrix 1 pv 0";
        case 9607: case 1032: case 1038: return "matrix 2 pv 0";
        case 9606: case 1033: case 1037: return "matrix 2 pv 1";
        case 9636: case 1034: case 1039: return "matrix 3 pv 0";
        case 1061: case 1062: case 1063: return "matrix 3 pv 1";
        case 1056: case 1057: case 1058: return "epoch pv 0";
        case 1053: case 1054: case 1055: return "epoch pv 1";
        case 1066: return "epoch 3 pv 0";
        case 1065: return "epoch 3 pv 1";
        case 9604: return "geographic 1";
        case 9605: return "geographic 2";
        case 9619: case 9660: return "geographic 0";
        case 9613: case 9615: return "grid";
        case 9645: case 9646: case 9647: case 9648: return "polynomial";
        case 9620: return "norway";
        default: return std::string();
    }
}

std::string describe(const transformation* t) {
    if (t == nullptr) return "none";
    if (const auto* m = dynamic_cast<const transformation_matrix_epoch*>(t))
        return std::string("epoch ") + (m->epoch_mode() == 3 ? "3 " : "") + "pv " +
               std::to_string(m->rotation_convention());
    if (const auto* m = dynamic_cast<const transformation_matrix*>(t))
        return "matrix " + std::to_string(m->variant()) + " pv " + std::to_string(m->rotation_convention());
    if (dynamic_cast<const transformation_grid*>(t)) return "grid";
    if (dynamic_cast<const transformation_polynomial*>(t)) return "polynomial";
    if (dynamic_cast<const transformation_geographic*>(t)) return "geographic " + std::to_string(t->variant());
    if (dynamic_cast<const norway_offshore_transformation*>(t)) return "norway";
    return "other";
}

// Methods the composer writes in their stored sense whatever the sign.
bool is_stored_sense_method(std::int64_t method) {
    const auto in = [method](const auto& methods) {
        return std::find(methods.begin(), methods.end(), method) != methods.end();
    };
    return in(geocentric_transformation_methods) || in(grid_file_methods);
}

// The Helmert family's values: the reader's own, turned into the dataset's
// target units through the units it records.
void check_matrix_values(const transformation_matrix& m, const dataset_tables::operation& o,
                         const dataset_tables& data, double sign, std::int64_t code, tally& t) {
    struct value {
        std::int64_t parameter, target;
        double read;
        double read_factor;  // the reader's unit over the target unit
        bool fixed;          // kept by the reverse
    };
    const double linear = m.linear_unit().factor() / data.factor(9001);
    const double angular = m.angular_unit().factor() / data.factor(9104);
    const double scale = m.scale_unit().factor() / data.factor(9202);
    // A time-dependent set holds its parameters at the coordinate epoch in
    // use; the text gives them at the reference epoch.
    const auto* epoch = dynamic_cast<const transformation_matrix_epoch*>(&m);
    const vertex<double> translation = epoch ? epoch->translation_at_reference() : m.translations();
    const vertex<double> rotation = epoch ? epoch->rotation_at_reference() : m.rotations();
    const double scale_difference = epoch ? epoch->scale_at_reference() : m.scale_difference();
    std::vector<value> values{
        {8605, 9001, translation.x, linear, false}, {8606, 9001, translation.y, linear, false},
        {8607, 9001, translation.z, linear, false}, {8608, 9104, rotation.x, angular, false},
        {8609, 9104, rotation.y, angular, false},   {8610, 9104, rotation.z, angular, false},
        {8611, 9202, scale_difference, scale, false},
        {8617, 9001, m.evaluation_point().x, linear, true}, {8618, 9001, m.evaluation_point().y, linear, true},
        {8667, 9001, m.evaluation_point().z, linear, true},
    };
    if (const auto* e = epoch) {
        const std::vector<value> rates{
            {1040, 1042, e->translation_rate().x, 1, false}, {1041, 1042, e->translation_rate().y, 1, false},
            {1042, 1042, e->translation_rate().z, 1, false}, {1043, 1043, e->rotation_rate().x, 1, false},
            {1044, 1043, e->rotation_rate().y, 1, false},    {1045, 1043, e->rotation_rate().z, 1, false},
            {1046, 1041, e->scale_rate(), 1, false},
            {e->epoch_mode() == 3 ? std::int64_t{1049} : std::int64_t{1047}, 1029, e->reference_epoch(), 1, true},
        };
        values.insert(values.end(), rates.begin(), rates.end());
    }
    for (const value& v : values) {
        double expected = 0.0;
        if (!data.value_in(o, v.parameter, v.target, expected)) continue;
        if (!v.fixed) expected *= sign;
        const double got = v.read * v.read_factor;
        // Relative 1e-12, or half the last of the 14 decimals the writer gives.
        const double bound = std::max(std::fabs(expected) * 1e-12, 5.000001e-15);
        if (std::fabs(got - expected) > bound) return t.add("value of parameter " + std::to_string(v.parameter), code);
    }
}

void check_offsets(const transformation_geographic& g, const dataset_tables::operation& o,
                   const dataset_tables& data, double sign, std::int64_t code, tally& t) {
    // The offsets are held in radians and metres.
    const double angular = 1.0 / data.factor(9102);
    const double linear = 1.0 / data.factor(9001);
    const struct {
        std::int64_t parameter, target;
        double read;
    } values[] = {{8602, 9102, g.offsets().x * angular}, {8601, 9102, g.offsets().y * angular},
                  {8603, 9001, g.offsets().z * linear}};
    for (const auto& v : values) {
        double expected = 0.0;
        if (!data.value_in(o, v.parameter, v.target, expected)) continue;
        if (std::fabs(v.read - sign * expected) > std::max(std::fabs(expected) * 1e-12, 5.000001e-15))
            return t.add("offset " + std::to_string(v.parameter), code);
    }
}

tally transformation_round_trip(const std::string& path, std::size_t& read_count, tally& refused) {
    const dataset_tables data(path);
    epsg_database reader(path);
    tally t;
    read_count = 0;
    for (const auto& [code, o] : data.operations) {
        const std::string expected = expected_class(o.method);
        if (expected.empty()) continue;
        for (const int sign : {1, -1}) {
            const std::int64_t asked = sign * code;
            std::string error;
            const std::string text = reader.transformation_wkt(asked, 0, 0, error);
            if (text.empty()) {
                refused.add("not composed: " + error, asked);
                continue;
            }
            ++read_count;
            wkt_reader wkt;
            coordinate_manager manager;
            transformation_definition definition;
            if (!wkt.read_transformation_definition(wkt_object(text), definition, &manager)) {
                t.add("read failed: " + wkt.message, asked);
                continue;
            }
            const std::string built = describe(definition.transformation());
            if (built.rfind(expected, 0) != 0) t.add("class " + built + " for method " + std::to_string(o.method), asked);
            const bool stored = sign > 0 || is_stored_sense_method(o.method);
            const auto source = data.crss.find(stored ? o.source : o.target);
            const auto target = data.crss.find(stored ? o.target : o.source);
            if (source == data.crss.end() || target == data.crss.end() ||
                definition.source_datum().name() != source->second.name ||
                definition.target_datum().name() != target->second.name)
                t.add("datum names or their order", asked);
            const double value_sign = stored ? 1.0 : -1.0;
            if (const auto* m = dynamic_cast<const transformation_matrix*>(definition.transformation()))
                check_matrix_values(*m, o, data, value_sign, asked, t);
            if (const auto* g = dynamic_cast<const transformation_geographic*>(definition.transformation());
                g != nullptr && g->variant() == 0)
                check_offsets(*g, o, data, value_sign, asked, t);
        }
    }
    return t;
}

TEST(ComposerRoundTrip, FixtureCrss) {
    const fixture_dataset dataset(crs_wkt_dataset());
    std::size_t count = 0;
    const tally t = round_trip(dataset.path, {"geographic 2D", "geographic 3D", "projected", "compound"}, count);
    EXPECT_GT(count, 10u);
    // The cases that differ, each for its reason: datums 6207 and 6803 have
    // no usage record, which the composer's datum query reads through; 7602
    // names a method without a name. The TOWGS84 CRSs 7620.. ("Test TOWGS84
    // ...") are no WGS 84 datum of their own: their shift is linked.
    std::map<std::string, std::vector<std::int64_t>> expected{
        {"composer wrote no DATUM", {4207, 4207, 4803, 4803}},
        {"composer wrote no PROJECTION", {7602, 7602}},
    };
    EXPECT_EQ(t.cases, expected) << "differences:\n" << t.summary();
}

TEST(ComposerRoundTrip, FixtureTransformations) {
    const fixture_dataset dataset(transformation_wkt_dataset());
    std::size_t count = 0;
    tally refused;
    const tally t = transformation_round_trip(dataset.path, count, refused);
    std::cout << "not composed:\n" << refused.summary();
    EXPECT_GT(count, 10u);
    EXPECT_TRUE(t.cases.empty()) << "differences:\n" << t.summary();
}

class ComposerRoundTripProjDb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        proj_db_ = find_proj_db();
        if (proj_db_.empty()) return;
        folder_ = std::make_unique<temp_folder>();
        dataset_ = folder_->file("proj_epsg.sqlite3");
        if (!convert_proj_db(proj_db_, dataset_, error_)) dataset_.clear();
    }
    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override {
        if (proj_db_.empty()) {
            if (running_in_ci()) FAIL() << "proj.db (package proj-data) is missing";
            GTEST_SKIP() << "proj.db (package proj-data) not found: the round trip over it is not run";
        }
        ASSERT_FALSE(dataset_.empty()) << "converting " << proj_db_ << ": " << error_;
    }

    // Every difference must be one of those explained here.
    static void expect_explained(const tally& t) {
        static const std::map<std::string, std::string> explained{
            {"semi-major axis",
             "the composer writes SPHEROID in the ellipsoid's own unit (Clarke's foot, German legal metre), "
             "which WKT1 reads as metres"},
            {"linear unit factor",
             "unit_of_measure::resolve takes the predefined unit of the name: British chain (Sears 1922 "
             "truncated) becomes the Sears 1922 chain"},
            {"read failed: Map projection could not be created.",
             "methods the library has no projection class of (Bonne, Krovak and the like)"},
            {"read failed: Projection method",
             "methods refused by name: Laborde, the zoned Transverse Mercator grid, hyperbolic Cassini-Soldner, "
             "the near-conformal Lambert conic"},
        };
        for (const auto& [what, codes] : t.cases) {
            bool known = false;
            for (const auto& [prefix, reason] : explained) known = known || what.rfind(prefix, 0) == 0;
            EXPECT_TRUE(known) << what << ": " << codes.size() << " cases, first " << codes.front();
        }
    }

    static std::string proj_db_, dataset_, error_;
    static std::unique_ptr<temp_folder> folder_;
};
std::string ComposerRoundTripProjDb::proj_db_, ComposerRoundTripProjDb::dataset_, ComposerRoundTripProjDb::error_;
std::unique_ptr<temp_folder> ComposerRoundTripProjDb::folder_;

// A fixed-seed third of the geographic and compound CRSs and a tenth of the
// projected ones keep each test within the suite's time limit on a loaded
// machine; ORV_ROUND_TRIP_ALL reads every one.
double crs_sample(double share) { return std::getenv("ORV_ROUND_TRIP_ALL") != nullptr ? 1.0 : share; }

TEST_F(ComposerRoundTripProjDb, GeographicAndCompoundCrss) {
    std::size_t count = 0;
    const tally t = round_trip(dataset_, {"geographic 2D", "geographic 3D", "compound"}, count, crs_sample(0.35));
    std::cout << count << " composed texts read; differences:\n" << t.summary();
    EXPECT_GT(count, 600u);
    expect_explained(t);
}

TEST_F(ComposerRoundTripProjDb, ProjectedCrss) {
    std::size_t count = 0;
    const tally t = round_trip(dataset_, {"projected"}, count, crs_sample(0.1));
    std::cout << count << " composed texts read; differences:\n" << t.summary();
    EXPECT_GT(count, 800u);
    expect_explained(t);
}

TEST_F(ComposerRoundTripProjDb, EveryTransformationOfASupportedMethod) {
    std::size_t count = 0;
    tally refused;
    const tally t = transformation_round_trip(dataset_, count, refused);
    std::cout << count << " composed transformations read; not composed:\n"
              << refused.summary() << "differences:\n" << t.summary();
    EXPECT_GT(count, 2000u);
    EXPECT_TRUE(t.cases.empty()) << t.summary();
}

}  // namespace
}  // namespace Orv::geo2::test
