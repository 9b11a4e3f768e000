/*
 * Exercises the geographic, Cartesian and projected point records, the default ellipsoid and
 * projection they fall back on, and the degree-minute-second text. A stub projection that only
 * scales by 1000 replaces a real one, so grid values can be worked out by hand. The defaults are
 * global state shared by the record tests, so their fixture releases both after each test; the
 * FormatDms tests use none of it.
 */
#include "legacy_geodesy/GeoPoint.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/shifts/PrimeMeridian.h"
#include "tests/legacy_geodesy/LegacyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

namespace {

using namespace LegacyTest;

constexpr double kPi = std::numbers::pi;

// A projection that writes 1000 x latitude as northing and 1000 x longitude
// as easting, counting its calls.
class StubProjection : public CProjection {
public:
    explicit StubProjection(const CEllipsoid* e) : CProjection(e) {}
    const char* GetName() const override { return "Stub grid"; }
    CProjectedPoint& GeographicToGrid(const CGeographicPoint& in, CProjectedPoint& out) const override {
        out.SetNorthing(1000.0 * in.Latitude());
        out.SetEasting(1000.0 * in.Longitude());
        out.SetHeight(in.Height());
        out.SetProjection(this);
        return out;
    }
    // Undoes GeographicToGrid: northing 300 gives latitude 0.3. The name and ellipsoid of out are
    // left as they were.
    CGeographicPoint& GridToGeographic(const CProjectedPoint& in, CGeographicPoint& out) const override {
        out.SetLatitude(in.Northing() / 1000.0);
        out.SetLongitude(in.Easting() / 1000.0);
        out.SetHeight(in.Height());
        return out;
    }
};

class PointRecords : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so no default leaks into the next test. The projection
    // goes first because it may be built on the default ellipsoid. Both calls must cope with
    // nothing being installed.
    void TearDown() override {
        ReleaseDefaultProjection();
        ReleaseDefaultEllipsoid();
    }
};

TEST_F(PointRecords, NamesAreDeepCopies) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    CGeographicPoint a(&e);
    {
        // The buffer is overwritten and then destroyed before the name is read, so a record
        // holding only the pointer would fail here.
        std::string name = "Benchmark 7";
        a.SetName(name.c_str());
        name.assign("overwritten");
    }
    CGeographicPoint b = a;
    a.SetName("renamed");
    EXPECT_STREQ(b.GetName(), "Benchmark 7");
    const auto& self = b;  // self-assignment, through a name the compiler does not flag
    b = self;
    EXPECT_STREQ(b.GetName(), "Benchmark 7");
    EXPECT_TRUE(b.IsValid());
    // The record was valid a moment ago with the same ellipsoid, so losing the name alone is
    // enough to make it invalid.
    b.SetName(nullptr);
    EXPECT_EQ(b.GetName(), nullptr);
    EXPECT_FALSE(b.IsValid());
    CCartesianPoint c(&e);
    c = a;  // a conversion copies the name as well
    a.SetName("again");
    EXPECT_STREQ(c.GetName(), "renamed");
    EXPECT_FALSE(CCartesianPoint(1, 2, 3).IsValid());  // no default ellipsoid installed
}

// A longitude is folded by one whole turn at most: 3.5 becomes 3.5 - 6.283 = -2.783 and 3 pi
// becomes pi, but 10.0 would still be 3.717, beyond pi, and is refused. Values past pi by 1e-8 are
// kept as they are, while 2e-8 is already folded, so tiny rounding at the date line does not flip
// the sign.
TEST_F(PointRecords, LongitudesAreNormalised) {
    struct Row {
        double given;
        bool taken;
        double stored;
    } rows[] = {
        {3.5, true, 3.5 - 2.0 * kPi},
        {-3.5, true, -3.5 + 2.0 * kPi},
        {10.0, false, 0.0},
        {-10.0, false, 0.0},
        {kPi + 1e-8, true, kPi + 1e-8},
        {-kPi - 1e-8, true, -kPi - 1e-8},
        {kPi + 2e-8, true, kPi + 2e-8 - 2.0 * kPi},
        {3.0 * kPi, true, kPi},
        {NAN, false, 0.0},
    };
    for (const Row& r : rows) {
        double v = r.given;
        EXPECT_EQ(NormalizeLongitude(v), r.taken) << r.given;
        const CGeographicPoint p(0.1, r.given, 0.0);
        EXPECT_DOUBLE_EQ(p.Longitude(), r.stored) << r.given;
        // The longitude setter keeps the previous longitude.
        CGeographicPoint q(0.1, 1.25, 0.0);
        EXPECT_EQ(q.SetLongitude(r.given), r.taken) << r.given;
        EXPECT_DOUBLE_EQ(q.Longitude(), r.taken ? r.stored : 1.25) << r.given;
        // The whole-point setter gives a failed point instead: the previous
        // longitude beside the new latitude would pass for a position.
        SetGeographicPoint(q, 0.2, r.given, 5.0);
        if (r.taken) {
            EXPECT_DOUBLE_EQ(q.Longitude(), r.stored) << r.given;
            EXPECT_EQ(q.Latitude(), 0.2);
            EXPECT_EQ(q.Height(), 5.0);
        } else {
            EXPECT_TRUE(std::isnan(q.Latitude()) && std::isnan(q.Longitude()) && std::isnan(q.Height())) << r.given;
        }
    }
}

TEST_F(PointRecords, DefaultsAreTakenAndInstalledOnce) {
    EXPECT_EQ(GetDefaultEllipsoid(), nullptr);
    // Allocated with new because an accepted default passes to the library, which deletes it when
    // it is replaced.
    auto* first = new CEllipsoid("WGS 84", kWgs84.a, 0.0, kWgs84.inverseFlattening, 1.0, 1.0);
    EXPECT_TRUE(InitDefaultEllipsoid(first));
    // Held by a unique_ptr because the first attempt below is refused and leaves ownership here;
    // release() hands it over only at the call that accepts it.
    auto second = std::make_unique<CEllipsoid>("International 1924", 6378388.0, 0.0, 297.0, 1.0, 1.0);
    EXPECT_FALSE(InitDefaultEllipsoid(second.get()));
    EXPECT_EQ(GetDefaultEllipsoid(), first);
    EXPECT_EQ(CGeographicPoint().GetEllipsoid(), first);
    EXPECT_EQ(CCartesianPoint(1, 2, 3).GetEllipsoid(), first);
    EXPECT_TRUE(SetDefaultEllipsoid(second.release()));  // deletes the first
    // The pointer first now refers to a deleted object, so the new default is recognised by its
    // name.
    EXPECT_STREQ(GetDefaultEllipsoid()->GetName(), "International 1924");

    auto* stub = new StubProjection(GetDefaultEllipsoid());
    EXPECT_TRUE(InitDefaultProjection(stub));
    // Can live on the stack, since the refused install does not take it over.
    StubProjection other(GetDefaultEllipsoid());
    EXPECT_FALSE(InitDefaultProjection(&other));
    EXPECT_EQ(CProjectedPoint(1.0, 2.0, 3.0).GetProjection(), stub);
    const CProjectedPoint onOther(&other);
    EXPECT_EQ(onOther.GetProjection(), &other);
    EXPECT_EQ(onOther.GetEllipsoid(), GetDefaultEllipsoid());
    ReleaseDefaultProjection();
    EXPECT_EQ(CProjectedPoint().GetProjection(), nullptr);
}

TEST_F(PointRecords, ConversionsBetweenTheKinds) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const StubProjection stub(&e);
    InitDefaultProjection(new StubProjection(&e));

    CGeographicPoint g(&e);
    g.SetName("P1");
    SetGeographicPoint(g, 0.9, 0.1, 12.5);
    // Geographic to grid through the record's (default) projection.
    const CProjectedPoint p(g);
    EXPECT_STREQ(p.GetName(), "P1");
    EXPECT_EQ(p.GetEllipsoid(), &e);
    EXPECT_EQ(p.GetProjection(), GetDefaultProjection());
    EXPECT_DOUBLE_EQ(p.Northing(), 900.0);
    EXPECT_DOUBLE_EQ(p.Easting(), 100.0);
    EXPECT_EQ(p.Height(), 12.5);
    // And back through the source's projection.
    CProjectedPoint q(&stub);
    // Easting comes before northing here: 200 is the easting and 300 the northing, so the stub
    // must give latitude 0.3 and longitude 0.2.
    SetProjectedPoint(q, 200.0, 300.0, 4.0, &stub);
    q.SetName("Q");
    q.SetEllipsoid(&e);
    const CGeographicPoint back(q);
    EXPECT_STREQ(back.GetName(), "Q");
    EXPECT_DOUBLE_EQ(back.Latitude(), 0.3);
    EXPECT_DOUBLE_EQ(back.Longitude(), 0.2);
    EXPECT_EQ(back.Height(), 4.0);
    // Cartesian and back through the ellipsoid.
    const CCartesianPoint c(g);
    EXPECT_STREQ(c.GetName(), "P1");
    CGeographicPoint round(c);
    EXPECT_NEAR(round.Latitude(), 0.9, 1e-14);
    EXPECT_NEAR(round.Longitude(), 0.1, 1e-14);
    EXPECT_NEAR(round.Height(), 12.5, 1e-6);
    EXPECT_STREQ(round.GetName(), "P1");
}

TEST_F(PointRecords, RotationByThePrimeMeridian) {
    CEllipsoid paris = MakeEllipsoid(kWgs84);
    // With 90 degrees the forward turn must take (1, 0) to (0, 1). The cosine of 90 degrees is not
    // exactly zero in floating point, hence the tolerances; Z takes no part and is compared
    // exactly.
    paris.SetPrimeMeridian(std::make_shared<PrimeMeridian>("Paris", 90.0, 8900));
    CCartesianPoint c(&paris);
    c.Set(1.0, 0.0, 5.0);
    c.RotateForward();
    EXPECT_NEAR(c.X(), 0.0, 1e-15);
    EXPECT_NEAR(c.Y(), 1.0, 1e-15);
    c.RotateBack();
    EXPECT_NEAR(c.X(), 1.0, 1e-15);
    EXPECT_NEAR(c.Y(), 0.0, 1e-15);
    EXPECT_EQ(c.Z(), 5.0);
    const CEllipsoid greenwich = MakeEllipsoid(kWgs84);
    CCartesianPoint d(&greenwich);
    d.Set(1.0, 2.0, 3.0);
    d.RotateForward();
    EXPECT_EQ(d.X(), 1.0);
    // Without an ellipsoid there is no meridian to turn by, and the call must leave the point
    // alone.
    CCartesianPoint none(static_cast<const CEllipsoid*>(nullptr));
    none.RotateBack();
    EXPECT_EQ(none.X(), 0.0);
}

TEST_F(PointRecords, TextDumps) {
    const CEllipsoid e = MakeEllipsoid(kWgs84);
    const StubProjection stub(&e);
    CCartesianPoint c(&e);
    c.SetName("C1");
    c.Set(3875000.5, 332000.25, 5028000.0);
    std::ostringstream out;
    out.precision(10);
    out << c;
    EXPECT_EQ(out.str(), "Point: C1\nDatum: WGS 84\nX: 3875000.5\nY: 332000.25\nZ: 5028000\n");

    CGeographicPoint g(&e);
    SetGeographicPoint(g, -(52.0 + 9.0 / 60.0 + 22.178 / 3600.0) * kDeg, -(5.0 + 23.0 / 60.0 + 15.5 / 3600.0) * kDeg,
                       43.25);
    // Empties the text only; the stream's precision and flags carry over to the next dump.
    out.str("");
    out << g;
    EXPECT_EQ(out.str(), "Point: \nDatum: WGS 84\nLatitude:  52:09:22.1780S\nLongitude:   5:23:15.5000W\nHeight:    43.25\n");

    CProjectedPoint p(&stub);
    p.SetName("Grid point");
    p.SetEllipsoid(&e);
    // Easting goes in first but northing is printed first; 463000.12345 appears as 463000.1235 at
    // four decimals.
    SetProjectedPoint(p, 155000.0, 463000.12345, -1.5, &stub);
    out.str("");
    out << p;
    EXPECT_EQ(out.str(), "Point: Grid point\nDatum: WGS 84\nProjection: Stub grid\nNorthing:   463000.1235\n"
                         "Easting:    155000.0000\nHeight:     -1.5000\n");
    // The fixed format stays on the stream.
    out.str("");
    out << 2.5;
    EXPECT_EQ(out.str(), "2.5000");
}

// Styles 1 and 2 show the sign as N/S or E/W, with degrees padded to two and three places; 0 drops
// the sign, 3 always writes it, 4 writes a minus or a space, and the unknown style 7 gives a
// question mark. Rounding must carry: 59.99999999 degrees is 59:59:59.999964, which becomes
// 60:00:00.0000 and not 59:59:60.0000.
TEST(FormatDms, Rows) {
    struct Row {
        int style;
        double degrees;
        const char* text;
    } rows[] = {
        {1, -0.5, " 0:30:00.0000S"},
        {1, 59.99999999, "60:00:00.0000N"},
        {2, 5.0 + 23.0 / 60.0 + 15.5 / 3600.0, "  5:23:15.5000E"},
        {2, -179.5, "179:30:00.0000W"},
        {0, -12.25, "12:15:00.0000"},
        {3, 1.5, "+1:30:00.0000"},
        {3, -1.5, "-1:30:00.0000"},
        {4, 1.5, " 1:30:00.0000"},
        {4, -1.5, "-1:30:00.0000"},
        {7, 1.5, "?1:30:00.0000"},
        {1, 89.0 + 59.0 / 60.0 + 59.99996 / 3600.0, "90:00:00.0000N"},
        {0, 1.0 / 60.0, "0:01:00.0000"},
    };
    for (const Row& r : rows) {
        char buffer[24];
        EXPECT_STREQ(FormatDms(r.style, r.degrees * kDeg, buffer, sizeof buffer), r.text) << r.degrees;
    }
    // The text stays within the buffer.
    char small[6];
    // Five characters and the terminator fill the six bytes, so 12:30:00.0000N is cut after the
    // minutes.
    EXPECT_STREQ(FormatDms(1, 12.5 * kDeg, small, sizeof small), "12:30");
}

// Every whole minute from 0 to 89 deg 59' in styles 0 to 2, against the text
// built from the integers.
TEST(FormatDms, EveryWholeMinute) {
    int wrong = 0;
    for (int degrees = 0; degrees < 90; ++degrees)
        for (int minutes = 0; minutes < 60; ++minutes) {
            // Most minutes are no exact binary fraction of a degree, so plain truncation could
            // give the minute before with 59.9999 seconds.
            const double radians = (degrees + minutes / 60.0) * kDeg;
            for (int style = 0; style <= 2; ++style) {
                char expected[32], buffer[24];
                const char* width = style == 0 ? "%d" : style == 1 ? "%2d" : "%3d";
                char degreeText[8];
                std::snprintf(degreeText, sizeof degreeText, width, degrees);
                std::snprintf(expected, sizeof expected, "%s:%02d:00.0000%s", degreeText, minutes,
                              style == 1 ? "N" : style == 2 ? "E" : "");
                if (std::string(FormatDms(style, radians, buffer, sizeof buffer)) != expected) {
                    ++wrong;
                    // Does not stop the test, so one run reports each wrong text among the 90 x 60
                    // x 3 = 16200.
                    ADD_FAILURE() << expected << " written as " << buffer;
                }
            }
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
