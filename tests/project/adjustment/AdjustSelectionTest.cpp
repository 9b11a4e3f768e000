/*
 * Drives the selection rules of a computation setup over a small survey project and checks the
 * state each rule leaves on the items. The fixture builds objects, nodes and systems; each test
 * adds its own observations, calls a rule on the setup, then reads back usage, timeouts, filters
 * or the setup's record. An item's usage is 0 when active, 1 when secondary and 2 when inactive.
 * The rules reach the project's lists through the context given to the setup, so observations and
 * filters added later in a test still count. Many tests chain steps, each starting from the state
 * the previous one left.
 */
#include "tests/project/adjustment/AdjustProject.h"

#include "platform/units/UnitLibrary.h"
#include "project/adjustment/AdjustDefList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using P = AdjustProject;

// Gives -1 when the setup has no item for the observation, a value apart from the states 0, 1 and
// 2, so a missing item can't pass for an inactive one.
std::int32_t UsageOf(const CAdjustDef& def, std::int32_t observation) {
    const sAdjustDefItem* item = def.FindItem(observation);
    return item ? item->image.usage : -1;
}

// A vessel (object 1: nodes 1, 2 and 3) and an ROV (object 2: node 4), a
// fixed node 5 and a towed object 3 (node 6). Systems: 10 Satellite
// Navigation (11), 11 Surface Navigation (10), 12 USBL System (2), 13 an
// offset system (0), 14 a sounder (1).
void BuildProject(AdjustProject& p) {
    p.Object(1, P::kVessel);
    p.Object(2, P::kTowed);
    p.Object(3, P::kTowed);
    p.Node(1, 1);
    p.Node(2, 1);
    p.Node(3, 1);
    p.Node(4, 2);
    // Object 0 is not among the objects created above, so this fixed node belongs to none of them;
    // a range measured from it can compute just the object at its other end.
    p.Node(5, 0, P::kFixed);
    p.Node(6, 3);
    p.System(10, 11);
    p.System(11, 10);
    p.System(12, 2);
    p.System(13, 0);
    p.System(14, 1);
}

// The setup gets id 7, and the filter tests rely on it: a filter belongs to this setup when its
// filterKey is 7.
class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        BuildProject(p);
        def = p.Setup(7);
    }
    const sSysDef* Sys(std::int32_t id) { return p.systems.FindById(id); }

    // Declared before def so that it is destroyed after it: the setup was handed the addresses of
    // this project's lists as its context.
    AdjustProject p;
    std::unique_ptr<CAdjustDef> def;
};

// Follows one offset through being measured, given back and switched off. While an active USBL
// observation covers the same component between the same two nodes of one object, the offset
// stands at 1; when that observation goes to 2, the offset returns to 0.
TEST_F(Selection, UsblObservationAndTheOffsetItMeasures) {
    const sObsDef* offsetX = p.Observation(20, 37, 13, 1, 2);
    const sObsDef* usblX = p.Observation(21, 43, 12, 1, 2);
    def->Activate(offsetX);
    EXPECT_EQ(UsageOf(*def, 20), 0);
    def->Activate(usblX);
    EXPECT_EQ(UsageOf(*def, 21), 0);
    EXPECT_EQ(UsageOf(*def, 20), 1) << "the USBL observation measures the offset";
    def->Deactivate(usblX);
    EXPECT_EQ(UsageOf(*def, 21), 2);
    EXPECT_EQ(UsageOf(*def, 20), 0) << "the offset is used again";

    // Between nodes of two objects the offset is left alone.
    const sObsDef* offsetY = p.Observation(22, 38, 13, 1, 4);
    // Node 1 is on the vessel and node 4 on the ROV, so activating this observation leaves offset
    // 22 at 0, where the pair on nodes 1 and 2 moved offset 20 to 1.
    const sObsDef* usblY = p.Observation(23, 44, 12, 1, 4);
    def->Activate(offsetY);
    def->Activate(usblY);
    EXPECT_EQ(UsageOf(*def, 22), 0);

    // The reference system: the USBL System is a candidate.
    EXPECT_EQ(def->Record().referenceSystemId, 12);

    // Deactivating the USBL System gives the offset back; deactivating the
    // vessel takes everything on it away.
    def->Activate(usblX);
    // An assertion that stops the test, because the later check for 0 shows the offset being given
    // back only if it stood at 1 before the system was switched off.
    ASSERT_EQ(UsageOf(*def, 20), 1);
    def->DeactivateSystem(Sys(12));
    EXPECT_EQ(UsageOf(*def, 21), 2);
    EXPECT_EQ(UsageOf(*def, 23), 2);
    EXPECT_EQ(UsageOf(*def, 20), 0);
    def->DeactivateSystem(Sys(13));
    EXPECT_EQ(UsageOf(*def, 20), 0) << "an offset system is never switched as a whole";
    // Puts offset 20 back to 1 before the whole vessel is switched off. Offset 22 has no active
    // USBL observation at that point, 23 being at 2 already, so nothing gives it back and it ends
    // at 2, while 20 ends at 0.
    def->Activate(usblX);
    def->DeactivateObject(1);
    for (const std::int32_t id : {21, 22, 23}) EXPECT_EQ(UsageOf(*def, id), 2) << id;
    // Switching the USBL observation off gave its offset back, after the
    // offset itself had been switched off.
    EXPECT_EQ(UsageOf(*def, 20), 0);
}

TEST_F(Selection, TheFirstActiveCandidateBecomesTheReferenceSystem) {
    const sObsDef* gps = p.Observation(30, 20, 10, 1);
    const sObsDef* surface = p.Observation(31, 30, 11, 1);
    // -1 stands for no reference system. With no item active there is no candidate to take, so
    // asking for one fails even with true.
    ASSERT_EQ(def->Record().referenceSystemId, -1);
    EXPECT_FALSE(def->EnsureReferenceSystem(true));
    def->Activate(gps);
    EXPECT_EQ(def->Record().referenceSystemId, 10);
    def->Activate(surface);
    EXPECT_EQ(def->Record().referenceSystemId, 10) << "a second candidate does not replace it";
    EXPECT_TRUE(def->IsReferenceSystem(Sys(10)));
    // System 10 loses its one active item, while observation 31 keeps system 11 active.
    // EnsureReferenceSystem(false) reports failure; with true it succeeds and the record then
    // names 11.
    def->Deactivate(gps);
    EXPECT_FALSE(def->EnsureReferenceSystem(false));
    EXPECT_TRUE(def->EnsureReferenceSystem(true));
    EXPECT_EQ(def->Record().referenceSystemId, 11);
    // Candidacy is judged from the system definition alone: system 12 has no observations in this
    // test and still qualifies.
    EXPECT_TRUE(CAdjustDef::IsReferenceCandidate(Sys(12)));
    EXPECT_FALSE(CAdjustDef::IsReferenceCandidate(Sys(14)));
}

// Covers three sides of BuildDefaultSelection: which observations get an item, what happens to
// items that are already active, and which settings come over from another setup.
TEST_F(Selection, DefaultSelectionListsTheCandidatesInactive) {
    struct Obs {
        std::int32_t id, type, system, node, toNode, pairKey;
        bool listed;
    } observations[] = {
        {40, 30, 10, 1, 0, 0, true},   // Latitude, and its Longitude component
        {41, 31, 10, 1, 0, 0, true},
        {42, 46, 14, 1, 0, 0, true},   // Pitch
        {43, 11, 14, 1, 0, 1, true},   // a node heading (no second node, paired)
        {44, 59, 14, 1, 0, 0, true},   // Tide
        {45, 88, 14, 1, 0, 0, true},   // Draft
        {46, 50, 14, 1, 0, 0, false},  // Singlebeam
        {47, 91, 14, 1, 0, 0, false},  // Pressure
    };
    // Observation returns a pointer to the stored record, so setting pairKey here changes the
    // project's own definition before the selection is built.
    for (const Obs& o : observations) p.Observation(o.id, o.type, o.system, o.node, o.toNode)->pairKey = o.pairKey;
    def->BuildDefaultSelection(nullptr);
    for (const Obs& o : observations) {
        EXPECT_EQ(def->HasItem(o.id), o.listed) << o.id;
        if (o.listed) {
            EXPECT_EQ(UsageOf(*def, o.id), 2) << o.id;
        }
    }

    // A composite observation's components follow its inactive item; an
    // attitude observation is switched off unless it is the ROV Depth of a
    // system used for positioning.
    auto used = p.Setup(10);
    // Both are added after def was built, so they matter just to the setups made from here on.
    // Activating 48 puts system 10 in use, and that keeps the ROV Depth 49 at 0, although Pitch 42
    // is switched off.
    p.Observation(48, 20, 10, 1);
    p.Observation(49, 51, 10, 1);
    // Latitude 40 is not among the activated ones. The selection lists it as inactive, and
    // Longitude 41, activated here, goes to 2 with it.
    for (const std::int32_t id : {48, 49, 41, 42}) used->Activate(p.observations.FindById(id));
    used->BuildDefaultSelection(nullptr);
    EXPECT_EQ(UsageOf(*used, 41), 2) << "the Longitude of the inactive Latitude";
    EXPECT_EQ(UsageOf(*used, 42), 2) << "Pitch";
    EXPECT_EQ(UsageOf(*used, 49), 0) << "ROV Depth of the system in use";
    EXPECT_EQ(UsageOf(*used, 48), 0);

    // The attitude item takes the settings of another setup's item.
    CAdjDefList others;
    // The list takes ownership of the new setup; the pointer it returns stays usable as long as
    // the list lives.
    CAdjustDef* other = others.AddTail(p.Setup(8));
    auto pitch = std::make_unique<sAdjustDefItem>();
    pitch->FromObservation(p.observations.FindById(42), true);
    pitch->image.value8 = 3.25f;
    // Active in the other setup, so the final checks tell the two apart: value8 is carried over,
    // the usage is not, and the new item starts at 2. The value 3.25 is exact in binary, which
    // allows the plain equality check.
    pitch->image.usage = 0;
    other->AddItem(std::move(pitch));
    auto fresh = p.Setup(9);
    fresh->BuildDefaultSelection(&others);
    EXPECT_EQ(fresh->FindItem(42)->image.value8, 3.25f);
    EXPECT_EQ(UsageOf(*fresh, 42), 2);
}

TEST_F(Selection, HeightSource) {
    const sObsDef* gps = p.Observation(50, 20, 10, 1);
    const sObsDef* height = p.Observation(51, 32, 10, 1);
    const sObsDef* aiding = p.Observation(52, 40, 10, 1);
    // AddForObservation gives each an inactive item, so a later 0 must come from SetHeightSource
    // or Activate.
    for (const sObsDef* o : {height, aiding}) def->AddForObservation(o, nullptr);
    // Source 1 would activate the aiding item, but system 10 has no active item yet, so both stay
    // as they are.
    def->SetHeightSource(10, 1);
    EXPECT_EQ(UsageOf(*def, 52), 2) << "the system is not in use";
    def->Activate(gps);
    // Source 1 uses the aiding, source 0 the height, and source 2 neither. The cases run on one
    // setup, so each must also undo the one before: going from 1 to 0 turns 52 from 0 to 2 and 51
    // from 2 to 0.
    struct Case {
        int source;
        std::int32_t height, aiding;
    } cases[] = {{1, 2, 0}, {0, 0, 2}, {2, 2, 2}};
    for (const Case& c : cases) {
        def->SetHeightSource(10, c.source);
        EXPECT_EQ(UsageOf(*def, 51), c.height) << c.source;
        EXPECT_EQ(UsageOf(*def, 52), c.aiding) << c.source;
    }
    // The last case left the aiding at 2, so it is activated by itself here. The GPS accounts for
    // bit 0x10 and the aiding for 0x20; after the aiding is switched off, recomputing must clear
    // 0x20 as well as set bits, leaving 0x10.
    def->Activate(aiding);
    def->RecomputeHeightBits(&p.objects, &p.nodes);
    EXPECT_EQ(def->Record().derivedKinds & 0x30u, 0x30u) << "the GPS on a vessel and the height aiding";
    def->Deactivate(aiding);
    def->RecomputeHeightBits(&p.objects, &p.nodes);
    EXPECT_EQ(def->Record().derivedKinds & 0x30u, 0x10u);
}

// ApplySystem over the types it names. System 10 holds: a pressure
// reading (50, not position-relevant), Height (51) and Height Aiding (52) on the vessel, a USBL dZ on the
// vessel (53, nodes 1 and 2), a USBL dZ to the ROV (54, nodes 1 and 4), an
// ROV Depth (55) and a Latitude (56).
TEST_F(Selection, ApplySystem) {
    // With source 0 the Height is used and the aiding is not; with source 1 it is the reverse, and
    // the USBL dZ to the ROV is switched off too. The dZ between two vessel nodes stays active in
    // both. The pressure reading gets an inactive item.
    struct Case {
        const char* what;
        // The item active before the call is what tells ApplySystem the height source of the
        // system.
        std::int32_t activeBefore;  // 51 (source 0) or 52 (source 1)
        // When set, an object that already has an active Height from another system gets no second
        // one from this system; when not set, such a Height makes no difference.
        bool checkHeight;
        bool heightElsewhere;       // an active Height of system 11 on the vessel and the ROV
        bool linkedHeight;          // that Height on object 3 instead, node-linked to the vessel
        // Just the observations named here are checked, so a case lists those that matter to it.
        std::map<std::int32_t, std::int32_t> expected;
    } cases[] = {
        {"source 0", 51, false, false, false, {{50, 2}, {51, 0}, {52, 2}, {53, 0}, {54, 0}, {55, 0}, {56, 0}}},
        {"source 1", 52, false, false, false, {{50, 2}, {51, 2}, {52, 0}, {53, 0}, {54, 2}, {55, 0}, {56, 0}}},
        {"source 0, checked, nothing elsewhere", 51, true, false, false,
         {{51, 0}, {52, 2}, {54, 0}}},
        {"source 0, checked, height elsewhere", 51, true, true, false, {{51, 2}, {52, 2}, {53, 0}, {54, 2}}},
        {"source 1, checked, height elsewhere", 52, true, true, false, {{51, 2}, {52, 2}, {54, 2}}},
        {"source 0, checked, height on a linked object", 51, true, false, true, {{51, 2}, {52, 2}, {54, 0}}},
        {"source 0, unchecked, height elsewhere", 51, false, true, false, {{51, 0}, {54, 0}}},
    };
    // Each case builds its own project and setup, since items activated in one case would
    // otherwise count as heights in the next.
    for (const Case& c : cases) {
        AdjustProject q;
        BuildProject(q);
        q.Observation(50, 91, 10, 1);
        q.Observation(51, 32, 10, 1);
        q.Observation(52, 40, 10, 1);
        q.Observation(53, 45, 10, 1, 2);
        q.Observation(54, 45, 10, 1, 4);
        q.Observation(55, 51, 10, 4);
        q.Observation(56, 30, 10, 1);
        auto setup = q.Setup();
        setup->Activate(q.observations.FindById(c.activeBefore));
        if (c.heightElsewhere) {
            // One Height sits on the vessel (node 2) and one on the ROV (node 4). Checked, the
            // first switches off 51 and 52 and the second the dZ 54 to the ROV, while 53, with
            // both ends on the vessel, stays at 0.
            setup->Activate(q.Observation(60, 32, 11, 2));
            setup->Activate(q.Observation(61, 32, 11, 4));
        }
        if (c.linkedHeight) {
            // This Height belongs to object 3 and reaches the vessel just through the link between
            // nodes 2 and 6. So 51 goes to 2, but 54 stays at 0, because the ROV has neither a
            // Height of its own nor a link.
            setup->Activate(q.Observation(62, 32, 11, 6));
            setup->Activate(q.Observation(63, 30, 11, 6));  // object 3 is computed
            q.Link(2, 6);
        }
        // The node links are passed just in the linked case; the other cases run with a null
        // header list.
        setup->ApplySystem(q.systems.FindById(10), c.linkedHeight ? &q.headers : nullptr, c.checkHeight);
        for (const auto& [id, usage] : c.expected) EXPECT_EQ(UsageOf(*setup, id), usage) << c.what << ": " << id;
    }
}

TEST_F(Selection, TimeoutsOfPositioningAndFilters) {
    const sObsDef* gps = p.Observation(70, 20, 10, 1);
    // Node 6 is on object 3, not on the ROV object 2, which is why the second filter below is
    // keyed to object 3.
    const sObsDef* rov = p.Observation(71, 30, 11, 6);
    const sObsDef* pitch = p.Observation(72, 46, 14, 1);
    for (const sObsDef* o : {gps, rov, pitch}) {
        def->Activate(o);
        def->FindItem(o->id)->image.timeout = 4.0f;
    }
    sPosFiltDef f;
    sPosFiltDef::Init(&f);
    f.filterKey = 7;
    f.objectId = 1;
    f.spanMin = 10;
    f.spanMax = 30;
    // AddTail stores a copy, so the same record can be changed and added again for the next
    // object.
    p.filters.AddTail(f);
    f.objectId = 3;
    f.spanMin = 30;
    f.spanMax = 40;
    p.filters.AddTail(f);

    // Both values lie outside the accepted range, 4 below 5 and 61 above 60, so the items keep the
    // 4 they were given.
    def->ApplyTimeoutToPositioning(4.0f);
    def->ApplyTimeoutToPositioning(61.0f);
    EXPECT_EQ(def->FindItem(70)->image.timeout, 4.0f) << "outside 5..60 nothing changes";
    // Before a timeout is set on the record, filters with spanMin 10 and 30 give 5. A record value
    // of 20 is returned as it stands. Back at 0, lowering one spanMin to 3 brings the result down
    // to 3.
    EXPECT_EQ(def->ComputationTimeout(&p.filters, &p.objects, &p.nodes), 5.0);
    def->Record().computationTimeout = 20.0f;
    EXPECT_EQ(def->ComputationTimeout(&p.filters, &p.objects, &p.nodes), 20.0);
    def->Record().computationTimeout = 0.0f;
    p.filters.Find(7, 3)->spanMin = 3.0;
    EXPECT_EQ(def->ComputationTimeout(&p.filters, &p.objects, &p.nodes), 3.0);
    // Put back because the last check expects this filter to keep its 30 when 12 is applied.
    p.filters.Find(7, 3)->spanMin = 30.0;

    // A valid timeout reaches the positioning items and raises a filter's spanMin where it is
    // lower: 10 becomes 12 for object 1, while 30 for object 3 stands. spanMax is untouched.
    def->ApplyTimeoutToPositioning(12.0f);
    EXPECT_EQ(def->FindItem(70)->image.timeout, 12.0f);
    EXPECT_EQ(def->FindItem(71)->image.timeout, 12.0f);
    EXPECT_EQ(def->FindItem(72)->image.timeout, 4.0f) << "not positioning";
    EXPECT_EQ(p.filters.Find(7, 1)->spanMin, 12.0);
    EXPECT_EQ(p.filters.Find(7, 1)->spanMax, 30.0);
    EXPECT_EQ(p.filters.Find(7, 3)->spanMin, 30.0);
}

TEST_F(Selection, ObjectObservationsAndTideSources) {
    def->Activate(p.Observation(80, 30, 10, 1));  // the vessel is computed
    const sObsDef* listed = p.Observation(81, 46, 14, 1);
    const sObsDef* tide = p.Observation(82, 59, 14, 1);
    const sObsDef* other = p.Observation(83, 47, 14, 1);
    sObjDef* vessel = p.objects.FindById(1);
    // None of these three slots names an observation of this test; just listE[9] does, so 81 is
    // the one observation the object lists.
    vessel->listA[0] = 0;
    vessel->listA[1] = -1;
    vessel->listA[2] = 1000001;  // a slot code: passed over
    vessel->listE[9] = 81;
    auto source = std::make_unique<Orv::Tides::CTideSourceObservation>();
    source->SetObservationId(82);
    p.tides.GetSources().Add(std::move(source));

    CAdjDefList definitions;
    CAdjustDef* second = definitions.AddTail(p.Setup(8));
    // Both setups get the same three items at timeout 2, but just the second is in the list, so
    // def shows whether the call reaches beyond the definitions it is given.
    for (CAdjustDef* d : {def.get(), second})
        for (const sObsDef* o : {listed, tide, other}) {
            d->AddForObservation(o, nullptr);
            d->FindItem(o->id)->image.timeout = 2.0f;
        }
    // A timeout of 4 changes nothing. With 0 and a minTimeout of 15 on the calling setup, the
    // listed and tide observations take 15.
    def->ApplyTimeoutToObjectObservations(&definitions, 4.0f);
    EXPECT_EQ(second->FindItem(81)->image.timeout, 2.0f);
    def->Record().minTimeout = 15.0f;
    def->ApplyTimeoutToObjectObservations(&definitions, 0.0f);
    EXPECT_EQ(second->FindItem(81)->image.timeout, 15.0f) << "listed by the object";
    EXPECT_EQ(second->FindItem(82)->image.timeout, 15.0f) << "named by a tide source";
    EXPECT_EQ(second->FindItem(83)->image.timeout, 2.0f);
    EXPECT_EQ(def->FindItem(81)->image.timeout, 2.0f) << "only the definitions given";

    // Works on the setup's own items. Observation 81 is of system 14 but is reached through the
    // vessel, where system 10's active observation 80 sits; 83 is on the same vessel but is not
    // listed by it, so it keeps 2.
    def->ApplyTimeoutToSystemObject(Sys(10), 25.0f);
    EXPECT_EQ(def->FindItem(81)->image.timeout, 25.0f);
    EXPECT_EQ(def->FindItem(83)->image.timeout, 2.0f);
}

TEST_F(Selection, FiltersFollowTheObjectsComputed) {
    // Becomes the lower limit for spanMin, both in the filter that SyncFilters creates and in the
    // one CopyFiltersFrom brings in.
    def->Record().minTimeout = 12.0f;
    def->AddForObservation(p.Observation(90, 30, 10, 1), nullptr);  // any state computes
    // A filter of this setup for the ROV, which none of its items computes. SyncFilters removes it
    // and creates one for the vessel, so the count ends at 1.
    sPosFiltDef stale;
    sPosFiltDef::Init(&stale);
    stale.filterKey = 7;
    stale.objectId = 2;
    p.filters.AddTail(stale);
    def->SyncFilters(&p.filters, &p.objects, &p.nodes);
    ASSERT_NE(p.filters.Find(7, 1), nullptr) << "created";
    EXPECT_EQ(p.filters.Find(7, 1)->spanMin, 12.0);
    EXPECT_EQ(p.filters.Find(7, 1)->spanMax, 30.0);
    EXPECT_EQ(p.filters.Find(7, 2), nullptr) << "deleted";
    EXPECT_EQ(p.filters.GetCount(), 1u);

    // Another setup's filters for the vessel (computed here) and the ROV (not).
    auto other = p.Setup(8);
    sPosFiltDef theirs;
    sPosFiltDef::Init(&theirs);
    theirs.filterKey = 8;
    theirs.objectId = 1;
    theirs.limit0 = 0.7;
    p.filters.AddTail(theirs);
    theirs.objectId = 2;
    p.filters.AddTail(theirs);
    // The ROV now has a filter under key 7 and one under key 8. Copying must neither keep the
    // first nor replace it from the second, since this setup does not compute the ROV.
    stale.objectId = 2;
    p.filters.AddTail(stale);
    def->CopyFiltersFrom(*other, &p.filters, &p.objects, &p.nodes);
    ASSERT_NE(p.filters.Find(7, 1), nullptr);
    EXPECT_EQ(p.filters.Find(7, 1)->limit0, 0.7);
    EXPECT_EQ(p.filters.Find(7, 1)->spanMin, 12.0) << "raised to the setup's floor";
    EXPECT_EQ(p.filters.Find(7, 2), nullptr) << "the ROV is not computed here";
    EXPECT_NE(p.filters.Find(8, 2), nullptr) << "the other setup's filters stay";
}

TEST_F(Selection, PredicatesOverTheItems) {
    const sObsDef* onFixed = p.Observation(100, 1, 11, 5, 4);  // a range from the fixed node to the ROV
    const sObsDef* offset = p.Observation(101, 37, 13, 2, 3);
    const sObsDef* gps = p.Observation(102, 20, 10, 1);
    const sObsDef* usbl = p.Observation(103, 43, 12, 1, 6);
    // Both items are inactive, which separates the two families of predicates: ComputesObject and
    // UsesNode count items in any state, while the Actively forms return false until something is
    // activated.
    def->AddForObservation(onFixed, nullptr);
    def->AddForObservation(offset, nullptr);
    EXPECT_TRUE(def->IsInactive(offset));
    EXPECT_TRUE(def->ComputesObject(2, &p.nodes)) << "through the adjustable second node";
    EXPECT_FALSE(def->ComputesObject(0, &p.nodes)) << "a fixed node computes nothing";
    EXPECT_FALSE(def->ActivelyComputesObject(2, &p.nodes, false));
    EXPECT_TRUE(def->ComputesObjectOfNode(4, &p.objects, &p.nodes));
    EXPECT_TRUE(def->UsesNode(5, false));
    // Node 3 occurs just in the offset 2 to 3, so the second argument alone decides the answer.
    EXPECT_FALSE(def->UsesNode(3, false)) << "offsets not included";
    EXPECT_TRUE(def->UsesNode(3, true));
    EXPECT_TRUE(def->UsesSystemAtObject(11, 2));
    EXPECT_FALSE(def->UsesSystemAtObject(11, 1));
    EXPECT_TRUE(def->UsesSystemAtObject(11, 0));
    EXPECT_TRUE(def->HasInactiveItemOfSystem(Sys(11), true));
    EXPECT_TRUE(def->HasItemOfSystemType(11, 1));
    EXPECT_FALSE(def->HasActiveItemOfSystemType(11, 1));
    EXPECT_EQ(def->FirstListedObservation(&p.observations), onFixed);
    // The range starts at node 5, but that one is fixed, so the search passes on to node 4.
    EXPECT_EQ(def->FirstAdjustableNodeUsed(&p.nodes)->id, 4);

    def->Activate(gps);
    def->Activate(usbl);
    // Object 1 is positioned by the GPS on node 1 and object 3 as the far end of the USBL
    // observation. The ROV has just the range, which is still inactive.
    EXPECT_TRUE(def->PositionsObjectDirectly(1));
    EXPECT_TRUE(def->PositionsObjectDirectly(3)) << "the USBL target";
    EXPECT_FALSE(def->PositionsObjectDirectly(2));
    EXPECT_TRUE(def->ActivelyUsesNode(6, false, true));
    EXPECT_TRUE(def->ActivelyUsesSystem(Sys(12), 3, true));
    EXPECT_FALSE(def->ActivelyUsesSystem(Sys(12), 2, true));
    EXPECT_TRUE(def->HasHeightReference(&p.nodes)) << "a pseudo-range";
    EXPECT_TRUE(def->IsActive(gps));
    EXPECT_TRUE(def->IsActive(102));
    EXPECT_FALSE(def->IsInactive(999));
    EXPECT_TRUE(def->IsActive(offset)) << "an offset of the vessel, used with its GPS";
    // Leaves the item at usage 1. The setters below return whether they changed something: setting
    // 1 again gives false, setting 0 gives true, and a null item gives false.
    def->SetSecondary(gps);
    EXPECT_TRUE(def->IsSecondary(gps));
    EXPECT_TRUE(def->HasSecondaryItemOfSystem(Sys(10), true));
    EXPECT_FALSE(CAdjustDef::SetItemUsage1(def->FindItem(102)));
    EXPECT_TRUE(CAdjustDef::SetItemUsage0(def->FindItem(102)));
    EXPECT_FALSE(CAdjustDef::SetItemUsage2(nullptr));
    EXPECT_FALSE(def->AddForObservation(gps, nullptr)) << "it has an item";

    // Without context a rule does nothing.
    CAdjustDef bare;
    // Activating still creates the item without a context, so the count becomes 1; the rules that
    // need the project's lists then fail or add nothing.
    bare.Activate(gps);
    EXPECT_EQ(bare.GetItemCount(), 1u);
    EXPECT_FALSE(bare.EnsureReferenceSystem(true));
    bare.BuildDefaultSelection(nullptr);
    EXPECT_EQ(bare.GetItemCount(), 1u);
}

TEST_F(Selection, OwnPositionItemsTakeTheUnitOfTheSystemsHeight) {
    // The project unit is held outside the fixture, so it is reset before use and again at the
    // end, or the foot would carry over into tests run later.
    Orv::Platform::Units::ResetUnitLibrary();
    Orv::Platform::Units::SetUnit(Orv::Platform::Units::kFoot);
    const sObsDef* latitude = p.Observation(110, 30, 10, 1);
    p.Observation(111, 32, 10, 1)->unit = 0;  // metres
    const sObsDef* other = p.Observation(112, 30, 11, 1);  // no Height in system 11
    for (const sObsDef* o : {latitude, other}) {
        def->AddForObservation(o, nullptr);
        def->FindItem(o->id)->image.apriori = 1.0f;
        def->FindItem(o->id)->image.value52 = 2.0f;
    }
    // System 10 has a Height in metres while the project is in feet, so item 110 is scaled by
    // 0.3048: 1 becomes 0.3048 and 2 becomes 0.6096. System 11 has no Height to take a unit from,
    // so 112 keeps its value and the count is 1.
    EXPECT_EQ(def->ScaleOwnPositionItems(nullptr), 1);
    EXPECT_FLOAT_EQ(def->FindItem(110)->image.apriori, 0.3048f);
    EXPECT_FLOAT_EQ(def->FindItem(110)->image.value52, 0.6096f);
    EXPECT_EQ(def->FindItem(112)->image.apriori, 1.0f);
    Orv::Platform::Units::ResetUnitLibrary();
    EXPECT_EQ(def->ScaleOwnPositionItems(nullptr), 0) << "in a metre project the ratio is 1";
}

}  // namespace
