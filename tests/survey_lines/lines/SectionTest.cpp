/*
 * Checks the geometry of one survey line section, straight or curved, and the records it converts
 * to. Sections are built through the constructor, changed by a setter, Reverse, Split or
 * OffsetFrom, and read back through Geometry(), whose lengths, bearings and centre must follow the
 * change. Bearings are degrees clockwise from north, and a positive radius turns clockwise. The
 * last test fixes the stored byte layout by writing a section and reading it back.
 */
#include "survey_lines/lines/Section.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/archive/ByteVectorArchive.h"

namespace {

// Distance from chord to centre for radius 100 and chord 100: sqrt(100 * 100 - 50 * 50).
constexpr double kSqrt7500 = 86.602540378443864676;

CSection Straight(double x1, double y1, double x2, double y2, double kp1 = 0.0, double kp2 = 0.0) {
    return CSection(x1, y1, 0.0, x2, y2, 0.0, kp1, kp2, 0.0, 0.0, 0.0, false, false);
}

// The chord runs due east, and the sign of the radius picks the side of the centre: 100 puts it at
// y = -86.6, -100 at +86.6. Both KPs are 0, hence the KP scale of 0 in the arc cases.
CSection Arc(double radius) { return CSection(0, 0, 0, 100, 0, 0, 0, 0, radius, 0, 0, false, false); }

TEST(SectionGeometryTest, DerivedValuesOfPointStraightAndArcSections) {
    struct Case {
        const char* name;
        CSection section;
        double length, chord, sagitta, startBearing, chordBearing, endBearing, centreX, centreY, kpScale;
    };
    // Half the chord over the radius is 0.5, a half angle of 30 degrees, which also turns the
    // chord bearing 90 into tangents of 60 and 120.
    const double arcLength = 200.0 * std::asin(0.5);
    // kpScale is the signed KP change per unit of length: (1000 - 1100) / 100 = -1. A point has no
    // length to divide by and gets 1.
    const Case cases[] = {
        {"point", CSection(5, 5, 1, 5, 5, 1, 10, 10, 0, 0, 0, false, false), 0, 0, 0, 0, 0, 0, 5, 5, 1.0},
        {"north, KP rising", Straight(0, 0, 0, 100, 1000, 1100), 100, 100, 0, 0, 0, 0, 0, 50, 1.0},
        {"north, KP falling", Straight(0, 0, 0, 100, 1100, 1000), 100, 100, 0, 0, 0, 0, 0, 50, -1.0},
        {"clockwise arc", Arc(100), arcLength, 100, 100 - kSqrt7500, 60, 90, 120, 50, -kSqrt7500, 0.0},
        {"counter-clockwise arc", Arc(-100), arcLength, 100, 100 - kSqrt7500, 120, 90, 60, 50, kSqrt7500, 0.0},
        // chord/2 beyond |radius|: the chord's length, no sagitta, tangents 90 off the chord.
        {"radius too small", Arc(40), 100, 100, 0, 0, 90, 180, 50, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SectionGeometry& g = c.section.Geometry();
        EXPECT_NEAR(g.length, c.length, 1e-9);
        EXPECT_NEAR(g.chord, c.chord, 1e-9);
        EXPECT_NEAR(g.sagitta, c.sagitta, 1e-9);
        EXPECT_NEAR(g.startBearing, c.startBearing, 1e-9);
        EXPECT_NEAR(g.chordBearing, c.chordBearing, 1e-9);
        EXPECT_NEAR(g.endBearing, c.endBearing, 1e-9);
        EXPECT_NEAR(g.centreX, c.centreX, 1e-9);
        EXPECT_NEAR(g.centreY, c.centreY, 1e-9);
        EXPECT_NEAR(g.kpScale, c.kpScale, 1e-12);
    }
    EXPECT_NEAR(Arc(100).Geometry().sagitta, 13.40, 0.005);
    EXPECT_NEAR(Arc(100).Geometry().length, 104.72, 0.005);
}

TEST(SectionGeometryTest, StateChangesKeepWhatTheyShould) {
    CSection s(1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 10, true, true);
    EXPECT_EQ(s.Flags(), CSection::kFirstSection | CSection::kLastSection);
    SectionVertex v;
    s.GetVertex(v);
    // The record holds the radius ahead of the KPs, while the constructor takes it after them.
    // memcmp needs the eleven doubles at the front, in this order and without gaps.
    const double expected[11] = {1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10};
    EXPECT_EQ(std::memcmp(&v, expected, sizeof expected), 0);
    EXPECT_EQ(CSection(v, true, true), s);

    // New ends and radius leave KPs, widths and flags (1 + 2 = 3) alone, but the centre is worked
    // out again.
    s.SetEndsAndRadius(0, 0, 0, 100, 0, 0, 100);
    EXPECT_EQ(s.Start().kp, 7);
    EXPECT_EQ(s.Geometry().width2, 10);
    EXPECT_EQ(s.Flags(), 3u);
    EXPECT_NEAR(s.Geometry().centreY, -kSqrt7500, 1e-9);
    s.SetRadius(-100);
    EXPECT_NEAR(s.Geometry().centreY, kSqrt7500, 1e-9);

    // Set describes a new section, so the flags and widths it is not given drop to zero.
    s.Set(0, 0, 0, 0, 50, 0, 0, 50, 0);
    EXPECT_EQ(s.Flags(), 0u);
    EXPECT_EQ(s.Geometry().width1, 0);
    EXPECT_EQ(s.Geometry().length, 50);

    s.Reset();
    EXPECT_EQ(s, CSection());
    EXPECT_EQ(s.Version(), 3);
    EXPECT_EQ(s.Geometry().kpScale, 1.0);
}

TEST(SectionGeometryTest, ReverseSwapsEndsFlagsAndTheTurn) {
    CSection arc(0, 0, 1, 100, 0, 2, 10, 20, 100, 0, 0, true, false);
    const CSection original = arc;
    arc.Reverse();
    // The direction of travel turns round, so the radius must change sign; with the old sign the
    // centre would jump across the chord.
    EXPECT_EQ(arc.Geometry().radius, -100);
    EXPECT_NEAR(arc.Geometry().centreX, original.Geometry().centreX, 1e-9);
    EXPECT_NEAR(arc.Geometry().centreY, original.Geometry().centreY, 1e-9);
    EXPECT_EQ(arc.Start().x, 100);
    EXPECT_EQ(arc.Start().kp, 20);
    EXPECT_EQ(arc.End().z, 1);
    EXPECT_FALSE(arc.IsFirst());
    EXPECT_TRUE(arc.IsLast());
    EXPECT_NEAR(arc.Geometry().startBearing, 300, 1e-9);  // the old end bearing turned round
    arc.Reverse();
    EXPECT_EQ(arc.Start().x, original.Start().x);
    EXPECT_EQ(arc.Geometry().radius, 100);
    EXPECT_NEAR(arc.Geometry().startBearing, original.Geometry().startBearing, 1e-9);
    EXPECT_EQ(arc.Flags(), original.Flags());

    // Coinciding ends give no direction to turn, so even the KPs and the first flag stay as they
    // are.
    CSection point(3, 3, 0, 3, 3, 0, 1, 2, 0, 0, 0, true, false);
    const CSection before = point;
    point.Reverse();
    EXPECT_EQ(point, before);
}

TEST(SectionGeometryTest, SplitPiecesAndCopies) {
    struct Case {
        double length;
        double maxLength;
        std::size_t pieces;
    };
    // 250 over 100 gives three pieces of 83.33, but 250 over 220 stays whole, so a piece may be
    // longer than maxLength. A maxLength of 0.05 yields one unchanged copy, not 5000 pieces.
    const Case cases[] = {{250, 100, 3}, {250, 220, 1}, {300.000004, 100, 3}, {250, 0.05, 1}, {250, 50, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.maxLength);
        CSection s(0, 0, 10, 0, c.length, 40, 5, 6, 0, 1, 2, true, true);
        std::vector<CSection> out(7);
        ASSERT_TRUE(s.Split(out, c.maxLength));
        ASSERT_EQ(out.size(), c.pieces);
        if (c.pieces == 1) {
            EXPECT_EQ(out[0], s);
            continue;
        }
        // The pieces share out the rounded length: 300.000004 gives three of exactly 100, where
        // dividing the unrounded length would miss the tolerance by far. Elevations are
        // interpolated, here from 10 to 40.
        const double d = std::round(c.length);
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].Geometry().length, d / c.pieces, 1e-9);
            EXPECT_NEAR(out[i].Start().y, i * d / c.pieces, 1e-9);
            EXPECT_NEAR(out[i].Start().z, 10 + i * 30.0 / c.pieces, 1e-9);
            // Flags, KPs and widths are not handed down, so whoever builds a line from the pieces
            // must supply them.
            EXPECT_EQ(out[i].Flags(), 0u);
            EXPECT_EQ(out[i].Start().kp, 0);
            EXPECT_EQ(out[i].Geometry().width1, 0);
        }
    }
    EXPECT_NEAR(CSection(0, 0, 0, 0, 250, 0, 0, 0, 0, 0, 0, false, false).Geometry().length, 250, 0);

    // An arc is never split; a point section gives nothing.
    std::vector<CSection> out;
    ASSERT_TRUE(Arc(100).Split(out, 10));
    EXPECT_EQ(out.size(), 1u);
    std::vector<CSection> untouched(2);
    EXPECT_FALSE(CSection(1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, false, false).Split(untouched, 10));
    EXPECT_EQ(untouched.size(), 2u);
    // A split into an unbounded number of pieces is refused, not attempted.
    EXPECT_FALSE(Straight(0, 0, 0, 1e12).Split(untouched, 0.1));
    EXPECT_EQ(untouched.size(), 2u);
}

TEST(SectionGeometryTest, OffsetFromStraightAndArcSources) {
    const CSection north(0, 0, 5, 0, 100, 7, 0, 100, 0, 0, 0, false, false);
    CSection s = north;
    s.OffsetFrom(north, 10, 0, false);
    EXPECT_NEAR(s.Start().x, 10, 1e-12);
    EXPECT_NEAR(s.End().x, 10, 1e-12);
    EXPECT_NEAR(s.End().y, 100, 1e-12);
    EXPECT_EQ(s.Start().z, 0);
    EXPECT_EQ(s.End().z, 0);
    EXPECT_EQ(s.End().kp, 100);
    // The ends are not swapped: the start (0,0) moves to (-10,-5) and is still the start.
    s.OffsetFrom(north, 10, 5, true);  // taken backwards: right is west, forward is south
    EXPECT_NEAR(s.Start().x, -10, 1e-12);
    EXPECT_NEAR(s.Start().y, -5, 1e-12);

    // Clockwise arc: its right is towards the centre, so the radius shrinks.
    const CSection arc = Arc(100);
    for (const double across : {10.0, -10.0}) {
        SCOPED_TRACE(across);
        CSection o = arc;
        o.OffsetFrom(arc, across, 0, false);
        EXPECT_NEAR(o.Geometry().radius, 100 - across, 1e-9);
        EXPECT_NEAR(o.Geometry().centreX, arc.Geometry().centreX, 1e-9);
        EXPECT_NEAR(o.Geometry().centreY, arc.Geometry().centreY, 1e-9);
        // Here the right side faces away from the centre, so 10 across takes the radius from -100
        // to -110, and -10 takes it to -90.
        CSection ccw = Arc(-100);
        ccw.OffsetFrom(Arc(-100), across, 0, false);
        EXPECT_NEAR(ccw.Geometry().radius, -(100 + across), 1e-9);
        EXPECT_NEAR(ccw.Geometry().centreY, kSqrt7500, 1e-9);
    }
    CSection reversedOffset = arc;
    // Backwards travel swaps right and left, so the same 10 now widens the arc to 110.
    reversedOffset.OffsetFrom(arc, 10, 0, true);
    EXPECT_NEAR(reversedOffset.Geometry().radius, 110, 1e-9);
}

TEST(SectionGeometryTest, JoinBearingIsTheBisectorToTheRight) {
    const CSection north = Straight(0, 0, 0, 100);
    // Bearings 0 and 90 have their bisector at 45, and a quarter turn to the right makes it 135.
    EXPECT_NEAR(north.JoinBearing(Straight(0, 100, 100, 100)), 135, 1e-9);
    EXPECT_NEAR(north.JoinBearing(Straight(0, 100, 0, 200)), 90, 1e-9);
    const CSection west = Straight(100, 0, 0, 0);
    // West is 270, and 270 + 90 must wrap to 0.
    EXPECT_NEAR(west.JoinBearing(Straight(0, 0, -100, 0)), 0, 1e-9);
}

TEST(SectionGeometryTest, DistanceAndNearestPointInThreeDimensions) {
    const CSection s(0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, false, false);
    struct Case {
        double x, y, z, distance, nx, ny, nz;
    };
    // The first point projects inside the sloping segment. The other two project beyond an end and
    // are clamped to it, each 5 away by a 3-4-5 triangle.
    const Case cases[] = {{5, 3, 5, 3, 5, 0, 5}, {-4, 0, -3, 5, 0, 0, 0}, {14, 0, 13, 5, 10, 0, 10}};
    for (const Case& c : cases) {
        EXPECT_NEAR(s.DistanceTo3D(c.x, c.y, c.z), c.distance, 1e-12);
        double nx, ny, nz;
        s.NearestPoint3D(c.x, c.y, c.z, nx, ny, nz);
        EXPECT_NEAR(nx, c.nx, 1e-12);
        EXPECT_NEAR(ny, c.ny, 1e-12);
        EXPECT_NEAR(nz, c.nz, 1e-12);
    }
    const double p[3] = {3, 4, 0};
    const double a[3] = {0, 0, 0};
    // A segment without length has nothing to project on, so the plain distance to its point is
    // expected: sqrt(9 + 16) = 5.
    EXPECT_EQ(SegmentDistance3D(p, a, a), 5);
    const CSection point(1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, false, false);
    EXPECT_NEAR(point.DistanceTo3D(1, 4, 5), 5, 1e-12);
}

TEST(SectionGeometryTest, VertexListsEndWithOneOpenRecord) {
    std::vector<SectionVertex> list;
    // Each append opens a record and fills the end fields of the one before. A radius belongs to
    // the section starting at the given point, so 50 lands in list[1]. Three points thus make two
    // complete sections.
    AppendSectionVertex(list, 0, 0, 1, 0, 3, 4);
    AppendArcVertex(list, 50, 0, 100, 2, 100, 5, 6);
    AppendSectionVertex(list, 100, 100, 3, 200, 7, 8);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].endY, 100);
    EXPECT_EQ(list[0].endZ, 2);
    EXPECT_EQ(list[0].endKp, 100);
    EXPECT_EQ(list[0].radius, 0);
    EXPECT_EQ(list[0].width1, 3);
    EXPECT_EQ(list[1].radius, 50);
    EXPECT_EQ(list[1].endX, 100);
    EXPECT_EQ(list[1].endKp, 200);
    EXPECT_EQ(list[2].startKp, 200);
    EXPECT_EQ(list[2].endX, 0);
    EXPECT_EQ(list[2].endKp, 0);
    EXPECT_EQ(list[2].width2, 8);
}

// The stored form, item by item, as the archive lays it out.
std::vector<std::uint8_t> GoldenBytes(const double values[11], std::int32_t flags, std::int32_t version = 3) {
    // A record takes 4 + 11 * 8 + 4 = 96 bytes, copied in the machine's own byte order.
    std::vector<std::uint8_t> bytes;
    auto put = [&bytes](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    put(&version, 4);
    for (int i = 0; i < 11; ++i) {
        put(&values[i], 8);
    }
    put(&flags, 4);
    return bytes;
}

TEST(SectionSerialisationTest, StoredFormRoundTripAndVersions) {
    CSection s(1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 100, 9.5, 10.5, false, true);
    // Leaves a query result in the section, so that the byte comparison shows it is not stored.
    s.Query(3, 3, 0, 0);
    std::vector<std::uint8_t> bytes;
    Orv::ByteVectorArchive writer(bytes);
    s.serialize_to(writer, 0);
    const double values[11] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 100, 7.5, 8.5, 9.5, 10.5};
    EXPECT_EQ(bytes, GoldenBytes(values, 2));

    // The target starts with other ends, KPs and flags, so a field that the read skipped would
    // show as a difference.
    CSection back(9, 9, 9, 8, 8, 8, 1, 2, 0, 0, 0, true, false);
    back.Query(1, 1, 0, 0);
    Orv::ByteVectorArchive reader(static_cast<const std::vector<std::uint8_t>&>(bytes));
    back.serialize_from(reader);
    CSection fresh(1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 100, 9.5, 10.5, false, true);
    EXPECT_EQ(back, fresh);  // every stored value, derived geometry rebuilt, query empty
    EXPECT_EQ(back.LastQuery().queryX, 0);

    // Only the version differs from the good record, so nothing else can explain the refusal.
    const std::vector<std::uint8_t> v2 = GoldenBytes(values, 2, 2);
    Orv::ByteVectorArchive old(v2);
    CSection keep = fresh;
    try {
        keep.serialize_from(old);
        FAIL() << "version 2 was read";
    } catch (const Orv::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("Section"), std::string::npos);
    }
    EXPECT_EQ(keep, fresh);

    // A short record raises the archive's error and leaves the section as it was.
    std::vector<std::uint8_t> shortBytes(bytes.begin(), bytes.end() - 6);
    Orv::ByteVectorArchive truncated(shortBytes);
    EXPECT_THROW(keep.serialize_from(truncated), Orv::IArchiveException);
    EXPECT_EQ(keep, fresh);
}

}  // namespace
