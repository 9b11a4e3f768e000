/*
 * Checks how a survey line of joined sections answers navigation questions: which section a
 * position belongs to, its KP and offset there, the way back from those to x and y, and the time
 * to go. Other tests derive new lines from a source line, as offset tracks, chords or shorter
 * sections. Lookups remember the current section, and a windowed search starts from it, so the
 * order of queries matters. Two tests with random lines compare the windowed search with the full
 * one and the conversion with its inverse.
 */
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "survey_lines/lines/SurveyLine.h"

namespace {

// (0,0) -> (0,100) -> (100,100), KPs 0-100-200.
CSurveyLine Bend(const std::string& name = "L") {
    // The last four arguments are zero throughout, so the KPs 100 and 200 come from the lengths
    // that AddPoint adds up.
    CSurveyLine line;
    line.AddPoint(0, 0, 0, 0, 0, 0);
    line.AddPoint(0, 100, 0, 0, 0, 0);
    line.AddPoint(100, 100, 0, 0, 0, 0);
    line.name = name;
    return line;
}

TEST(SurveyLineNavigationTest, SectionSearchByTheJointBisectors) {
    struct Case {
        double x, y;
        int section;
        double across, kp;
    };
    // At the joint (0,100) the bisector has bearing 135, the line x + y = 100. For (2,97) the sum
    // is 99, which is before it, so section 0 applies with offset 2 and KP 97.
    const Case cases[] = {
        {-5, 50, 0, -5, 50}, {50, 105, 1, -5, 150}, {2, 97, 0, 2, 97},
        // Before the start and past the end: the end sections, whose KPs run on.
        {0, -20, 0, 0, -20}, {150, 100, 1, 0, 250},
        {2, 97, 0, 2, 97},  // again, now from a window that starts at section 1
    };
    for (const bool windowed : {false, true}) {
        CSurveyLine line = Bend();
        if (windowed) {
            // Full search is on by default; clearing the bit must not change any answer below.
            line.options &= ~CSurveyLine::kOptionFullSearch;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " windowed " << windowed);
            EXPECT_EQ(line.FindSection(c.x, c.y), c.section);
            EXPECT_NEAR(line.GetOffsetAt(c.x, c.y), c.across, 1e-9);
            EXPECT_NEAR(line.GetKpAt(c.x, c.y), c.kp, 1e-9);
        }
    }
    CSurveyLine empty;
    EXPECT_EQ(empty.FindSection(1, 1), -1);
    EXPECT_EQ(empty.GetKpAt(1, 1), 0);
}

TEST(SurveyLineNavigationTest, LineCoordinatesLabelsAndTheirInverse) {
    CSurveyLine line = Bend();
    double first = 0, second = 0;
    std::string a, b;
    EXPECT_EQ(line.GetLineCoordinatesWithLabels(-5, 50, first, second, a, b), 2);
    // The first coordinate is the KP divided by 1000: 50 becomes 0.05.
    EXPECT_NEAR(first, 0.05, 1e-12);
    EXPECT_NEAR(second, -5, 1e-9);
    EXPECT_EQ(a, "KP");
    EXPECT_EQ(b, "DX");
    double x = 0, y = 0;
    EXPECT_EQ(line.PositionFromLineCoordinates(0.05, -5, x, y), 2);
    EXPECT_NEAR(x, -5, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);
    // The KPs stay with their places: the position keeps KP 50, though it is now 150 from the new
    // start. The offset changes sign because west lies to the right when heading south.
    line.Reverse(false);
    line.GetLineCoordinates(-5, 50, first, second);
    EXPECT_NEAR(second, 5, 1e-9);
    line.PositionFromLineCoordinates(0.05, 5, x, y);
    EXPECT_NEAR(x, -5, 1e-9);
    EXPECT_NEAR(y, 50, 1e-9);

    CSurveyLine point;
    // A point line gives distance and bearing towards the point instead: from (0,10) it lies 10
    // away, due south at 180. The inverse must step back from the point, to (0,10) and not
    // (0,-10).
    point.SetPointNoRadius(0, 0, 0, 0, 0);
    EXPECT_EQ(point.GetLineCoordinatesWithLabels(0, 10, first, second, a, b), 0);
    EXPECT_NEAR(first, 10, 1e-12);
    EXPECT_NEAR(second, 180, 1e-12);
    EXPECT_EQ(a, "DtP");
    EXPECT_EQ(b, "BtP (\xB0)");
    point.PositionFromLineCoordinates(10, 180, x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);

    GetCoordinateLabelsForKind(0, a, b, true);
    EXPECT_EQ(b, "BtP");
    GetCoordinateLabelsForKind(1, a, b, false);
    EXPECT_EQ(a, "MP");
    a = b = "kept";
    GetCoordinateLabelsForKind(7, a, b, false);
    EXPECT_EQ(a + b, "keptkept");
}

TEST(SurveyLineNavigationTest, VelocityAlongTheLineAndTimeToGo) {
    CSurveyLine line = Bend();
    double along = 0, across = 0, time = 0;
    // Target 0 is the end of the line, (50 + 100) / 2 = 75, and target 1 the end of the current
    // section, 50 / 2 = 25. Target 2 gives 0.
    const double expected[] = {75, 25, 0};
    for (int target = 0; target < 3; ++target) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(line.DecomposeVelocity(0, 50, 2, 0, along, across, time, target));
        EXPECT_NEAR(along, 2, 1e-12);
        EXPECT_NEAR(across, 0, 1e-12);
        EXPECT_NEAR(time, expected[target], 1e-9);
    }
    ASSERT_TRUE(line.DecomposeVelocity(0, 50, 2, 180, along, across, time, 0));
    EXPECT_NEAR(time, 25, 1e-9);  // backwards: the distance along the line
    CSurveyLine empty;
    EXPECT_FALSE(empty.DecomposeVelocity(0, 0, 1, 0, along, across, time, 0));
}

TEST(SurveyLineNavigationTest, BargeTracksAreOffsetAndCachedPerTarget) {
    CSurveyLine source = Bend("Main");
    CSurveyLine track;
    // Returns 1 for a rebuilt track, 0 for an unchanged one and -1 without a source. The offsets
    // are 10 across and -20 along, but the description names the along value first.
    ASSERT_EQ(track.MakeBargeTrack(&source, 10, -20, 0, 50, 0, -1), 1);
    EXPECT_EQ(track.description, "Bargetrack (-20, 10)");
    EXPECT_EQ(track.attribute1, 22);
    ASSERT_EQ(track.SectionCount(), 2);
    EXPECT_NEAR(track.GetStartX(0), 10, 1e-9);
    EXPECT_NEAR(track.GetStartY(0), -20, 1e-9);
    EXPECT_NEAR(track.GetEndX(0), 10, 1e-9);
    EXPECT_NEAR(track.GetEndY(0), 80, 1e-9);
    // Argument 2 picks the last section, not an index. Sections are shifted one by one along their
    // own bearings: the second heads east, so (100,100) goes to (80,90).
    EXPECT_NEAR(track.GetEndX(2), 80, 1e-9);
    EXPECT_NEAR(track.GetEndY(2), 90, 1e-9);
    EXPECT_EQ(track.MakeBargeTrack(&source, 10, -20, 0, 50, 0, -1), 0);
    EXPECT_EQ(track.MakeBargeTrack(&source, 10, -20, 0, 50, 0, 180), 1);
    EXPECT_NEAR(track.GetStartX(0), -10, 1e-9);  // reversed: right is west
    EXPECT_EQ(track.MakeBargeTrack(nullptr, 1, 1, 1, 1, 1, 1), -1);
    EXPECT_EQ(track.SectionCount(), 0);

    // Two targets from two sources with equal offsets, built alternately:
    // each is offset from its own source, never reported unchanged.
    CSurveyLine far;
    far.AddPoint(1000, 0, 0, 0, 0, 0);
    far.AddPoint(1000, 100, 0, 0, 0, 0);
    // Both sources carry the same name, so a name cannot tell them apart.
    far.name = "Main";
    CSurveyLine t1, t2;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        t1.MakeBargeTrack(&source, 10, 0, 0, 50, 0, -1);
        t2.MakeBargeTrack(&far, 10, 0, 1000, 50, 0, -1);
        EXPECT_NEAR(t1.GetStartX(0), 10, 1e-9);
        EXPECT_NEAR(t2.GetStartX(0), 1010, 1e-9);
    }
}

TEST(SurveyLineNavigationTest, ArcsToChordsAndSplitSections) {
    for (const double radius : {100.0, -100.0}) {
        SCOPED_TRACE(radius);
        // A quarter circle from (0,0) to (100,100).
        CSurveyLine arc;
        // The quarter turn in steps of 10 degrees makes nine chords, which share out the 90 of
        // elevation and the 900 of KP evenly.
        arc.SetSingleSection(0, 0, 0, 100, 100, 90, 0, 900, radius, 0, 0);
        ASSERT_TRUE(arc.IsArc(0));
        CSurveyLine chords;
        ASSERT_TRUE(arc.ArcsToChords(chords, 10));
        ASSERT_EQ(chords.SectionCount(), 9);  // start, eight interior points, end
        for (int i = 0; i < 9; ++i) {
            const CSection& s = chords.Sections()[static_cast<std::size_t>(i)];
            EXPECT_NEAR(s.Start().z, 10.0 * i, 1e-9) << i;
            EXPECT_NEAR(s.Start().kp, 100.0 * i, 1e-9) << i;
            const double cx = arc.Sections()[0].Geometry().centreX, cy = arc.Sections()[0].Geometry().centreY;
            EXPECT_NEAR(std::hypot(s.End().x - cx, s.End().y - cy), 100, 1e-9) << i;
        }
        // Heading north-east, a clockwise arc bulges to the left, where y is greater than x.
        EXPECT_EQ(chords.Sections()[1].Start().y > chords.Sections()[1].Start().x, radius > 0);
        CSurveyLine coarse;
        arc.ArcsToChords(coarse, 90);  // 45 at most: one interior point
        EXPECT_EQ(coarse.SectionCount(), 2);
        arc.ArcsToChords(coarse, 0);  // 0.1 at least: 900 steps
        EXPECT_EQ(coarse.SectionCount(), 900);
    }
    CSurveyLine line = Bend();
    CSurveyLine split;
    // Each section of 100 becomes four pieces of 25, and the KPs must still run to 200.
    ASSERT_TRUE(line.SplitSections(split, 30));
    EXPECT_EQ(split.SectionCount(), 8);
    EXPECT_NEAR(split.TotalLength(), 200, 1e-9);
    EXPECT_NEAR(split.GetEndKp(2), 200, 1e-9);
    CSurveyLine point;
    point.SetPointNoRadius(0, 0, 0, 0, 0);
    EXPECT_FALSE(point.SplitSections(split, 30));
}

TEST(SurveyLineNavigationTest, PointAtKpPicksTheSectionByKp) {
    CSurveyLine line = Bend();
    double x, y;
    struct Case {
        double kp, offset, x, y;
        int section;
    };
    // KPs outside 0 to 200 extend the end sections in a straight line. The lookup also moves the
    // current section.
    const Case cases[] = {{50, 0, 0, 50, 0}, {150, 5, 50, 95, 1}, {-10, 0, 0, -10, 0}, {250, 0, 150, 100, 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(line.PointAtKp(c.kp, c.offset, x, y));
        EXPECT_NEAR(x, c.x, 1e-9) << c.kp;
        EXPECT_NEAR(y, c.y, 1e-9) << c.kp;
        EXPECT_EQ(line.CurrentSection(), c.section);
    }
    double nx, ny, nz;
    EXPECT_NEAR(line.NearestPoint3D(50, 110, 0, nx, ny, nz), 10, 1e-9);
    EXPECT_NEAR(nx, 50, 1e-9);
    CSurveyLine empty;
    EXPECT_FALSE(empty.PointAtKp(0, 0, x, y));
}

TEST(SurveyLineNavigationTest, KgfFileNames) {
    struct Case {
        const char* name;
        bool kgf;
    };
    // The match is case-sensitive, accepts a longer extension such as kgfx, and ignores a .kgf in
    // a directory name.
    const Case cases[] = {{"C:\\lines\\a.kgf", true}, {"b.kgfx", true}, {"a.KGF", false}, {"", false},
                          {"dir.kgf/line", false},      {"/x/y.kgf", true}};
    for (const Case& c : cases) {
        CSurveyLine line;
        line.name = c.name;
        EXPECT_EQ(line.IsKgfFile(), c.kgf) << c.name;
    }
}

TEST(SurveyLineNavigationTest, WindowedSearchAgreesWithTheFullSearchOnALongLine) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> step(5, 20), side(-4, 4);
    // A meandering line that never comes back near itself.
    CSurveyLine full;
    double x = 0, y = 0;
    full.AddPoint(x, y, 0, 0, 0, 0);
    for (int i = 0; i < 500; ++i) {
        // The heading stays within 0.6 radians of north, so y grows with each leg and the line
        // cannot turn back.
        const double heading = 0.6 * std::sin(i / 7.0);
        const double d = step(rng);
        x += d * std::sin(heading);
        y += d * std::cos(heading);
        full.AddPoint(x, y, 0, 0, 0, 0);
    }
    CSurveyLine windowed = full;
    windowed.options &= ~CSurveyLine::kOptionFullSearch;
    windowed.searchRange = 60;
    // A vessel running the line close to it: the window follows.
    int agree = 0, asked = 0;
    for (double kp = 1; kp < full.GetEndKp(2); kp += 3.7) {
        double px, py;
        // The position is taken from the full line, so the windowed one gets no hint and follows
        // by its own queries.
        full.PointAtKp(kp, side(rng), px, py);
        const int a = full.FindSection(px + 1e-7, py);
        const int b = windowed.FindSection(px + 1e-7, py);
        ++asked;
        agree += a == b;
        EXPECT_NEAR(full.GetKpAt(px + 1e-7, py), windowed.GetKpAt(px + 1e-7, py), 1e-6) << kp;
    }
    EXPECT_EQ(agree, asked);
}

}  // namespace

namespace {

TEST(SurveyLineNavigationTest, LineCoordinatesInvertAwayFromTheJoints) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> step(20, 60), unit(0, 1);
    CSurveyLine line;
    double x = 0, y = 0;
    line.AddPoint(x, y, 0, 0, 0, 0);
    for (int i = 0; i < 40; ++i) {
        const double heading = 0.8 * std::sin(i / 3.0);
        const double d = step(rng);
        x += d * std::sin(heading);
        y += d * std::cos(heading);
        line.AddPoint(x, y, 0, 0, 0, 0);
    }
    const double length = line.TotalLength();
    for (int k = 0; k < 400; ++k) {
        // A position beside the middle part of a section, closer to the line
        // than to either joint's bisector.
        const int i = static_cast<int>(unit(rng) * line.SectionCount()) % line.SectionCount();
        const CSection& s = line.Sections()[static_cast<std::size_t>(i)];
        // On a section of 40 this gives 12 to 28 along and at most 4 aside. Neighbouring headings
        // differ by under 0.27 radians, so a bisector shifts by about 0.5 there and cannot reach
        // the position.
        const double t = 0.3 + 0.4 * unit(rng);
        const double off = (unit(rng) - 0.5) * 0.2 * s.Geometry().length;
        double px, py;
        s.PointAtKp(s.Start().kp + t * (s.End().kp - s.Start().kp), off, px, py);
        double first, second, bx, by;
        ASSERT_EQ(line.GetLineCoordinates(px, py, first, second), 2);
        line.PositionFromLineCoordinates(first, second, bx, by);
        // The tolerance grows with the line, as does the rounding error in its KPs.
        EXPECT_NEAR(bx, px, 1e-9 * length) << k;
        EXPECT_NEAR(by, py, 1e-9 * length) << k;
    }
}

}  // namespace
