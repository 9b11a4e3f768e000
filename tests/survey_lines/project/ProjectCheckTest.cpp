// The check that runs on every open and before every write: what it repairs,
// and that a repaired project stays as it is.

#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

#include "tests/survey_lines/project/RecordScene.h"

namespace OrvTest {
namespace {

using Orv::Platform::MB_OK;

// Builds small projects with chosen flaws, runs CheckProject on them and reads the result back
// through the engine. The helpers fall into two groups: Vertex and SetRec make the flawed state,
// while LayerOf, Kp and Z report what the check left. Points are known by two keys, a number for
// coordinates and line vertices and a record for attributes and layer, so a helper must be given
// the right one.
class ProjectCheckTest : public RecordSceneTest {
protected:
    // Height 0 and all attributes but kp at 0, so a new vertex does not name its line until SetRec
    // or the check writes it.
    Pt Vertex(double x, double y, double kp = 0, int layer = -2) {
        return Point(x, y, 0, TMPointAttributes{kp, 0, 0, 0, 0, 0}, layer);
    }
    // Reads the whole attribute set and writes it back with only setrec changed, so the kp given
    // to Vertex survives. A failed ASSERT here leaves just this helper; the calling test runs on.
    void SetRec(const Pt& p, int set) {
        TMPointAttributes a = Attributes(p.record);
        a.setrec = set;
        ASSERT_TRUE(project_->SetPointAttributes(p.record, a));
    }
    int LayerOf(int record) {
        int layer = -1;
        EXPECT_EQ(TM_GetRecInfo(record, nullptr, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  TM_OK);
        return layer;
    }
    // Attributes are read by record, so the number is translated first; the vertex lists hold
    // numbers.
    double Kp(int number) {
        int record = 0;
        EXPECT_EQ(TM_PtNum2PtRec(number, &record), TM_OK);
        return Attributes(record).kp;
    }
    double Z(int number) {
        double x = 0, y = 0, z = 0;
        EXPECT_EQ(TM_GetPtXyz(number, &x, &y, &z), TM_OK);
        return z;
    }
};

// T is the class of this very test. The lambdas reach the fixture's protected members through a
// reference, which C++ allows here for the test's own type but not for a reference to
// ProjectCheckTest.
TEST_F(ProjectCheckTest, RepairsAndWhatTheNextRunsDo) {
    using T = std::remove_reference_t<decltype(*this)>;
    struct Row {
        const char* what;
        std::function<void(T&)> build;   // the project before the check
        std::function<void(T&, int run)> after;  // after each of three runs
    };
    // What the rows made, for their checks.
    static int set;
    // Static, so the lambdas can use both without capturing them. Each build must fill what its
    // own after reads, since values of the row before remain.
    static std::vector<Pt> pts;
    const Row rows[] = {
        {"a vertex's point learns its line",
         [](T& t) {
             pts = {t.Vertex(0, 0), t.Vertex(0, 1000)};
             set = t.Set({pts[0].number, pts[1].number});
         },
         [](T& t, int) {
             EXPECT_EQ(t.Attributes(pts[0].record).setrec, set);
             EXPECT_EQ(t.Attributes(pts[1].record).setrec, set);
         }},
        {"a vertex's point moves to its line's layer",
         [](T& t) {
             pts = {t.Vertex(0, 0), t.Vertex(0, 1000, 0, t.other_)};
             set = t.Set({pts[0].number, pts[1].number});
         },
         [](T& t, int) { EXPECT_EQ(t.LayerOf(pts[1].record), t.layer_); }},
        {"a closed line gets its own first and last point, once",
         [](T& t) {
             pts = {t.Vertex(0, 0), t.Vertex(1000, 0), t.Vertex(1000, 1000)};
             // The first number is repeated at the end, which is what makes the line closed. The
             // check puts a new point before and after these four vertices, so the list becomes
             // new, p0, p1, p2, p0, new: six entries, with the shared point at 1 and 4.
             set = t.Set({pts[0].number, pts[1].number, pts[2].number, pts[0].number});
             for (const auto& p : pts) t.SetRec(p, set);
         },
         [](T& t, int run) {
             const std::vector<int> v = t.Vertices(set);
             ASSERT_EQ(v.size(), 6u);
             EXPECT_EQ(v[1], pts[0].number) << "the shared point stays inside";
             EXPECT_EQ(v[4], pts[0].number);
             EXPECT_NE(v[0], v[5]);
             for (const int end : {v[0], v[5]}) {
                 int record = 0;
                 ASSERT_EQ(TM_PtNum2PtRec(end, &record), TM_OK);
                 double x = 0, y = 0, z = 0;
                 ASSERT_EQ(TM_GetPtXyz(end, &x, &y, &z), TM_OK);
                 EXPECT_EQ(x, 0);
                 EXPECT_EQ(y, 0);
                 EXPECT_EQ(t.Attributes(record).setrec, set);
                 // Made on layer 0, moved to the line's layer by the next run.
                 EXPECT_EQ(t.LayerOf(record), run == 1 ? 0 : t.layer_) << "run " << run;
             }
             // The legs are 1000, 1000 and 1000 times the root of 2, and the two joins to the new
             // end points have length 0; divided by 1000 that gives 3.414.
             EXPECT_NEAR(t.Kp(v[5]), 2 + std::sqrt(2.0), 1e-12) << "kp runs around the ring";
             // The ends are now different points at the same place: with true the line no longer
             // counts as closed, with false it still does.
             EXPECT_FALSE(t.project_->IsClosed(set, true));
             EXPECT_TRUE(t.project_->IsClosed(set, false));
         }},
        {"kp of a line without a scale factor is computed from 0",
         [](T& t) {
             pts = {t.Vertex(0, 0, 7), t.Vertex(0, 1000, 8)};
             set = t.Set({pts[0].number, pts[1].number});
         },
         [](T& t, int) {
             EXPECT_EQ(t.Kp(pts[0].number), 0);
             // The given 7 and 8 are dropped: the line starts at 0 and its length of 1000 adds
             // 1.0.
             EXPECT_EQ(t.Kp(pts[1].number), 1.0);
             EXPECT_EQ(t.project_->GetKpScaleFactor(set), 1.0);
         }},
        {"a fitted line whose begin station is 0 keeps its kp",
         [](T& t) {
             pts = {t.Vertex(0, 0, 7), t.Vertex(0, 1000, 8.5)};
             set = t.Set({pts[0].number, pts[1].number});
             ASSERT_TRUE(t.project_->SetLineAttributes(set, TMLineAttributes{0, 1.5, 0}));
         },
         [](T& t, int) {
             EXPECT_EQ(t.Kp(pts[0].number), 7);
             // A recomputation from 0 would give 0 and 1.0 here, so the unchanged 7 and 8.5 show
             // that the scale factor 1.5 alone keeps the stored values.
             EXPECT_EQ(t.Kp(pts[1].number), 8.5);
             EXPECT_EQ(t.project_->GetKpScaleFactor(set), 1.5);
         }},
        {"a fitted line with a begin station starts there",
         [](T& t) {
             pts = {t.Vertex(0, 0, 7), t.Vertex(0, 1000, 8.5)};
             set = t.Set({pts[0].number, pts[1].number});
             ASSERT_TRUE(t.project_->SetLineAttributes(set, TMLineAttributes{0, 1.5, 0}));
             ASSERT_TRUE(Engine::SetBegStation(set, 2000));
         },
         [](T& t, int) {
             EXPECT_EQ(t.Kp(pts[0].number), 2.0);
             // 2000 / 1000 gives the start 2.0, and the length of 1000 adds 1.0. The factor 1.5
             // does not stretch that distance, otherwise this would be 3.5.
             EXPECT_EQ(t.Kp(pts[1].number), 3.0);
         }},
        {"a point without height gets 0",
         [](T& t) { pts = {t.Point(5, 5, TM_NO_HEIGHT, TMPointAttributes{0.25, 0, 0, 0, 0, 0})}; },
         [](T& t, int) {
             EXPECT_EQ(t.Z(pts[0].number), 0);
             EXPECT_EQ(t.Attributes(pts[0].record).kp, 0.25) << "its attributes stay";
         }},
        {"a point of a line that is gone goes, a free point stays",
         [](T& t) {
             pts = {t.Vertex(0, 0), t.Vertex(1, 1), t.Point(2, 2)};
             // No line has record 9999, so this point is an orphan. The other two keep setrec 0,
             // which marks a point as free and not as lost.
             t.SetRec(pts[0], 9999);
         },
         [](T& t, int) {
             EXPECT_FALSE(t.project_->IsValidRecord(pts[0].record));
             EXPECT_TRUE(t.project_->IsValidRecord(pts[1].record));
             EXPECT_TRUE(t.project_->IsValidRecord(pts[2].record));
         }},
        {"a line with a missing point is shown and goes with its points",
         [](T& t) {
             pts = {t.Vertex(0, 0), t.Vertex(1, 1), t.Vertex(2, 2)};
             set = t.Set({pts[0].number, pts[1].number, pts[2].number});
             // The points must name their line already: that is how the outer two are found and
             // removed along with it.
             for (const auto& p : pts) t.SetRec(p, set);
             ASSERT_TRUE(Engine::MakePointUnreadable(pts[1].number));
         },
         [](T& t, int run) {
             if (run == 1) {
                 ASSERT_EQ(t.shown_.size(), 1u);
                 EXPECT_EQ(t.shown_[0].text, "Corrupted SET record (" + std::to_string(set) +
                                                 ") on layer L detected\nCan not find POINT (Cp 2/3)\nSET will be "
                                                 "removed");
                 EXPECT_EQ(t.shown_[0].style, MB_OK);
                 EXPECT_EQ(t.project_->m_message, "") << "composed apart from the message member";
             }
             // The boxes are not cleared between runs, so a second report in run 2 or 3 would
             // raise the count to 2.
             EXPECT_EQ(t.shown_.size(), 1u) << "shown once";
             EXPECT_FALSE(t.project_->IsValidRecord(set));
             EXPECT_FALSE(t.project_->IsValidRecord(pts[0].record));
             EXPECT_FALSE(t.project_->IsValidRecord(pts[2].record));
         }},
    };
    for (const auto& row : rows) {
        Open();
        row.build(*this);
        // Cleared after the build, so that the counts in after cover the check's own messages
        // only.
        shown_.clear();
        // Three runs on the same project show both the repair and that later runs leave it alone;
        // the new end points of a closed line need the second run to reach their layer.
        for (int run = 1; run <= 3; ++run) {
            project_->CheckProject();
            SCOPED_TRACE(std::string(row.what) + ", run " + std::to_string(run));
            row.after(*this, run);
        }
    }
}

TEST_F(ProjectCheckTest, OpeningAndWritingCheckAndARepairedProjectStaysByteForByte) {
    // A project with a line of three vertices (one of them high and without
    // height), a closed line, an orphan and a point without height.
    const Pt a = Vertex(0, 0), b = Point(0, 1000, TM_NO_HEIGHT, TMPointAttributes{}), c = Vertex(1000, 1000);
    const int open = Set({a.number, b.number, c.number});
    const Pt r1 = Vertex(0, 0, 0, other_), r2 = Vertex(10, 0, 0, other_), r3 = Vertex(10, 10, 0, other_);
    const int ring = Set({r1.number, r2.number, r3.number, r1.number}, other_);
    const Pt orphan = Vertex(5, 5);
    SetRec(orphan, 4321);
    const std::string path = project_->m_projectPath;
    // Written without the check by the engine itself.
    int lock = 0;
    // Going past the project object's WriteProject keeps the flaws in the file, so the next open
    // has something to repair.
    ASSERT_EQ(TM_WriteProject(1, path.c_str(), &lock), TM_OK);
    project_.reset();

    project_ = std::make_unique<CTMProjectFile>(path.c_str(), true, false, false);
    ASSERT_EQ(project_->m_lastStatus, 0);
    EXPECT_EQ(Z(b.number), 0) << "the open checked";
    EXPECT_FALSE(project_->IsValidRecord(orphan.record));
    EXPECT_EQ(Attributes(b.record).setrec, open);
    // The legs a to b and b to c are 1000 each, so c lies at 2000 / 1000.
    EXPECT_EQ(Kp(c.number), 2.0);
    EXPECT_EQ(Vertices(ring).size(), 6u);
    ASSERT_TRUE(project_->WriteProject(nullptr, 1, false));
    EXPECT_EQ(Vertices(ring).size(), 6u) << "the write's check repairs nothing more";
    project_.reset();

    // From here on the check changes nothing.
    std::string previous;
    for (int round = 0; round < 3; ++round) {
        project_ = std::make_unique<CTMProjectFile>(path.c_str(), true, false, false);
        ASSERT_EQ(project_->m_lastStatus, 0);
        ASSERT_TRUE(project_->WriteProject(nullptr, 1, false));
        project_.reset();
        const std::string bytes = ReadFile("records.pro");
        // Round 0 has nothing to compare with; its bytes become the measure for rounds 1 and 2.
        if (round > 0) {
            EXPECT_EQ(bytes, previous) << "round " << round;
        }
        previous = bytes;
    }
    Open();
    EXPECT_EQ(Vertices(ring).size(), 6u);
    EXPECT_EQ(Engine::LivePolysegs(), 0);
}

// Deleting a layer moves the layers after it down one index, their
// surface cache entries with them: the check then judges each closed line by
// the surface of its own layer.
TEST_F(ProjectCheckTest, DeletingALayerMovesTheSurfaceCachesDown) {
    struct Case {
        const char* what;
        bool deletedHasSurface;  // else the layer after it has one
    };
    for (const Case c : {Case{"a linked layer deleted", true}, Case{"an unlinked layer deleted", false}}) {
        SCOPED_TRACE(c.what);
        Open();
        const int deleted = project_->GetOrCreateLayer("DELETED");
        const int moved = project_->GetOrCreateLayer("MOVED");
        const int surfaceLayer = c.deletedHasSurface ? deleted : moved;
        const Pt r1 = Vertex(1, 1, 0, moved), r2 = Vertex(9, 1, 0, moved), r3 = Vertex(9, 9, 0, moved);
        const int ring = Set({r1.number, r2.number, r3.number, r1.number}, moved);
        for (const Pt& p : {r1, r2, r3}) SetRec(p, ring);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) Point(10.0 * i, 10.0 * j, i + j, surfaceLayer);
        int handle = -1;
        ASSERT_EQ(TM_DtmLink(surfaceLayer, &handle), TM_OK);
        // Both layers' answers cached before the deletion.
        EXPECT_EQ(project_->IsDtmLinked(deleted), c.deletedHasSurface);
        EXPECT_EQ(project_->IsDtmLinked(moved), !c.deletedHasSurface);

        ASSERT_TRUE(project_->DeleteLayer(deleted, false));
        ASSERT_EQ(project_->GetLayerName(deleted), "MOVED");
        // Both indices were asked before, so both answers are cached. If the entries stayed where
        // they were, this index would still give the deleted layer's answer, which is the opposite
        // one in both cases.
        EXPECT_EQ(project_->IsDtmLinked(deleted), !c.deletedHasSurface) << "the moved layer's own answer";
        EXPECT_EQ(project_->m_linkedLayers.count(moved) + project_->m_unlinkedLayers.count(moved), 0u)
            << "no entry left past the last layer";
        project_->CheckProject();
        // A closed line on a layer without a surface gets its own end points.
        EXPECT_EQ(Vertices(ring).size(), c.deletedHasSurface ? 6u : 4u);
    }
}

TEST_F(ProjectCheckTest, WithoutAttributeSetsNothingIsChecked) {
    const Pt p = Point(1, 1, TM_NO_HEIGHT);
    project_->LoadAttributeDefinitions(false);
    project_->CheckProject();
    // The height is the witness: with the attribute sets loaded such a point gets 0, so an
    // unchanged TM_NO_HEIGHT shows that the check did not get as far as its repairs.
    EXPECT_EQ(Z(p.number), TM_NO_HEIGHT);
}

}  // namespace
}  // namespace OrvTest
