/*
 * Checks how a CSurveyLine is built, renumbered, reversed, shortened and stored. Most tests start
 * from the zigzag that Line() makes through AddPoint, so 100 m legs give KPs that can be worked
 * out by hand. The line is then changed through its own methods and read back through getters,
 * which take either a selector or a plain section index. The serialisation tests turn a line into
 * bytes with Serialised(), compare or alter those bytes, and read them into another line.
 */
#include "survey_lines/lines/SurveyLine.h"

#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/archive/ByteVectorArchive.h"

namespace {

// (0,0) -> (0,100) -> (100,100) -> (100,200) -> (200,200), KPs by distance.
CSurveyLine Line(int points) {
    // n points give n - 1 sections of 100 m each, so Line(4) runs from KP 0 to 300. Line(1) gives
    // a point held as one section of length 0.
    const double xy[5][2] = {{0, 0}, {0, 100}, {100, 100}, {100, 200}, {200, 200}};
    CSurveyLine line;
    for (int i = 0; i < points; ++i) {
        line.AddPoint(xy[i][0], xy[i][1], 0, 0, 5, 5);
    }
    return line;
}

// The fourth argument is the KP. A first point already makes a section, one KP long (0 to 1) but
// with length 0, so that a line with one point has something to answer from.
TEST(SurveyLineTest, AddPointBuildsPointThenSectionThenPolyline) {
    CSurveyLine line;
    line.AddPoint(0, 0, 0, 0, 5, 5);
    ASSERT_EQ(line.SectionCount(), 1);
    EXPECT_EQ(line.kind, 0);
    EXPECT_EQ(line.GetStartKp(0), 0);
    EXPECT_EQ(line.GetEndKp(0), 1);
    EXPECT_EQ(line.GetLength(0), 0);

    // A KP that is given is kept as the start, and the end is again one more: 1000 to 1001.
    CSurveyLine at1000;
    at1000.AddPoint(0, 0, 0, 1000, 5, 5);
    EXPECT_EQ(at1000.GetStartKp(0), 1000);
    EXPECT_EQ(at1000.GetEndKp(0), 1001);

    // The second point completes the section that the first one opened instead of adding another.
    // Its KP is passed as 0, so the end KP comes from the distance: 0 + 100.
    line.AddPoint(0, 100, 0, 0, 6, 7);
    ASSERT_EQ(line.SectionCount(), 1);
    EXPECT_EQ(line.kind, 1);
    EXPECT_EQ(line.GetStartKp(0), 0);
    EXPECT_EQ(line.GetEndKp(0), 100);
    EXPECT_TRUE(line.options & CSurveyLine::kOptionKpIncreasing);
    EXPECT_TRUE(line.options & CSurveyLine::kOptionUnitKpScale);
    EXPECT_EQ(line.CurrentSection(), 0);
    EXPECT_EQ(line.GetWidth1(0), 6);  // the widths of the point that ends the section

    // From the third point on, each point adds a section and the current section goes back to -1.
    // Selector 0 reads the first section and 2 the last, while 3 gives the length of the whole
    // line, 100 + 100. The chord runs from (0,0) to (100,100), hence bearing 45.
    line.AddPoint(100, 100, 0, 0, 5, 5);
    ASSERT_EQ(line.SectionCount(), 2);
    EXPECT_EQ(line.kind, 2);
    EXPECT_EQ(line.GetEndKp(0), 100);
    EXPECT_EQ(line.GetStartKp(2), 100);
    EXPECT_EQ(line.GetEndKp(2), 200);
    EXPECT_EQ(line.CurrentSection(), -1);
    EXPECT_EQ(line.Sections()[0].Flags(), CSection::kFirstSection);
    EXPECT_EQ(line.Sections()[1].Flags(), CSection::kLastSection);
    EXPECT_EQ(line.GetLength(3), 200);
    EXPECT_NEAR(line.GetLineChordBearing(), 45, 1e-12);
}

// The list ends up with three records: two closed sections of 100 and 50 m, and an open one that
// holds the last position.
TEST(SurveyLineTest, VerticesWithoutKpsTakeTheRunningDistance) {
    std::vector<SectionVertex> list;
    AppendSectionVertex(list, 0, 0, 0, 0, 1, 2);
    AppendSectionVertex(list, 0, 100, 0, 0, 1, 2);
    AppendSectionVertex(list, 0, 100, 0, 0, 1, 2);  // a zero-length section, dropped
    AppendSectionVertex(list, 50, 100, 0, 0, 1, 2);
    for (const bool increasing : {true, false}) {
        SCOPED_TRACE(increasing);
        CSurveyLine line;
        // 13 and 9 differ only in the bit worth 4, which decides whether the running distance is
        // added or subtracted. The section ends are therefore 100 and 150, or -100 and -150.
        line.options = increasing ? 13u : 9u;
        // SetVertices gets closed sections only, so the open last record is left out here by hand.
        std::vector<SectionVertex> closed(list.begin(), list.end() - 1);
        line.SetVertices(&closed);
        ASSERT_EQ(line.SectionCount(), 2);
        const double c = increasing ? 1 : -1;
        EXPECT_EQ(line.GetEndKp(0), c * 100);
        EXPECT_EQ(line.GetEndKp(2), c * 150);
        EXPECT_EQ(bool(line.options & CSurveyLine::kOptionKpIncreasing), increasing);
    }
    // The vertex-vector constructor drops the open record the list ends with.
    std::vector<SectionVertex> several = list;
    CSurveyLine fromList(several);
    EXPECT_EQ(several.size(), list.size() - 1);
    EXPECT_EQ(fromList.SectionCount(), 2);
    // A single record is itself the open one, so dropping it leaves no section. An empty list has
    // nothing to drop and must stay empty.
    std::vector<SectionVertex> one(1);
    CSurveyLine fromOne(one);
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(fromOne.SectionCount(), 0);
    std::vector<SectionVertex> none;
    CSurveyLine fromNone(none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(fromNone.SectionCount(), 0);
}

// The scale is KP range over length: 1000 / 500 = 2 here. Exactly one of the two flags, unit or
// other, describes it.
TEST(SurveyLineTest, KpScaleFlagsFollowTheKpRange) {
    CSurveyLine line;
    line.SetSingleSection(0, 0, 0, 0, 500, 0, 0, 1000, 0, 0, 0);
    EXPECT_EQ(line.LineKpScale(), 2.0);
    EXPECT_TRUE(line.options & CSurveyLine::kOptionOtherKpScale);
    EXPECT_FALSE(line.options & CSurveyLine::kOptionUnitKpScale);
    // 510 - 10 matches the 500 m of length, so the scale is 1 again.
    line.SetKpRange(10, 510);
    EXPECT_EQ(line.GetEndKp(0), 510);
    EXPECT_TRUE(line.options & CSurveyLine::kOptionUnitKpScale);
    line.options |= CSurveyLine::kOptionKeepKpScale;
    // This range would give a scale of 4, yet the unit flag stays because the keep flag is set.
    // SetStartKp then places the end at 100 + 500 and clears the keep flag.
    line.SetKpRange(0, 2000);
    EXPECT_TRUE(line.options & CSurveyLine::kOptionUnitKpScale);  // held while 0x4000 is set
    line.SetStartKp(100);
    EXPECT_EQ(line.GetEndKp(0), 600);
    EXPECT_FALSE(line.options & CSurveyLine::kOptionKeepKpScale);
    // A section of no length is not taken.
    line.SetSingleSection(1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(line.SectionCount(), 0);
}

// The return value tells whether the line now stands reversed, not whether the call worked. The
// second call turns the line back and returns false.
TEST(SurveyLineTest, ReverseTurnsTheLineAndBack) {
    CSurveyLine line = Line(4);  // three sections, KPs 0 to 300
    const CSurveyLine original = line;
    EXPECT_TRUE(line.Reverse(false));
    EXPECT_EQ(line.GetStartKp(0), 300);
    EXPECT_EQ(line.GetEndKp(0), 200);
    EXPECT_EQ(line.GetStartX(0), 100);
    EXPECT_EQ(line.GetStartY(0), 200);
    EXPECT_FALSE(line.options & CSurveyLine::kOptionKpIncreasing);
    EXPECT_EQ(line.Sections()[0].Flags(), CSection::kFirstSection);
    EXPECT_EQ(line.Sections()[2].Flags(), CSection::kLastSection);
    EXPECT_FALSE(line.Reverse(false));
    // Restored but for the position caches, which a reverse refreshes.
    ASSERT_EQ(line.SectionCount(), original.SectionCount());
    EXPECT_EQ(line.options, original.options);
    // Vertices are compared byte by byte, which is stricter than ==: even 0.0 and -0.0 would
    // differ.
    for (int i = 0; i < line.SectionCount(); ++i) {
        SectionVertex a, b;
        line.GetVertex(i, a);
        original.GetVertex(i, b);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
        EXPECT_EQ(line.Sections()[i].Flags(), original.Sections()[i].Flags()) << i;
    }

    // The current section stays the same piece of the line, so its index is mirrored: 3 - 1 - 0 =
    // 2.
    line.SetCurrentSection(0);
    line.Reverse(true);
    EXPECT_EQ(line.CurrentSection(), 2);
    // A point has no direction to turn, so the call returns false and leaves the reversed flag
    // unset.
    CSurveyLine point = Line(1);
    EXPECT_FALSE(point.Reverse(false));
    EXPECT_FALSE(point.options & CSurveyLine::kOptionReversed);
}

TEST(SurveyLineTest, DeleteSectionsHeadMiddleAndTail) {
    struct Case {
        int first, count;
        bool result;
        int sections;
        double startX1, startY1, endX1, endY1;  // of section 1 afterwards (or 0)
    };
    // Line(5) has four sections. What happens depends on where the range lies: the head loses
    // count - 1 sections, the tail loses everything from first on, and a middle range is replaced
    // by one straight section. For {1, 2} that section runs from (0,100) to (100,200). A first
    // index outside 0 to 3 or a count of 0 changes nothing and returns false.
    const Case cases[] = {
        {1, 2, true, 3, 0, 100, 100, 200},   // 1 and 2 joined into one straight section
        {0, 2, true, 3, 100, 100, 100, 200},  // head: count - 1 sections removed
        {2, 2, true, 2, 0, 100, 100, 100},    // tail from 2
        {3, 1, true, 3, 0, 100, 100, 100},    // tail from 3
        {2, 1, true, 4, 0, 100, 100, 100},    // middle, count 1: section 2 straightened
        {4, 1, false, 4, 0, 100, 100, 100},   {-1, 1, false, 4, 0, 100, 100, 100},
        {0, 0, false, 4, 0, 100, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.count);
        // Built anew for every case, since a deletion alters the line.
        CSurveyLine line = Line(5);
        EXPECT_EQ(line.DeleteSections(c.first, c.count, false), c.result);
        ASSERT_EQ(line.SectionCount(), c.sections);
        SectionPoint start, end;
        ASSERT_TRUE(line.GetSection(1, &start, &end, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(start.x, c.startX1);
        EXPECT_EQ(start.y, c.startY1);
        EXPECT_EQ(end.x, c.endX1);
        EXPECT_EQ(end.y, c.endY1);
        EXPECT_TRUE(line.Sections().front().IsFirst());
        EXPECT_TRUE(line.Sections().back().IsLast());
    }
    CSurveyLine line = Line(5);
    // The straight section that replaces a middle range has no widths, while its neighbour at the
    // end keeps 5 and 5.
    line.DeleteSections(2, 1, false);
    EXPECT_EQ(line.GetWidth1(2) + line.GetWidth2(2), 5 + 5);  // selector 2 is the last section
    EXPECT_EQ(line.Sections()[2].Geometry().width1, 0);
    // Head deletion with KPs adjusted keeps the line's start KP.
    CSurveyLine head = Line(5);
    // Two of the four sections go, leaving KPs 200 to 400. With adjustment these move down to 0 to
    // 200.
    head.DeleteSections(0, 3, true);
    EXPECT_EQ(head.GetStartKp(0), 0);
    EXPECT_EQ(head.GetEndKp(4), 200);
}

// Selector 0 is the first section, 1 the current and 2 the last. Selector 3 stands for no single
// section, so GetSectionPtr returns null for it.
TEST(SurveyLineTest, SelectorsAndIndexAccess) {
    CSurveyLine line = Line(3);
    EXPECT_EQ(line.SelectSectionIndex(0), 0);
    EXPECT_EQ(line.SelectSectionIndex(1), 0);  // current -1 falls back to 0
    EXPECT_EQ(line.SelectSectionIndex(2), 1);
    line.SetCurrentSection(1);
    // The second section starts at KP 100, which is 0.1 km.
    EXPECT_EQ(line.GetStartKpKm(1), 0.1);
    EXPECT_EQ(line.GetSectionPtr(3), nullptr);
    EXPECT_EQ(line.GetSectionPtr(2), &line.Sections()[1]);
    SectionPoint mid;
    double midKp = 0;
    // GetSectionMid takes an index, not a selector: 1 is the section from (0,100) to (100,100),
    // with its middle at x 50 and KP (100 + 200) / 2. Index 2 is past the end of two sections and
    // fails, although 2 is a valid selector.
    ASSERT_TRUE(line.GetSectionMid(1, &mid, &midKp, nullptr, nullptr));
    EXPECT_EQ(mid.x, 50);
    EXPECT_EQ(midKp, 150);
    EXPECT_FALSE(line.GetSectionMid(2, &mid, nullptr, nullptr, nullptr));
    SectionVertex v;
    EXPECT_FALSE(line.GetVertex(-1, v));
    // An empty line answers from nothing rather than reading past its sections.
    CSurveyLine empty;
    EXPECT_EQ(empty.GetLength(0), 0);
    EXPECT_EQ(empty.GetSectionPtr(0), nullptr);
}

std::vector<std::uint8_t> Serialised(const CSurveyLine& line) {
    std::vector<std::uint8_t> bytes;
    Orv::ByteVectorArchive writer(bytes);
    line.serialize_to(writer, 0);
    return bytes;
}

TEST(SurveyLineSerialisationTest, RoundTripGoldenAndVersions) {
    CSurveyLine line = Line(3);
    line.SetNameAndDescription("L1", "centre", -1, 11);
    line.searchRange = 25;
    const std::vector<std::uint8_t> bytes = Serialised(line);

    // The stored form, built from the item table.
    std::vector<std::uint8_t> golden;
    auto put = [&golden](const void* p, std::size_t n) {
        golden.insert(golden.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    // The version comes first as an int32. Each string follows as one length byte and its
    // characters, without a terminator.
    const std::int32_t head[] = {5};
    put(head, 4);
    golden.push_back(2);
    put("L1", 2);
    golden.push_back(6);
    put("centre", 6);
    // The last value is the section count, and the sections follow it directly, each in its own
    // stored form.
    const std::int32_t fields[] = {2, -1, 11, static_cast<std::int32_t>(line.options), 2};
    put(fields, sizeof fields);
    for (const CSection& s : line.Sections()) {
        std::vector<std::uint8_t> one;
        Orv::ByteVectorArchive w(one);
        s.serialize_to(w, 0);
        put(one.data(), one.size());
    }
    const double range = 25;
    put(&range, 8);
    EXPECT_EQ(bytes, golden);

    CSurveyLine back;
    Orv::ByteVectorArchive reader(bytes);
    back.serialize_from(reader);
    EXPECT_TRUE(back == line);

    // Version 4 has no search range and keeps the reader's.
    std::vector<std::uint8_t> v4(bytes.begin(), bytes.end() - 8);
    // The version is stored low byte first, so changing byte 0 is enough to make 5 into 4, or 6
    // below.
    v4[0] = 4;
    CSurveyLine older;
    older.searchRange = 77;
    Orv::ByteVectorArchive r4(v4);
    older.serialize_from(r4);
    EXPECT_EQ(older.searchRange, 77);
    EXPECT_EQ(older.version, 4);
    EXPECT_EQ(older.SectionCount(), 2);

    std::vector<std::uint8_t> v6 = bytes;
    // A version above 5 is refused before any field of the target changes: the search range is
    // still 77.
    v6[0] = 6;
    Orv::ByteVectorArchive r6(v6);
    try {
        older.serialize_from(r6);
        FAIL();
    } catch (const Orv::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("Survey line"), std::string::npos);
    }
    EXPECT_EQ(older.searchRange, 77);
}

TEST(SurveyLineSerialisationTest, HostileCountsFailWithoutAllocatingForThem) {
    CSurveyLine line = Line(2);
    std::vector<std::uint8_t> bytes = Serialised(line);
    // The count sits after version, two one-byte strings "" and the four int32 fields.
    const std::size_t countAt = 4 + 1 + 1 + 16;
    // A negative count, the largest int32 and a merely large one: the bytes hold a single section,
    // so none of these can be met.
    for (const std::int32_t count : {-1, 0x7fffffff, 1000000}) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> hostile = bytes;
        std::memcpy(&hostile[countAt], &count, 4);
        CSurveyLine target = Line(3);
        const CSurveyLine before = target;
        Orv::ByteVectorArchive reader(hostile);
        EXPECT_THROW(target.serialize_from(reader), Orv::IArchiveException);
        EXPECT_TRUE(target == before);  // nothing of the bad read is kept
        // The target held two sections. A larger capacity would show that room had been made for
        // the count before the data ran out.
        EXPECT_LE(target.Sections().capacity(), 4u);
    }
}

}  // namespace
