// Offset copies of survey lines with their chainage and trimming, and cross
// lines at a chainage: geometry, names, chainage and engine failures.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/survey_lines/project/RecordScene.h"

namespace OrvTest {
namespace {

// Builds small survey lines from known coordinates, has the project object make offset copies or
// cross lines from them, and compares the vertices read back with positions worked out by hand. A
// vertex here is a plan position with its chainage in kilometres, while the cross line calls take
// their chainage in metres. The fixture turns such vertices into engine points and a SET, and
// reads a SET back into the same form, so that source and result can be compared directly. The
// tests also read the engine's count of live polysegments, which has to be back at zero once an
// operation has ended, and force single engine calls to fail.
struct V {
    double x, y, kp;
};

class OffsetAndCrossLines : public RecordSceneTest {
protected:
    // A named survey line through the points with their chainages (km).
    int Line(const std::vector<V>& vertices, const std::string& name = "Main") {
        // The height is 7 for each point, so the cross line test can tell that the height of the
        // new vertices came from the source line.
        std::vector<int> numbers;
        for (const V& v : vertices) numbers.push_back(Point(v.x, v.y, 7, TMPointAttributes{v.kp, 0, 0, 0, 0, 0}).number);
        return Set(numbers, -2, 0, name);
    }
    // A line with one vertex given twice (a piece without length), so that
    // the offset copy has one vertex fewer.
    int LineWithRepeat(const std::vector<V>& vertices, std::size_t repeated, const std::string& name = "Main") {
        std::vector<int> numbers;
        // The same point number goes in twice, not two points at one place. With three vertices
        // and index 1 the SET holds the numbers n1, n2, n2, n3, which makes four entries.
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const int n = Point(vertices[i].x, vertices[i].y, 7, TMPointAttributes{vertices[i].kp, 0, 0, 0, 0, 0}).number;
            numbers.push_back(n);
            if (i == repeated) numbers.push_back(n);
        }
        return Set(numbers, -2, 0, name);
    }
    std::vector<V> Read(int set) {
        std::vector<V> out;
        // Vertex positions count from 1 in the project object, so the loop includes the count
        // itself, and entry i of the result is vertex i + 1.
        for (int i = 1; i <= project_->GetVertexCount(set); ++i) {
            TMPointInfo p;
            EXPECT_TRUE(project_->GetSetPoint(set, p, i));
            out.push_back({p.x, p.y, p.attributes.kp});
        }
        return out;
    }
    std::string Name(int record) { return project_->GetRecordName(record); }
    static void ExpectVertices(const std::vector<V>& got, const std::vector<V>& want, const std::string& what) {
        // A wrong count ends this helper here, because the loop below indexes both lists by the
        // length of the first. ASSERT leaves the helper alone, not the calling test, which goes on
        // with its next check.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " vertex " << i + 1;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " vertex " << i + 1;
            // Chainages are in kilometres, so this tolerance is finer than the one for the
            // coordinates, which are in metres.
            EXPECT_NEAR(got[i].kp, want[i].kp, 1e-12) << what << " vertex " << i + 1;
        }
    }
};

// Copies of a line north then east (chainages that are not its plan
// distances), beside it on the right for a positive offset.
TEST_F(OffsetAndCrossLines, OffsetCopiesAndTheirNames) {
    const std::vector<V> source{{0, 0, 5.0}, {0, 100, 5.1}, {100, 100, 5.2}};
    // The name shows the offset without decimals, 25.4 as (25), and an offset of 0 gives (COPY)
    // instead of a number. For 25.4 the first leg moves right to x = 25.4 and the second down to y
    // = 100 - 25.4 = 74.6, so they meet at (25.4, 74.6). The corner keeps chainage 5.1 although
    // the copied leg is now 74.6 long: chainages are carried over from the source, not measured
    // along the copy.
    struct Case {
        double offset;
        const char* prefix;
        const char* name;
        std::vector<V> vertices;
    };
    for (const Case& k : std::vector<Case>{
             {0, "P-", "P-Main (COPY)", source},
             {25.4, "", "Main (25)", {{25.4, 0, 5.0}, {25.4, 74.6, 5.1}, {100, 74.6, 5.2}}},
             {-10, "O ", "O Main (-10)", {{-10, 0, 5.0}, {-10, 110, 5.1}, {100, 110, 5.2}}},
         }) {
        Open();
        const int set = Line(source);
        const int copy = project_->CreateOffsetLine(set, k.offset, k.prefix, -1, -1);
        ASSERT_GT(copy, 0) << k.offset;
        EXPECT_EQ(project_->m_lastStatus, 0);
        EXPECT_EQ(Name(copy), k.name);
        // The copy must have points of its own. If it shared them with the source, moving a vertex
        // of one line would move the other as well.
        EXPECT_NE(Vertices(copy)[0], Vertices(set)[0]) << "new points";
        ExpectVertices(Read(copy), k.vertices, k.name);
        ExpectVertices(Read(set), source, "the source is unchanged");
        TMRecordInfo a, b;
        ASSERT_TRUE(project_->GetRecord(set, a));
        ASSERT_TRUE(project_->GetRecord(copy, b));
        // Layer and first attribute value are taken over from the source record.
        EXPECT_EQ(b.layer, a.layer);
        EXPECT_EQ(b.values[0], a.values[0]);
        EXPECT_EQ(Engine::LivePolysegs(), 0);
    }
    // A record that is no line is refused with 0, the same result as an engine failure gives.
    const int text = Text("not a line");
    EXPECT_EQ(project_->CreateOffsetLine(text, 5, "", -1, -1), 0);
}

// With a vertex given twice the copy has one vertex fewer: its corner is
// matched to the source corner on the corner's bisector, its ends to the
// source's ends.
TEST_F(OffsetAndCrossLines, CornersCarryTheirChainageWhenCountsDiffer) {
    // The source has four entries, (0,0), (0,100), (0,100) and (100,100), but the copy has three
    // vertices, so chainages cannot be handed over by index. Taken by index, the copy's last
    // vertex would get 5.1 from the third entry instead of 5.2.
    const int set = LineWithRepeat({{0, 0, 5.0}, {0, 100, 5.1}, {100, 100, 5.2}}, 1);
    ASSERT_EQ(project_->GetVertexCount(set), 4);
    const int copy = project_->CreateOffsetLine(set, 10, "", -1, -1);
    ASSERT_GT(copy, 0);
    ExpectVertices(Read(copy), {{10, 0, 5.0}, {10, 90, 5.1}, {100, 90, 5.2}}, "L offset by 10");
}

TEST_F(OffsetAndCrossLines, TrimmedToTheSourceVerticesFromAndTo) {
    const std::vector<V> straight{{0, 0, 0}, {0, 100, 0.1}, {0, 200, 0.2}, {0, 300, 0.3}, {0, 400, 0.4}};
    // The source runs due north, so an offset of 10 puts the whole copy at x = 10 and the y values
    // alone tell which vertices were kept. A bound of -1 leaves that end untrimmed. The bounds
    // count source entries, not vertices of the copy: with (0,100) repeated, from 2 to 4 means
    // from y = 100 to y = 200 and keeps two vertices, where the line without a repeat keeps three.
    struct Case {
        const char* what;
        int repeated;  // -1: equal vertex counts
        int from, to;
        std::vector<double> ys;  // of the copy's vertices
    };
    for (const Case& k : std::vector<Case>{
             {"equal counts, from 2 to 4", -1, 2, 4, {100, 200, 300}},
             {"equal counts, to 3 only", -1, -1, 3, {0, 100, 200}},
             {"equal counts, from 3 only", -1, 3, -1, {200, 300, 400}},
             {"equal counts, from 1 to the last", -1, 1, 5, {0, 100, 200, 300, 400}},
             // Source entries 1 (0,0) 2 (0,100) 3 (0,100) 4 (0,200) 5 (0,300) 6 (0,400);
             // the copy's vertices 1 .. 4 are the candidates, a later one winning a tie.
             {"different counts, from 2 to 4", 1, 2, 4, {100, 200}},
             {"different counts, from 3 only", 1, 3, -1, {100, 200, 300, 400}},
             {"different counts, to 5 only", 1, -1, 5, {0, 100, 200, 300}},
         }) {
        Open();
        const int set = k.repeated < 0 ? Line(straight) : LineWithRepeat(straight, static_cast<std::size_t>(k.repeated));
        const int copy = project_->CreateOffsetLine(set, 10, "", k.from, k.to);
        ASSERT_GT(copy, 0) << k.what;
        const auto v = Read(copy);
        std::vector<double> ys;
        for (const V& p : v) {
            EXPECT_NEAR(p.x, 10, 1e-9) << k.what;
            ys.push_back(p.y);
        }
        // The y values are compared exactly, without a tolerance, unlike x above.
        EXPECT_EQ(ys, k.ys) << k.what;
    }
}

TEST_F(OffsetAndCrossLines, CrossLines) {
    // The first end lies the left distance behind the crossing point along the cross line's
    // direction, the second the right distance ahead of it. A relative angle is added clockwise to
    // the line's bearing, an absolute one is the bearing from north. On the second segment 1500 m
    // is (500, 1000), bearing 90 plus 90 is south, so the ends are (500, 1050) and (500, 950). The
    // name is the prefix and the chainage in kilometres, filled with zeros to eight characters:
    // 1260 m with one decimal gives 000001.3.
    struct Case {
        const char* what;
        std::vector<V> line;
        double chainage, left, right;
        const char* prefix;
        bool relative;
        double angle;
        int decimals;
        const char* name;
        double x1, y1, x2, y2;
    };
    const std::vector<V> north{{0, 0, 0}, {0, 2000, 2.0}};
    // Each end of the 45 degree line is 50 m from the crossing point, which is 50 times the square
    // root of one half, about 35.36, in both x and y.
    const double h = 50 * std::sqrt(0.5);
    for (const Case& k : std::vector<Case>{
             {"at right angles", north, 1250, 50, 50, "XL", true, 90, 3, "XL0001.250", -50, 1250, 50, 1250},
             {"along the line", north, 1260, 10, 30, "A", true, 0, 1, "A000001.3", 0, 1250, 0, 1290},
             {"absolute bearing 45", north, 500, 50, 50, "", false, 45, 2, "00000.50", -h, 500 - h, h, 500 + h},
             {"absolute bearing 0 is north, not the line's", {{0, 0, 0}, {2000, 0, 2.0}}, 1000, 20, 20, "N", false, 0,
              0, "N00000001", 1000, -20, 1000, 20},
             {"second segment", {{0, 0, 0}, {0, 1000, 1.0}, {1000, 1000, 2.0}}, 1500, 50, 50, "S", true, 90, 0,
              "S00000002", 500, 1050, 500, 950},
             {"falling chainage", {{0, 0, 2.0}, {0, 2000, 0}}, 1250, 50, 50, "D", true, -90, 3, "D0001.250", 50, 750,
              -50, 750},
         }) {
        Open();
        const int set = Line(k.line);
        const int cross = project_->CreateCrossLine(set, k.chainage, k.left, k.right, k.prefix, k.relative, k.angle,
                                                    k.decimals);
        ASSERT_GT(cross, 0) << k.what;
        EXPECT_EQ(Name(cross), k.name) << k.what;
        const auto v = Read(cross);
        ASSERT_EQ(v.size(), 2u) << k.what;
        // The cross line has its own chainage, with zero where it meets the source line. With 10
        // to the left and 30 to the right it runs from -0.010 to -0.010 + 0.040 = 0.030.
        ExpectVertices(v,
                       {{k.x1, k.y1, -k.left / 1000},
                        {k.x2, k.y2, -k.left / 1000 + std::hypot(k.x2 - k.x1, k.y2 - k.y1) / 1000}},
                       k.what);
        TMPointInfo p;
        ASSERT_TRUE(project_->GetSetPoint(cross, p, 1));
        EXPECT_EQ(p.z, 7) << k.what;
        EXPECT_EQ(Engine::LivePolysegs(), 0);
    }
}

// A cross line at a line's own last chainage, given in metres as the line's
// kilometres times 1000, is made at its last vertex, whichever way the
// division rounds; a little further is still refused.
TEST_F(OffsetAndCrossLines, CrossLineAtTheLastChainage) {
    // The fixed seed repeats the same sequence of lines from run to run, so a line number in a
    // failure message can be looked up again.
    std::mt19937_64 rng(15113);
    std::uniform_real_distribution<double> kp(0, 80), step(0.001, 3), coordinate(-5000, 5000);
    int refused = 0;
    for (int s = 0; s < 300; ++s) {
        // Odd lines have falling chainage. As a start may be near 0 and two steps can take off up
        // to 6 km, some chainages may be negative.
        const bool falling = s % 2 == 1;
        std::vector<V> vertices;
        double k = kp(rng);
        for (int i = 0; i < 3; ++i) {
            vertices.push_back({coordinate(rng), coordinate(rng), k});
            k += (falling ? -1 : 1) * step(rng);
        }
        const int set = Line(vertices, "L" + std::to_string(s));
        const V& end = vertices.back();
        const int cross = project_->CreateCrossLine(set, end.kp * 1000, 20, 20, "X", true, 90, 3);
        if (cross <= 0) {
            // Each refusal is counted but the first five alone are reported, to keep the output
            // readable. The count is checked after the loop.
            if (++refused <= 5) ADD_FAILURE() << "line " << s << " refused its last chainage " << end.kp;
            continue;
        }
        const auto v = Read(cross);
        ASSERT_EQ(v.size(), 2u);
        // Both sides are 20 m long, so the middle of the cross line is the point where it was
        // placed, which must be the line's last vertex.
        EXPECT_NEAR((v[0].x + v[1].x) / 2, end.x, 1e-6) << "line " << s;
        EXPECT_NEAR((v[0].y + v[1].y) / 2, end.y, 1e-6) << "line " << s;
        // The extra millionth of a metre goes in the direction in which the line's chainage runs,
        // so it is past the end for falling lines too. Whatever allowance is made for rounding has
        // to stay below 1e-9 km.
        EXPECT_EQ(project_->CreateCrossLine(set, end.kp * 1000 + (falling ? -1e-6 : 1e-6), 20, 20, "X", true, 90, 3),
                  0)
            << "line " << s << " past its end";
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(Engine::LivePolysegs(), 0);
}

TEST_F(OffsetAndCrossLines, CrossLinesThatCannotBeMade) {
    const int set = Line({{0, 0, 0}, {0, 1000, 1.0}});
    // Both vertices have the same chainage, so there is no span to divide when looking for a
    // position between them.
    const int flat = Line({{0, 0, 1}, {0, 1000, 1}}, "Flat");
    EXPECT_EQ(project_->CreateCrossLine(set, 1000.5, 50, 50, "X", true, 90, 3), 0) << "beyond the end";
    EXPECT_EQ(project_->CreateCrossLine(set, -1, 50, 50, "X", true, 90, 3), 0) << "before the start";
    EXPECT_EQ(project_->CreateCrossLine(flat, 500, 50, 50, "X", true, 90, 3), 0) << "constant chainage";
    EXPECT_EQ(project_->CreateCrossLine(Text("t"), 500, 50, 50, "X", true, 90, 3), 0) << "no SET";
    EXPECT_EQ(Engine::LivePolysegs(), 0);
}

// Every engine step that fails ends the operation with null and leaves its
// status; the polysegments made are freed.
TEST_F(OffsetAndCrossLines, EngineFailuresGiveNull) {
    for (const char* operation : {"TM_ComputePolysegRec", "TM_OffsetPolyseg", "TM_PolysegToRec", "TM_DeletePolyseg"}) {
        Open();
        const int set = Line({{0, 0, 0}, {0, 100, 0.1}});
        // The failure is forced after the line has been built, so that it meets the operation
        // under test and not the setup.
        Engine::ForceStatus(operation, TM_NOT_SUPPORTED);
        EXPECT_EQ(project_->CreateOffsetLine(set, 5, "", -1, -1), 0) << operation;
        EXPECT_EQ(project_->m_lastStatus, TM_NOT_SUPPORTED) << operation;
        // When the delete call itself is made to fail, the polysegment may still exist, so the
        // count of live ones is left unchecked for that case.
        if (std::string(operation) != "TM_DeletePolyseg") {
            EXPECT_EQ(Engine::LivePolysegs(), 0) << operation;
        }
    }
    for (const char* operation : {"TM_ComputePolysegRec", "TM_StationPolyseg", "TM_LocateStationOnPolyseg",
                                  "TM_NewPolyseg", "TM_AddLine2Polyseg", "TM_PolysegToRec", "TM_DeletePolyseg"}) {
        Open();
        const int set = Line({{0, 0, 0}, {0, 1000, 1.0}});
        ASSERT_TRUE(Engine::SetBegStation(set, 250));
        Engine::ForceStatus(operation, TM_NOT_SUPPORTED);
        EXPECT_EQ(project_->CreateCrossLine(set, 500, 50, 50, "X", true, 90, 3), 0) << operation;
        EXPECT_EQ(project_->m_lastStatus, TM_NOT_SUPPORTED) << operation;
        if (std::string(operation) != "TM_DeletePolyseg") {
            EXPECT_EQ(Engine::LivePolysegs(), 0) << operation;
        }
    }
}

}  // namespace
}  // namespace OrvTest
