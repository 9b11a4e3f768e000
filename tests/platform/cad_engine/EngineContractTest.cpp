// What the project object and the project reader rely on of the engine:
// selection walks, point numbers, SET and PLINE edits, layers, record values,
// texts, block inserts, the inverse and the PLINE conversion.

#include <cmath>
#include <functional>
#include <numbers>

#include "tests/platform/cad_engine/EngineTest.h"

namespace OrvTest {
namespace {

using CadEngineContract = EngineTest;

// Layers 0, "Lines" (1), "Marks" (2); records of several types and views.
struct SelectionProject {
    // These are record numbers, declared in creation order and therefore running from 1 to 8. The
    // expected lists below name them in that same rising order, because they are compared with the
    // walk element by element.
    int linePoint1, linePoint2, markPoint, lineSet, linePline, lineText, view2Point, view2Set;
};

// Each test here starts from the same eight records, spread over two layers and views 0 and 2, so
// a selection by type, layer or view can be told from the others by the records it returns. Adding
// a record in SetUp changes the expected lists of the whole group.
class CadEngineSelection : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        NewProject();
        // The layer indices are asserted because the calls below pass 1 and 2 as plain numbers.
        // With another index the records would land on the wrong layer and the later failures
        // would mislead.
        ASSERT_EQ(NewLayer("Lines"), 1);
        ASSERT_EQ(NewLayer("Marks"), 2);
        int n1 = 0, n2 = 0, n3 = 0;
        p_.linePoint1 = NewPoint(0, 0, 0, 1, 0, &n1);    // 1
        p_.linePoint2 = NewPoint(10, 0, 0, 1, 0, &n2);   // 2
        p_.markPoint = NewPoint(5, 5, 0, 2, 0);          // 3
        // A SET is built from point numbers, not record numbers, and a vertex may carry a minus
        // sign that is stored with it.
        p_.lineSet = NewSet({n1, -n2}, 1, 0);            // 4
        const double xy[] = {0, 0, 1, 1};
        EXPECT_EQ(TM_NewPlineRec(1, 0, 2, xy, &p_.linePline), TM_OK);  // 5
        // The layer index is the 1 between the 2 and the 15, and the 4 near the end is the length
        // of the text in bytes.
        EXPECT_EQ(TM_NewTextRec(1, 2, 3, 3.0, 0.0, 1.0, 0.0, 2, 1, 15, 0, 0, 0, 2, 0, 4, "text", &p_.lineText),
                  TM_OK);  // 6
        // This POINT is record 7 but point number 4, since the SET, the PLINE and the text took
        // record numbers without taking point numbers. That is why n3 is fetched separately for
        // the SET below.
        p_.view2Point = NewPoint(20, 0, 0, 1, 2, &n3);  // 7
        // The SET lies in view 2 although its second vertex is a point of view 0. Selection by
        // view has to go by the SET's own view, not by the views of its points.
        p_.view2Set = NewSet({n3, n1}, 1, 2);           // 8
    }
    SelectionProject p_{};
};

// Runs each selection and checks the result twice, by walking through the records and by the
// engine's own count, so that a walk that stops early or repeats a record shows up.
TEST_F(CadEngineSelection, WalksMeetExactlyTheSelectedRecords) {
    struct Case {
        const char* what;
        std::function<void()> select;
        // The lambdas capture nothing and get the project as an argument, which keeps the table
        // free of references to the fixture.
        std::function<std::vector<int>(const SelectionProject&)> expected;
    };
    // The mask chooses record types by bit: the cases show 2 for POINT, 16 for TEXT and 32 for
    // SET. 1983 contains all three bits, and with it the PLINE is selected too. The argument
    // before the last is the mode, where 3 starts a new selection and 0 narrows the current one.
    const std::vector<Case> cases = {
        {"every POINT", [] { EXPECT_EQ(TM_SelectByType(1, 0, 3, 0), TM_OK); },
         [](auto& p) { return std::vector{p.linePoint1, p.linePoint2, p.markPoint, p.view2Point}; }},
        {"every SET", [] { EXPECT_EQ(TM_SelectByType(5, 0, 3, 0), TM_OK); },
         [](auto& p) { return std::vector{p.lineSet, p.view2Set}; }},
        {"layer by name ignoring case, mask 1983",
         [] { EXPECT_EQ(TM_SelectByLayer("lines", 1983, 0, 3, 0), TM_OK); },
         [](auto& p) {
             // All but markPoint, the one record on layer 2. Both views are included, because
             // selection by layer does not look at the view.
             return std::vector{p.linePoint1, p.linePoint2, p.lineSet, p.linePline, p.lineText, p.view2Point,
                                p.view2Set};
         }},
        {"layer, POINT mask 2", [] { EXPECT_EQ(TM_SelectByLayer("Lines", 2, 0, 3, 0), TM_OK); },
         [](auto& p) { return std::vector{p.linePoint1, p.linePoint2, p.view2Point}; }},
        {"layer, SET mask 32", [] { EXPECT_EQ(TM_SelectByLayer("Lines", 32, 0, 3, 0), TM_OK); },
         [](auto& p) { return std::vector{p.lineSet, p.view2Set}; }},
        {"layer, TEXT mask 16", [] { EXPECT_EQ(TM_SelectByLayer("Lines", 16, 0, 3, 0), TM_OK); },
         [](auto& p) { return std::vector{p.lineText}; }},
        {"layer restricted to view 2",
         [] {
             EXPECT_EQ(TM_SelectByLayer("Lines", 1983, 0, 3, 0), TM_OK);
             // Mode 0 keeps the part of the current selection that lies in view 2: the layer gives
             // records 1, 2, 4, 5, 6, 7 and 8, and 7 and 8 remain.
             EXPECT_EQ(TM_SelectByView(2, 1983, 0, 0, 0), TM_OK);
         },
         [](auto& p) { return std::vector{p.view2Point, p.view2Set}; }},
        {"layer restricted to view 0 and POINTs",
         [] {
             EXPECT_EQ(TM_SelectByLayer("Lines", 1983, 0, 3, 0), TM_OK);
             // Both the view and the mask narrow here: view 0 leaves records 1, 2, 4, 5 and 6 of
             // the layer, and mask 2 then leaves the POINTs 1 and 2.
             EXPECT_EQ(TM_SelectByView(0, 2, 0, 0, 0), TM_OK);
         },
         [](auto& p) { return std::vector{p.linePoint1, p.linePoint2}; }},
        {"view 2, mask 65535", [] { EXPECT_EQ(TM_SelectByView(2, 65535, 0, 3, 0), TM_OK); },
         [](auto& p) { return std::vector{p.view2Point, p.view2Set}; }},
        {"view 0 replaces an earlier selection",
         [] {
             EXPECT_EQ(TM_SelectByLayer("Marks", 1983, 0, 3, 0), TM_OK);
             // With mode 3 the result is records 1 to 6. Had the call narrowed the selection of
             // layer Marks instead, record 3 alone would be left.
             EXPECT_EQ(TM_SelectByView(0, 1983, 0, 3, 0), TM_OK);
         },
         [](auto& p) {
             return std::vector{p.linePoint1, p.linePoint2, p.markPoint, p.lineSet, p.linePline, p.lineText};
         }},
        {"an empty layer", [] { EXPECT_EQ(TM_SelectByLayer("0", 1983, 0, 3, 0), TM_OK); },
         [](auto&) { return std::vector<int>{}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one project, so each begins with the selection left by the one before.
        // The first call of a case uses mode 3 for that reason, and the empty layer at the end
        // proves that even an empty result replaces what was selected.
        c.select();
        const auto expected = c.expected(p_);
        EXPECT_EQ(Walk(), expected);
        EXPECT_EQ(Count(), static_cast<int>(expected.size()));
    }
}

// The start number need not be a selected record: the search moves up from it to the next selected
// one. A caller can therefore walk a selection by starting again at the record found plus one,
// until the status says there are no more.
TEST_F(CadEngineSelection, SearchGivesTheFirstSelectedNotBelowStartAndFailsPastTheLast) {
    ASSERT_EQ(TM_SelectByType(1, 0, 3, 0), TM_OK);
    struct Case {
        int start, status, record;
    };
    // The selected POINTs are records 1, 2, 3 and 7. Start 4 is the SET, so the search passes over
    // 4, 5 and 6 and gives 7, while start 8 is past the last one.
    const Case cases[] = {
        {0, TM_OK, p_.linePoint1}, {1, TM_OK, p_.linePoint1}, {2, TM_OK, p_.linePoint2},
        {4, TM_OK, p_.view2Point}, {7, TM_OK, p_.view2Point}, {8, TM_NO_SUCH_RECORD, -1},
        {1000, TM_NO_SUCH_RECORD, -1},
    };
    for (const auto& c : cases) {
        // Starting from -1 makes the failing cases also check that no record number is handed out
        // with the error.
        int record = -1;
        EXPECT_EQ(TM_Search4SelectRec(0, 0, c.start, 1, &record), c.status) << c.start;
        EXPECT_EQ(record, c.record) << c.start;
    }
}

TEST_F(CadEngineSelection, CreationRunSelectsExactlyTheRecordsMadeSinceItsMark) {
    // The POINTs are selected first so that the zero count after the mark proves something was
    // cleared.
    ASSERT_EQ(TM_SelectByType(1, 0, 3, 0), TM_OK);
    // Status 3 sets the mark and status 7 selects what was created after it. The two calls belong
    // together in that order, with the creating calls between them.
    ASSERT_EQ(TM_ChangeRecStatus(3, 0, 0), TM_OK);
    EXPECT_EQ(Count(), 0) << "the mark clears the selection";
    int n = 0;
    const int a = NewPoint(1, 1, 0, 2, 0, &n);
    const int b = NewSet({n}, 2);
    // This record is made and deleted within the run, so it must be missing from the walk even
    // though its number lies after the mark.
    const int gone = NewPoint(2, 2, 0, 2);
    ASSERT_EQ(TM_DeleteRecs(1, &gone), TM_OK);
    ASSERT_EQ(TM_ChangeRecStatus(7, 0, 0), TM_OK);
    EXPECT_EQ(Walk(), (std::vector{a, b}));
    // A new mark starts a new run.
    ASSERT_EQ(TM_ChangeRecStatus(3, 0, 0), TM_OK);
    // Nothing was created since the second mark, so the run is empty. The records of the first run
    // must not come back.
    ASSERT_EQ(TM_ChangeRecStatus(7, 0, 0), TM_OK);
    EXPECT_EQ(Walk(), std::vector<int>{});
}

TEST_F(CadEngineSelection, BadSelectionArgumentsAreRefused) {
    // Each call differs from an accepted one in a single argument, so the status can be put down
    // to that argument: an unknown name, a type, a view and a mode.
    EXPECT_EQ(TM_SelectByLayer("NoSuchLayer", 1983, 0, 3, 0), TM_NO_SUCH_LAYER);
    EXPECT_EQ(TM_SelectByType(2, 0, 3, 0), TM_BAD_ARGUMENT);
    EXPECT_EQ(TM_SelectByView(5, 1983, 0, 3, 0), TM_BAD_ARGUMENT);
    EXPECT_EQ(TM_SelectByType(1, 0, 1, 0), TM_BAD_ARGUMENT) << "modes are 0 and 3";
}

TEST_F(CadEngineContract, PointNumbersStayApartFromRecordNumbersAfterDeletions) {
    NewProject();
    int n1 = 0, n2 = 0, n3 = 0;
    const int r1 = NewPoint(1, 0, 0, 0, 0, &n1);
    const int r2 = NewPoint(2, 0, 0, 0, 0, &n2);
    const int set = NewSet({n1, n2});
    const int r3 = NewPoint(3, 0, 0, 0, 0, &n3);
    // The SET takes record number 3 but no point number, so the third point is record 4 with
    // number 3. From here on the two numberings differ, and code that swaps them fails.
    EXPECT_EQ((std::vector{r1, r2, set, r3}), (std::vector{1, 2, 3, 4}));
    EXPECT_EQ((std::vector{n1, n2, n3}), (std::vector{1, 2, 3}));

    // Deletion takes record numbers, given as a count and an array. The point number n2 goes out
    // of use together with its record.
    ASSERT_EQ(TM_DeleteRecs(1, &r2), TM_OK);
    int record = 0;
    EXPECT_EQ(TM_PtNum2PtRec(n2, &record), TM_NO_SUCH_POINT);
    EXPECT_EQ(TM_ValidRec(r2, 0), TM_NO_SUCH_RECORD);
    EXPECT_EQ(TM_ValidPoint(n2), TM_NO_SUCH_POINT);
    EXPECT_EQ(Vertices(set), (std::vector{n1, n2})) << "a SET keeps the number of a deleted point";
    int count = 0;
    ASSERT_EQ(TM_GetObjectCount(&count), TM_OK);
    EXPECT_EQ(count, 4) << "the deleted record's slot stays";

    int first = 0;
    // The next number is 4, one above the highest in use. The freed number 2 is not offered, which
    // matters because the SET above still refers to it.
    ASSERT_EQ(TM_FirstAvailablePt(&first), TM_OK);
    EXPECT_EQ(first, 4);
    int n4 = 0;
    const int r4 = NewPoint(4, 0, 0, 0, 0, &n4);
    EXPECT_EQ(r4, 5) << "record numbers are never reused";
    EXPECT_EQ(n4, 4);
    // The lookup of a later point is checked again because deleting record 2 must not shift the
    // mapping from number 3 to record 4.
    EXPECT_EQ(TM_PtNum2PtRec(n3, &record), TM_OK);
    EXPECT_EQ(record, r3);

    // A batch takes consecutive numbers from the first available one.
    const double x[] = {10, 11, 12}, y[] = {0, 1, 2}, z[] = {TM_NO_HEIGHT, 5, 6};
    // The names are written before the call and have to foresee the numbers the engine will give.
    // Point 4 was the last one made, so the batch of three gets 5, 6 and 7.
    const char names[3][TM_LAYER_NAME_SIZE] = {"5", "6", "7"};
    int stored = 0, numbers[3] = {}, records[3] = {};
    ASSERT_EQ(TM_PutPtArray(x, y, z, names, 3, 0, 0, 0, 0, 0, 1, 0, nullptr, &stored, numbers, records, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
              TM_OK);
    EXPECT_EQ(stored, 3);
    EXPECT_EQ((std::vector<int>(numbers, numbers + 3)), (std::vector{5, 6, 7}));
    EXPECT_EQ((std::vector<int>(records, records + 3)), (std::vector{6, 7, 8}));
    // Names are read by record number and coordinates by point number, so the two output arrays
    // are checked against each other: for the first element, record 6 and number 5 must be the
    // same point.
    for (int i = 0; i < 3; ++i) {
        char name[TM_RECORD_NAME_SIZE] = {};
        ASSERT_EQ(TM_GetRecName(records[i], sizeof name, name), TM_OK);
        EXPECT_EQ(std::string(name), std::to_string(numbers[i])) << "the batch's names match its points";
        double px = 0, py = 0, pz = 0;
        ASSERT_EQ(TM_GetPtXyz(numbers[i], &px, &py, &pz), TM_OK);
        EXPECT_EQ(px, x[i]);
        EXPECT_EQ(py, y[i]);
        EXPECT_EQ(pz, z[i]) << "the no-value height is kept as given";
    }
}

TEST_F(CadEngineContract, SetVertexEditsFollowTheirPositions) {
    NewProject();
    int n[6] = {};
    // Entry 0 stays zero and unused, so that n[i] is the point at x = i and the expected lists can
    // be read by position.
    for (int i = 1; i <= 5; ++i) NewPoint(i, 0, 0, 0, 0, &n[i]);
    const std::vector<int> base = {n[1], -n[2], n[3]};
    const int count = 3;

    struct Add {
        int position, number;
        std::vector<int> expected;
    };
    // Positions count from 1 and the new vertex goes before the one at that position: adding at 2
    // puts -n[4] between n[1] and -n[2]. Position 0 acts like 1, and anything above the vertex
    // count appends.
    const std::vector<Add> adds = {
        {0, n[4], {n[4], n[1], -n[2], n[3]}},
        {1, n[4], {n[4], n[1], -n[2], n[3]}},
        {2, -n[4], {n[1], -n[4], -n[2], n[3]}},
        {count, n[4], {n[1], -n[2], n[4], n[3]}},
        {count + 1, n[4], {n[1], -n[2], n[3], n[4]}},
        {100000, -n[4], {n[1], -n[2], n[3], -n[4]}},
    };
    for (const auto& a : adds) {
        // A fresh SET for each case, since every edit would shift the positions meant by the next.
        const int set = NewSet(base);
        EXPECT_EQ(TM_SetAddPt(0, set, a.position, a.number), TM_OK) << a.position;
        EXPECT_EQ(Vertices(set), a.expected) << "add at " << a.position;
    }

    struct Range {
        int first, last, status;
        std::vector<int> deleted, reversed;
    };
    // Both ends of a range are included. Reversing 2..3 turns n[1], -n[2], n[3] into n[1], n[3],
    // -n[2], so each sign travels with its point. Deleting 1..3 succeeds and leaves an empty SET,
    // while a bad range leaves the SET as it was.
    const std::vector<Range> ranges = {
        {1, 1, TM_OK, {-n[2], n[3]}, base},
        {2, 3, TM_OK, {n[1]}, {n[1], n[3], -n[2]}},
        {1, 3, TM_OK, {}, {n[3], -n[2], n[1]}},
        {0, 1, TM_BAD_ARGUMENT, base, base},
        {2, 1, TM_BAD_ARGUMENT, base, base},
        {3, 4, TM_BAD_ARGUMENT, base, base},
    };
    for (const auto& r : ranges) {
        const int set = NewSet(base);
        EXPECT_EQ(TM_SetDelPt(0, set, r.first, r.last), r.status) << r.first << ".." << r.last;
        EXPECT_EQ(Vertices(set), r.deleted) << "delete " << r.first << ".." << r.last;
        // Deleting and reversing use separate SETs because both are checked against the same base
        // list.
        const int other = NewSet(base);
        EXPECT_EQ(TM_SetReverseElems(0, other, r.first, r.last), r.status) << r.first << ".." << r.last;
        EXPECT_EQ(Vertices(other), r.reversed) << "reverse " << r.first << ".." << r.last;
    }

    const int set = NewSet(base);
    // A number that no point has and the number 0 fail with different statuses. Neither refused
    // call may change the SET, which the check after closing it would reveal.
    EXPECT_EQ(TM_SetAddPt(0, set, 1, 99), TM_NO_SUCH_POINT);
    EXPECT_EQ(TM_SetAddPt(0, set, 1, 0), TM_BAD_ARGUMENT);
    int none = 0;
    EXPECT_EQ(TM_GetSetPoint(set, 4, &none), TM_BAD_ARGUMENT);
    // The call expects a record number but is given a point number. This works as a test because
    // the first point made is both point 1 and record 1.
    EXPECT_EQ(TM_GetSetPoint(n[1], 1, &none), TM_WRONG_RECORD_TYPE) << "record 1 is a POINT";

    double station = -1;
    ASSERT_EQ(TM_GetBegStation(set, &station), TM_OK);
    EXPECT_EQ(station, 0.0);
    // The station is set through the test engine's own helper and read back through the interface.
    // The value can be held exactly as a double, so a plain equality is enough.
    ASSERT_TRUE(Engine::SetBegStation(set, 1250.5));
    ASSERT_EQ(TM_GetBegStation(set, &station), TM_OK);
    EXPECT_EQ(station, 1250.5);

    // Closing repeats the first vertex at the end, giving four vertices from three. A second call
    // finds the first and last alike and adds nothing.
    ASSERT_EQ(TM_CloseRec(set), TM_OK);
    EXPECT_EQ(Vertices(set), (std::vector{n[1], -n[2], n[3], n[1]}));
    ASSERT_EQ(TM_CloseRec(set), TM_OK);
    EXPECT_EQ(Vertices(set), (std::vector{n[1], -n[2], n[3], n[1]})) << "a closed SET stays as it is";
}

TEST_F(CadEngineContract, LayersAreFoundIgnoringCaseAndDeletedWithTheirRecords) {
    NewProject();
    int count = 0;
    ASSERT_EQ(TM_NumLayers(&count), TM_OK);
    // A new project already has layer 0, so the first layer added gets index 1.
    EXPECT_EQ(count, 1);
    ASSERT_EQ(NewLayer("SURVEYLINES"), 1);
    ASSERT_EQ(NewLayer("Marks"), 2);
    // Sixteen characters is the longest name accepted; the seventeen-character name below is
    // refused.
    ASSERT_EQ(NewLayer("Sixteen_chars_16"), 3);

    struct Find {
        const char* name;
        int status, index;
    };
    // Case is ignored but the whole name has to match, so "Mark" does not find "Marks".
    const Find finds[] = {{"surveylines", TM_OK, 1}, {"SurveyLines", TM_OK, 1}, {"MARKS", TM_OK, 2},
                          {"0", TM_OK, 0},           {"Mark", TM_NO_SUCH_LAYER, -1}};
    for (const auto& f : finds) {
        int index = -1;
        EXPECT_EQ(TM_GetLayerIndex(f.name, &index), f.status) << f.name;
        EXPECT_EQ(index, f.index) << f.name;
    }

    struct Name {
        const char* name;
        int status;
    };
    // A name differing from an existing one only in case counts as taken. The refused names use up
    // no index, so "Fixes" becomes layer 4, which the records below rely on.
    const Name names[] = {{"marks", TM_BAD_ARGUMENT}, {"", TM_BAD_ARGUMENT},
                          {"Seventeen_chars17", TM_BAD_ARGUMENT}, {"Fixes", TM_OK}};
    for (const auto& n : names) {
        int index = -1;
        EXPECT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, n.name, &index), n.status) << n.name;
    }
    EXPECT_EQ(TM_SetLayerName(2, "SURVEYLINES"), TM_BAD_ARGUMENT) << "taken by another layer";
    EXPECT_EQ(TM_SetLayerName(2, "MARKS"), TM_OK) << "its own name in another case";

    // Records on Marks (2) go with it; those on the later layers move down.
    const int onMarks = NewPoint(0, 0, 0, 2);
    const int onSixteen = NewPoint(1, 0, 0, 3);
    const int onFixes = NewPoint(2, 0, 0, 4);
    // Isolation is set on layer 4, above the one about to be deleted, so that the stored index has
    // to move down to 3 with its layer.
    ASSERT_EQ(TM_SetLayerIsolate(1, 4), TM_OK);
    EXPECT_EQ(TM_DeleteLayer(0), TM_BAD_ARGUMENT);
    EXPECT_EQ(TM_DeleteLayer(9), TM_NO_SUCH_LAYER);
    // Five layers become four. Layers 3 and 4 become 2 and 3, and the layer index kept in each of
    // their records has to change with them. Any layer index a caller has stored above the deleted
    // one is out of date after this call.
    ASSERT_EQ(TM_DeleteLayer(2), TM_OK);
    ASSERT_EQ(TM_NumLayers(&count), TM_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(TM_ValidRec(onMarks, 0), TM_NO_SUCH_RECORD);
    int layer = -1;
    // Outputs the caller does not need may be passed as null, here everything but the layer.
    ASSERT_EQ(TM_GetRecInfo(onSixteen, nullptr, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
              TM_OK);
    EXPECT_EQ(layer, 2);
    ASSERT_EQ(TM_GetRecInfo(onFixes, nullptr, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
              TM_OK);
    EXPECT_EQ(layer, 3);
    int index = -1;
    ASSERT_EQ(TM_GetLayerIndex("fixes", &index), TM_OK);
    EXPECT_EQ(index, 3);
    int on = 0;
    ASSERT_EQ(TM_GetLayerIsolate(&on, &layer), TM_OK);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(layer, 3) << "the isolation follows its layer";
    char name[TM_LAYER_NAME_SIZE] = {};
    ASSERT_EQ(TM_GetLayerName(0, name), TM_OK);
    EXPECT_STREQ(name, "0");
}

TEST_F(CadEngineContract, DeletingObjectsOnALayerByTheFiveKindsEmptiesIt) {
    NewProject();
    ASSERT_EQ(NewLayer("A"), 1);
    int n = 0;
    NewPoint(0, 0, 0, 1, 0, &n);
    const int keep = NewPoint(0, 0, 0, 0);
    NewSet({n}, 1);
    const double xy[] = {0, 0, 1, 1};
    int pline = 0, text = 0, block = 0;
    ASSERT_EQ(TM_NewPlineRec(1, 0, 2, xy, &pline), TM_OK);
    ASSERT_EQ(TM_NewTextRec(0, 0, 0, 3, 0, 1, 0, 2, 1, 15, 0, 0, 0, 2, 0, 1, "t", &text), TM_OK);
    const int ints[5] = {};
    const double reals[8] = {};
    ASSERT_EQ(TM_NewBlockInsert(0, "B", 1, 3, ints, reals, &block), TM_OK);
    // The sixth record on the layer, added through the test engine's helper with type 7 rather
    // than by an ordinary creating call.
    ASSERT_NE(Engine::AddPayloadRecord(7, 1, "table"), 0);

    // Six records are on the layer. Kinds 0 to 3 remove one each, leaving 5, 4, 3 and 2, and kind
    // 4 removes the last two. The test checks how many are left, not which record a kind takes.
    const struct {
        int kind, left;
    } steps[] = {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 0}};
    for (const auto& s : steps) {
        ASSERT_EQ(TM_DeleteObjectsOnLayer(s.kind, 1), TM_OK);
        // The selection is made anew after each deletion, and mask 65535 is used so that the type
        // 7 record is counted as well.
        ASSERT_EQ(TM_SelectByLayer("A", 65535, 0, 3, 0), TM_OK);
        EXPECT_EQ(Count(), s.left) << "after kind " << s.kind;
    }
    EXPECT_EQ(TM_ValidRec(keep, 0), TM_OK) << "another layer's records stay";
    EXPECT_EQ(TM_DeleteObjectsOnLayer(5, 1), TM_BAD_ARGUMENT);
}

TEST_F(CadEngineContract, RecordValueMasksSetTheirOwnValue) {
    NewProject();
    ASSERT_EQ(NewLayer("A"), 1);
    struct Case {
        int mask, value, status;
        // The six values stand in the order in which TM_GetRecInfo returns them after the layer,
        // which is not given by the mask: mask 8 changes the third value and mask 16 the fourth.
        std::array<int, 6> values;
        int layer;
    };
    // Several bits in one mask write the same value to each field, so 1 | 8 with 3 sets the first
    // and the third. Mask 128 keeps just one bit of what it is given: 0xFF is stored as 0x80.
    // Refused calls leave all fields at zero.
    const Case cases[] = {
        {1, 7, TM_OK, {7, 0, 0, 0, 0, 0}, 0},
        {2, 8, TM_OK, {0, 8, 0, 0, 0, 0}, 0},
        {8, 42, TM_OK, {0, 0, 42, 0, 0, 0}, 0},
        {16, 9, TM_OK, {0, 0, 0, 9, 0, 0}, 0},
        {32, 5, TM_OK, {0, 0, 0, 0, 5, 0}, 0},
        {128, 0xFF, TM_OK, {0, 0, 0, 0, 0, 0x80}, 0},
        {1024, 1, TM_OK, {0, 0, 0, 0, 0, 0}, 1},
        {1 | 8, 3, TM_OK, {3, 0, 3, 0, 0, 0}, 0},
        {1024, 2, TM_NO_SUCH_LAYER, {0, 0, 0, 0, 0, 0}, 0},
        {4, 1, TM_BAD_ARGUMENT, {0, 0, 0, 0, 0, 0}, 0},
        {0, 1, TM_BAD_ARGUMENT, {0, 0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        // A new point for each case starts with zeros, so a mask that also wrote a neighbouring
        // field would be seen.
        const int record = NewPoint(0, 0);
        EXPECT_EQ(TM_SetRecInfo(record, c.mask, c.value), c.status) << c.mask;
        std::array<int, 6> v{};
        int layer = -1;
        ASSERT_EQ(TM_GetRecInfo(record, nullptr, &layer, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], nullptr), TM_OK);
        EXPECT_EQ(v, c.values) << "mask " << c.mask;
        EXPECT_EQ(layer, c.layer) << "mask " << c.mask;
    }
    // Mask 128 clears the mark bit and leaves the others.
    const int record = NewPoint(0, 0);
    ASSERT_EQ(TM_SetRecInfo(record, 128, 0x80), TM_OK);
    // 0x7F has all the low bits set but not 0x80, so the mark is cleared and none of the seven low
    // bits is stored.
    ASSERT_EQ(TM_SetRecInfo(record, 128, 0x7F), TM_OK);
    int marks = -1;
    ASSERT_EQ(TM_GetRecInfo(record, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &marks, nullptr),
              TM_OK);
    EXPECT_EQ(marks, 0);
    EXPECT_EQ(TM_SetRecInfo(99, 1, 1), TM_NO_SUCH_RECORD);
}

TEST_F(CadEngineContract, TextsAndBlockInsertsComeBackAsStored) {
    NewProject();
    std::string text(300, 'x');
    text[0] = '\xE9';  // ISO 8859-1 bytes are kept
    text[299] = '\xFC';
    int record = 0;
    // The length is given in bytes apart from the text, and the first and last bytes lie above
    // 0x7F, so a change of encoding on the way would alter the content or the count.
    ASSERT_EQ(TM_NewTextRec(1.5, 2.5, 3.5, 3.0, 0.0, 1.0, 0.0, 2, 0, 15, 1, 0, 0, 2, 0, static_cast<int>(text.size()),
                            text.c_str(), &record),
              TM_OK);
    int type = 0, count = 0;
    ASSERT_EQ(TM_GetRecInfo(record, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count),
              TM_OK);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(count, 300);
    struct Read {
        int size;
        std::string expected;
    };
    // The size includes the closing null: 301 just holds the 300 characters, 10 gives nine of
    // them, and 1 gives an empty string. A short buffer cuts the text and is still reported as
    // success.
    const Read reads[] = {{count + 2, text}, {301, text}, {10, text.substr(0, 9)}, {1, ""}};
    for (const auto& r : reads) {
        // Eight extra bytes filled with '#' follow the stated size, so the first byte beyond it
        // can be checked without reading outside the vector.
        std::vector<char> buffer(static_cast<std::size_t>(r.size) + 8, '#');
        int ints[4] = {};
        double x = 0, y = 0, z = 0, reals[4] = {};
        ASSERT_EQ(TM_GetTextRec(record, r.size, ints, &x, &y, &z, reals, buffer.data()), TM_OK);
        EXPECT_EQ(std::string(buffer.data()), r.expected) << r.size;
        EXPECT_EQ(buffer[r.size], '#') << "nothing written past the size";
        EXPECT_EQ((std::vector<double>{x, y, z, reals[0], reals[1], reals[2], reals[3]}),
                  (std::vector<double>{1.5, 2.5, 3.5, 3.0, 0.0, 1.0, 0.0}));
        EXPECT_EQ((std::vector<int>(ints, ints + 4)), (std::vector{2, 15, 0, 0}));
    }
    const int newInts[4] = {1, 2, 3, 4};
    const double newReals[4] = {5, 6, 7, 8};
    // The given length decides, not the null at the end: 3 stores "abc" out of "abcdef". The
    // earlier 300 characters must be gone completely.
    ASSERT_EQ(TM_ModifyTextRec(record, newInts, 9, 10, 11, newReals, 3, "abcdef"), TM_OK);
    char buffer[16] = {};
    int ints[4] = {};
    double x = 0, y = 0, z = 0, reals[4] = {};
    ASSERT_EQ(TM_GetTextRec(record, sizeof buffer, ints, &x, &y, &z, reals, buffer), TM_OK);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(ints[3], 4);
    EXPECT_EQ(reals[3], 8.0);
    EXPECT_EQ(z, 11.0);

    const int blockInts[5] = {1, 2, 3, 4, 5};
    const double blockReals[8] = {100.25, 200.5, -3, 1, 1, 1, 0.5, 45};
    int block = 0;
    // Ninety characters are more than a record name holds. The insert is still created, with the
    // name cut to the first 80.
    const std::string longName(90, 'B');
    ASSERT_EQ(TM_NewBlockInsert(77, longName.c_str(), 0, 6, blockInts, blockReals, &block), TM_OK);
    char name[TM_RECORD_NAME_SIZE] = {};
    int gotInts[5] = {};
    double gotReals[8] = {};
    ASSERT_EQ(TM_GetBlockInsert(block, name, gotInts, gotReals), TM_OK);
    EXPECT_EQ(std::string(name), longName.substr(0, 80));
    EXPECT_EQ((std::vector<int>(gotInts, gotInts + 5)), (std::vector<int>(blockInts, blockInts + 5)));
    EXPECT_EQ((std::vector<double>(gotReals, gotReals + 8)), (std::vector<double>(blockReals, blockReals + 8)));
    int colour = 0, fifth = 0;
    // The first argument of the insert, 77, comes back as the fifth value of the record and its
    // colour 6 as the first, beside the type.
    ASSERT_EQ(TM_GetRecInfo(block, &type, nullptr, &colour, nullptr, nullptr, nullptr, &fifth, nullptr, nullptr),
              TM_OK);
    EXPECT_EQ((std::vector{type, colour, fifth}), (std::vector{10, 6, 77}));
    const int otherInts[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(TM_ModifyBlockInsert(block, "Other", otherInts, blockReals), TM_OK);
    ASSERT_EQ(TM_GetBlockInsert(block, name, gotInts, gotReals), TM_OK);
    EXPECT_STREQ(name, "Other");
    EXPECT_EQ(gotInts[0], 9);

    // Each reading call is given the other kind of record, and both must refuse by type rather
    // than interpret foreign data.
    EXPECT_EQ(TM_GetTextRec(block, 10, ints, &x, &y, &z, reals, buffer), TM_WRONG_RECORD_TYPE);
    EXPECT_EQ(TM_GetBlockInsert(record, name, gotInts, gotReals), TM_WRONG_RECORD_TYPE);
}

TEST_F(CadEngineContract, InverseGivesBearingClockwiseFromNorthAndPlanDistance) {
    struct Case {
        double x1, y1, x2, y2, bearing, distance;
    };
    // For (100, 200) to (103, 204) the differences are 3 east and 4 north, so the bearing is
    // atan(3/4), about 36.87 degrees, and the distance 5. For (-1, 1) the angle of -45 is brought
    // up to 315. Two equal points give 0 and 0 with success, and the large coordinates check that
    // a difference of 1 survives.
    const Case cases[] = {
        {0, 0, 0, 10, 0, 10},
        {0, 0, 10, 0, 90, 10},
        {0, 0, 0, -10, 180, 10},
        {0, 0, -10, 0, 270, 10},
        {100, 200, 103, 204, 36.86989764584402, 5},
        {0, 0, -1, 1, 315, std::numbers::sqrt2},
        {5, 5, 5, 5, 0, 0},
        {500000.0, 6000000.0, 499999.0, 5999999.0, 225, std::numbers::sqrt2},
    };
    for (const auto& c : cases) {
        double bearing = -1, distance = -1;
        ASSERT_EQ(TM_Inverse(c.x1, c.y1, c.x2, c.y2, &bearing, &distance), TM_OK);
        EXPECT_NEAR(bearing, c.bearing, 1e-9) << c.x2 << "," << c.y2;
        EXPECT_NEAR(distance, c.distance, 1e-9) << c.x2 << "," << c.y2;
        EXPECT_GE(bearing, 0.0);
        // The range is half open: due north is reported as 0 and not as 360.
        EXPECT_LT(bearing, 360.0);
    }
}

TEST_F(CadEngineContract, ConvertingAPlineMakesASetOfNewPointsOnTheTargetLayer) {
    NewProject();
    ASSERT_EQ(NewLayer("CONVERTED PLINES"), 1);
    NewPoint(0, 0);  // point number 1 is taken
    struct Case {
        double height, expectedZ;
    };
    // One pass with a height and one without, so that the new points take over either the height
    // or the marker for none.
    for (const Case c : {Case{12.5, 12.5}, Case{TM_NO_HEIGHT, TM_NO_HEIGHT}}) {
        const double xy[] = {1, 2, 3, 4, 5, 6};
        int pline = 0;
        ASSERT_EQ(TM_NewPlineRec(0, 3, 3, xy, &pline), TM_OK);
        double header[TM_PLINE_HEADER_SIZE] = {};
        ASSERT_EQ(TM_PlineGetHeader(pline, header), TM_OK);
        // The header is read, changed in one place and written back, so its other entries keep the
        // values the engine gave them.
        header[2] = c.height;
        ASSERT_EQ(TM_PlineSetHeader(pline, header), TM_OK);

        // The mark is set after the PLINE is created and before the conversion, so the run holds
        // just what the conversion made.
        ASSERT_EQ(TM_ChangeRecStatus(3, 0, 0), TM_OK);
        // The 5 asks for a SET and the last argument is the target layer. The PLINE itself is on
        // layer 0, so finding the results on layer 1 shows that its own layer is not inherited.
        ASSERT_EQ(TM_ConvertRec(pline, 5, 123, 0, 1), TM_OK);
        EXPECT_EQ(TM_ValidRec(pline, 0), TM_NO_SUCH_RECORD) << "the PLINE is gone";
        ASSERT_EQ(TM_ChangeRecStatus(7, 0, 0), TM_OK);
        const auto made = Walk();
        ASSERT_EQ(made.size(), 4u) << "three points and the SET";
        int set = 0;
        // The order of points and SET within the run is left open: the SET is recognised by its
        // type.
        for (int r : made) {
            int type = 0, layer = -1;
            ASSERT_EQ(TM_GetRecInfo(r, &type, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                      TM_OK);
            EXPECT_EQ(layer, 1);
            if (type == 5) set = r;
        }
        ASSERT_NE(set, 0);
        const auto vertices = Vertices(set);
        ASSERT_EQ(vertices.size(), 3u);
        // The vertices have to follow the order of the control points: for i = 1 the point must be
        // (3, 4), taken from xy[2] and xy[3].
        for (int i = 0; i < 3; ++i) {
            double x = 0, y = 0, z = 0;
            ASSERT_EQ(TM_GetPtXyz(vertices[i], &x, &y, &z), TM_OK);
            EXPECT_EQ((std::vector{x, y, z}), (std::vector{xy[2 * i], xy[2 * i + 1], c.expectedZ}));
        }
    }
    const double xy[] = {0, 0, 1, 1};
    int pline = 0;
    ASSERT_EQ(TM_NewPlineRec(0, 0, 2, xy, &pline), TM_OK);
    EXPECT_EQ(TM_ConvertRec(pline, 4, 0, 0, 1), TM_NOT_SUPPORTED);
    EXPECT_EQ(TM_ConvertRec(pline, 5, 0, 0, 7), TM_NO_SUCH_LAYER);
    EXPECT_EQ(TM_ConvertRec(1, 5, 0, 0, 1), TM_WRONG_RECORD_TYPE) << "record 1 is a POINT";
    EXPECT_EQ(TM_ValidRec(pline, 0), TM_OK) << "a refused conversion keeps the PLINE";
}

TEST_F(CadEngineContract, PlineControlPointsAndCircles) {
    NewProject();
    const double xy[] = {0, 0, 10, 0, 10, 10};
    int pline = 0;
    ASSERT_EQ(TM_NewPlineRec(0, 0, 3, xy, &pline), TM_OK);
    // The count is fetched on each call because the edits below change it, and control points are
    // numbered from 1.
    auto points = [&] {
        int count = 0;
        EXPECT_EQ(TM_GetRecInfo(pline, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count),
                  TM_OK);
        std::vector<double> all;
        for (int i = 1; i <= count; ++i) {
            double x = 0, y = 0;
            EXPECT_EQ(TM_PlineGetCp(pline, i, &x, &y), TM_OK);
            all.push_back(x), all.push_back(y);
        }
        return all;
    };
    // Position 2 puts the new point before the old second one, which moves the corner (10, 10) to
    // position 4. The move below depends on that number.
    ASSERT_EQ(TM_PlineAddCp(pline, 2, 5, 0), TM_OK);
    EXPECT_EQ(points(), (std::vector<double>{0, 0, 5, 0, 10, 0, 10, 10}));
    ASSERT_EQ(TM_PlineMoveCp(pline, 4, 10, 20), TM_OK);
    ASSERT_EQ(TM_PlineDeleteCp(pline, 1), TM_OK);
    EXPECT_EQ(points(), (std::vector<double>{5, 0, 10, 0, 10, 20}));
    // Both ends are included, so 1..3 reverses the whole line of three points.
    ASSERT_EQ(TM_PlineReverse(pline, 1, 3), TM_OK);
    EXPECT_EQ(points(), (std::vector<double>{10, 20, 10, 0, 5, 0}));
    // Null outputs are enough here, as position 4 of a three-point line has to be refused.
    EXPECT_EQ(TM_PlineGetCp(pline, 4, nullptr, nullptr), TM_BAD_ARGUMENT);
    EXPECT_EQ(TM_PlineReverse(pline, 2, 4), TM_BAD_ARGUMENT);
    double header[TM_PLINE_HEADER_SIZE] = {};
    ASSERT_EQ(TM_PlineGetHeader(pline, header), TM_OK);
    EXPECT_EQ(header[2], TM_NO_HEIGHT) << "a new PLINE has no height";

    int circle = 0;
    ASSERT_EQ(TM_CreatePlineCircle(100, 200, 25, 0, 0, &circle), TM_OK);
    int count = 0;
    ASSERT_EQ(TM_GetRecInfo(circle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count),
              TM_OK);
    // Steps of at most 5 degrees need 360 / 5 = 72 segments, and the repeated first point makes 73
    // control points.
    ASSERT_GE(count, 73);
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0, prevAngle = 0;
    ASSERT_EQ(TM_PlineGetCp(circle, 1, &firstX, &firstY), TM_OK);
    ASSERT_EQ(TM_PlineGetCp(circle, count, &lastX, &lastY), TM_OK);
    // Compared exactly: the closing point must have the very same coordinates as the first, where
    // a value computed anew for 360 degrees could differ in its last digits.
    EXPECT_EQ(firstX, lastX);
    EXPECT_EQ(firstY, lastY);
    for (int i = 1; i <= count; ++i) {
        double x = 0, y = 0;
        ASSERT_EQ(TM_PlineGetCp(circle, i, &x, &y), TM_OK);
        EXPECT_NEAR(std::hypot(x - 100, y - 200), 25, 1e-9);
        // With the x difference first, atan2 gives the angle clockwise from north. The steps
        // checked below are positive only if the points run in that direction.
        double angle = std::atan2(x - 100, y - 200) * 180 / std::numbers::pi;
        if (angle < 0) angle += 360;
        // The last point coincides with the first and would give an angle near 0. Counting it as
        // 360 keeps the final step positive and subject to the same 5 degree limit.
        if (i == count) angle = 360;
        if (i > 1) {
            EXPECT_LE(angle - prevAngle, 5.0 + 1e-9) << i;
            EXPECT_GT(angle - prevAngle, 0.0) << i;
        }
        prevAngle = angle;
    }
    EXPECT_EQ(TM_CreatePlineCircle(0, 0, 0, 0, 0, &circle), TM_BAD_ARGUMENT);
}

TEST_F(CadEngineContract, SearchFindsTheNearestRecordOfTheViewWithinTheTolerances) {
    NewProject();
    int n1 = 0, n2 = 0;
    NewPoint(0, 0, 0, 0, 1, &n1);
    NewPoint(100, 0, 0, 0, 1, &n2);
    const int p1 = NewPoint(0, 10, 0, 0, 1);
    const int set = NewSet({n1, n2}, 0, 1);
    const int far = NewPoint(50, 50, 0, 0, 1);
    const int otherView = NewPoint(50, 3, 0, 0, 2);
    struct Case {
        double x, y, tolerance;
        int view, expected;
    };
    // At (0.5, 7.5) the point (0, 10) is about 2.55 away, beyond the tolerance of 2, so nothing is
    // found. At (0.5, 0.5) the SET's line is 0.5 away and the point at its end about 0.71, so the
    // SET wins. The last case shows that view 0 is a view of its own and does not stand for all
    // views.
    const Case cases[] = {
        {0.5, 10.5, 2, 1, p1}, {0.5, 7.5, 2, 1, 0}, {0.5, 0.5, 2, 1, set},  {50, 1, 2, 1, set},   {50, 49, 2, 1, far},
        {50, 25, 2, 1, 0},     {50, 3, 2, 2, otherView}, {50, 3, 2, 0, 0},
    };
    for (const auto& c : cases) {
        // Finding nothing is a success with record 0. Starting from -1 proves that the engine
        // wrote that 0 itself.
        int record = -1;
        double r1 = 0, r2 = 0, r3 = 0;
        int i1 = 0, i2 = 0;
        ASSERT_EQ(TM_SearchObject(c.x, c.y, 0.0, c.tolerance, c.tolerance, 0, 0, 0, c.view, 0, 0, 0, &r1, &r2, &r3,
                                  &record, 0, &i1, &i2),
                  TM_OK);
        EXPECT_EQ(record, c.expected) << c.x << "," << c.y << " view " << c.view;
    }
}

TEST_F(CadEngineContract, OperationsWithoutAProjectFailWithTheirCause) {
    int value = 0;
    // These calls come before NewProject on purpose, and one is taken from each area: counts,
    // layers, selection, writing, numbering and closing.
    EXPECT_EQ(TM_GetObjectCount(&value), TM_NO_PROJECT);
    EXPECT_EQ(TM_NumLayers(&value), TM_NO_PROJECT);
    EXPECT_EQ(TM_SelectByType(1, 0, 3, 0), TM_NO_PROJECT);
    EXPECT_EQ(TM_WriteProject(1, ProjectPath().c_str(), &value), TM_NO_PROJECT);
    EXPECT_EQ(TM_PtRec2PtNum(1, &value), TM_NO_PROJECT);
    EXPECT_EQ(TM_CloseProject(), TM_NO_PROJECT);
    // Object limits set before any project are those of the next new one.
    ASSERT_EQ(TM_SetMaxObjects(0, 9999999, 9999999, 500), TM_OK);
    NewProject();
    int limits[3] = {};
    // Three limits are read back although four values were set; the leading 0 of the setting call
    // is not among them.
    ASSERT_EQ(TM_GetMaxObjects(&limits[0], &limits[1], &limits[2]), TM_OK);
    EXPECT_EQ((std::vector<int>(limits, limits + 3)), (std::vector{9999999, 9999999, 500}));
    int version = 0;
    EXPECT_EQ(TM_GetEngineVersion(&version), TM_OK);
    EXPECT_EQ(version, 702);
    EXPECT_EQ(TM_GetDbaseVersion(&version), TM_OK);
    EXPECT_EQ(version, 702);
}

TEST_F(CadEngineContract, ScriptedStatusesAndContextsAreCountedAndReset) {
    int a = 0, b = 0;
    ASSERT_EQ(TM_ContextCreate(&a), TM_OK);
    ASSERT_EQ(TM_ContextCreate(&b), TM_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(Engine::OpenContexts(), 2);
    // Only the first context is destroyed; the second stays open so that the reset at the end has
    // something to drop.
    ASSERT_EQ(TM_ContextDestroy(a), TM_OK);
    EXPECT_EQ(TM_ContextDestroy(a), TM_BAD_ARGUMENT) << "a handle is destroyed once";
    EXPECT_EQ(Engine::OpenContexts(), 1);

    NewProject();
    // The status is forced for the next two calls of this function by name. The third call must
    // then work normally, without the script being removed by hand.
    Engine::ForceStatus("TM_NewPtRec", TM_FILE_ERROR, 2);
    int number = 0, record = 0;
    EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, &number, &record), TM_FILE_ERROR);
    EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, &number, &record), TM_FILE_ERROR);
    int count = -1;
    ASSERT_EQ(TM_GetObjectCount(&count), TM_OK);
    EXPECT_EQ(count, 0) << "a forced call does nothing";
    EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, &number, &record), TM_OK);

    int dirty = 0;
    ASSERT_EQ(TM_IsProjectDirty(&dirty), TM_OK);
    EXPECT_EQ(dirty, 1);
    // The flag can be cleared without writing the project, so a clean flag does not by itself mean
    // the project was saved.
    ASSERT_EQ(TM_SetDirtyFlag(0), TM_OK);
    ASSERT_EQ(TM_IsProjectDirty(&dirty), TM_OK);
    EXPECT_EQ(dirty, 0);

    int state = -1, handle = -1, x = 0, y = 0;
    ASSERT_EQ(TM_CheckDtm(0, &x, &handle, &y, &state), TM_OK);
    EXPECT_EQ(state, 0) << "no surfaces yet";
    // A linked surface turns the state from 0 to 1 and its handle 17 is handed back, also when the
    // check is asked with -1 instead of index 0.
    Engine::SetLinkedSurface(0, 17);
    ASSERT_EQ(TM_CheckDtm(-1, &x, &handle, &y, &state), TM_OK);
    EXPECT_EQ((std::vector{state, handle}), (std::vector{1, 17}));

    // The plus sign turns a lambda without captures into an ordinary function pointer, which the
    // cast to void* below needs.
    auto pen = +[](int) {};
    auto pixel = +[](int, int) {};
    ASSERT_EQ(P3RegisterCallbacksGraphic(pen, pixel, pixel, pixel, nullptr), TM_OK);
    EXPECT_EQ(Engine::RegisteredCallback(0), reinterpret_cast<void*>(pen));

    // Besides the context still open, the reset drops the project and the registered callbacks, so
    // no state passes to the next test.
    Engine::Reset();
    EXPECT_EQ(Engine::OpenContexts(), 0);
    EXPECT_EQ(TM_GetObjectCount(&count), TM_NO_PROJECT);
    EXPECT_EQ(Engine::RegisteredCallback(0), nullptr);
}

}  // namespace
}  // namespace OrvTest
