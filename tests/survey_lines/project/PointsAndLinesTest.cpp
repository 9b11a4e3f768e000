// Points, point batches, PLINEs, circles and SET lines made by the project
// object, and new points put into SETs.

#include <cstring>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "tests/survey_lines/project/RecordScene.h"

namespace OrvTest {
namespace {

using Orv::Platform::MB_ICONWARNING;
using PointsAndLinesTest = RecordSceneTest;

// Has the project object make points, plines, circles and SETs, then reads the engine's records
// back to see what was really stored. New records are numbered upwards, so the object count taken
// before a call tells which records it made, and the count afterwards is the number of the newest
// one. Some tests also compare the log of engine calls, or put a marker in the last status and
// expect to find it untouched. The shared coordinate arrays give each index its own position,
// point i being at (10i, -2i, 0.5i), so a swapped or lost vertex shows up.
struct Coordinates {
    explicit Coordinates(int n) {
        for (int i = 0; i < n; ++i) x.push_back(i * 10.0), y.push_back(i * -2.0), z.push_back(i * 0.5);
    }
    std::vector<double> x, y, z;
};

// Twenty-five points split into batches of 10, 10 and 5. The first batch makes the SET with its
// ten vertices, and the points of later batches are added one at a time at positions 11 to 25. The
// points of a batch have to be stored before they can become vertices, hence one TM_PutPtArray
// ahead of each group.
TEST_F(PointsAndLinesTest, LinesOfManyPointsAreMadeInBatchesInOrder) {
    const Coordinates c(25);
    Engine::LogCalls(true);
    const int set = project_->CreateSetLine(c.x.data(), c.y.data(), c.z.data(), 25, "LONG", -1, 5);
    ASSERT_GT(set, 0);
    std::vector<std::string> lineCalls;
    // The log is reduced to the three calls whose order matters here. rfind with position 0
    // matches at the start of the text alone, so it works as a test for a prefix.
    for (const auto& call : Engine::Calls())
        if (call.rfind("TM_NewSetRec", 0) == 0 || call.rfind("TM_SetAddPt", 0) == 0 || call.rfind("TM_PutPtArray", 0) == 0)
            lineCalls.push_back(call);
    Engine::LogCalls(false);
    std::vector<std::string> expected = {"TM_PutPtArray", "TM_NewSetRec 10", "TM_PutPtArray"};
    // Each appended after the last vertex, at its own position.
    for (int i = 11; i <= 20; ++i) expected.push_back("TM_SetAddPt " + std::to_string(i));
    expected.push_back("TM_PutPtArray");
    for (int i = 21; i <= 25; ++i) expected.push_back("TM_SetAddPt " + std::to_string(i));
    EXPECT_EQ(lineCalls, expected);
    EXPECT_EQ(project_->GetRecordName(set), "LONG");
    const std::vector<int> vertices = Vertices(set);
    ASSERT_EQ(vertices.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        int record = 0;
        // A SET lists point numbers, while the project object reads points by record number, so
        // each vertex is translated first.
        ASSERT_EQ(TM_PtNum2PtRec(vertices[i], &record), TM_OK);
        TMPointInfo point;
        ASSERT_TRUE(project_->GetPoint(record, point));
        EXPECT_EQ(point.x, c.x[i]) << i;
        EXPECT_EQ(point.z, c.z[i]) << i;
        // Each point refers back to the line it belongs to, and this must hold for the vertices
        // added later as well as for the first ten.
        EXPECT_EQ(point.attributes.setrec, set) << i;
        TMRecordInfo info;
        ASSERT_TRUE(project_->GetRecord(record, info));
        EXPECT_EQ(info.layer, layer_) << "a negative layer is the current one";
    }
    EXPECT_EQ(project_->GetLayerColour(layer_), 14) << "the layer's colour comes back";

    // From (x, y, z) triples, and refused part way: the colour still comes back.
    const double xyz[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const int triples = project_->CreateSetLine(xyz, 3, nullptr, other_, -1);
    ASSERT_GT(triples, 0);
    EXPECT_EQ(Vertices(triples).size(), 3u);
    // With 25 points the SET already exists with ten vertices when the first added vertex is
    // refused. The call must then return -1, keep the engine's status and still put the layer's
    // colour back.
    Engine::ForceStatus("TM_SetAddPt", TM_BAD_ARGUMENT);
    EXPECT_EQ(project_->CreateSetLine(c.x.data(), c.y.data(), c.z.data(), 25, "X", -1, 7), -1);
    EXPECT_EQ(project_->m_lastStatus, TM_BAD_ARGUMENT);
    EXPECT_EQ(project_->GetLayerColour(layer_), 14);
    // A count of 0 gives -1, the same result as a failure, although the arrays themselves are
    // filled.
    EXPECT_EQ(project_->CreateSetLine(c.x.data(), c.y.data(), c.z.data(), 0, "X", -1, -1), -1);
}

// Past 100,000 vertices the order holds: no position is far enough out to
// stand for the end of every line.
TEST_F(PointsAndLinesTest, LinesOfMoreThanAHundredThousandPointsKeepTheirOrder) {
    // The count passes 100,000 and is no multiple of ten, so the last batch is a short one of
    // five.
    constexpr int n = 100015;
    std::vector<double> x(n), y(n, 5.0), z(n, 1.0);
    // Each x is the vertex's own index, so reading x back tells at once where a vertex ended up.
    // Whole numbers of this size are exact in a double, which allows the plain comparison below.
    for (int i = 0; i < n; ++i) x[i] = i;
    const int set = project_->CreateSetLine(x.data(), y.data(), z.data(), n, "HUGE", -1, -1);
    ASSERT_GT(set, 0);
    // And appended to, past that length.
    const double more[3] = {n, n + 1, n + 2}, five[3] = {5, 5, 5};
    ASSERT_EQ(project_->AppendPointsToLine(set, more, five, five, 3), set);
    const std::vector<int> vertices = Vertices(set);
    ASSERT_EQ(vertices.size(), static_cast<std::size_t>(n + 3));
    int wrong = 0;
    for (int i = 0; i < n + 3; ++i) {
        double px = 0, py = 0, pz = 0;
        ASSERT_EQ(TM_GetPtXyz(vertices[i], &px, &py, &pz), TM_OK);
        // The counter goes up for each misplaced vertex, but the short-circuit and the limit let
        // no more than five be reported, since one early slip could misplace a hundred thousand.
        if (px != i && wrong++ < 5) ADD_FAILURE() << "vertex " << i + 1 << " at x " << px;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PointsAndLinesTest, PointBatchesGiveEveryPointItsOutputEntry) {
    const Coordinates c(25);
    std::vector<int> numbers, records;
    // The two output lists run parallel to the input: entry i holds the number and the record of
    // input point i. With more points than fit one batch of ten, a result that kept a single batch
    // would fail the size checks below.
    ASSERT_EQ(project_->PutPointArray(c.x.data(), c.y.data(), c.z.data(), 25, numbers, records, other_), 25);
    ASSERT_EQ(numbers.size(), 25u);
    ASSERT_EQ(records.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        int record = 0;
        ASSERT_EQ(TM_PtNum2PtRec(numbers[i], &record), TM_OK) << i;
        EXPECT_EQ(record, records[i]) << i;
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(TM_GetPtXyz(numbers[i], &x, &y, &z), TM_OK);
        EXPECT_EQ(x, c.x[i]) << i;
    }
    // No points is not an error here: the result is 0, while an engine failure gives -1.
    // CreateSetLine differs, as it answers -1 to a count of 0.
    EXPECT_EQ(project_->PutPointArray(c.x.data(), c.y.data(), c.z.data(), 0, other_), 0);
    Engine::ForceStatus("TM_PutPtArray", TM_BAD_ARGUMENT);
    EXPECT_EQ(project_->PutPointArray(c.x.data(), c.y.data(), c.z.data(), 5, other_), -1);

    const int before = Objects();
    ASSERT_TRUE(project_->AddSetFromArrays(c.x.data(), c.y.data(), c.z.data(), 25, "FROM ARRAYS", -1));
    const int set = Objects();
    // The SET is stored after its points, so its record number is the object count after the call,
    // which is 25 + 1 more than before.
    EXPECT_EQ(set, before + 26) << "25 points and one SET";
    EXPECT_EQ(project_->GetRecordName(set), "FROM ARRAYS");
    const std::vector<int> vertices = Vertices(set);
    ASSERT_EQ(vertices.size(), 25u);
    // The points get consecutive numbers in input order, so vertex i must be the first number plus
    // i.
    for (int i = 1; i < 25; ++i) EXPECT_EQ(vertices[i], vertices[0] + i);

    // No SET without points, and no engine call for it.
    project_->m_lastStatus = 77;
    const int none[1] = {vertices[0]};
    EXPECT_FALSE(project_->NewSet(none, 0, "EMPTY", -1));
    EXPECT_EQ(project_->m_lastStatus, 77);
    EXPECT_TRUE(project_->NewSet(none, 1, "ONE", -1));
    EXPECT_EQ(project_->GetRecordName(Objects()), "ONE");
}

TEST_F(PointsAndLinesTest, SinglePointsPlinesAndCircles) {
    const int before = Objects();
    // The blanks around the name are removed before it is stored. The point becomes the first new
    // record and its circle the second, and with the layer given as -1 the circle is on the
    // current layer.
    EXPECT_TRUE(project_->AddPoint(1, 2, 3, "  P1 ", 5, true, -1));
    EXPECT_EQ(project_->GetRecordName(before + 1), "P1");
    TMRecordInfo circle;
    ASSERT_TRUE(project_->GetRecord(before + 2, circle));
    EXPECT_EQ(circle.type, 3) << "a circle around the point";
    EXPECT_EQ(circle.layer, layer_);
    // This form takes no name. A circle is asked for, but radius 0 yields none, so just one record
    // is added to the two made before.
    EXPECT_TRUE(project_->AddPoint(4, 5, 6, 0, true, other_));
    EXPECT_EQ(Objects(), before + 3) << "no circle of radius 0";

    project_->m_lastStatus = 77;
    // A radius of zero or less is refused before the engine is reached, so the marker stays in
    // place.
    EXPECT_FALSE(project_->AddCircle(0, 0, 0, -1));
    EXPECT_FALSE(project_->AddCircle(0, 0, -1, -1));
    EXPECT_EQ(project_->m_lastStatus, 77) << "no engine call";
    EXPECT_TRUE(project_->AddCircle(0, 0, 2, other_));
    EXPECT_EQ(ControlPoints(Objects()).size(), 73u);

    EXPECT_TRUE(project_->AddPline(0, 0, 1, 1, "TWO", -1));
    EXPECT_EQ(project_->GetRecordName(Objects()), "TWO");
    // The array holds x, y pairs and the count is in points, so six values make three control
    // points.
    const double xy[] = {0, 0, 1, 0, 1, 1};
    const int three = project_->AddPline(xy, 3, "", other_);
    EXPECT_EQ(ControlPoints(three).size(), 3u);
    // This form returns the new record number, so having no points is reported as -1, not as
    // false.
    EXPECT_EQ(project_->AddPline(xy, 0, "", other_), -1);

    TMRecordInfo info;
    info.type = 3;
    info.layer = other_;
    info.values[0] = 9;
    std::strcpy(info.name, "SEG");
    TMLineSegment segment;
    segment.fromX = 1, segment.fromY = 2, segment.toX = 3, segment.toY = 4;
    // Type, layer, values and name come from the record info, the geometry from the segment. The
    // pline has exactly the segment's two ends as control points, (1, 2) and (3, 4).
    const int pline = project_->AddSegmentPline(info, segment);
    ASSERT_GT(pline, 0);
    EXPECT_EQ(ControlPoints(pline), (std::vector<std::array<double, 2>>{{1, 2}, {3, 4}}));
    TMRecordInfo back;
    ASSERT_TRUE(project_->GetRecord(pline, back));
    EXPECT_STREQ(back.name, "SEG");
    EXPECT_EQ(back.values[0], 9);
    EXPECT_EQ(back.layer, other_);

    project_->SetPointLabel(before + 1);
    EXPECT_EQ(project_->m_lastStatus, 0);
}

// The forms taking one point value make what the three-double forms make,
// call for call.
TEST_F(PointsAndLinesTest, PointValueFormsMakeWhatTheThreeDoubleFormsMake) {
    using T = std::remove_reference_t<decltype(*this)>;
    using V = Orv::vertex3d<double, double>;
    // Each row pairs two calls with equal arguments, one with three doubles and one with a single
    // point value. Both take the fixture as a parameter, so the table needs no capture and one
    // runner can execute either.
    struct Row {
        const char* what;
        std::function<bool(T&)> doubles, value;
    };
    const Row rows[] = {
        {"text", [](T& t) { return t.project_->AddText(10.5, -20.25, 3.125, "Label", -1); },
         [](T& t) { return t.project_->AddText(V{10.5, -20.25, 3.125}, "Label", -1); }},
        {"text on another layer", [](T& t) { return t.project_->AddText(1, 2, 3, "Other", t.other_); },
         [](T& t) { return t.project_->AddText(V{1, 2, 3}, "Other", t.other_); }},
        {"empty text", [](T& t) { return t.project_->AddText(1, 2, 3, "", -1); },
         [](T& t) { return t.project_->AddText(V{1, 2, 3}, "", -1); }},
        {"named point with a circle", [](T& t) { return t.project_->AddPoint(1, 2, 3, " P1 ", 5, true, -1); },
         [](T& t) { return t.project_->AddPoint(V{1, 2, 3}, " P1 ", 5, true, -1); }},
        {"unnamed point", [](T& t) { return t.project_->AddPoint(4, 5, 6, 2.5, true, t.other_); },
         [](T& t) { return t.project_->AddPoint(V{4, 5, 6}, 2.5, true, t.other_); }},
        {"point without its circle", [](T& t) { return t.project_->AddPoint(-7, 8, -9, "Q", 5, false, -1); },
         [](T& t) { return t.project_->AddPoint(V{-7, 8, -9}, "Q", 5, false, -1); }},
    };
    // Holds what a caller or the engine could notice of one call: its result, the status it left,
    // the engine calls in order and the records it made.
    struct Outcome {
        bool result = false;
        int status = 0;
        std::vector<std::string> calls;
        std::vector<std::string> records;  // type, layer, name and position of each new one
        bool operator==(const Outcome&) const = default;
    };
    const auto run = [this](const std::function<bool(T&)>& f) {
        // Both forms start from a newly opened project. Otherwise the second run would find the
        // first one's records, and the two outcomes could differ for that reason alone.
        Open();
        Outcome o;
        const int before = Objects();
        Engine::LogCalls(true);
        o.result = f(*this);
        // The status and the call log are taken before the records are read back, because reading
        // goes through the project object too and could change them.
        o.status = project_->m_lastStatus;
        o.calls = Engine::Calls();
        Engine::LogCalls(false);
        for (int r = before + 1; r <= Objects(); ++r) {
            TMRecordInfo info;
            EXPECT_TRUE(project_->GetRecord(r, info));
            // Stays at its initial value for records that are neither point nor text. For a circle
            // the comparison of positions therefore says nothing, and its geometry is compared
            // through the call log alone.
            TMPointInfo at;
            if (info.type == TMRecordTypes::kPointType) project_->GetPoint(r, at);
            if (info.type == TMRecordTypes::kTextType) project_->GetTextPosition(r, at);
            o.records.push_back(std::to_string(info.type) + " " + std::to_string(info.layer) + " " + info.name + " " +
                                std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z));
        }
        return o;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome want = run(row.doubles);
        const Outcome got = run(row.value);
        EXPECT_EQ(got.result, want.result);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.calls, want.calls);
        EXPECT_EQ(got.records, want.records);
        // Two calls that both did nothing would compare equal, so this makes sure that records
        // were made in each row except the one with the empty text, where there must be none.
        EXPECT_EQ(want.records.empty(), std::string(row.what) == "empty text");
    }
}

TEST_F(PointsAndLinesTest, PointsAreCreatedOrFoundByName) {
    TMRecordInfo info;
    info.layer = -1;
    info.values[0] = 3;
    std::strcpy(info.name, "Fix A");
    TMPointInfo point;
    point.x = 1, point.y = 2, point.z = 3;
    point.attributes.kp = 0.25;
    const int created = project_->CreatePoint(info, point);
    ASSERT_GT(created, 0);
    // The info is an output as well: the new record number and the layer really used are written
    // back into it, so callers can go on using it.
    EXPECT_EQ(info.record, created);
    EXPECT_EQ(info.layer, layer_) << "the negative layer becomes the current one in the info too";
    TMRecordInfo readInfo;
    TMPointInfo readPoint;
    ASSERT_TRUE(project_->GetRecordAndPoint(created, readInfo, readPoint));
    EXPECT_STREQ(readInfo.name, "Fix A");
    EXPECT_EQ(readInfo.values[0], 3);
    EXPECT_EQ(readPoint.attributes.kp, 0.25);

    // With the search on, a name that matches apart from upper and lower case gives the existing
    // record. Another name, or the same name with the search off, gives a new point.
    struct Case {
        const char* what;
        const char* name;
        bool byName;
        bool found;
    };
    for (const Case c : {Case{"the same name in other case", "FIX a", true, true},
                         Case{"another name", "Fix B", true, false}, Case{"not searched", "Fix A", false, false}}) {
        const int before = Objects();
        // The copy still carries the record number of the first point. That number must not decide
        // the outcome, or the cases without a match would return the old record.
        TMRecordInfo again = info;
        std::strcpy(again.name, c.name);
        TMPointInfo moved = point;
        moved.x = 50;
        const int record = project_->FindOrAddPoint(again, moved, c.byName);
        EXPECT_EQ(record == created, c.found) << c.what;
        EXPECT_EQ(Objects(), c.found ? before : before + 1) << c.what;
        TMPointInfo now;
        ASSERT_TRUE(project_->GetPoint(record, now));
        // Finding a point is not just a lookup: the existing record takes over the new position
        // too, so x changes from 1 to 50.
        EXPECT_EQ(now.x, 50) << c.what;
    }
}

TEST_F(PointsAndLinesTest, PointsAreAppendedToLines) {
    const Coordinates c(12);
    // Record 0 stands for no line yet, so a new SET is made. Twelve points are more than one batch
    // of ten. The later call with the real record number adds to that SET and returns the same
    // number.
    const int set = project_->AppendPointsToLine(0, c.x.data(), c.y.data(), c.z.data(), 12);
    ASSERT_GT(set, 0);
    EXPECT_EQ(Vertices(set).size(), 12u);
    EXPECT_EQ(project_->AppendPointsToLine(set, c.x.data(), c.y.data(), c.z.data(), 3), set);
    const std::vector<int> vertices = Vertices(set);
    ASSERT_EQ(vertices.size(), 15u);
    int last = 0;
    ASSERT_EQ(TM_PtNum2PtRec(vertices.back(), &last), TM_OK);
    EXPECT_EQ(Attributes(last).setrec, set);

    // One vertex more for a segment: only on lines of two vertices or more.
    const Pt a = Point(0, 0);
    // With a single vertex the result is 0, and neither a point nor a vertex index is left behind.
    // A record that is no SET gives -1 instead, so callers can tell the two apart.
    const int single = Set({a.number});
    TMRecordInfo info;
    info.layer = other_;
    info.values[0] = 4;
    TMLineSegment segment;
    segment.kpTo = 1.5;
    const int before = Objects();
    EXPECT_EQ(project_->AppendSetPoint(single, info, segment), 0);
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(Vertices(single).size(), 1u);
    EXPECT_EQ(segment.vertexIndex, 0);

    const int two = Set({a.number, Point(1, 1).number});
    // The new vertex takes its layer and values from the info and its chainage from the segment's
    // kpTo, here 1.5. Its position, counted from 1, is written back to the segment: after two
    // vertices it is 3.
    EXPECT_EQ(project_->AppendSetPoint(two, info, segment), two);
    EXPECT_EQ(segment.vertexIndex, 3);
    ASSERT_EQ(Vertices(two).size(), 3u);
    int added = 0;
    ASSERT_EQ(TM_PtNum2PtRec(Vertices(two)[2], &added), TM_OK);
    TMRecordInfo addedInfo;
    TMPointInfo addedPoint;
    ASSERT_TRUE(project_->GetRecordAndPoint(added, addedInfo, addedPoint));
    EXPECT_EQ(addedInfo.layer, other_);
    EXPECT_EQ(addedInfo.values[0], 4);
    EXPECT_STREQ(addedInfo.name, "");
    EXPECT_EQ(addedPoint.attributes.kp, 1.5);
    EXPECT_EQ(addedPoint.attributes.setrec, two);
    EXPECT_EQ(project_->AppendSetPoint(Point(5, 5).record, info, segment), -1) << "a point is no SET";
}

// A position within the line copies the vertex found there, so position 1 gives a second point at
// x = 1 named A. A radius point also copies the position, here x = 4, but is named RP. Outside the
// line there is nothing to copy: positions 9 and 0 put an unnamed point at x = 0 at the end and at
// the start.
TEST_F(PointsAndLinesTest, NewSetPointsAreCopiesOfTheVertexTheyGoBefore) {
    const Pt a = Point(1, 2, 3, TMPointAttributes{0.5, 0, 0, 0, 0, 0}), b = Point(4, 5, 6);
    ASSERT_TRUE(project_->SetRecordName(a.record, "A"));
    struct Case {
        const char* what;
        int position;
        bool radius;
        bool ok;
        int at;  // the new vertex's position
        double x;
        const char* name;
    };
    const Case cases[] = {
        {"before the first", 1, false, true, 1, 1, "A"},
        {"as a radius point", 2, true, true, 2, 4, "RP"},
        {"past the end", 9, false, true, 3, 0, ""},
        {"before vertex 0", 0, false, true, 1, 0, ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own SET over the same two points, so an insertion in one case does
        // not shift the positions in the next.
        const int set = Set({a.number, b.number});
        EXPECT_EQ(project_->InsertSetPoint(set, c.position, c.radius), c.ok) << c.what;
        const std::vector<int> vertices = Vertices(set);
        ASSERT_EQ(vertices.size(), 3u) << c.what;
        const int number = vertices[c.at - 1];
        // A radius point is marked by a negative point number in the vertex list. The sign has to
        // be dropped before the number is looked up, as below.
        EXPECT_EQ(number < 0, c.radius) << c.what;
        int record = 0;
        ASSERT_EQ(TM_PtNum2PtRec(std::abs(number), &record), TM_OK);
        TMRecordInfo info;
        TMPointInfo point;
        ASSERT_TRUE(project_->GetRecordAndPoint(record, info, point)) << c.what;
        EXPECT_EQ(point.x, c.x) << c.what;
        EXPECT_STREQ(info.name, c.name) << c.what;
        EXPECT_EQ(info.values[4], 0) << c.what;
        EXPECT_NE(record, a.record) << c.what << ": a new point";
    }
    EXPECT_TRUE(shown_.empty());

    const Pt rp = Point(9, 9);
    // The vertices are a, a radius point and b. Inserting at position 2 would separate the radius
    // point from the vertex it follows, so the call warns the user and returns false, and no point
    // may have been created by then.
    const int arc = Set({a.number, -rp.number, b.number});
    const int before = Objects();
    EXPECT_FALSE(project_->InsertSetPoint(arc, 2, false));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Can not insert a new control point just before a radius point");
    EXPECT_EQ(shown_[0].style, MB_ICONWARNING);
    EXPECT_EQ(Objects(), before);
    EXPECT_FALSE(project_->InsertSetPoint(Set({a.number}), 1, false)) << "a line needs two vertices";
}

TEST_F(PointsAndLinesTest, PlinesBecomeSetsOfTheirName) {
    const int pline = Pline({0, 0, 5, 0, 5, 5}, -2, "ROUTE");
    // The layer is locked before the conversion to show that a lock does not stop it, and that the
    // lock is in place again afterwards.
    project_->SetLayerLocked(layer_, 1);
    int set = 0;
    ASSERT_TRUE(project_->ConvertPlineToSet(pline, 0, false, &set));
    ASSERT_GT(set, 0);
    EXPECT_EQ(project_->GetRecordName(set), "ROUTE");
    EXPECT_EQ(Vertices(set).size(), 3u);
    // The conversion replaces the pline: once the SET exists, with its name, layer and three
    // vertices, the old record is no longer valid.
    EXPECT_FALSE(project_->IsValidRecord(pline));
    EXPECT_TRUE(project_->IsLayerLocked(layer_)) << "the layer is locked again";
    TMRecordInfo info;
    ASSERT_TRUE(project_->GetRecord(set, info));
    EXPECT_EQ(info.layer, layer_);

    const int other = Pline({0, 0, 1, 1}, -2, "OTHER");
    // With the flag set, the new SET goes to the layer named CONVERTED PLINES instead of staying
    // on the pline's own layer.
    ASSERT_TRUE(project_->ConvertPlineToSet(other, 0, true, &set));
    ASSERT_TRUE(project_->GetRecord(set, info));
    EXPECT_EQ(project_->GetLayerName(info.layer), "CONVERTED PLINES");
    EXPECT_FALSE(project_->ConvertPlineToSet(set, 0, false, nullptr)) << "a SET is no PLINE";
}

}  // namespace
}  // namespace OrvTest
