#include "geo2/wkt/WktUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geo2/wkt/ConstWktObject.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// A target that shows what the reader left alone.
unit_of_measure prior() {
    unit_of_measure u(7.0, 4);
    u.set_name("prior");
    u.set_alias("pr");
    u.set_authority(authority("X", 5));
    return u;
}

struct Expected {
    const char* name;
    const char* alias;
    double factor;
    std::int32_t type;
    const char* authority;
    std::int32_t code;
};

void expect_unit(const unit_of_measure& u, const Expected& e) {
    EXPECT_EQ(u.name(), e.name);
    EXPECT_EQ(u.alias(), e.alias);
    EXPECT_NEAR(u.factor(), e.factor, std::fabs(e.factor) * 1e-15);
    EXPECT_EQ(u.type(), e.type);
    EXPECT_EQ(u.authority_name(), e.authority);
    EXPECT_EQ(u.authority_code(), e.code);
}

TEST(WktReadUnit, Rules) {
    constexpr double kDeg = std::numbers::pi / 180;
    struct Case {
        const char* text;
        bool read;
        Expected unit;
    };
    const Case cases[] = {
        // A known code wins whatever the name and factor say.
        {"UNIT[\"Grad\",5,AUTHORITY[\"EPSG\",\"9122\"]]", true, {"degree", "\xC2\xB0", kDeg, 2, "EPSG", 9122}},
        {"UNIT[\"x\",5,AUTHORITY[\"epsg\",\"9001\"]]", true, {"meter", "m", 1.0, 1, "EPSG", 9001}},
        // Step 5: the name and factor as written, alias and type the target's.
        {"UNIT[\"metre\",1]", true, {"metre", "pr", 1.0, 4, "X", 5}},
        {"UNIT[\"Metres\",2]", true, {"meter", "m", 1.0, 1, "EPSG", 9001}},
        {"UNIT[\"METERS\",2]", true, {"meter", "m", 1.0, 1, "EPSG", 9001}},
        {"UNIT[\"US Survey Feet\",0.3048006096012192]", true,
         {"US survey foot", "ftUS", 0.304800609601219, 1, "EPSG", 9003}},
        {"UNIT[\"US survey feet (old)\",0.3048006096012192]", true, {"foot", "ft", 0.3048, 1, "EPSG", 9002}},
        {"UNIT[\"US survey foot\",0.3048006096012192]", true, {"US survey foot", "pr", 0.3048006096012192, 4, "X", 5}},
        {"UNIT[\"Degrees\",1]", true, {"degree", "\xC2\xB0", kDeg, 2, "EPSG", 9102}},
        {"UNIT[\"seconds\",1]", true, {"arcsecond", "\"", std::numbers::pi / 648000, 2, "EPSG", 9104}},
        {"UNIT[\"RADIANS\",3]", true, {"radian", "rad", 1.0, 2, "EPSG", 9101}},
        {"UNIT[\"made up\",2,AUTHORITY[\"ACME\",\"9999\"]]", true, {"made up", "pr", 2.0, 4, "ACME", 9999}},
        {"UNIT[\"made up\",2,AUTHORITY[\"ACME\",\"9999\",\"x\"]]", true, {"made up", "pr", 2.0, 4, "X", 5}},
        {"UNIT[\"made up\",0]", true, {"made up", "pr", 7.0, 4, "X", 5}},      // a zero factor is no factor
        {"UNIT[\"made up\",1e-12]", true, {"made up", "pr", 7.0, 4, "X", 5}},  // nor one below the tolerance
        {"UNIT[\"made up\"]", false, {"prior", "pr", 7.0, 4, "X", 5}},
        {"UNIT[\"foot\"]", false, {"prior", "pr", 7.0, 4, "X", 5}},
        {"UNIT[]", false, {"prior", "pr", 7.0, 4, "X", 5}},
        {"AUTHORITY[\"EPSG\",\"9001\"]", false, {"prior", "pr", 7.0, 4, "X", 5}},
        {"UNITS[\"metres\",1]", false, {"prior", "pr", 7.0, 4, "X", 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The anonymous root of either tree stands for its UNIT.
        unit_of_measure a = prior();
        EXPECT_EQ(wkt_read_unit(wkt_object(c.text), a), c.read);
        expect_unit(a, c.unit);
        unit_of_measure b = prior();
        EXPECT_EQ(wkt_read_unit(const_wkt_object(c.text), b), c.read);
        expect_unit(b, c.unit);
    }
}

TEST(WktReadUnit, CodeTableAgainstThePredefinedUnits) {
    constexpr double kPi = std::numbers::pi;
    const std::pair<std::int32_t, Expected> rows[] = {
        {1028, {"part per billion", "ppb", 1e-9, 3, "EPSG", 1028}},
        {1031, {"milliarcsecond", "mas", 4.8481368110953594e-9, 2, "EPSG", 1031}},
        {1033, {"unknown", "??", 0.01, 1, "EPSG", 1033}},
        {9001, {"meter", "m", 1.0, 1, "EPSG", 9001}},
        {9002, {"foot", "ft", 0.3048, 1, "EPSG", 9002}},
        {9003, {"US survey foot", "ftUS", 0.304800609601219, 1, "EPSG", 9003}},
        {9014, {"fathom", "fm", 1.8288, 1, "EPSG", 9014}},
        {9030, {"nautical mile", "NM", 1852.0, 1, "EPSG", 9030}},
        {9096, {"yard", "yd", 0.9144, 1, "EPSG", 9096}},
        {9098, {"link", "lk", 0.201168, 1, "EPSG", 9098}},
        {9101, {"radian", "rad", 1.0, 2, "EPSG", 9101}},
        {9102, {"degree", "\xC2\xB0", kPi / 180, 2, "EPSG", 9102}},
        {9103, {"arcminute", "'", 0.0002908882086657216, 2, "EPSG", 9103}},
        {9104, {"arcsecond", "\"", 4.84813681109536e-06, 2, "EPSG", 9104}},
        {9105, {"grad", "gon", 0.015707963267948967, 2, "EPSG", 9105}},
        {9109, {"microradian", "\xC2\xB5rad", 1e-6, 2, "EPSG", 9109}},
        {9122, {"degree", "\xC2\xB0", kPi / 180, 2, "EPSG", 9122}},
        {9201, {"unity", " ", 1.0, 3, "EPSG", 9201}},
        {9202, {"part per million", "ppm", 1e-6, 3, "EPSG", 9202}},
    };
    ASSERT_EQ(wkt_unit_codes().size(), std::size(rows));
    for (const auto& [code, expected] : rows) {
        SCOPED_TRACE(code);
        unit_of_measure u = prior();
        const std::string text = "UNIT[\"whatever\",3,AUTHORITY[\"EPSG\",\"" + std::to_string(code) + "\"]]";
        ASSERT_TRUE(wkt_read_unit(const_wkt_object(text), u));
        expect_unit(u, expected);
        // One implementation: the row's unit is the predefined factory's.
        bool found = false;
        for (const wkt_unit_code& row : wkt_unit_codes()) {
            if (row.code != code) continue;
            found = true;
            const unit_of_measure made = row.make();
            EXPECT_EQ(u.factor(), made.factor());
            EXPECT_EQ(u.name(), made.name());
            EXPECT_EQ(u.alias(), made.alias());
        }
        EXPECT_TRUE(found);
    }
    unit_of_measure u = prior();
    EXPECT_FALSE(wkt_unit_of_code(9110, u));
    expect_unit(u, {"prior", "pr", 7.0, 4, "X", 5});
}

TEST(WktReadAuthorityNode, ExactlyTwoValues) {
    struct Case {
        const char* text;
        bool read;
        const char* name;
        std::int32_t code;
    };
    const Case cases[] = {
        {"AUTHORITY[\"EPSG\",\"4326\"]", true, "EPSG", 4326},
        {"AUTHORITY[\"EPSG\",4326]", true, "EPSG", 4326},
        {"AUTHORITY[\"EPSG\",\"x\"]", true, "EPSG", 0},  // no number: code 0
        {"AUTHORITY[\"EPSG\"]", false, "keep", 3},
        {"AUTHORITY[\"EPSG\",\"4326\",\"x\"]", false, "keep", 3},
        {"UNIT[\"EPSG\",\"4326\"]", false, "keep", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const const_wkt_object doc(c.text);
        authority a("keep", 3);
        EXPECT_EQ(wkt_read_authority_node(*doc.first_child(), a), c.read);
        EXPECT_EQ(a, authority(c.name, c.code));
    }
}

}  // namespace
