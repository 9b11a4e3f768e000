// The small operations the WKT builders share: the authority matchers, the
// grid-name tests, the parameter look-ups, the zero scale factor repair, the
// AUTHORITY look-up and the child index.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktParameter.h"
#include "geo2/wkt/WktPredicates.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

std::string yes(bool b) { return b ? "true" : "false"; }

unit_of_measure unnamed_unity() { return unit_of_measure(1.0, 3); }

// The value text after the repair, or the exception's type and text.
std::string repaired(const char* value, const unit_of_measure& unit) {
    wkt_parameter p("scale_factor", value, unit);
    try {
        p.fix_zero_scale_factor();
        return p.value;
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    }
}

const wkt_parameter_list& Stored() {
    static const wkt_parameter_list list = [] {
        wkt_parameter_list l;
        l.emplace_back("central_meridian", "3", unit_of_measure::degree());
        l.emplace_back("False_Easting", "500000", unit_of_measure::meter());  // capitals: never found
        return l;
    }();
    return list;
}

bool read_authority_of(const char* text, authority& out) {
    const wkt_object tree(text);
    return wkt_read_authority(tree.children().front().children(), out);
}

TEST(WktBuilderSupport, EdgeList) {
    struct Row {
        const char* what;
        std::function<std::string()> actual;
        std::string expected;
    };
    const int codes[] = {9603, 9606, 9607};
    const Row rows[] = {
        {"1041: EPSG", [&] { return yes(authority_is_method_1041({"EPSG", 1041})); }, "true"},
        {"1041: ORV 54", [&] { return yes(authority_is_method_1041({"ORV", 54})); }, "true"},
        {"1041: epsg in lower case", [&] { return yes(authority_is_method_1041({"epsg", 1041})); }, "false"},
        {"1041: EPSG 54", [&] { return yes(authority_is_method_1041({"EPSG", 54})); }, "false"},
        {"9282: ORV 59", [&] { return yes(authority_is_method_9282({"ORV", 59})); }, "true"},
        {"9282: epsg in lower case", [&] { return yes(authority_is_method_9282({"epsg", 9282})); }, "false"},
        {"9282: EPSG 9281", [&] { return yes(authority_is_method_9282({"EPSG", 9281})); }, "false"},
        {"9281/9282: ORV 159", [&] { return yes(authority_is_method_9281_or_9282({"ORV", 159})); }, "true"},
        {"9281/9282: EPSG 9281", [&] { return yes(authority_is_method_9281_or_9282({"EPSG", 9281})); }, "true"},
        {"9281/9282: ORV 59", [&] { return yes(authority_is_method_9281_or_9282({"ORV", 59})); }, "true"},
        {"9281/9282: epsg 9282", [&] { return yes(authority_is_method_9281_or_9282({"epsg", 9282})); }, "false"},
        {"9281/9282: ORV 9281", [&] { return yes(authority_is_method_9281_or_9282({"ORV", 9281})); }, "false"},
        {"HPGN in capitals", [&] { return yes(names_hpgn("/grids/FLHPGN.LAS")); }, "true"},
        {"OSTN15 only: not OSTN02", [&] { return yes(names_ostn02("/grids/OSTN15_NTv2_OSGBtoETRS.gsb")); }, "false"},
        {"OSTN15 only: OSTN15", [&] { return yes(names_ostn15("/grids/OSTN15_NTv2_OSGBtoETRS.gsb")); }, "true"},
        {"contains_code hit", [&] { return yes(contains_code(std::begin(codes), std::end(codes), 9606)); }, "true"},
        {"contains_code miss", [&] { return yes(contains_code(std::begin(codes), std::end(codes), 9608)); }, "false"},
        {"contains_code empty", [&] { return yes(contains_code(codes, codes, 9603)); }, "false"},
        {"add_error_message appends, false",
         [] {
             std::string errors = "a. ";
             const bool r = add_error_message(errors, "b.");
             return errors + (r ? " true" : " false");
         },
         "a. b. false"},
        {"scale_factor 0 in unity", [] { return repaired("0", unit_of_measure::unity()); }, "1"},
        {"scale_factor -0.0 in unity", [] { return repaired(" -0.0", unit_of_measure::unity()); }, "1"},
        {"scale_factor 0 in metres", [] { return repaired("0", unit_of_measure::meter()); }, "0"},
        {"scale_factor 0 without a unit name", [] { return repaired("0", unnamed_unity()); }, "0"},
        {"scale_factor 0.5 in unity", [] { return repaired("0.5", unit_of_measure::unity()); }, "0.5"},
        {"scale_factor abc in unity", [] { return repaired("abc", unit_of_measure::unity()); },
         "invalid_argument: invalid stod argument"},
        {"scale_factor 1e999 in unity", [] { return repaired("1e999", unit_of_measure::unity()); },
         "out_of_range: stod argument out of range"},
        {"find Central_Meridian", [] { return Stored().find("Central_Meridian")->value; }, "3"},
        {"find stored with capitals, by its own spelling",
         [] { return yes(Stored().find("False_Easting") != Stored().end()); }, "false"},
        {"find stored with capitals, lower case",
         [] { return yes(Stored().find("false_easting") != Stored().end()); }, "false"},
        {"get of none: empty, unit (1, 0)",
         [] {
             const wkt_parameter p = Stored().get("none");
             return p.name + "|" + p.value + "|" + std::to_string(p.unit.factor()) + "|" +
                    std::to_string(p.unit.type());
         },
         "||1.000000|0"},
        {"try_get copies the unit",
         [] {
             wkt_parameter out;
             const bool found = Stored().try_get("CENTRAL_MERIDIAN", out);
             return yes(found) + " " + out.value + " " + out.unit.name();
         },
         "true 3 degree"},
        {"try_get of none leaves out alone",
         [] {
             wkt_parameter out("x", "y", unit_of_measure::meter());
             const bool found = Stored().try_get("none", out);
             return yes(found) + " " + out.name + out.value;
         },
         "false xy"},
        {"wkt_read_authority: first AUTHORITY has three values",
         [] {
             authority a("keep", 1);
             const bool r = read_authority_of(R"(A[UNIT["m",1],AUTHORITY["EPSG","1","x"],AUTHORITY["EPSG","7030"]])", a);
             return yes(r) + " " + a.name() + " " + std::to_string(a.code());
         },
         "false keep 1"},
        {"wkt_read_authority: first AUTHORITY after other nodes",
         [] {
             authority a;
             const bool r = read_authority_of(R"(A[UNIT["m",1],AUTHORITY["EPSG","7030"]])", a);
             return yes(r) + " " + a.name() + " " + std::to_string(a.code());
         },
         "true EPSG 7030"},
        {"wkt_read_authority: none", [] {
             authority a("keep", 1);
             return yes(read_authority_of(R"(A[UNIT["m",1]])", a)) + " " + a.name();
         },
         "false keep"},
        {"child_at in range",
         [] {
             const wkt_object tree(R"(A[B[1],C[2]])");
             return tree.children().front().child_at(1)->keyword();
         },
         "C"},
        {"child_at past the end",
         [] {
             const wkt_object tree(R"(A[B[1],C[2]])");
             return yes(tree.children().front().child_at(2) == nullptr);
         },
         "true"},
        {"wgs_84",
         [] {
             const datum_ellipsoid e = datum_ellipsoid::wgs_84();
             char text[120];
             std::snprintf(text, sizeof text, "%s %.3f %.9f %s %s %d", e.name().c_str(), e.a(), 1.0 / e.f(),
                           e.unit().name().c_str(), e.authority_name().c_str(), e.authority_code());
             return std::string(text);
         },
         "WGS 84 6378137.000 298.257223563 meter EPSG 7030"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.actual(), r.expected) << r.what;
}

// Steps 1 to 4: the parameter's own unit, else the default unit, else the raw value.
TEST(WktParameter, ValueInOwnThenDefaultUnit) {
    struct Row {
        const char* what;
        wkt_parameter parameter;
        unit_of_measure target;
        unit_of_measure default_unit;
        double expected;
    };
    const double us_foot = 0.304800609601219;
    const Row rows[] = {
        {"own unit wins", {"false_easting", "1000", unit_of_measure::us_survey_foot()}, unit_of_measure::meter(),
         unit_of_measure::foot(), 1000 * us_foot},
        {"default unit", {"false_easting", "1000", unit_of_measure()}, unit_of_measure::meter(),
         unit_of_measure::us_survey_foot(), 1000 * us_foot},
        {"unnamed own unit: default", {"false_easting", "1000", unit_of_measure(0.3048, 1)}, unit_of_measure::meter(),
         unit_of_measure::us_survey_foot(), 1000 * us_foot},
        {"neither: raw", {"false_easting", "1000", unit_of_measure()}, unit_of_measure::meter(), unit_of_measure(),
         1000},
        {"grads into radians", {"central_meridian", "100", unit_of_measure()}, unit_of_measure::radian(),
         unit_of_measure::grad(), std::numbers::pi / 2},
        {"not a number", {"central_meridian", "x", unit_of_measure()}, unit_of_measure::radian(),
         unit_of_measure::degree(), 0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(r.parameter.value_in(r.target, r.default_unit), r.expected, 1e-12 * (1 + r.expected)) << r.what;
}

// Only white space at the end goes; inside the text and at its start it stays.
TEST(WktBuilderSupport, TrimRight) {
    struct Row {
        std::string text;
        std::string trimmed;
    };
    const Row rows[] = {
        {"GEOGCS  ", "GEOGCS"},
        {"GEOGCS\t\t", "GEOGCS"},
        {"GEOGCS\r\n", "GEOGCS"},
        {"GEOGCS \t\r\n\v\f", "GEOGCS"},
        {" \t\r\n", ""},
        {"", ""},
        {"  WGS 84\t1984 \n", "  WGS 84\t1984"},
        {"no space", "no space"},
        {"M\xC3\xBCnchen\xC2\xA0", "M\xC3\xBCnchen\xC2\xA0"},  // a UTF-8 no-break space is no blank
    };
    for (const Row& r : rows) {
        std::string text = r.text;
        trim_right(text);
        EXPECT_EQ(text, r.trimmed) << '"' << r.text << '"';
    }
}

}  // namespace
