// The engine's views (extents, the stored mapping, drawing through the
// graphic callbacks), its undo snapshots, and the scripted throw.

#include <stdexcept>

#include "tests/platform/cad_engine/EngineTest.h"

namespace {

using OrvTest::EngineTest;
namespace Engine = OrvTest::Engine;

// Holds the text log of callback calls that the view tests compare against. The graphic callbacks
// registered below are plain functions with no context argument, so the log has to be reachable
// without an object. Being static, it outlives each test and must be cleared between them.
std::vector<std::string>& Drawn() {
    static std::vector<std::string> calls;
    return calls;
}
void Pen(int index) { Drawn().push_back("pen " + std::to_string(index)); }
void Move(int x, int y) { Drawn().push_back("move " + std::to_string(x) + " " + std::to_string(y)); }
void Line(int x, int y) { Drawn().push_back("line " + std::to_string(x) + " " + std::to_string(y)); }
void Dot(int x, int y) { Drawn().push_back("point " + std::to_string(x) + " " + std::to_string(y)); }

// Gives each view test an open project, an empty log and the four recording callbacks registered;
// the fifth callback slot stays null.
class ViewsTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up has to run before NewProject and the registration, which both work on
        // the engine.
        EngineTest::SetUp();
        Drawn().clear();
        NewProject();
        ASSERT_EQ(P3RegisterCallbacksGraphic(Pen, Move, Line, Dot, nullptr), TM_OK);
    }
};

TEST_F(ViewsTest, ExtentsAreTheBoxOfTheViewsRecords) {
    // The -1 values show whether the call writes its results: an empty view still returns TM_OK
    // and reports its emptiness only through valid.
    double box[5] = {-1, -1, -1, -1, -1};
    int valid = -1;
    ASSERT_EQ(TM_GetViewExtents(0, &box[0], &box[1], &box[2], &box[3], &box[4], &valid), TM_OK);
    EXPECT_EQ(valid, 0) << "an empty view";
    NewPoint(10, 20);
    NewPoint(-5, 40);
    NewPoint(1000, 1000, 0, 0, 1);  // another view
    const double xy[] = {0, 0, 30, 25};
    int pline = 0;
    ASSERT_EQ(TM_NewPlineRec(0, 0, 2, xy, &pline), TM_OK);
    ASSERT_EQ(TM_GetViewExtents(0, &box[0], &box[1], &box[2], &box[3], &box[4], &valid), TM_OK);
    EXPECT_EQ(valid, 1);
    // The minimums come first, then the maximums: -5 and 40 come from the second point, 0 and 30
    // from the polyline. The point at 1000, 1000 would stretch the box if views were mixed. The
    // fifth value is not compared.
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{-5, 0, 30, 40}));
    EXPECT_EQ(TM_GetViewExtents(5, &box[0], &box[1], &box[2], &box[3], &box[4], &valid), TM_BAD_ARGUMENT);
}

TEST_F(ViewsTest, PlotWindowMapsWorldToViewportThroughTheCallbacks) {
    const int p = NewPoint(25, 75);
    ASSERT_EQ(TM_SetRecInfo(p, 1, 4), TM_OK);
    int a = 0, b = 0, c = 0;
    NewPoint(0, 0, 0, 0, 0, &a);
    NewPoint(50, 50, 0, 0, 0, &b);
    NewPoint(100, 0, 0, 0, 0, &c);
    const int set = NewSet({a, b, c});
    ASSERT_EQ(TM_SetRecInfo(set, 1, 12), TM_OK);
    NewPoint(500, 500, 0, 0, 2);  // another view: not drawn
    ASSERT_EQ(TM_SetClip(-1, -1, 201, 101), TM_OK);
    ASSERT_EQ(TM_SetViewport(0, 0, 200, 100), TM_OK);
    // World y runs from 100 down to 0 while viewport y runs from 0 to 100, so y flips. The point
    // 25, 75 lands at x = 25 / 100 * 200 = 50 and y = (100 - 75) / 100 * 100 = 25.
    ASSERT_EQ(TM_SetWorld(0, 100, 100, 0), TM_OK);  // y grows downwards on the screen
    ASSERT_EQ(TM_PlotWindow(0, 0, 100, 100, 0, 0, 0, 0, -1, 4, 0, 0, 0, 1, 0), TM_OK);
    // Records are drawn in the order they were made, each preceded by its pen. Points without a
    // TM_SetRecInfo call use pen 0, and the set becomes one move followed by lines.
    const std::vector<std::string> want = {"pen 4",  "point 50 25",   "pen 0",      "point 0 100",
                                           "pen 0",  "point 100 50",  "pen 0",      "point 200 100",
                                           "pen 12", "move 0 100",    "line 100 50", "line 200 100"};
    EXPECT_EQ(Drawn(), want);
    const auto stored = Engine::StoredView();
    EXPECT_EQ(std::vector<int>(stored.clip, stored.clip + 4), (std::vector<int>{-1, -1, 201, 101}));

    // The set spans y 0 to 50, so it misses the window's 70 to 80. The point still lands at 50 25:
    // the window selects records but does not change the mapping.
    Drawn().clear();  // a window that only the point meets
    ASSERT_EQ(TM_PlotWindow(20, 70, 30, 80, 0, 0, 0, 0, -1, 4, 0, 0, 0, 1, 0), TM_OK);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"pen 4", "point 50 25"}));
}

TEST_F(ViewsTest, PlotWindowDrawsArcsAsChordsOfAtMostFiveDegrees) {
    int a = 0, centre = 0, b = 0;
    NewPoint(0, 10, 0, 0, 0, &a);
    NewPoint(0, 0, 0, 0, 0, &centre);
    NewPoint(10, 0, 0, 0, 0, &b);
    // The negated point number marks the arc's centre, where the plain numbers in the previous
    // test gave straight lines.
    NewSet({a, -centre, b});  // a quarter circle, clockwise about the origin
    ASSERT_EQ(TM_SetViewport(0, 0, 1000, 1000), TM_OK);
    ASSERT_EQ(TM_SetWorld(-50, -50, 50, 50), TM_OK);
    Drawn().clear();
    ASSERT_EQ(TM_PlotWindow(-50, -50, 50, 50, 0, 0, 0, 0, -1, 4, 0, 0, 0, 1, 0), TM_OK);
    std::vector<std::pair<int, int>> path;
    for (const auto& call : Drawn()) {
        int x = 0, y = 0;
        // Pen and point entries match neither pattern, so only the arc's own path is collected.
        if (std::sscanf(call.c_str(), "move %d %d", &x, &y) == 2 || std::sscanf(call.c_str(), "line %d %d", &x, &y) == 2)
            path.emplace_back(x, y);
    }
    // One move plus 18 lines gives 19 positions, at 90 / 18 = 5 degrees a chord.
    ASSERT_EQ(path.size(), 19u) << "90 degrees in 18 chords";
    EXPECT_EQ(path.front(), std::make_pair(500, 600));
    EXPECT_EQ(path.back(), std::make_pair(600, 500));
    // The scale is 1000 / 100 = 10, so the origin maps to 500, 500 and radius 10 becomes 100. The
    // tolerance leaves room for whole-number coordinates.
    for (const auto& [x, y] : path) EXPECT_NEAR(std::hypot(x - 500, y - 500), 100, 1.5);
}

TEST_F(ViewsTest, PlotWindowRefusals) {
    NewPoint(1, 1);
    ASSERT_EQ(TM_SetViewport(0, 0, 10, 10), TM_OK);
    ASSERT_EQ(TM_SetWorld(0, 0, 0, 10), TM_OK);
    EXPECT_EQ(TM_PlotWindow(0, 0, 10, 10, 0, 0, 0, 0, -1, 4, 0, 0, 0, 1, 0), TM_BAD_ARGUMENT) << "no world width";
    // A usable world is restored first, so that the missing callbacks are the only reason left for
    // the refusal.
    ASSERT_EQ(TM_SetWorld(0, 0, 10, 10), TM_OK);
    ASSERT_EQ(P3RegisterCallbacksGraphic(nullptr, nullptr, nullptr, nullptr, nullptr), TM_OK);
    EXPECT_EQ(TM_PlotWindow(0, 0, 10, 10, 0, 0, 0, 0, -1, 4, 0, 0, 0, 1, 0), TM_BAD_ARGUMENT) << "no callbacks";
    EXPECT_TRUE(Drawn().empty());
    ASSERT_EQ(TM_CloseProject(), TM_OK);
    // The callbacks are still unregistered here, so this result also shows that the missing
    // project is reported ahead of them.
    EXPECT_EQ(TM_PlotWindow(0, 0, 10, 10, 0, 0, 0, 0, -1, 4, 0, 0, 0, 1, 0), TM_NO_PROJECT);
}

TEST_F(EngineTest, UndoKeepsAtMostNSnapshotsAndRestoresTheLast) {
    NewProject();
    int count = -1, command = 0;
    // Without TM_UndoInit this call succeeds but keeps no snapshot, as the count of 0 shows.
    ASSERT_EQ(TM_SetUndoCmd(0, &command), TM_OK);
    ASSERT_EQ(TM_SelectUndoRecs(0, &count), TM_OK);
    EXPECT_EQ(count, 0) << "no undo before TM_UndoInit";
    ASSERT_EQ(TM_UndoInit(2), TM_OK);
    std::vector<int> objects;
    for (int i = 0; i < 3; ++i) {
        // The snapshot is taken before the point is added, so the three hold 0, 1 and 2 points.
        // With a limit of 2 the first is dropped, and the undos bring back 2 points, then 1.
        ASSERT_EQ(TM_SetUndoCmd(0, &command), TM_OK);
        NewPoint(i, i);
    }
    ASSERT_EQ(TM_SelectUndoRecs(0, &count), TM_OK);
    EXPECT_EQ(count, 2);
    auto objectCount = [] {
        int n = -1;
        EXPECT_EQ(TM_GetObjectCount(&n), TM_OK);
        return n;
    };
    ASSERT_EQ(TM_UndoCommand(0), TM_OK);
    EXPECT_EQ(objectCount(), 2);
    ASSERT_EQ(TM_UndoCommand(0), TM_OK);
    EXPECT_EQ(objectCount(), 1) << "the oldest snapshot (no points) was dropped past 2";
    int pt = 0;
    EXPECT_EQ(TM_PtNum2PtRec(1, &pt), TM_OK) << "points are found again after a restore";
    // Each undo uses up its snapshot, so a third has nothing to restore and is refused.
    EXPECT_EQ(TM_UndoCommand(0), TM_BAD_ARGUMENT);
    EXPECT_EQ(TM_UndoInit(-1), TM_BAD_ARGUMENT);
    // The undos above used up the earlier snapshots, so another is requested before the project
    // changes.
    ASSERT_EQ(TM_SetUndoCmd(0, &command), TM_OK);
    NewProject("other.pro");
    ASSERT_EQ(TM_SelectUndoRecs(0, &count), TM_OK);
    EXPECT_EQ(count, 0) << "a new project drops the snapshots";
}

TEST_F(EngineTest, ScriptedThrowHitsTheNamedCallsOnly) {
    // The count covers calls to the named function only: TM_NumLayers in between neither throws
    // nor uses one up. After two throws the function answers normally, with TM_NO_PROJECT because
    // this test opens no project.
    Engine::ForceThrow("TM_GetObjectCount", 2);
    int n = 0;
    EXPECT_THROW(TM_GetObjectCount(&n), std::runtime_error);
    EXPECT_EQ(TM_NumLayers(&n), TM_NO_PROJECT);
    EXPECT_THROW(TM_GetObjectCount(&n), std::runtime_error);
    EXPECT_EQ(TM_GetObjectCount(&n), TM_NO_PROJECT);
    Engine::ForceThrow("TM_GetObjectCount");
    Engine::Reset();
    EXPECT_EQ(TM_GetObjectCount(&n), TM_NO_PROJECT) << "a reset drops what was scripted";
}

}  // namespace
