/*
 * Checks NTv2 grid shifts at three levels: Ntv2Grid on bare angles in radians, CNTv2Shift on
 * points that carry an ellipsoid, and CRDNAPTRANS, which joins a grid position to a Helmert
 * height. Expected values come from PROJ's hgridshift run on the same file, or from a Helmert
 * shift given the same parameters. The fixture registers definitions that tie a code to a grid
 * file name, and the file has to be in the shift folder before a grid is loaded. A shift then gets
 * its grid through LoadNtv2Grid or AcceptDatumCode, and Prepare follows before points are
 * converted. The shift list, geo2's loader registry and the unit library outlive a single test, so
 * whatever changes them also resets them.
 */
#include "legacy_geodesy/shifts/Ntv2Shift.h"

#include "geo2/grids/GridLoader.h"
#include "geo2/grids/Ntv2Loader.h"
#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/shifts/GeographicShifts.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "platform/units/UnitLibrary.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/shifts/DatumShiftSupport.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using LegacyTest::kDeg;
using LegacyTest::Number;
using LegacyTest::ShiftModel;
using ShiftTest::Hgridshift;
using Orv::geo2::datum_ellipsoid;

constexpr int kFranceCode = 5201;  // ntf_r93.gsb, kind 12
constexpr int kNadconCode = 5202;  // a NADCON definition, kind 2
// The definition behind rdtest.gsb, from GRS 1980 to Bessel 1841. It is a geo2 code, not a datum
// code that CRDNAPTRANS takes: AcceptDatumCode(259) returns 0.
constexpr int kRdGridCode = 259;

// The area of an NTv2 file's first sub-grid in degrees east, read from its
// header: S_LAT, N_LAT, E_LONG, W_LONG (longitudes positive west), steps.
struct Area {
    // All in degrees with longitudes positive east. FirstSubGridArea fills the struct by position,
    // so reordering these fields would silently swap borders.
    double south, north, west, east, latStep, lonStep;
};
// Reads two headers of 176 bytes each, the file's own and that of the first sub-grid. Both consist
// of 16-byte records: an 8-byte label, then an 8-byte value.
Area FirstSubGridArea(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> head(352);
    in.read(head.data(), std::streamsize(head.size()));
    // Record 4, for example, has its value at byte 176 + 64 + 8 = 248. The bytes are copied as
    // they stand, so the file must have the byte order of the machine. Dividing by 3600 turns arc
    // seconds into degrees.
    const auto value = [&](int record) {
        double v;
        std::memcpy(&v, head.data() + 176 + 16 * record + 8, 8);
        return v / 3600.0;
    };
    // Negating the longitudes makes them positive east, and west is taken from record 7 and east
    // from record 6 to match the field order. An E_LONG of -27000 seconds becomes an east border
    // of 7.5 degrees.
    return {value(4), value(5), -value(7), -value(6), value(8), value(9)};
}

class Ntv2Test : public ::testing::Test {
protected:
    // The folders member is declared before geo2, so it is built first and destroyed last, and
    // ShiftFolder can be used in this body.
    Ntv2Test()
        : geo2(false, {ShiftModel(kFranceCode, 9615, "ntf_r93.gsb", datum_ellipsoid::clarke_1880_ign(),
                                  datum_ellipsoid::grs_1980()),
                       ShiftModel(kNadconCode, 9613, "conus.las", datum_ellipsoid::clarke_1866(),
                                  datum_ellipsoid::grs_1980()),
                       ShiftModel(kRdGridCode, 9615, "rdtest.gsb", datum_ellipsoid::grs_1980(),
                                  datum_ellipsoid::bessel_1841())}) {
        std::filesystem::create_directories(ShiftFolder());
        // The list is reached through a global accessor and may still hold entries of an earlier
        // test. It is emptied here and again in the destructor, so that no test sees another's
        // shifts.
        GetShiftList().RemoveAll();
    }
    ~Ntv2Test() override { GetShiftList().RemoveAll(); }

    std::string ShiftFolder() const { return folders.SharedGeo() + "/Shift"; }
    // proj-data's file linked into the shift folder; "" (and the test
    // skipped, or failed in CI) when PROJ's folders do not hold it.
    std::string ProjGrid(const std::string& name) {
        // The path returned is the one where the file was found, for hgridshift and
        // FirstSubGridArea to read. Ntv2Grid::Load is given the bare name instead and finds the
        // link in the shift folder.
        const std::string found = OrvTest::proj_data_file(name);
        if (found.empty()) {
            OrvTest::SkipOrFailUnderCi("no " + name + " in PROJ's search paths (package proj-data)");
            return {};
        }
        // With an error code the call does not throw, for instance when the link exists already. A
        // link that could not be made shows up later as a failing Load.
        std::error_code ec;
        std::filesystem::create_symlink(found, ShiftFolder() + "/" + name, ec);
        return found;
    }

    LegacyTest::SearchFolders folders;
    LegacyTest::FakeGeo2 geo2;
};

// Inside each grid, a cell away from its borders, Forward is hgridshift
// and Backward its inverse.
TEST_F(Ntv2Test, ForwardAndBackwardAgreeWithHgridshift) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    for (const char* name : {"ntf_r93.gsb", "BETA2007.gsb", "nzgd2kgrid0005.gsb", "CHENYX06.gsb"}) {
        SCOPED_TRACE(name);
        const std::string path = ProjGrid(name);
        // A missing file drops only this grid from the loop; the others are still compared.
        if (path.empty()) continue;
        Ntv2Grid grid;
        ASSERT_TRUE(grid.Load(name));
        EXPECT_EQ(grid.Kind(), 12);
        const Area a = FirstSubGridArea(path);
        // The fixed seed repeats the same points on every run, so a failure can be reproduced.
        std::mt19937 random(153);
        // One step is taken off at each end, which keeps every point at least a cell away from the
        // borders. Those have their own test.
        std::uniform_real_distribution<double> lat(a.south + a.latStep, a.north - a.latStep);
        std::uniform_real_distribution<double> lon(a.west + a.lonStep, a.east - a.lonStep);
        std::vector<std::array<double, 2>> points(2000);
        // Longitude comes first in each pair, as in the rows from Hgridshift. Braced initialisers
        // are evaluated left to right, so the longitude is also drawn first.
        for (auto& p : points) p = {lon(random), lat(random)};
        for (const bool inverse : {false, true}) {
            SCOPED_TRACE(inverse ? "Backward" : "Forward");
            const auto rows = Hgridshift(path, inverse, points);
            double worst = 0.0;
            ASSERT_NO_FATAL_FAILURE(ShiftTest::WorstAgainstHgridshift(grid, inverse, points, rows, true, worst));
            // In degrees: 1e-9 is about a tenth of a millimetre on the ground.
            EXPECT_LE(worst, 1e-9);
        }
    }
}

// On the border lines both shift the point alike; just beyond them PROJ
// refuses the point and the grid here leaves it unchanged.
TEST_F(Ntv2Test, BordersOfTheGrid) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const std::string path = ProjGrid("ntf_r93.gsb");
    if (path.empty()) return;
    Ntv2Grid grid;
    ASSERT_TRUE(grid.Load("ntf_r93.gsb"));
    const Area a = FirstSubGridArea(path);
    // On the four border lines, at random places along them.
    std::mt19937 random(93);
    // Fractions of the border's length; staying between 0.05 and 0.95 keeps the points away from
    // the corners, where two borders meet.
    std::uniform_real_distribution<double> t(0.05, 0.95);
    std::vector<std::array<double, 2>> points;
    for (int i = 0; i < 50; ++i) {
        const double lon = a.west + t(random) * (a.east - a.west);
        const double lat = a.south + t(random) * (a.north - a.south);
        // The border coordinate is used exactly as read from the header, so these points lie on
        // the line itself. Fifty rounds give 200 points, 50 for each border.
        points.push_back({a.west, lat});
        points.push_back({a.east, lat});
        points.push_back({lon, a.south});
        points.push_back({lon, a.north});
    }
    const auto rows = Hgridshift(path, false, points);
    double worst = 0.0;
    ASSERT_NO_FATAL_FAILURE(ShiftTest::WorstAgainstHgridshift(grid, false, points, rows, false, worst));
    RecordProperty("border_worst_degrees", Number(worst));
    EXPECT_LE(worst, 1e-9);
    // Half a percent of a cell beyond each border.
    const double dLat = 0.005 * a.latStep, dLon = 0.005 * a.lonStep, midLat = 47.0, midLon = 2.0;
    // Each point is beyond just one border; its other coordinate, 47 north or 2 east, stays well
    // inside the grid.
    for (const auto& [lat, lon] : {std::pair{midLat, a.west - dLon}, {midLat, a.east + dLon},
                                   {a.south - dLat, midLon}, {a.north + dLat, midLon}}) {
        double latitude = lat * kDeg, longitude = lon * kDeg;
        // True does not mean that the point was shifted. A point off the grid also gives true, and
        // its angles must come back bit for bit, hence the exact comparisons.
        EXPECT_TRUE(grid.Forward(latitude, longitude));
        EXPECT_EQ(latitude, lat * kDeg);
        EXPECT_EQ(longitude, lon * kDeg);
    }
}

TEST_F(Ntv2Test, PointsOutsideAreLeftAlone) {
    if (ProjGrid("ntf_r93.gsb").empty()) return;
    Ntv2Grid grid;
    // Loaded without the extension here, with it in the other tests: both names must lead to the
    // same file.
    ASSERT_TRUE(grid.Load("ntf_r93"));
    // The last two points mirror a position inside the grid to the southern hemisphere and move
    // one to the far west, so a lost sign would show as a shift.
    for (const auto& [lat, lon] : {std::pair{30.0, 2.0}, {47.0, 20.0}, {-47.0, 2.0}, {47.0, -179.0}}) {
        double latitude = lat * kDeg, longitude = lon * kDeg;
        EXPECT_TRUE(grid.Forward(latitude, longitude)) << lat << " " << lon;
        EXPECT_EQ(latitude, lat * kDeg);
        EXPECT_EQ(longitude, lon * kDeg);
        EXPECT_TRUE(grid.Backward(latitude, longitude));
        EXPECT_EQ(latitude, lat * kDeg);
        EXPECT_EQ(longitude, lon * kDeg);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Angles that are not finite are an error and give false, unlike finite points off the grid,
    // which give true.
    for (const auto& [lat, lon] : {std::pair{nan, 2.0}, {47.0, std::numeric_limits<double>::infinity()}}) {
        double latitude = lat, longitude = lon;
        EXPECT_FALSE(grid.Forward(latitude, longitude));
        EXPECT_FALSE(grid.Backward(latitude, longitude));
        // NaN never equals itself, so the latitude is compared by its being NaN. The longitudes
        // here, 2 and infinity, can be compared directly.
        EXPECT_EQ(std::isnan(latitude), std::isnan(lat));
        EXPECT_EQ(longitude, lon);
    }
    // A grid whose Load failed has kind -1 and refuses both directions without touching the
    // angles.
    Ntv2Grid none;
    EXPECT_FALSE(none.Load("absent.gsb"));
    EXPECT_EQ(none.Kind(), -1);
    double latitude = 47.0 * kDeg, longitude = 2.0 * kDeg;
    EXPECT_FALSE(none.Forward(latitude, longitude));
    EXPECT_FALSE(none.Backward(latitude, longitude));
    EXPECT_EQ(longitude, 2.0 * kDeg);
}

// A grid whose shift changes by more than a cell per cell: the inverse
// iteration never settles and gives up with the point unchanged.
TEST_F(Ntv2Test, BackwardGivesUpAfterItsIterations) {
    OrvTest::ntv2_sub_grid g;
    g.south = 0.0;
    g.east = 0.0;
    // Steps are in arc seconds, so the 11 by 11 nodes span only 10 seconds each way, and the test
    // point below is divided by 3600 accordingly.
    g.lat_step = 1.0;
    g.long_step = 1.0;
    g.nodes.columns = 11;
    g.nodes.rows = 11;
    // One component alternates between 0 and 3 seconds from column to column, the other from row
    // to row. With cells of 1 second that is a slope of 3, so each step of a fixed-point inversion
    // enlarges the error instead of shrinking it.
    for (std::uint32_t r = 0; r < 11; ++r)
        for (std::uint32_t c = 0; c < 11; ++c) g.nodes.values.push_back({(c % 2) * 3.0, (r % 2) * 3.0});
    OrvTest::ntv2_file file;
    file.grids.push_back(g);
    const OrvTest::bytes content = file.write();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(ShiftFolder() + "/steep.gsb", std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    Ntv2Grid grid;
    ASSERT_TRUE(grid.Load("steep"));
    // Row 4.3 and column 4.6 counted from the south-east corner; the longitude is negative because
    // it lies west of 0. Interpolated linearly, the column component is 0.6 * 3 = 1.8 seconds and
    // the row component 0.3 * 3 = 0.9.
    const double lat0 = 4.3 / 3600.0 * kDeg, lon0 = -4.6 / 3600.0 * kDeg;
    double latitude = lat0, longitude = lon0;
    ASSERT_TRUE(grid.Forward(latitude, longitude));
    // Shows that the point is on the grid and does get shifted, so the false from Backward below
    // cannot come from a grid that failed to load.
    EXPECT_NE(latitude, lat0);
    latitude = lat0;
    longitude = lon0;
    EXPECT_FALSE(grid.Backward(latitude, longitude));
    EXPECT_EQ(latitude, lat0);
    EXPECT_EQ(longitude, lon0);
}

// Takes latitude before longitude, in degrees. The point arrays hold longitude first, which is why
// callers pass element 1 before element 0.
CGeographicPoint Point(const CEllipsoid* e, double latDeg, double lonDeg, double height) {
    CGeographicPoint p(e);
    SetGeographicPoint(p, latDeg * kDeg, lonDeg * kDeg, height);
    return p;
}

// The grid shifts from its source datum, whether that is `from` or `to`.
TEST_F(Ntv2Test, DirectionFromTheGridsSourceDatum) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const std::string path = ProjGrid("ntf_r93.gsb");
    if (path.empty()) return;
    const CEllipsoid ntf("Clarke 1880 (IGN)", 6378249.2, 6356515.0, 1.0);
    const CEllipsoid rgf("GRS 1980", 6378137.0, 0.0, 298.257222101, 1.0, 1.0);
    const std::vector<std::array<double, 2>> points = {{2.35, 48.85}, {-1.5, 43.4}, {7.7, 48.6}};
    const auto forward = Hgridshift(path, false, points);
    const auto inverse = Hgridshift(path, true, points);
    ASSERT_EQ(forward.size(), points.size());
    ASSERT_EQ(inverse.size(), points.size());
    for (const bool ntfIsFrom : {true, false}) {
        SCOPED_TRACE(ntfIsFrom ? "NTF to RGF93" : "RGF93 to NTF");
        CNTv2Shift shift;
        // Without a grid Prepare returns 0. It returns 1 further down, once the grid is loaded and
        // the ellipsoids are set.
        EXPECT_EQ(shift.Prepare(), 0);
        ASSERT_TRUE(LoadNtv2Grid(kFranceCode, &shift));
        ASSERT_NE(shift.Grid(), nullptr);
        if (ntfIsFrom)
            shift.SetEllipsoids(&ntf, &rgf);
        else
            shift.SetEllipsoids(&rgf, &ntf);
        EXPECT_EQ(shift.Prepare(), 1);
        // The sides follow the grid's definition and not the order given to SetEllipsoids, so both
        // rounds of the loop expect the same source and target.
        EXPECT_EQ(shift.SourceSide(), &ntf);
        EXPECT_EQ(shift.TargetSide(), &rgf);
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The output starts without an ellipsoid, so the one checked afterwards must have been
            // set by the shift.
            CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
            shift.GeographicToGeographic(Point(&ntf, points[i][1], points[i][0], 55.0), out);
            ASSERT_EQ(out.GetEllipsoid(), &rgf);
            EXPECT_NEAR(out.Longitude() / kDeg, forward[i][0], 1e-9);
            EXPECT_NEAR(out.Latitude() / kDeg, forward[i][1], 1e-9);
            // The grid moves the position only, so the height comes through exactly.
            EXPECT_EQ(out.Height(), 55.0);
            // The same coordinates are now read as positions on the target datum. There is no
            // direction argument: the ellipsoid of the input point selects the inverse.
            shift.GeographicToGeographic(Point(&rgf, points[i][1], points[i][0], 55.0), out);
            ASSERT_EQ(out.GetEllipsoid(), &ntf);
            EXPECT_NEAR(out.Longitude() / kDeg, inverse[i][0], 1e-9);
            EXPECT_NEAR(out.Latitude() / kDeg, inverse[i][1], 1e-9);
            // Through the cartesian forms the same step, the height kept.
            CCartesianPoint cartesian(static_cast<const CEllipsoid*>(nullptr));
            shift.GeographicToCartesian(Point(&ntf, points[i][1], points[i][0], 55.0), cartesian);
            ASSERT_EQ(cartesian.GetEllipsoid(), &rgf);
            CGeographicPoint back(static_cast<const CEllipsoid*>(nullptr));
            // Going there and back must return the starting point. The height passes through X, Y
            // and Z here, so it is held to 1e-6 and not to equality.
            shift.CartesianToGeographic(cartesian, back);
            ASSERT_EQ(back.GetEllipsoid(), &ntf);
            EXPECT_NEAR(back.Longitude() / kDeg, points[i][0], 1e-9);
            EXPECT_NEAR(back.Latitude() / kDeg, points[i][1], 1e-9);
            EXPECT_NEAR(back.Height(), 55.0, 1e-6);
        }
        // Off the grid (where hgridshift reports an error) the point is failed, both
        // ways and through the cartesian forms, never relabelled unshifted.
        for (const auto& [lon, lat] : {std::pair{20.0, 47.0}, {2.0, 30.0}}) {
            SCOPED_TRACE(testing::Message() << lon << " " << lat);
            // Ntv2Grid itself reports true and leaves such a point unchanged; the shift on top of
            // it must turn that into NaN, because its output carries the other ellipsoid.
            for (const CEllipsoid* side : {&ntf, &rgf}) {
                CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
                shift.GeographicToGeographic(Point(side, lat, lon, 55.0), out);
                EXPECT_TRUE(std::isnan(out.Latitude()) && std::isnan(out.Longitude()));
                CCartesianPoint cartesian(static_cast<const CEllipsoid*>(nullptr));
                shift.GeographicToCartesian(Point(side, lat, lon, 55.0), cartesian);
                EXPECT_FALSE(std::isfinite(cartesian.X()) && std::isfinite(cartesian.Y()));
            }
        }
    }
}

// No NTv2 definition behind the code: no grid, and the shift is the
// Helmert of its parameters.
TEST_F(Ntv2Test, OtherDefinitionsGiveTheHelmert) {
    const CEllipsoid a("Clarke 1866", 6378206.4, 0.0, 294.9786982138982, 1.0, 1.0);
    const CEllipsoid b("GRS 1980", 6378137.0, 0.0, 298.257222101, 1.0, 1.0);
    // The plain shift gets the same ellipsoids and translation as the one under test. The results
    // are compared for exact equality, so the fallback has to do the very same arithmetic.
    CDatumShift reference;
    reference.SetEllipsoids(&a, &b);
    reference.SetTranslation(-8.0, 160.0, 176.0);
    const CGeographicPoint p = Point(&a, 40.0, -100.0, 10.0);
    CGeographicPoint expected(static_cast<const CEllipsoid*>(nullptr));
    reference.GeographicToGeographic(p, expected);
    // The first code is registered with a method other than NTv2, the second is not registered at
    // all. Both must leave the shift without a grid.
    for (const int code : {kNadconCode, 4711}) {
        SCOPED_TRACE(code);
        CNTv2Shift shift;
        EXPECT_FALSE(LoadNtv2Grid(code, &shift));
        EXPECT_EQ(shift.Grid(), nullptr);
        shift.SetEllipsoids(&a, &b);
        shift.SetTranslation(-8.0, 160.0, 176.0);
        EXPECT_EQ(shift.Prepare(), 0);
        CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
        shift.GeographicToGeographic(p, out);
        ASSERT_EQ(out.GetEllipsoid(), &b);
        EXPECT_EQ(out.Latitude(), expected.Latitude());
        EXPECT_EQ(out.Longitude(), expected.Longitude());
        EXPECT_EQ(out.Height(), expected.Height());
    }
    // This code does have an NTv2 definition, so it is the null shift alone that makes the call
    // return false.
    EXPECT_FALSE(LoadNtv2Grid(kFranceCode, nullptr));
}

// A reader standing in for geo2's that throws where the real one reads.
class ThrowingNtv2Loader : public Orv::geo2::ntv2_loader {
public:
    // With onHeader true the header already fails. Otherwise the header is read by the real loader
    // and only the reading of values throws.
    explicit ThrowingNtv2Loader(bool onHeader) : onHeader_(onHeader) {}
    std::unique_ptr<Orv::geo2::grid_loader> clone() const override {
        // Copying *this carries onHeader_ along, so a clone fails at the same place as its
        // original.
        return std::make_unique<ThrowingNtv2Loader>(*this);
    }
    bool read_header() override {
        if (onHeader_) throw std::runtime_error("header");
        return ntv2_loader::read_header();
    }
    // This and the overrides below throw whatever onHeader_ says, so it does not matter which way
    // of reading values the grid chooses.
    bool read_all_pairs(pairs&) override { throw std::runtime_error("values"); }
    bool read_all_split(std::vector<double>&, std::vector<double>&) override { throw std::runtime_error("values"); }
    bool read_split_around(const double*, std::vector<double>&, std::vector<double>&) override {
        throw std::runtime_error("values");
    }
    bool read_split_around(std::int32_t, std::int32_t, std::vector<double>&, std::vector<double>&) override {
        throw std::runtime_error("values");
    }

private:
    bool onHeader_;
};

// Puts the stand-in in geo2's registry under the NTv2 name while it lives.
struct ThrowingReader {
    explicit ThrowingReader(bool onHeader) {
        // Both constructor and destructor register under the same name, so the destructor puts a
        // plain ntv2_loader back. The registry is global: without that, later tests would load
        // through the throwing reader.
        Orv::geo2::grid_loader_registry::add_grid_loader("ntv2", ThrowingNtv2Loader(onHeader));
    }
    ~ThrowingReader() { Orv::geo2::grid_loader_registry::add_grid_loader("ntv2", Orv::geo2::ntv2_loader()); }
};

TEST_F(Ntv2Test, ErrorsOfGeo2AreCaught) {
    if (ProjGrid("ntf_r93.gsb").empty()) return;
    {
        ThrowingReader reader(true);
        Ntv2Grid grid;
        EXPECT_NO_THROW(EXPECT_FALSE(grid.Load("ntf_r93.gsb")));
        EXPECT_EQ(grid.Kind(), -1);
        EXPECT_EQ(grid.Operation(), nullptr);
    }
    {
        ThrowingReader reader(false);
        Ntv2Grid grid;
        // Whether Load already reads the values is left open, so its result is only recorded. What
        // must hold either way is that both directions return false and leave the angles alone.
        bool loaded = false;
        EXPECT_NO_THROW(loaded = grid.Load("ntf_r93.gsb"));
        double latitude = 47.0 * kDeg, longitude = 2.0 * kDeg;
        EXPECT_NO_THROW(EXPECT_FALSE(grid.Forward(latitude, longitude)));
        EXPECT_NO_THROW(EXPECT_FALSE(grid.Backward(latitude, longitude)));
        EXPECT_EQ(latitude, 47.0 * kDeg);
        EXPECT_EQ(longitude, 2.0 * kDeg);
        RecordProperty("loaded_with_throwing_values", loaded ? 1 : 0);
    }
    // The real reader is back.
    Ntv2Grid grid;
    EXPECT_TRUE(grid.Load("ntf_r93.gsb"));
}

TEST_F(Ntv2Test, FileInTheShiftFolder) {
    const std::string file = LegacyTest::SearchFolders::Touch(ShiftFolder() + "/grid.gsb");
    // A bare name gains the extension. A full path, Windows or Unix, loses its folder, and upper
    // case still finds the file, so only the shift folder counts.
    EXPECT_EQ(Ntv2FilePath("grid"), file);
    EXPECT_EQ(Ntv2FilePath("C:\\data\\GRID.GSB"), file);
    EXPECT_TRUE(Ntv2FileExists("/elsewhere/grid.gsb"));
    EXPECT_TRUE(Ntv2FileExists("grid"));
    EXPECT_FALSE(Ntv2FileExists("other"));
    // Not an NTv2 file: refused.
    Ntv2Grid grid;
    // Ntv2FileExists is true for this very name: it asks whether the file is there, while Load
    // also has to read it.
    EXPECT_FALSE(grid.Load("grid"));
    EXPECT_EQ(grid.Kind(), -1);
}

// A small RD grid of definition 259: from GRS 80 to Bessel 1841 axes over
// the Netherlands in quarter degrees, shifts of a few tenths of a second.
OrvTest::bytes RdTestGrid() {
    OrvTest::ntv2_sub_grid g;
    g.name = "RDTEST";
    // South is 50.5 degrees, and 14 rows of 900 seconds reach 53.75. East is 7.5 degrees, negative
    // because NTv2 counts longitudes positive west, and 19 columns reach back to 3.0 degrees east.
    g.south = 50.5 * 3600.0;
    g.east = -7.5 * 3600.0;
    g.lat_step = 900.0;
    g.long_step = 900.0;
    g.nodes.columns = 19;
    g.nodes.rows = 14;
    // Rows are the outer loop, so values are stored row by row. The r * c and c * c terms make the
    // shift uneven: node r = 13, c = 18 gets 1.082 and -0.164, so nodes taken in the wrong order
    // would change the result.
    for (std::uint32_t r = 0; r < g.nodes.rows; ++r)
        for (std::uint32_t c = 0; c < g.nodes.columns; ++c)
            g.nodes.values.push_back({0.2 + 0.01 * c + 0.003 * r * c, -0.1 + 0.02 * r - 0.001 * c * c});
    OrvTest::ntv2_file file;
    // Semi-major and semi-minor axis of the source ellipsoid, then those of the target.
    file.axes = {6378137.0, 6356752.314140356, 6377397.155, 6356078.962818189};
    file.grids.push_back(g);
    return file.write();
}

// A template because CFixedHeightShift and CRDNAPTRANS both take these parameters. Sharing them is
// what lets the tests compare the two for exact equality.
template <class Shift>
void RdHelmert(Shift& shift, const CEllipsoid* etrs, const CEllipsoid* rd) {
    shift.SetEllipsoids(etrs, rd);
    shift.SetTranslation(-565.7346, -50.4058, -465.2895);
    shift.SetRotation(0, 0, 0.395023, -0.330776, 1.876073);
    shift.SetScalePpm(-4.07242);
}

class RdNapTest : public Ntv2Test {
protected:
    RdNapTest() {
        // The base constructor has already created the shift folder, and the file must be written
        // before a test calls AcceptDatumCode with a code that loads it.
        const OrvTest::bytes grid = RdTestGrid();
        std::ofstream(ShiftFolder() + "/rdtest.gsb", std::ios::binary)
            .write(reinterpret_cast<const char*>(grid.data()), std::streamsize(grid.size()));
        RdHelmert(fixed, &etrs, &rd);
        // This code gives the plain fixed-height shift its height of 43; CRDNAPTRANS does not
        // accept it.
        fixed.AcceptDatumCode(159);
        fixed.Prepare();
    }
    // The Helmert at fixed heights the RD shift takes its heights from.
    CGeographicPoint FixedHeight(const CGeographicPoint& p) {
        // Serves both directions: the ellipsoid of p decides which way the Helmert goes.
        CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
        fixed.GeographicToGeographic(p, out);
        return out;
    }

    // Declared before the shift that is handed their addresses, so they outlive it.
    const CEllipsoid etrs{"GRS 1980", 6378137.0, 0.0, 298.257222101, 1.0, 1.0};
    const CEllipsoid rd{"Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0};
    CFixedHeightShift fixed;
};

TEST_F(RdNapTest, CodesThatTakeTheGridAndTheFixedHeights) {
    struct Case {
        int code;
        bool rd;
    };
    for (const Case c : {Case{59, true}, Case{9282, true}, Case{0, false}, Case{159, false}, Case{259, false}}) {
        SCOPED_TRACE(c.code);
        CRDNAPTRANS shift;
        RdHelmert(shift, &etrs, &rd);
        EXPECT_EQ(shift.AcceptDatumCode(c.code), c.rd ? 1 : 0);
        ASSERT_EQ(shift.Grid() != nullptr, c.rd);
        if (c.rd) { EXPECT_EQ(shift.Grid()->Kind(), 12); }
        // Returns 1 for the refused codes too, unlike CNTv2Shift without a grid. Active is what
        // tells the two groups apart.
        EXPECT_EQ(shift.Prepare(), 1);
        EXPECT_EQ(shift.Active(), c.rd);
        EXPECT_EQ(shift.FromHeight(), c.rd ? fixed.FromHeight() : 0.0);
        EXPECT_EQ(shift.ToHeight(), 0.0);
        if (c.rd) {
            EXPECT_EQ(shift.SourceSide(), &etrs);
            EXPECT_EQ(shift.TargetSide(), &rd);
        }
    }
    EXPECT_EQ(fixed.FromHeight(), 43.0);
    // The fixed height is 43 metres in the project's unit.
    Orv::Platform::Units::SetUnit("Feet", 0.3048, 1);
    CRDNAPTRANS feet;
    RdHelmert(feet, &etrs, &rd);
    feet.AcceptDatumCode(9282);
    feet.Prepare();
    Orv::Platform::Units::ResetUnitLibrary();
    EXPECT_DOUBLE_EQ(feet.FromHeight(), 43.0 / 0.3048);
    EXPECT_EQ(feet.ToHeight(), 0.0);
}

// The horizontal position from the grid (hgridshift on the same file),
// the height from the Helmert at fixed heights.
TEST_F(RdNapTest, PositionFromTheGridHeightFromTheHelmert) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    CRDNAPTRANS shift;
    RdHelmert(shift, &etrs, &rd);
    ASSERT_EQ(shift.AcceptDatumCode(59), 1);
    ASSERT_EQ(shift.Prepare(), 1);
    std::mt19937 random(2018);
    // The test grid covers 50.5 to 53.75 north and 3.0 to 7.5 east, so these ranges stay at least
    // 0.1 degree inside it.
    std::uniform_real_distribution<double> lat(50.6, 53.6), lon(3.1, 7.4), height(-10.0, 300.0);
    std::vector<std::array<double, 2>> points(300);
    std::vector<double> heights;
    for (auto& p : points) {
        p = {lon(random), lat(random)};
        heights.push_back(height(random));
    }
    const std::string gsb = ShiftFolder() + "/rdtest.gsb";
    for (const bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "RD to ETRS89" : "ETRS89 to RD");
        const auto rows = Hgridshift(gsb, inverse, points);
        ASSERT_EQ(rows.size(), points.size());
        double worst = 0.0, worstHeight = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The inverse run treats the same numbers as positions on the Bessel ellipsoid, which
            // makes the shift go back to GRS 1980.
            const CGeographicPoint p = Point(inverse ? &rd : &etrs, points[i][1], points[i][0], heights[i]);
            CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
            shift.GeographicToGeographic(p, out);
            ASSERT_EQ(out.GetEllipsoid(), inverse ? &etrs : &rd);
            worst = LegacyTest::Worse(worst, std::fabs(out.Longitude() / kDeg - rows[i][0]));
            worst = LegacyTest::Worse(worst, std::fabs(out.Latitude() / kDeg - rows[i][1]));
            worstHeight = LegacyTest::Worse(worstHeight, std::fabs(out.Height() - FixedHeight(p).Height()));
        }
        EXPECT_LE(worst, 1e-9);
        // Exactly zero: the height has to be the very value that the Helmert at fixed heights
        // gives for the same input point, not merely one close to it.
        EXPECT_EQ(worstHeight, 0.0);
    }
}

// Without the grid, and outside it, the Helmert at fixed heights gives the
// whole point; the grid leaving the point unchanged would hand out the
// other datum's label on this one's position.
TEST_F(RdNapTest, HelmertWhereTheGridGivesNothing) {
    struct Case {
        const char* name;
        bool removeGrid;
        double lat, lon;
    };
    const Case cases[] = {
        {"without the grid file", true, 52.1, 5.3},
        {"outside the grid", false, 49.0, 5.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeGrid) std::filesystem::remove(ShiftFolder() + "/rdtest.gsb");
        CRDNAPTRANS shift;
        RdHelmert(shift, &etrs, &rd);
        // The code is accepted even when the grid file is gone, and Active stays true below, so
        // the return value does not tell whether a grid was loaded.
        ASSERT_EQ(shift.AcceptDatumCode(59), 1);
        shift.Prepare();
        EXPECT_TRUE(shift.Active());
        for (const CEllipsoid* side : {&etrs, &rd}) {
            const CGeographicPoint p = Point(side, c.lat, c.lon, 12.0);
            const CGeographicPoint expected = FixedHeight(p);
            CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
            shift.GeographicToGeographic(p, out);
            ASSERT_EQ(out.GetEllipsoid(), expected.GetEllipsoid());
            EXPECT_EQ(out.Latitude(), expected.Latitude());
            EXPECT_EQ(out.Longitude(), expected.Longitude());
            EXPECT_EQ(out.Height(), expected.Height());
            // Guards against a result that merely repeats the input: the Helmert must really have
            // moved the point.
            EXPECT_NE(out.Latitude(), p.Latitude());
        }
    }
}

}  // namespace
