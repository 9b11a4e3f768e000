/*
 * Checks how CDatumTrafo builds its survey and target sides from a project's header list or from a
 * stored set-up, and what its accessors return afterwards. The object keeps a loaded set-up and a
 * current one; a build starts from the loaded set-up and may reverse a shift slot in the current
 * copy only. Ellipsoids, projections and point records are compared by pointer, since the records
 * must refer to the objects of the present sides. The default ellipsoid and projection are shared
 * by all objects, so the tests on their lifetime depend on which objects are alive.
 */
#include "legacy_geodesy/trafo/DatumTrafo.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/shifts/DatumShift.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/shifts/DatumShiftSupport.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace SetupTest;

namespace {

// Semi-major axes in metres. They differ by 251 m, so the axis alone tells which datum a side was
// built from.
constexpr double kEd50A = 6378388.0;
constexpr double kWgs84A = 6378137.0;

// Gives entry i the datum number i + 1 and leaves the other datum fields zero, so that selection
// can depend only on the entry count and the WGS 84 index. An index of -1 stands for no WGS 84
// entry.
GeodeticSetup EntriesSetup(int entries, int wgs84) {
    GeodeticSetup setup;
    ZeroGeodeticSetup(setup);
    for (int i = 0; i < entries; ++i) setup.datums[i].datumNumber = i + 1;
    setup.wgs84DatumIndex = wgs84;
    return setup;
}

// The integer at offset 0 of a slot is the number of the datum the shift starts from; the one at
// offset 4 is the datum it leads to.
std::int32_t SlotDatumA(const CDatumTrafo& t, int slot) { return SlotInt(t.CurrentSetup().shifts[slot], 0); }

}  // namespace

TEST(DatumTrafo, SelectDatums) {
    struct Case {
        int entries, wgs84, survey, target;
        int wantSurvey, wantTarget;
    };
    // Valid indices are kept, as in 4 and 3 of five entries. A survey index out of range, such as
    // 5 of three, becomes 0. A target of 7 becomes the WGS 84 entry if there is one, otherwise
    // entry 1, or entry 0 when there is only one. Selector -2 takes the WGS 84 entry and falls
    // back to 0 without one.
    const Case cases[] = {
        {3, 2, -2, -2, 2, 2}, {3, -1, 0, 7, 0, 1}, {3, 2, 0, 7, 0, 2}, {1, -1, 0, 7, 0, 0},
        {3, -1, -2, -2, 0, 0}, {3, 1, 5, 1, 0, 1},  {3, 1, 2, -1, 2, 1}, {5, -1, 4, 3, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.survey << "," << c.target << " wgs84 " << c.wgs84);
        const GeodeticSetup setup = EntriesSetup(c.entries, c.wgs84);
        CDatumTrafo trafo;
        // Has to come before SelectDatums, which judges the requested indices by the entries of
        // the current set-up.
        trafo.SetCurrentSetup(&setup);
        trafo.SelectDatums(c.survey, c.target);
        EXPECT_EQ(trafo.SurveyIndex(), c.wantSurvey);
        EXPECT_EQ(trafo.TargetIndex(), c.wantTarget);
    }
}

TEST(DatumTrafo, IsSetUpOnlyWithSides) {
    CDatumTrafo empty;
    EXPECT_FALSE(empty.IsSetUp());
    EXPECT_EQ(empty.GetSideState(), 0);

    CHdrList noSurveyDatum;
    // The project has a datum numbered 2 but none numbered 1, and without datum 1 no side can be
    // built. The constructor still completes, so callers learn of the failure from IsSetUp.
    Wgs84(2).AddTo(noSurveyDatum);
    AddUtm31(noSurveyDatum);
    CDatumTrafo failed(&noSurveyDatum, nullptr, 0, 1, 0);
    EXPECT_FALSE(failed.IsSetUp());
    EXPECT_EQ(failed.SurveyEllipsoid(), nullptr);

    CHdrList project = TwoDatumProject();
    CDatumTrafo loaded(&project, nullptr, 0, 1, 0);
    EXPECT_TRUE(loaded.IsSetUp());
    // Release takes the sides down while the object lives on; a pointer fetched from an accessor
    // earlier must not be used after it.
    loaded.Release();
    EXPECT_FALSE(loaded.IsSetUp());
    EXPECT_EQ(loaded.SurveyEllipsoid(), nullptr);
}

// One datum: one side, the target records on the survey side's ellipsoid
// and projection.
TEST(DatumTrafo, OneDatumGivesOneSide) {
    CHdrList project;
    Ed50().AddTo(project);
    AddUtm31(project);
    // Target -2 asks for WGS 84, which this project does not have. The target falls back to entry
    // 0, the survey datum, and a single side results.
    CDatumTrafo trafo(&project, nullptr, 0, -2, 0);
    EXPECT_EQ(trafo.GetSideState(), 1);
    ASSERT_NE(trafo.SurveyEllipsoid(), nullptr);
    // The target accessor stays null although the target records below do carry an ellipsoid, so
    // code that handles one side has to allow for null here.
    EXPECT_EQ(trafo.TargetEllipsoid(), nullptr);
    EXPECT_EQ(trafo.Shift(), nullptr);
    EXPECT_EQ(trafo.TargetCartesian().GetEllipsoid(), trafo.SurveyEllipsoid());
    EXPECT_EQ(trafo.TargetGeographic().GetEllipsoid(), trafo.SurveyEllipsoid());
    EXPECT_EQ(trafo.TargetProjected().GetProjection(), trafo.SurveyProjection());
    // Needed beside the comparison above, which would also hold if both projections were null.
    EXPECT_NE(trafo.SurveyProjection(), nullptr);
}

// The two sides of the two-datum project: ED50 survey side, WGS 84 target
// side, a shift, a projection on each, the slot as stored.
void ExpectTwoDatumSides(const CDatumTrafo& trafo) {
    // The assertion leaves this helper before the ellipsoids below are dereferenced, which would
    // be null without two sides. It does not end the calling test.
    ASSERT_EQ(trafo.GetSideState(), 2);
    EXPECT_EQ(trafo.SurveyIndex(), 0);
    EXPECT_EQ(trafo.TargetIndex(), 1);
    EXPECT_EQ(trafo.Wgs84Index(), 1);
    EXPECT_DOUBLE_EQ(trafo.SurveyEllipsoid()->GetSemiMajorAxis(), kEd50A);
    EXPECT_DOUBLE_EQ(trafo.TargetEllipsoid()->GetSemiMajorAxis(), kWgs84A);
    EXPECT_NE(trafo.SurveyProjection(), nullptr);
    EXPECT_NE(trafo.TargetProjection(), nullptr);
    EXPECT_NE(trafo.Shift(), nullptr);
    EXPECT_EQ(SlotDatumA(trafo, 0), 2);  // as stored: from datum 2 to datum 1
    // The point records must refer to the ellipsoids and projections of the present build; after a
    // rebuild, a record still tied to an earlier side would show up here.
    EXPECT_EQ(trafo.SurveyCartesian().GetEllipsoid(), trafo.SurveyEllipsoid());
    EXPECT_EQ(trafo.TargetCartesian().GetEllipsoid(), trafo.TargetEllipsoid());
    EXPECT_EQ(trafo.SurveyProjected().GetProjection(), trafo.SurveyProjection());
    EXPECT_EQ(trafo.TargetProjected().GetProjection(), trafo.TargetProjection());
}

// Every way of building gives the same two sides.
TEST(DatumTrafo, SidesOfEveryEntryPath) {
    CHdrList project = TwoDatumProject();
    const CDatumTrafo source(&project, nullptr, 0, 1, 0);
    {
        SCOPED_TRACE("constructor from a project");
        ExpectTwoDatumSides(source);
    }
    // A copy that the paths below capture by reference, so it must outlive them.
    const GeodeticSetup loaded = source.LoadedSetup();
    {
        SCOPED_TRACE("constructor from a set-up");
        const CDatumTrafo fromSetup(&loaded, 0, 1);
        ExpectTwoDatumSides(fromSetup);
        EXPECT_TRUE(fromSetup == source);
        // The cast picks the comparison that takes a pointer; a null pointer compares unequal.
        EXPECT_FALSE(fromSetup == static_cast<const CDatumTrafo*>(nullptr));
    }
    struct Path {
        const char* name;
        std::function<void(CDatumTrafo&)> build;
    };
    // The Load paths use a project local to the lambda, so the sides are checked after that header
    // list is gone. Other paths first build different sides, with swapped or equal indices, to
    // show that the last call alone decides the result.
    const Path paths[] = {
        {"Load", [&](CDatumTrafo& t) { CHdrList p = TwoDatumProject(); t.Load(&p, nullptr, 0, 1, 0); }},
        {"Load over a loaded object",
         [&](CDatumTrafo& t) {
             CHdrList p = TwoDatumProject();
             t.Load(&p, nullptr, 1, 0, 0);
             // The second Load must replace both sides of the first, which had survey and target
             // the other way round.
             t.Load(&p, nullptr, 0, 1, 0);
         }},
        {"SetSetup", [&](CDatumTrafo& t) { t.SetSetup(&loaded, 0, 1); }},
        {"SetSetup with swapped indices",
         [&](CDatumTrafo& t) {
             t.SetSetup(&loaded, 1, 0);
             // A null set-up means the loaded one is used again; without indices the sides must
             // return to survey 0 and target 1.
             t.SetSetup(nullptr);
         }},
        {"operator=", [&](CDatumTrafo& t) { t = source; }},
        {"Rebuild", [&](CDatumTrafo& t) { t.SetSetup(&loaded, 0, 0); t.Rebuild(); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        // A new object for each path, so that no path can pass on sides left by the one before.
        CDatumTrafo trafo;
        path.build(trafo);
        ExpectTwoDatumSides(trafo);
    }
}

// With the target side on datum 1 the survey datum's slot is reversed, so
// that the shift leads from datum 1 to datum 2; the next build starts again
// from the loaded set-up.
TEST(DatumTrafo, TargetOnDatumOneReversesTheSlot) {
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    // Keeps the loaded set-up and only swaps the sides: entry 1, WGS 84, becomes the survey side
    // and entry 0, ED50, the target.
    trafo.SetSetup(nullptr, 1, 0);
    ASSERT_EQ(trafo.GetSideState(), 2);
    EXPECT_DOUBLE_EQ(trafo.SurveyEllipsoid()->GetSemiMajorAxis(), kWgs84A);
    EXPECT_DOUBLE_EQ(trafo.TargetEllipsoid()->GetSemiMajorAxis(), kEd50A);
    EXPECT_EQ(SlotDatumA(trafo, 0), 1);
    EXPECT_EQ(SlotInt(trafo.CurrentSetup().shifts[0], 4), 2);
    // The loaded slot holds the project's record reversed (WGS 84 to ED50):
    // reversed again it is the record, to rounding.
    EXPECT_NEAR(SlotDouble(trafo.LoadedSetup().shifts[0], 32), -kHelmertT[0], 1e-3);
    // The double at offset 32 is the x translation. Reversing a Helmert shift does not simply
    // negate it, since rotation and scale enter too, hence 1e-3 above. Reversing twice restores
    // the original value, hence the much tighter 1e-9.
    EXPECT_NEAR(SlotDouble(trafo.CurrentSetup().shifts[0], 32), kHelmertT[0], 1e-9);
    EXPECT_NE(trafo.Shift(), nullptr);
    EXPECT_EQ(SlotDatumA(trafo, 0) == SlotInt(trafo.LoadedSetup().shifts[0], 0), false);

    trafo.SetSetup(nullptr, 0, 1);
    EXPECT_EQ(SlotDatumA(trafo, 0), 2);
    // Exact equality shows that the slot was copied afresh from the loaded set-up. Reversing the
    // current slot back could leave rounding differences.
    EXPECT_EQ(SlotDouble(trafo.CurrentSetup().shifts[0], 32), SlotDouble(trafo.LoadedSetup().shifts[0], 32));
}

// The shift of the sides, applied to points directly, against PROJ's
// helmert with the project's parameters.
TEST(DatumTrafo, ShiftOfTheSidesMatchesCct) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    ASSERT_NE(trafo.Shift(), nullptr);
    // The samples lie on the target ellipsoid because the shift starts on the target side.
    const std::vector<ShiftTest::Xyz> points = ShiftTest::CartesianSamples(*trafo.TargetEllipsoid(), 156, 300);
    // The shift leads from the target side (WGS 84) to the survey side: the
    // project's ED50 to WGS 84 Helmert backwards.
    std::string definition = "+proj=helmert +inv +exact +convention=position_vector";
    // Adds a translation and a rotation for each axis, in the form +x=... +rx=.... The
    // position_vector convention settles the sign of the rotations, and +exact asks for the full
    // rotation matrix instead of the small-angle form.
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i)
        definition += std::string(" +") + names[i] + "=" + LegacyTest::Number(kHelmertT[i]) + " +r" + names[i] + "=" +
                      LegacyTest::Number(kHelmertR[i]);
    definition += " +s=" + LegacyTest::Number(kHelmertPpm);
    const std::vector<ShiftTest::Xyz> want = ShiftTest::CctCartesian(definition, points);
    // The loop below indexes both lists together, so a short reply from cct has to stop the test
    // here.
    ASSERT_EQ(want.size(), points.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        CCartesianPoint in(trafo.TargetEllipsoid());
        in.Set(points[i].x, points[i].y, points[i].z);
        // The cast chooses the constructor that takes an ellipsoid. The point may start without
        // one, because the shift gives it the ellipsoid of the survey side.
        CCartesianPoint out(static_cast<const CEllipsoid*>(nullptr));
        trafo.Shift()->CartesianToCartesian(in, out);
        worst = LegacyTest::Worse(worst, ShiftTest::Distance(ShiftTest::XyzOf(out), want[i]));
    }
    // The bound applies to the largest distance of all points and amounts to one micrometre.
    EXPECT_LT(worst, 1e-6);
}

// Assignment takes the other's set-up but keeps the object's own loaded
// set-up for a later Reset.
TEST(DatumTrafo, AssignmentKeepsTheOwnLoadedSetup) {
    CHdrList two = TwoDatumProject();
    CHdrList one;
    Ed50().AddTo(one);
    AddUtm31(one);
    CDatumTrafo a(&two, nullptr, 0, 1, 0);
    CDatumTrafo b(&one, nullptr, 0, 0, 0);
    // Copied before the assignment, so that the later comparison does not depend on what the
    // assignment does to b.
    const GeodeticSetup own = b.LoadedSetup();
    b = a;
    EXPECT_EQ(b.GetSideState(), 2);
    EXPECT_TRUE(b.EqualsCurrentSetup(&a.CurrentSetup()));
    // Goes back to the set-up that b loaded itself, with one datum, and not to the two-datum
    // set-up it took over from a.
    b.ReleaseAndReset();
    EXPECT_TRUE(b.EqualsCurrentSetup(&own));
    EXPECT_FALSE(b.EqualsCurrentSetup(&a.LoadedSetup()));
}

// The shared defaults stay while any object lives: the second object goes
// on converting with its records after the first is gone.
TEST(DatumTrafo, DefaultsOutliveAllButTheLastObject) {
    CHdrList project = TwoDatumProject();
    // Held by pointer so that it can be destroyed in the middle of the test while second is still
    // alive.
    auto first = std::make_unique<CDatumTrafo>(&project, nullptr, 0, 1, 0);
    ASSERT_NE(GetDefaultEllipsoid(), nullptr);
    CHdrList again = TwoDatumProject();
    CDatumTrafo second(&again, nullptr, 0, 1, 0);
    CGeographicPoint underDefault;  // takes the default ellipsoid
    first.reset();
    ASSERT_NE(GetDefaultEllipsoid(), nullptr);
    EXPECT_EQ(underDefault.GetEllipsoid(), GetDefaultEllipsoid());
    // Reads through the pointer that the point stored before first was destroyed, so the default
    // ellipsoid must still be the same living object.
    EXPECT_DOUBLE_EQ(underDefault.GetEllipsoid()->GetSemiMajorAxis(), kEd50A);
    ASSERT_NE(second.Shift(), nullptr);
    CCartesianPoint in(second.TargetEllipsoid());
    // Geocentric coordinates of a place at roughly 52 degrees north and 4.4 degrees east.
    in.Set(3900000.0, 300000.0, 5000000.0);
    CCartesianPoint out(static_cast<const CEllipsoid*>(nullptr));
    second.Shift()->CartesianToCartesian(in, out);
    // The tolerance is wide because rotation and scale add to the translation: at 5,000 km from
    // the centre, one part per million is already 5 m. The check is on direction and rough size.
    EXPECT_NEAR(out.X() - in.X(), -kHelmertT[0], 10.0);
    EXPECT_EQ(out.GetEllipsoid(), second.SurveyEllipsoid());
}

TEST(DatumTrafo, DefaultsGoWithTheLastObject) {
    {
        CHdrList project = TwoDatumProject();
        // The defaults go when this block ends, provided no other CDatumTrafo is alive at that
        // point. An object kept by another test in the same process would make the checks below
        // fail.
        CDatumTrafo only(&project, nullptr, 0, 1, 0);
        EXPECT_NE(GetDefaultEllipsoid(), nullptr);
    }
    EXPECT_EQ(GetDefaultEllipsoid(), nullptr);
    EXPECT_EQ(GetDefaultProjection(), nullptr);
}

// Two sides of which neither is datum 1 have no shift of their own: none is
// built, and that is logged once.
TEST(DatumTrafo, NeitherSideOnDatumOneBuildsNoShift) {
    CHdrList project = TwoDatumProject();
    Etrs89(3).AddTo(project);
    // Gives datum 3 its own shift to datum 1, so datums 2 and 3 are both linked to datum 1 but not
    // directly to each other.
    DatumShiftParameters(206, 3, 1, kT, kR, 0.0).AddTo(project);
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    // Starts after the first build, so that only messages from the SetSetup below are counted.
    LogCapture log;
    trafo.SetSetup(nullptr, 1, 2);
    EXPECT_EQ(trafo.GetSideState(), 2);
    EXPECT_EQ(trafo.Shift(), nullptr);
    int warnings = 0;
    for (const auto& [severity, text] : log.lines)
        if (severity == KLog::Warning && text.find("No datum transformation") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    // Slot 0 belongs to datum 2 and slot 1 to datum 3; datum 1 has no slot, as the shifts lead to
    // it.
    EXPECT_EQ(SlotDatumA(trafo, 0), 2);  // neither slot touched
    EXPECT_EQ(SlotDatumA(trafo, 1), 3);
}

// Selectors to sides: an index of a side itself, the GNSS datum only with
// the GNSS link, WGS 84 and GRS 80 by the entries that matched, anything
// else the survey side.
TEST(DatumTrafo, ResolveDatum) {
    CHdrList project = TwoDatumProject();
    Etrs89(3).AddTo(project);
    DatumShiftParameters(206, 3, 1, kT, kR, 0.0).AddTo(project);
    CDatumTrafo wgs(&project, nullptr, 0, 1, 0);
    // Same project, but the target is entry 2, ETRS89, so that the GRS 80 selector can be told
    // apart from the WGS 84 one.
    CDatumTrafo grs(&project, nullptr, 0, 2, 0);
    EXPECT_EQ(wgs.Wgs84Index(), 1);
    EXPECT_EQ(grs.Grs80Index(), 2);
    struct Case {
        const CDatumTrafo* trafo;
        int selector, want;
    };
    // Selector 2 is a valid entry of the project, yet for wgs it is neither side and gives the
    // survey side 0, while for grs it is the target and gives 2. Selector -3 finds the target in
    // both objects, but -2 on grs gives 0, because its WGS 84 entry is not one of its sides.
    const Case cases[] = {{&wgs, 0, 0}, {&wgs, 1, 1}, {&wgs, 2, 0},  {&wgs, 7, 0}, {&wgs, -1, 0}, {&wgs, -2, 1},
                          {&wgs, -3, 1}, {&wgs, -4, 0}, {&grs, -3, 2}, {&grs, -2, 0}, {&grs, 2, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.trafo->ResolveDatum(c.selector), c.want) << (c.trafo == &wgs ? "wgs " : "grs ") << c.selector;
    // Takes effect at once, without a rebuild, and can be undone the same way.
    wgs.SetGnssLink(true);
    EXPECT_EQ(wgs.ResolveDatum(-1), 1);
    wgs.SetGnssLink(false);
    EXPECT_EQ(wgs.ResolveDatum(-1), 0);
}

TEST(DatumTrafo, LocalGridSwitchesAndGeographicMode) {
    CHdrList project = TwoDatumProject();
    HdrRecord grid(236, 176);
    grid.Int(0, 1001).FieldText(16, 60, "Site");
    grid.Double(80, 500000.0).Double(88, 5800000.0).Double(128, 100.0).Double(136, 200.0);
    grid.AddTo(project);
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    ASSERT_NE(trafo.SurveyLocalGrid(), nullptr);
    ASSERT_NE(trafo.TargetLocalGrid(), nullptr);
    // A local grid in the project is in use right after loading, and the projection accessor then
    // returns the grid itself.
    EXPECT_EQ(trafo.SurveyProjection(), trafo.SurveyLocalGrid());
    trafo.UseSurveyLocalGrid(false);
    EXPECT_NE(trafo.SurveyProjection(), trafo.SurveyLocalGrid());
    EXPECT_NE(trafo.SurveyProjection(), nullptr);
    // The projected point record has to follow each switch, or it would go on using the projection
    // that was just replaced.
    EXPECT_EQ(trafo.SurveyProjected().GetProjection(), trafo.SurveyProjection());
    EXPECT_EQ(trafo.TargetProjection(), trafo.TargetLocalGrid());  // the other side stays
    trafo.UseLocalGrid(true);
    EXPECT_EQ(trafo.SurveyProjection(), trafo.SurveyLocalGrid());
    EXPECT_EQ(trafo.SurveyProjected().GetProjection(), trafo.SurveyLocalGrid());

    // Bit 0 of the flags is the geographic mode.
    EXPECT_EQ(trafo.Flags() & 1u, 0u);
    trafo.SetGeographicMode(true);
    EXPECT_EQ(trafo.Flags() & 1u, 1u);
    GeodeticSetup none = trafo.LoadedSetup();
    none.projectionType = 1000;
    // Switched off together with the map projection, so that the survey side is left with no
    // projection from either source.
    none.localGridType = 0;
    trafo.SetSetup(&none, 0, 1);
    EXPECT_EQ(trafo.Flags() & 1u, 1u);  // no map projection: grid values are geographic
    EXPECT_EQ(trafo.SurveyProjection(), nullptr);
    // A missing projection does not prevent the build: both sides still exist, and callers must
    // expect a null projection on a side that is set up.
    EXPECT_EQ(trafo.GetSideState(), 2);
}

TEST(DatumTrafo, PrimeMeridianOfADatum) {
    CHdrList project;
    HdrRecord paris = Ed50();
    const std::int16_t code = 8903, kind = 8900;
    // The two 16-bit values go next to each other, at offsets 44 and 46 of the ED50 datum record.
    paris.Raw(44, &code, 2).Raw(46, &kind, 2).AddTo(project);
    AddUtm31(project);
    CDatumTrafo trafo(&project, nullptr, 0, 0, 0);
    ASSERT_NE(trafo.SurveyEllipsoid(), nullptr);
    EXPECT_NE(trafo.SurveyEllipsoid()->GetPrimeMeridian(), nullptr);
}

TEST(DatumTrafoSetupHelpers, UsableEntriesAndScaling) {
    GeodeticSetup setup;
    ZeroGeodeticSetup(setup);
    setup.datums[0].semiMajorAxis = 6378137.0;
    setup.datums[0].inverseFlattening = 298.0;
    // The flattening is the same as in entry 0, so entry 1 can only be refused for its axis.
    setup.datums[1].semiMajorAxis = 1.0;
    setup.datums[1].inverseFlattening = 298.0;
    // A copy of the usable entry 0, so the refusal below is due to the index alone.
    setup.datums[5] = setup.datums[0];
    EXPECT_TRUE(IsUsableDatumEntry(&setup, 0));
    EXPECT_FALSE(IsUsableDatumEntry(&setup, 1));
    EXPECT_FALSE(IsUsableDatumEntry(&setup, 5));  // the object uses entries 0 to 4
    EXPECT_FALSE(IsUsableDatumEntry(&setup, -1));
    EXPECT_FALSE(IsUsableDatumEntry(nullptr, 0));
    double values[3] = {1.0, 2.0, 3.0};
    // Scales in place and only as many values as the count says: with 2 the third value stays 3.0.
    ScaleValues(2.0, 2, values);
    EXPECT_EQ(values[0], 2.0);
    EXPECT_EQ(values[1], 4.0);
    EXPECT_EQ(values[2], 3.0);
    // A count of zero or less changes nothing, so the first value stays 2.0 after both calls.
    ScaleValues(2.0, 0, values);
    ScaleValues(2.0, -1, values);
    EXPECT_EQ(values[0], 2.0);
}
