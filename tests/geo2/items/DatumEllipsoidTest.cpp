// The ellipsoid catalogue: look-ups by code and name, recognition, the
// parameter texts, and every entry against PROJ's database.

#include "geo2/items/DatumEllipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/geo2/items/ProjDatabase.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;

// The state of an ellipsoid that could not be found: both axes are -1 and the flattening is 0,
// while the unit is still the metre. Callers can recognise it by the negative axis, since a failed
// look-up reports nothing else here.
void expect_placeholder(const datum_ellipsoid& e, const std::string& name) {
    EXPECT_EQ(e.name(), name);
    EXPECT_EQ(e.a(), -1.0);
    EXPECT_EQ(e.b(), -1.0);
    EXPECT_EQ(e.f(), 0.0);
    EXPECT_EQ(e.unit().name(), "meter");
    EXPECT_EQ(e.authority_name(), "");
    EXPECT_EQ(e.authority_code(), -1);
}

TEST(DatumEllipsoid, DefaultIsWgs84) {
    const datum_ellipsoid e;
    EXPECT_EQ(e.name(), "WGS 84");
    EXPECT_EQ(static_cast<int>(e.status()), 0);
    EXPECT_EQ(e.authority_name(), "EPSG");
    EXPECT_EQ(e.authority_code(), 7030);
    EXPECT_EQ(e.unit().name(), "meter");
    EXPECT_EQ(e.unit().alias(), "m");
    EXPECT_EQ(e.unit().factor(), 1.0);
    EXPECT_EQ(e.unit().type(), 1);
    EXPECT_EQ(e.area().name(), "");
    // The area has no name, but its bounds are those of the whole world.
    EXPECT_TRUE(e.area_equals(world_radian_area()));
    EXPECT_EQ(e.a(), datum_ellipsoid::wgs_84().a());
    EXPECT_EQ(e.b(), datum_ellipsoid::wgs_84().b());
}

TEST(DatumEllipsoid, ByCode) {
    const datum_ellipsoid grs(7019);
    EXPECT_EQ(grs.name(), "GRS 1980");
    EXPECT_EQ(grs.authority_name(), "EPSG");
    EXPECT_EQ(grs.authority_code(), 7019);
    EXPECT_DOUBLE_EQ(grs.inverse_flattening(), 298.257222101);
    EXPECT_EQ(datum_ellipsoid(7030).name(), "WGS 84");
    // A code outside the catalogue gives the placeholder instead of an exception. The negative
    // code shows that the sign is not ignored.
    for (int code : {7025, 0, -7030}) {
        SCOPED_TRACE(code);
        expect_placeholder(datum_ellipsoid(code), "");
    }
}

// The text is searched for known names regardless of case and surrounding words. Names of
// reference frames such as ETRS89, ITRF2014 or NAD83 lead to the ellipsoid they use, GRS 1980.
// Order matters when a text holds two names, as the last row shows.
TEST(DatumEllipsoid, FromName) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"wgs84", "WGS 84"},
        {"World Geodetic System 1984 (WGS84)", "WGS 84"},
        {"ETRS89", "GRS 1980"},
        {"ETRF2000", "GRS 1980"},
        {"ITRF2014", "GRS 1980"},
        {"NAD83(CSRS)", "GRS 1980"},
        {"grs80", "GRS 1980"},
        {"DHDN / Bessel 1841", "Bessel 1841"},
        {"pulkovo on krassowsky 1940", "Krassowsky 1940"},
        // The WGS test comes first.
        {"GRS 80 realised as WGS 84", "WGS 84"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const datum_ellipsoid e = datum_ellipsoid::from_name(c.text);
        EXPECT_EQ(e.name(), c.want);
        EXPECT_EQ(e.authority_name(), "EPSG");
        EXPECT_GT(e.a(), 0.0);
    }
    // "WGS" without 84 is not enough to match. The unrecognised text is kept as the name of the
    // placeholder, so the caller can still see what was asked for.
    expect_placeholder(datum_ellipsoid::from_name("WGS 72"), "WGS 72");
    expect_placeholder(datum_ellipsoid::from_name(""), "");
}

TEST(DatumEllipsoid, ClarkeFromAxes) {
    const datum_ellipsoid c = datum_ellipsoid::clarke_1866();
    // This ellipsoid is defined by its two axes, so b must be exact, while the derived 1/f may
    // differ in the last places.
    EXPECT_EQ(c.b(), 6356583.8);
    EXPECT_DOUBLE_EQ(c.inverse_flattening(), 294.9786982139006);
}

// Mode 0 compares the geometry within a built-in tolerance and ignores the argument, 2 tests the
// name, 3 compares the axes within the given tolerance, and 1 needs both name and tolerance, as
// does 4. WGS 84 and GRS 1980 share a and differ in b by 0.000105 m, so a tolerance of 1e-4
// separates them and 2e-4 does not.
TEST(DatumEllipsoid, MatchesByMode) {
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const datum_ellipsoid grs = datum_ellipsoid::grs_1980();
    // WGS 84 geometry under a name without "WGS" shows whether a mode looked at the name or at the
    // axes.
    const datum_ellipsoid renamed("my ellipsoid", wgs);
    const struct {
        const char* what;
        // The rows hold references to the three ellipsoids above, which therefore have to outlive
        // the table.
        const datum_ellipsoid& self;
        const char* text;
        const ellipsoid& other;
        int mode;
        double tolerance;
        bool want;
    } cases[] = {
        {"0: geometry only", renamed, "WGS", wgs, 0, 0.0, true},
        {"0: b 0.000105 apart", grs, "GRS", wgs, 0, 1.0, false},
        {"3: tolerance only", renamed, "nothing", grs, 3, 2e-4, true},
        {"3: below the difference", renamed, "nothing", grs, 3, 1e-4, false},
        {"2: name holds the text, any case", renamed, "MY ELL", grs, 2, 0.0, true},
        {"2: name lacks the text", renamed, "wgs", wgs, 2, 1.0, false},
        {"1: name and tolerance", wgs, "wgs", grs, 1, 2e-4, true},
        {"1: name passes, tolerance fails", wgs, "wgs", grs, 1, 1e-4, false},
        {"1: name fails", renamed, "wgs", wgs, 1, 1.0, false},
        {"4: as 1", wgs, "84", wgs, 4, 1e-4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.self.matches(std::string(c.text), c.other, c.mode, c.tolerance), c.want);
    }
    // An empty word list passes the name test.
    EXPECT_TRUE(renamed.matches(Orv::StringList{}, wgs, 1, 1e-4));
    // All the words must occur in the name: "my" does, "84" does not.
    EXPECT_FALSE(renamed.matches(Orv::StringList{"my", "84"}, wgs, 2, 1e-4));
}

TEST(DatumEllipsoid, RecognisesWgs84AndGrs80) {
    // A sphere of radius 1 fails any comparison with the real axes, so a positive answer below can
    // come from the name alone.
    const ellipsoid odd(1.0, 0.0);
    // Mode 2 looks at the name alone.
    EXPECT_TRUE(datum_ellipsoid("my wgs 1984", odd).is_wgs84(2, 0.0));
    EXPECT_TRUE(datum_ellipsoid("Wgs84", odd).is_wgs84(2, 0.0));
    // The reverse case: the axes are right, but mode 2 does not look at them.
    EXPECT_FALSE(datum_ellipsoid("WGS 72", datum_ellipsoid::wgs_84()).is_wgs84(2, 0.0));
    // Mode 0 at the geometry alone.
    EXPECT_TRUE(datum_ellipsoid("anything", datum_ellipsoid::wgs_84()).is_wgs84(0, 0.0));
    // The 0.000105 m in b is already beyond the built-in tolerance of mode 0.
    EXPECT_FALSE(datum_ellipsoid::grs_1980().is_wgs84(0, 0.0));
    EXPECT_TRUE(datum_ellipsoid::grs_1980().is_grs80(1, 1e-4));
    EXPECT_FALSE(datum_ellipsoid::wgs_84().is_grs80(1, 1e-4));
    // Names play no part in equality.
    EXPECT_TRUE(datum_ellipsoid("a", datum_ellipsoid::wgs_84()) == datum_ellipsoid("b", datum_ellipsoid::wgs_84()));
}

// Parameters are chosen by number and returned as fixed-point text: four decimals for the axes,
// ten for flattening and eccentricities, fifteen for the unit factor. A sphere prints 0 for 1/f,
// not infinity, and a missing authority prints -1. Numbers without a parameter yield a fixed text
// instead of an error.
TEST(DatumEllipsoid, ParameterText) {
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const datum_ellipsoid sphere("sphere", 6371000.0, 0.0);
    const struct {
        const datum_ellipsoid& e;
        int id;
        const char* want;
    } cases[] = {
        {wgs, 2, "EPSG"},           {wgs, 3, "7030"},         {wgs, 4, "WGS 84"},
        {wgs, 6, "6378137.0000"},   {wgs, 7, "6356752.3142"}, {wgs, 8, "0.0033528107"},
        {wgs, 9, "298.2572235630"}, {wgs, 10, "0.0818191908"}, {wgs, 11, "0.0820944379"},
        {wgs, 14, "meter"},         {wgs, 15, "1.000000000000000"}, {sphere, 9, "0.0000000000"},
        {sphere, 3, "-1"},          {wgs, 5, "unknown parameter"}, {wgs, 0, "unknown parameter"},
        {wgs, 12, "unknown parameter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.e.parameter_text(c.id), c.want);
    }
}

TEST(DatumEllipsoid, CatalogueAgreesWithProjDatabase) {
    const auto path = OrvTest::find_proj_db();
    // The database belongs to the system, not to the tests, so its absence ends the test here
    // before anything is compared.
    if (!path) return OrvTest::SkipOrFailUnderCi("no proj.db (Debian package proj-data)");
    const OrvTest::ProjDatabase db(*path);
    // Fatal, because the queries below need an open database.
    ASSERT_TRUE(db.is_open()) << *path;
    const auto catalogue = datum_ellipsoid::predefined();
    // Pins the size of the catalogue, so a new or lost entry is noticed here even if all the
    // others still agree.
    ASSERT_EQ(catalogue.size(), 12u);
    for (const datum_ellipsoid& e : catalogue) {
        SCOPED_TRACE(e.name());
        EXPECT_EQ(e.authority_name(), "EPSG");
        const auto row = db.ellipsoid(e.authority_code());
        // Also fatal: the lines below dereference the row.
        ASSERT_TRUE(row.has_value()) << "no such code in " << *path;
        EXPECT_EQ(e.name(), row->name);
        EXPECT_EQ(e.a(), row->a);
        // An ellipsoid is given in the database either by 1/f or by b. The comparison uses the
        // value that was given, so that no second derivation adds its own rounding.
        if (row->inverse_flattening) EXPECT_DOUBLE_EQ(e.inverse_flattening(), *row->inverse_flattening);
        else if (row->b) EXPECT_NEAR(e.b(), *row->b, 1e-9);
        else ADD_FAILURE() << "neither 1/f nor b";
        // The look-up by code and by its own name give the entry back.
        EXPECT_EQ(datum_ellipsoid(e.authority_code()).name(), e.name());
        // Equality ignores names and compares the axes. It is still tight enough to notice GRS
        // 1980 being returned for WGS 84.
        EXPECT_TRUE(datum_ellipsoid::from_name(e.name()) == e);
    }
}

}  // namespace
