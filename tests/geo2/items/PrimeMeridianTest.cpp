// The meridian catalogue: look-ups by code and name, the stored radians,
// comparison, the parameter texts, and the entries against PROJ's database.

#include "geo2/items/PrimeMeridian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/geo2/items/ProjDatabase.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;

// 180 divided by pi, used to turn the stored radians into degrees for comparison.
constexpr double kDegreesPerRadian = 57.29577951308232;

// What a failed look-up gives. The longitude is two pi, a full turn, which no catalogue entry
// comes near (the largest is Jakarta's at about 107 degrees), so it can mark the meridian as
// undefined. It can't be mistaken for Greenwich, whose longitude is 0.
void expect_undefined(const datum_meridian& m, const std::string& name) {
    EXPECT_EQ(m.name(), name);
    EXPECT_EQ(m.longitude(), 6.283185307179586);
    EXPECT_EQ(m.unit().name(), "degree");
    EXPECT_EQ(m.authority_name(), "");
    EXPECT_EQ(m.authority_code(), -1);
}

TEST(DatumMeridian, DefaultIsGreenwich) {
    const datum_meridian m;
    EXPECT_EQ(m.name(), "Greenwich");
    EXPECT_EQ(m.longitude(), 0.0);
    EXPECT_EQ(m.authority_name(), "EPSG");
    EXPECT_EQ(m.authority_code(), 8901);
    EXPECT_EQ(m.unit().name(), "degree");
    EXPECT_EQ(m.unit().type(), 2);
    EXPECT_TRUE(m.area_equals(world_radian_area()));
}

TEST(DatumMeridian, ByCode) {
    const datum_meridian greenwich(8901);
    EXPECT_EQ(greenwich.name(), "Greenwich");
    EXPECT_EQ(greenwich.longitude(), 0.0);
    EXPECT_EQ(greenwich.unit().name(), "degree");
    EXPECT_EQ(datum_meridian(1026).name(), "Copenhagen");
    // The one entry here whose authority is not EPSG; it is found by its code all the same.
    const datum_meridian amsterdam(8920);
    EXPECT_EQ(amsterdam.name(), "Amsterdam");
    EXPECT_EQ(amsterdam.authority_name(), "ORV");
    // Near misses around the valid range: 8915 falls in the gap after Paris RGS, 8921 follows
    // Amsterdam, 8900 precedes Greenwich, and -8901 shows that the sign is not dropped.
    for (int code : {8915, 8921, 0, 8900, -8901}) {
        SCOPED_TRACE(code);
        expect_undefined(datum_meridian(code), "");
    }
}

// Every entry: its radians from the table's decimal degrees (9 decimals),
// its unit and its authority.
TEST(DatumMeridian, Catalogue) {
    // The rows stand in catalogue order, since the loop compares row i with catalogue[i]. Moving
    // or inserting an entry in the catalogue means doing the same here.
    const struct {
        datum_meridian (*make)();
        const char* name;
        int code;
        double degrees;
        const char* unit;
    } rows[] = {
        {&datum_meridian::greenwich, "Greenwich", 8901, 0.0, "degree"},
        {&datum_meridian::lisbon, "Lisbon", 8902, -9.131906111, "sexagesimal dms"},
        {&datum_meridian::paris, "Paris", 8903, 2.33722917, "grad"},
        {&datum_meridian::bogota, "Bogota", 8904, -74.080916667, "sexagesimal dms"},
        {&datum_meridian::madrid, "Madrid", 8905, -3.687938889, "sexagesimal dms"},
        {&datum_meridian::rome, "Rome", 8906, 12.452333333, "sexagesimal dms"},
        {&datum_meridian::bern, "Bern", 8907, 7.439583333, "sexagesimal dms"},
        {&datum_meridian::jakarta, "Jakarta", 8908, 106.807719444, "sexagesimal dms"},
        {&datum_meridian::ferro, "Ferro", 8909, -17.666666667, "sexagesimal dms"},
        {&datum_meridian::brussels, "Brussels", 8910, 4.367975, "sexagesimal dms"},
        {&datum_meridian::stockholm, "Stockholm", 8911, 18.058277778, "sexagesimal dms"},
        {&datum_meridian::athens, "Athens", 8912, 23.7163375, "sexagesimal dms"},
        {&datum_meridian::oslo, "Oslo", 8913, 10.722916667, "sexagesimal dms"},
        {&datum_meridian::paris_rgs, "Paris RGS", 8914, 2.337208333, "sexagesimal dms"},
        {&datum_meridian::copenhagen, "Copenhagen", 1026, 12.57775, "sexagesimal dms"},
        {&datum_meridian::amsterdam, "Amsterdam", 8920, 4.883875, "sexagesimal dms"},
    };
    const auto catalogue = datum_meridian::predefined();
    // Must stop the test on a mismatch: the loop indexes the catalogue by row number and would run
    // past the end of a shorter one.
    ASSERT_EQ(catalogue.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.name);
        const datum_meridian m = r.make();
        EXPECT_EQ(catalogue[i].name(), r.name);
        EXPECT_EQ(m.name(), r.name);
        EXPECT_EQ(m.authority_code(), r.code);
        EXPECT_EQ(m.authority_name(), r.code == 8920 ? "ORV" : "EPSG");
        EXPECT_EQ(m.unit().name(), r.unit);
        // Nine decimals leave a rounding error of up to 5e-10 degrees in the table, so 5e-9 leaves
        // room for that and still catches a wrong digit in the eighth decimal.
        EXPECT_NEAR(m.longitude() * kDegreesPerRadian, r.degrees, 5e-9);
        // Looks the entry up again by its code, so the code table and the factory functions have
        // to agree.
        EXPECT_EQ(datum_meridian(r.code).name(), r.name);
    }
    // From the digits 9, 07 and 54.862: three units in the last place from
    // -0.15938182862188008, which the binary product x * 10000 gives.
    EXPECT_DOUBLE_EQ(datum_meridian::lisbon().longitude(), -0.15938182862188008);
    // 9 + 7/60 + 54.862/3600 is about 9.1319061 degrees, and dividing by the negated constant
    // gives the western sign. The comparison is exact, so the catalogue has to reach the same
    // double; EXPECT_DOUBLE_EQ above tolerates four units in the last place and so accepts the
    // three.
    EXPECT_EQ(datum_meridian::lisbon().longitude(), (9.0 + 7.0 / 60.0 + 54.862 / 3600.0) / -kDegreesPerRadian);
    // Ferro lies 17 degrees 40 minutes west; Paris comes from grads. Both are pinned exactly
    // because changed last bits would alter results that build on them.
    EXPECT_EQ(datum_meridian::ferro().longitude(), -0.3083415011856649);
    EXPECT_EQ(datum_meridian::paris().longitude(), 0.04079234439015428);
}

TEST(DatumMeridian, Units) {
    const unit_of_measure dms = unit_of_measure::sexagesimal_dms();
    EXPECT_EQ(dms.name(), "sexagesimal dms");
    EXPECT_EQ(dms.alias(), "dms");
    // The same factor as the plain degree. The two units are told apart by name and code, 9110
    // here against 9102, not by factor.
    EXPECT_EQ(dms.factor(), 0.017453292519943295);
    EXPECT_EQ(dms.type(), 2);
    EXPECT_EQ(dms.authority_name(), "EPSG");
    EXPECT_EQ(dms.authority_code(), 9110);
    // Paris is the one catalogue entry given in grads, so its unit serves to check that the full
    // unit is carried along.
    const unit_of_measure grad = datum_meridian::paris().unit();
    EXPECT_EQ(grad.alias(), "gon");
    EXPECT_EQ(grad.factor(), 0.015707963267948967);
    EXPECT_EQ(grad.type(), 2);
    EXPECT_EQ(grad.authority_code(), 9105);
}

// Matching ignores letter case and accepts a catalogue name anywhere inside the text, which is how
// "Hierro/Ferro" finds Ferro.
TEST(DatumMeridian, FromName) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"greenwich", "Greenwich"},
        {"GREENWICH", "Greenwich"},
        {"Paris", "Paris"},
        // The longer name wins over "Paris", which it holds.
        {"Paris RGS", "Paris RGS"},
        {"NTF (Paris RGS)", "Paris RGS"},
        {"Hierro/Ferro", "Ferro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(datum_meridian::from_name(c.text).name(), c.want);
    }
    // The two are 2.337208333 and 2.33722917 degrees, about 3.6e-7 radians apart. That is far
    // above the tolerance of the comparison, so they count as different.
    EXPECT_NE(datum_meridian::from_name("Paris RGS"), datum_meridian::paris());
    // An unmatched name is kept on the undefined meridian, and an empty text matches nothing
    // rather than the first entry.
    expect_undefined(datum_meridian::from_name("My meridian"), "My meridian");
    expect_undefined(datum_meridian::from_name(""), "");
}

// Names play no part: "a" equals "b" when the longitudes agree, and "a" differs from "a" when they
// do not. The built-in tolerance lies between the two steps tried, 1e-11 and 2e-11 radians.
TEST(DatumMeridian, ComparesLongitudesOnly) {
    const double l = 0.5;
    EXPECT_TRUE(datum_meridian("a", l) == datum_meridian("b", l + 1e-11));
    EXPECT_TRUE(datum_meridian("a", l) != datum_meridian("a", l + 2e-11));
    EXPECT_TRUE(prime_meridian(l).equals(prime_meridian(l + 2e-11), 3e-11));
    // The difference must be strictly below the tolerance, so with 0.0 even a meridian compared
    // with itself is not equal. Callers need a positive tolerance.
    EXPECT_FALSE(prime_meridian(l).equals(prime_meridian(l), 0.0));
}

// Parameters are addressed by number: 2 and 3 give the authority, 12 the name, 13 the longitude,
// 14 and 15 the unit's name and factor.
TEST(DatumMeridian, ParameterText) {
    const datum_meridian greenwich = datum_meridian::greenwich();
    const datum_meridian paris = datum_meridian::paris();
    EXPECT_EQ(greenwich.parameter_text(13), "0.0000000000");
    // The longitude is printed in radians with ten decimals whatever the entry's unit is: Paris is
    // kept in grads, yet 0.04079234439 prints as 0.0407923444.
    EXPECT_EQ(paris.parameter_text(13), "0.0407923444");
    EXPECT_EQ(paris.parameter_text(15), "0.015707963267949");
    EXPECT_EQ(paris.parameter_text(2), "EPSG");
    EXPECT_EQ(paris.parameter_text(3), "8903");
    EXPECT_EQ(paris.parameter_text(12), "Paris");
    EXPECT_EQ(paris.parameter_text(14), "grad");
    // The numbers between the authority and the name have no meaning for a meridian and give a
    // fixed text instead of an empty one.
    for (int id = 4; id <= 11; ++id) EXPECT_EQ(paris.parameter_text(id), "unknown parameter") << id;
}

TEST(DatumMeridian, CatalogueAgreesWithProjDatabase) {
    const auto path = OrvTest::find_proj_db();
    // Returning here ends the test body, so *path below is not reached without a file.
    if (!path) return OrvTest::SkipOrFailUnderCi("no proj.db (Debian package proj-data)");
    const OrvTest::ProjDatabase db(*path);
    // The constructor reports a failed open through is_open() rather than by throwing, so this has
    // to be asked before the first query.
    ASSERT_TRUE(db.is_open()) << *path;
    for (const datum_meridian& m : datum_meridian::predefined()) {
        // Leaves out Copenhagen (1026) and Amsterdam (8920); the latter has a code of its own that
        // an EPSG query should not be asked for.
        if (m.authority_code() < 8901 || m.authority_code() > 8914) continue;
        SCOPED_TRACE(m.name());
        const auto row = db.prime_meridian(m.authority_code());
        ASSERT_TRUE(row.has_value()) << "no such code in " << *path;
        EXPECT_EQ(m.name(), row->name);
        EXPECT_EQ(m.unit().authority_code(), row->unit_code);
        const double degrees = m.longitude() * kDegreesPerRadian;
        // The catalogue keeps Madrid at -3.411658 (stored projects were
        // computed with it); the dataset gives -3.411455, 2 seconds east.
        if (m.authority_code() == 8905) {
            // Catalogue minus database: 3 degrees 41' 16.58" against 41' 14.55", both west, gives
            // -2.03 seconds. The tolerance of 1e-6 degrees is about 0.004 seconds, so a change in
            // either value is noticed.
            EXPECT_NEAR(degrees - OrvTest::database_degrees(row->longitude, row->unit_code), -2.03 / 3600.0, 1e-6);
            continue;
        }
        // Both sides come from the same published digits, so only floating-point rounding may
        // separate them.
        EXPECT_NEAR(degrees, OrvTest::database_degrees(row->longitude, row->unit_code), 1e-9);
    }
}

}  // namespace
