/*
 * Exercises CObjDefList on small projects built in memory: lookups, vessel numbering, selection of
 * linked or observing objects, shared settings, clean-up against header records, and transfer
 * through files and command buffers. The first tests share a fixture whose objects, nodes and
 * links refer to one another by id or node number; gtest rebuilds it per test, so a test may
 * change it freely. The block file tests put together raw byte records for the old layouts and set
 * them beside expected records filled in by hand with the same start values. Builder and
 * expectation therefore have to be changed together. Records are compared byte by byte, so a field
 * that a conversion forgets or wrongly fills shows up even if no test names it.
 */
#include "project/definitions/ObjDefList.h"

#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDef.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using Orv::Project::FieldText;
using Orv::Project::MemoryFile;
using Orv::Project::SetFieldText;

namespace {

// The kind is stored as given, even 0; nothing here derives it from the id. Init runs before the
// assignments because it would otherwise overwrite them with its defaults. The name built from the
// id is what LookUps expects back from GetNamesAndIds.
sObjDef Obj(std::int32_t id, std::int32_t kind, std::int32_t refNode = 0, std::int32_t vesselIndex = -1) {
    sObjDef o{};
    sObjDef::Init(o);
    o.id = id;
    o.kind = kind;
    o.refNodeId = refNode;
    o.vesselIndex = vesselIndex;
    SetFieldText(o.name, "Object " + std::to_string(id));
    return o;
}

sNodeDef Node(std::int32_t id, std::int32_t number, std::int32_t object, std::int32_t type) {
    sNodeDef n{};
    n.id = id;
    n.number = number;
    n.objectId = object;
    n.type = type;
    return n;
}

// A toNode of 0 stands for an observation that involves a single node.
sObsDef Obs(std::int32_t id, std::int32_t system, std::int32_t node, std::int32_t toNode = 0) {
    sObsDef o{};
    o.id = id;
    o.systemId = system;
    o.nodeId = node;
    o.toNodeId = toNode;
    return o;
}

std::vector<std::int32_t> Ids(const CObjDefList& list) {
    std::vector<std::int32_t> ids;
    for (const sObjDef& o : list) ids.push_back(o.id);
    return ids;
}

std::int32_t IdOf(const sObjDef* o) { return o ? o->id : 0; }

// The link stores node numbers (sNodeDef::number), not node ids, in the first eight payload bytes.
// AddLink(headers, 1, 3) thus joins nodes 101 and 201, and through their objectId objects 1 and 2.
void AddLink(CHdrList& headers, std::int32_t a, std::int32_t b) {
    std::uint8_t payload[112] = {};
    std::memcpy(payload, &a, 4);
    std::memcpy(payload + 4, &b, 4);
    headers.AddRecord(230, 112, payload, -1);
}

// Compares the raw memory, reserved fields included, and reports the offset of the first
// difference, which can be looked up in the struct layout. The failure is non-fatal, so the
// calling test carries on.
void ExpectSameBytes(const sObjDef& actual, const sObjDef& expected) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(&actual);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&expected);
    for (std::size_t i = 0; i < sizeof(sObjDef); ++i) {
        if (a[i] != b[i]) {
            ADD_FAILURE() << "byte " << i << ": " << int(a[i]) << " instead of " << int(b[i]);
            return;
        }
    }
}

// A project: a survey vessel (1) with a ROV (2) linked to it, a towed fish
// (3), a pipe bundle (4) linked to the ROV, and the Earth.
class ObjDefListTest : public ::testing::Test {
protected:
    // The Earth goes in last because tests reach it through GetTail. Node ids and node numbers
    // differ on purpose: observations and refNodeId use ids such as 201, links use numbers such as
    // 3. Nodes 501 and 502 have objectId 0, so they belong to no object.
    void SetUp() override {
        objects.AddTail(Obj(1, 10, 101));
        objects.AddTail(Obj(2, 11, 201));
        objects.AddTail(Obj(3, 14, 301));
        objects.AddTail(Obj(4, 13, 401));
        sObjDef earth = Obj(-2, 0);
        // Derives the kind from the id: -2 turns the 0 passed above into 101, which LookUps checks
        // on the tail record.
        sObjDef::UpdateKind(earth);
        objects.AddTail(earth);
        nodes.AddTail(Node(101, 1, 1, 4));
        nodes.AddTail(Node(102, 2, 1, 3));
        nodes.AddTail(Node(201, 3, 2, 4));
        nodes.AddTail(Node(301, 4, 3, 4));
        nodes.AddTail(Node(401, 5, 4, 3));
        nodes.AddTail(Node(501, 6, 0, 2));   // fixed node ashore
        nodes.AddTail(Node(502, 7, 0, 5));   // satellite
        AddLink(headers, 1, 3);               // vessel - ROV
        AddLink(headers, 5, 3);               // bundle - ROV
        // Numbers 1 and 2 are nodes 101 and 102, both of object 1, so this link must not make the
        // vessel its own neighbour.
        AddLink(headers, 1, 2);               // same object
        AddLink(headers, 2, 3);               // vessel - ROV again
    }
    CObjDefList objects;
    CNodeDefList nodes;
    CHdrList headers;
};

TEST_F(ObjDefListTest, LookUps) {
    EXPECT_EQ(IdOf(objects.FindById(3)), 3);
    EXPECT_EQ(objects.FindById(0), nullptr);
    EXPECT_EQ(objects.FindById(-2), nullptr);  // ids of 0 or less never match
    EXPECT_EQ(objects.KindOf(4), 13);
    // The Earth is in the list with kind 101, yet the lookup by id refuses -2, so the result is
    // the same -1 as for an unknown object.
    EXPECT_EQ(objects.KindOf(-2), -1);
    EXPECT_EQ(objects.GetTail()->kind, 101);
    EXPECT_EQ(objects.RefNodeIdOf(2), 201);
    EXPECT_EQ(objects.RefNodeIdOf(9), -1);
    EXPECT_TRUE(objects.IsReferenceNode(301));
    EXPECT_FALSE(objects.IsReferenceNode(102));
    EXPECT_FALSE(objects.IsReferenceNode(-1));
    EXPECT_TRUE(objects.IsReferenceNode(0));  // the Earth has none
    EXPECT_EQ(objects.CountKind(13), 1);
    EXPECT_EQ(IdOf(objects.FirstPipeBundle()), 4);
    EXPECT_EQ(IdOf(objects.MasterVessel()), 1);

    // Compares pointers: the result is the node inside the list passed in, not a copy, and so
    // lives no longer than that list.
    EXPECT_EQ(objects.ReferenceNodeOfObject(2, &nodes), nodes.FindById(201));
    EXPECT_EQ(objects.ReferenceNodeOfObject(2, nullptr), nullptr);
    EXPECT_EQ(objects.ReferenceNodeOfObject(9, &nodes), nullptr);
    EXPECT_EQ(IdOf(objects.ObjectOfNode(401, &nodes)), 4);
    EXPECT_EQ(objects.ObjectOfNode(501, &nodes), nullptr);
    EXPECT_EQ(objects.ObjectOfNode(0, &nodes), nullptr);

    // ObjectOfSystem goes on past observations whose node leads to no object. For system 7 it
    // passes nodes -1, 501 and 999 and stops at 301, which belongs to object 3. System 8 has just
    // the satellite 502, so it ends with null.
    CObsDefList obs;
    obs.AddTail(Obs(1, 7, -1));
    obs.AddTail(Obs(2, 7, 501));   // fixed node: skipped
    obs.AddTail(Obs(3, 7, 999));   // no such node: skipped
    obs.AddTail(Obs(4, 7, 301));
    obs.AddTail(Obs(5, 8, 502));
    EXPECT_EQ(IdOf(objects.ObjectOfSystem(7, &obs, &nodes)), 3);
    EXPECT_EQ(objects.ObjectOfSystem(8, &obs, &nodes), nullptr);
    EXPECT_EQ(objects.ObjectOfSystem(0, &obs, &nodes), nullptr);
    EXPECT_EQ(objects.ObjectOfSystem(7, nullptr, &nodes), nullptr);
    // The overload taking a system gives the same answer as the one taking its systemId, and a
    // null system gives null.
    sSysDef system{};
    system.systemId = 7;
    EXPECT_EQ(IdOf(objects.ObjectOfSystem(&system, &obs, &nodes)), 3);
    EXPECT_EQ(objects.ObjectOfSystem(static_cast<const sSysDef*>(nullptr), &obs, &nodes), nullptr);

    // The "x" is there to show that old contents of the output vector are dropped. The ids that
    // come back leave out the Earth, whose id is not positive.
    std::vector<std::string> names{"x"};
    std::vector<std::int32_t> ids;
    objects.GetNamesAndIds(names, ids);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(names.front(), "Object 1");
}

TEST_F(ObjDefListTest, VesselIndices) {
    // An empty list gives the lowest int32, not -1, so a caller cannot rely on -1 alone as the
    // sign that no index is set.
    EXPECT_EQ(CObjDefList().MaxVesselIndex(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(objects.MinVesselIndex(), -1);
    EXPECT_EQ(objects.MaxVesselIndex(), -1);
    // Objects 1 and 4 and the Earth keep -1. The minimum must pass over them and give 2; -1 comes
    // back when no record has an index, as just above.
    objects.FindById(2)->vesselIndex = 4;
    objects.FindById(3)->vesselIndex = 2;
    EXPECT_EQ(objects.MinVesselIndex(), 2);
    EXPECT_EQ(objects.MaxVesselIndex(), 4);
    EXPECT_EQ(IdOf(objects.FindByVesselIndex(4)), 2);
    // Three records hold -1 at this point, but -1 means unset and must not find one of them.
    EXPECT_EQ(objects.FindByVesselIndex(-1), nullptr);

    // The vectors run parallel, one entry per record in list order. The loop below takes its
    // length from before, so kinds and ids need at least as many entries.
    struct Case {
        const char* name;
        std::vector<std::int32_t> before;
        std::vector<std::int32_t> kinds;
        std::vector<std::int32_t> ids;
        std::vector<std::int32_t> after;
    };
    // An index is valid from 0 to count - 1. With three records, {0, 0, 5} keeps the first 0 and
    // turns the repeat and the 5 into -1. If no index is valid, the master vessel gets 0 and the
    // others count up from 1 in list order: {5, 7, 9} with the vessel second becomes {1, 0, 2}.
    // Without a vessel the first record is the master, giving {0, 1, 2}; there the 3s are already
    // out of range.
    const Case cases[] = {
        {"valid", {2, 0, 1}, {0, 0, 0}, {1, 2, 3}, {2, 0, 1}},
        {"duplicates and out of range", {0, 0, 5}, {0, 0, 0}, {1, 2, 3}, {0, -1, -1}},
        {"none valid, vessel of id 1 second", {5, 7, 9}, {3, 0, 0}, {4, 1, 2}, {1, 0, 2}},
        {"none valid, first vessel", {-1, -1, -1}, {3, 10, 0}, {4, 5, 6}, {1, 0, 2}},
        {"none valid, no vessel", {-1, 3, 3}, {3, 3, 3}, {4, 5, 6}, {0, 1, 2}},
        {"single record", {7}, {3}, {4}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjDefList list;
        for (std::size_t i = 0; i < c.before.size(); ++i) list.AddTail(Obj(c.ids[i], c.kinds[i], 0, c.before[i]));
        list.RenumberVesselIndices();
        std::vector<std::int32_t> after;
        for (const sObjDef& o : list) after.push_back(o.vesselIndex);
        EXPECT_EQ(after, c.after);
    }
    // Without a vessel the master is the first record.
    CObjDefList noVessel;
    noVessel.AddTail(Obj(7, 3));
    noVessel.AddTail(Obj(8, 3));
    EXPECT_EQ(IdOf(noVessel.MasterVessel()), 7);
    EXPECT_EQ(CObjDefList().MasterVessel(), nullptr);
}

TEST_F(ObjDefListTest, LinkedAndObservingObjects) {
    // Objects are counted, not links: the vessel reaches the ROV through both 1-3 and 2-3 but
    // counts once. Seen from the vessel, the link 1-2 stays inside object 1, which leaves the ROV
    // alone.
    EXPECT_EQ(objects.CountLinkedObjects(2, nodes, headers), 2);  // vessel and bundle
    EXPECT_EQ(objects.CountLinkedObjects(1, nodes, headers), 1);
    EXPECT_EQ(objects.CountLinkedObjects(3, nodes, headers), 0);
    CHdrList noLinks;
    EXPECT_EQ(objects.CountLinkedObjects(2, nodes, noLinks), 0);

    CObjDefList result;
    // Object 3 is put in beforehand to show that the last argument false empties the result first;
    // with true the selection is added to what is there.
    result.AddTail(Obj(3, 14));
    EXPECT_TRUE(CObjDefList::CopyLinkedObjects(result, 2, objects, nodes, headers, false));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{1, 4}));  // the vessel once
    // Object 9 does not exist, so nothing is found, and in append mode the earlier contents stay
    // untouched.
    EXPECT_FALSE(CObjDefList::CopyLinkedObjects(result, 9, objects, nodes, headers, true));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{1, 4}));
    // In replace mode the result is emptied even when the selection fails, so a caller loses the
    // old contents although false is returned.
    EXPECT_FALSE(CObjDefList::CopyLinkedObjects(result, 2, CObjDefList(), nodes, headers, false));
    EXPECT_TRUE(result.IsEmpty());

    // The bundle and what is linked to it.
    result.AddTail(Obj(2, 11));
    // The ROV is linked to the bundle but already in the result, so appending adds just object 4.
    // Starting afresh, the next call lists the bundle first and then its link, hence {4, 2}.
    EXPECT_TRUE(CObjDefList::CopyPipeBundlesWithLinks(result, objects, nodes, headers, true));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{2, 4}));
    EXPECT_TRUE(CObjDefList::CopyPipeBundlesWithLinks(result, objects, nodes, headers, false));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{4, 2}));
    // Both objects are already present. The return value tells whether something was added, not
    // whether a bundle exists.
    EXPECT_FALSE(CObjDefList::CopyPipeBundlesWithLinks(result, objects, nodes, headers, true));

    CObsDefList obs;
    obs.AddTail(Obs(1, 1, 501, 201));   // from a fixed node: not counted
    obs.AddTail(Obs(2, 1, 401, 201));   // bundle (constrained node) observes the ROV
    obs.AddTail(Obs(3, 1, 301, 201));   // towed fish (variable node) observes the ROV
    obs.AddTail(Obs(4, 1, 101, 0));     // one node only
    obs.AddTail(Obs(5, 1, 102, 101));   // within the vessel
    // The second argument is the id of the observing object, with 0 for whichever comes first.
    // Observation 1 starts at a fixed node and is passed over, so observation 2 gives node 401;
    // asking for object 3 gives 301 from observation 3.
    EXPECT_EQ(objects.NodeObservingObject(2, 0, obs, nodes), 401);
    EXPECT_EQ(objects.NodeObservingObject(2, 3, obs, nodes), 301);
    // -1 means that the objects are known but no such observation exists; 0 further down means
    // that an object is not in the list. Callers have to tell the two apart.
    EXPECT_EQ(objects.NodeObservingObject(2, 1, obs, nodes), -1);
    EXPECT_EQ(objects.NodeObservingObject(1, 0, obs, nodes), -1);
    EXPECT_EQ(objects.NodeObservingObject(9, 0, obs, nodes), 0);   // not in the list
    EXPECT_EQ(objects.NodeObservingObject(2, 9, obs, nodes), 0);   // from-object not in the list
    EXPECT_EQ(CObjDefList().NodeObservingObject(2, 0, obs, nodes), 0);

    // The observers come in the order of the observations, bundle before towed fish, not in the
    // order of the object list, where 3 stands before 4.
    EXPECT_TRUE(CObjDefList::CopyObservingObjects(result, 2, objects, nodes, obs, false));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{4, 3}));
    EXPECT_FALSE(CObjDefList::CopyObservingObjects(result, 1, objects, nodes, obs, false));
    CObjDefList single;
    // The source list holds the observed ROV but neither of its observers, so there is no record
    // to copy and the call fails.
    single.AddTail(Obj(2, 11));
    EXPECT_FALSE(CObjDefList::CopyObservingObjects(result, 2, single, nodes, obs, false));

    EXPECT_TRUE(CObjDefList::AddObjectsOfKind(result, 13, objects, false));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{4}));
    EXPECT_FALSE(CObjDefList::AddObjectsOfKind(result, 13, objects, true));
    // A list may select into itself.
    CObjDefList self(&objects);
    // Source and target are the same list here. The matching records have to be gathered before
    // the target is emptied, or object 3 would be gone before it could be copied.
    EXPECT_TRUE(CObjDefList::AddObjectsOfKind(self, 14, self, false));
    EXPECT_EQ(Ids(self), (std::vector<std::int32_t>{3}));
}

TEST_F(ObjDefListTest, SharedHeightAndPressureSettings) {
    // With -1 in entry 0 of the other records, the 17 of object 3 makes it the one the search
    // picks. Entry 9 is checked as well to show that more than the first entry is carried over.
    for (sObjDef& o : objects) o.heightBlock[0] = -1;
    objects.FindById(3)->heightBlock[0] = 17;
    objects.FindById(3)->heightBlock[9] = 4;
    EXPECT_EQ(objects.CopyHeightBlock(nullptr), 1);
    for (const sObjDef& o : objects) {
        EXPECT_EQ(o.heightBlock[0], 17);
        EXPECT_EQ(o.heightBlock[9], 4);
    }
    // Without a height reference anywhere the last record is the master.
    for (sObjDef& o : objects) std::fill(std::begin(o.heightBlock), std::end(o.heightBlock), -1);
    objects.GetTail()->heightBlock[5] = 8;
    objects.CopyHeightBlock(nullptr);
    EXPECT_EQ(objects.GetHead()->heightBlock[5], 8);
    // A master passed in replaces the search and need not be in the list. Its entry 5 is 0, which
    // overwrites the 8 spread just before.
    const sObjDef master = Obj(99, 0);
    objects.CopyHeightBlock(&master);
    EXPECT_EQ(objects.GetHead()->heightBlock[5], 0);
    EXPECT_EQ(CObjDefList().CopyHeightBlock(nullptr), 0);

    EXPECT_EQ(objects.CopyPressureSettings(nullptr), 0);  // all at their defaults
    // Object 2 is now the one record that differs from the defaults, so the search settles on it
    // and its four pressure fields go to the whole list.
    sObjDef* two = objects.FindById(2);
    two->pressureOption = 1;
    two->atmosphericPressure = 1.02f;
    two->pressureSwitch = 1;
    two->waterDensity = 1025.0f;
    EXPECT_EQ(objects.CopyPressureSettings(nullptr), 1);
    for (const sObjDef& o : objects) {
        EXPECT_EQ(o.pressureOption, 1);
        EXPECT_EQ(o.atmosphericPressure, 1.02f);
        EXPECT_EQ(o.pressureSwitch, 1);
        EXPECT_EQ(o.waterDensity, 1025.0f);
    }
    // Default settings do get copied when the master is given explicitly: the density falls from
    // 1025 back to 1000 and the result is 1, unlike the search above, which found nothing to copy
    // and returned 0.
    sObjDef defaults = Obj(98, 0);
    EXPECT_EQ(objects.CopyPressureSettings(&defaults), 1);
    EXPECT_EQ(objects.GetHead()->waterDensity, 1000.0f);
}

TEST_F(ObjDefListTest, NormalisesAgainstTheHeaderRecords) {
    CHdrList h;
    // A 197 payload as laid out here: key at 0, kind at 4 and a float at 12. The key is matched
    // with the object id.
    auto add197 = [&](std::int32_t key, std::int32_t kind, float value) {
        std::uint8_t p[16] = {};
        std::memcpy(p, &key, 4);
        std::memcpy(p + 4, &kind, 4);
        std::memcpy(p + 12, &value, 4);
        h.AddRecord(197, sizeof p, p, -1);
    };
    // A 213 payload as laid out here: key at 0 and the value for ref1 at 28.
    auto add213 = [&](std::int32_t key, std::int32_t ref) {
        std::uint8_t p[32] = {};
        std::memcpy(p, &key, 4);
        std::memcpy(p + 28, &ref, 4);
        h.AddRecord(213, sizeof p, p, -1);
    };
    CObjDefList list;
    sObjDef vessel = Obj(1, 3, 0);       // becomes a vessel through its 197
    vessel.vesselState = -1;
    vessel.ref1 = 5;
    vessel.waterDensity = 0.0f;
    vessel.listB[0] = 1000001;
    vessel.listB[1] = 5;
    vessel.listB[2] = 1000003;
    list.AddTail(vessel);
    sObjDef streamer = Obj(250, 0);      // kind 0 without a 197: derived
    streamer.listC[0] = 9;
    streamer.listB[0] = 2000000;
    list.AddTail(streamer);
    // Starts with ref1 4 but has no 213, so the reference is reset to -1; lacking a 197, it also
    // ends with vesselState -1.
    sObjDef plain = Obj(3, 10);          // a vessel without header records
    plain.ref1 = 4;
    list.AddTail(plain);
    sObjDef unsetRef = Obj(4, 0);        // vessel with both records, ref1 -1
    list.AddTail(unsetRef);
    add197(1, 10, 2.5f);
    add213(1, 77);
    add197(1, 3, 9.0f);                  // only the first of a key counts
    add197(4, 0, 1.5f);
    add213(4, 88);
    // The kind 0 in this record does not settle the matter: object 250 still ends with kind 1,
    // derived from its id, and with vesselState -1.
    add197(250, 0, 0.0f);
    h.AddRecord(197, 2, nullptr, -1);    // too short for a key
    list.NormaliseWithHeaders(h);

    const sObjDef& v = *list.FindById(1);
    // The 197 replaces the kind 3 the record came with, and its float becomes vesselValue. The
    // second 197 for key 1 would have brought back kind 3 and a value of 9.
    EXPECT_EQ(v.kind, 10);
    EXPECT_EQ(v.vesselState, 0);
    EXPECT_EQ(v.vesselValue, 2.5);
    EXPECT_EQ(v.ref1, 77);
    // A density of 0 counts as unset and is replaced by the default of 1000.
    EXPECT_EQ(v.waterDensity, 1000.0f);
    // An empty listC is filled from listB with 2 added to each code carried over. 1000001 becomes
    // 1000003, the 5 is dropped, and 1000003 becomes 1000005; the results close up, leaving no gap
    // where the 5 stood.
    EXPECT_EQ(std::vector<std::int32_t>(v.listC, v.listC + 4), (std::vector<std::int32_t>{1000003, 1000005, 0, 0}));

    const sObjDef& s = *list.FindById(250);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.vesselState, -1);
    EXPECT_EQ(s.ref1, -1);
    EXPECT_EQ(s.listC[0], 9);  // not empty: kept

    const sObjDef& p = *list.FindById(3);
    EXPECT_EQ(p.vesselState, -1);
    EXPECT_EQ(p.ref1, -1);

    const sObjDef& u = *list.FindById(4);
    EXPECT_EQ(u.kind, 0);
    EXPECT_EQ(u.vesselState, 0);
    EXPECT_EQ(u.vesselValue, 1.5);
    // A 213 replaces a reference that is set, as 5 became 77 above, but does not fill one that is
    // unset, so the 88 is ignored.
    EXPECT_EQ(u.ref1, -1);  // -1 stays -1

    // A code at the top of the range is carried without overflow.
    CObjDefList top;
    sObjDef t = Obj(5, 3);
    t.listB[0] = std::numeric_limits<std::int32_t>::max();
    top.AddTail(t);
    top.NormaliseWithHeaders(h);
    // Adding 2 to 2147483647 wraps round to -2147483647. Done in signed arithmetic this would be
    // undefined behaviour in C++, so the addition must not be a plain int32 one.
    EXPECT_EQ(top.GetHead()->listC[0], std::numeric_limits<std::int32_t>::min() + 1);
}

TEST_F(ObjDefListTest, CompareAndCommandBuffer) {
    CObjDefList copy(&objects);
    EXPECT_EQ(objects.Compare(copy), 999);  // the Earth's id is not positive
    CObjDefList positive;
    CObjDefList::AddObjectsOfKind(positive, 10, objects, false);
    CObjDefList::AddObjectsOfKind(positive, 11, objects, true);
    CObjDefList reversed;
    // The same two records in the opposite order compare equal, so Compare pairs them without
    // regard to position. A difference in one field then gives -1, while 999 is kept apart for ids
    // that are not positive.
    reversed.AddTail(*positive.GetTail());
    reversed.AddTail(*positive.GetHead());
    EXPECT_EQ(positive.Compare(reversed), 0);
    reversed.GetHead()->mode = 6;
    EXPECT_EQ(positive.Compare(reversed), -1);

    MemoryCommandBuffer buffer;
    // AddBlock returns an index, while the list's methods take the block number, which is one
    // higher.
    const int block = buffer.AddBlock(20, objects.GetCount() * 384, 384) + 1;
    // The buffer carries records unchanged, so version 1 must come back as 1. WriteToFile behaves
    // differently and stamps the current version.
    objects.GetHead()->version = 1;  // records go through as they are
    ASSERT_TRUE(objects.WriteToIpc(buffer, block));
    CObjDefList read;
    ASSERT_TRUE(read.ReadFromIpc(buffer, block));
    ASSERT_EQ(read.GetCount(), objects.GetCount());
    for (std::size_t i = 0; i < read.GetCount(); ++i) ExpectSameBytes(*read.GetAt(i), *objects.GetAt(i));
    EXPECT_EQ(read.GetHead()->version, 1);

    MemoryCommandBuffer wrong;
    const int index = wrong.AddBlock(20, 1424, 1424);
    // One record is announced so that the refusal comes from its size of 1424 instead of 384, not
    // from an empty block.
    wrong.SetRecordCount(index, 1);
    CObjDefList none;
    EXPECT_FALSE(none.ReadFromIpc(wrong, index + 1));
    EXPECT_TRUE(none.IsEmpty());
}

// ---- block file: the five layouts ----

// Writes the ten int32 start, start + 1, ... at `offset`.
void PutList(std::vector<std::uint8_t>& r, std::size_t offset, std::int32_t start) {
    for (int i = 0; i < 10; ++i) PutLE<std::int32_t>(r, offset + 4 * i, start + i);
}

// The in-memory counterpart of PutList: the same start value must give the same ten entries.
// Taking the array by reference makes the compiler reject a list of another length.
void SetList(std::int32_t (&list)[10], std::int32_t start) {
    for (int i = 0; i < 10; ++i) list[i] = start + i;
}

// The fields every old layout has.
void PutCommon(std::vector<std::uint8_t>& r, std::int32_t id, const char* name, std::int32_t refNode) {
    PutLE<std::int32_t>(r, 8, id);
    // No terminator is written; the zero-filled buffer supplies it for shorter names. The field
    // runs from 12 to 47, so a name of 36 characters fills it exactly and ends where the reference
    // node begins.
    std::memcpy(r.data() + 12, name, std::strlen(name));
    PutLE<std::int32_t>(r, 48, refNode);
}

sObjDef ExpectedCommon(std::int32_t id, const char* name, std::int32_t refNode) {
    // Holds the values a converted record must have where its old layout stores nothing, such as
    // -1 for references and indices. Size and version are those of the current record, whatever
    // the source said. Init is not called here, so the expectation does not depend on its
    // defaults.
    sObjDef e{};
    e.recordSize = 384;
    e.version = 5;
    e.ref1 = e.ref2 = e.ref3 = e.ref4 = -1;
    e.vesselIndex = e.order2 = -1;
    e.mode = 5;
    e.atmosphericPressure = 1.01325f;
    e.waterDensity = 1000.0f;
    e.id = id;
    std::memcpy(e.name, name, std::strlen(name));
    e.refNodeId = refNode;
    return e;
}

// Version 2 (29296 bytes): no flags, no settings beyond the vessel index.
std::vector<std::uint8_t> RecordV2(std::int32_t headerVersion, std::int32_t headerSize) {
    // The header values are parameters because tests pass ones that do not fit this layout; the
    // body is the same in any case.
    std::vector<std::uint8_t> r(29296, 0);
    PutLE<std::int32_t>(r, 0, headerSize);
    r[4] = static_cast<std::uint8_t>(headerVersion);
    r[6] = 0x77;  // not a flag byte in this layout
    r[7] = 0x78;
    PutCommon(r, 301, "Gun array", 3001);
    PutList(r, 28056, 100);
    PutList(r, 28096, 200);
    PutList(r, 28136, 300);
    // The height bytes are made non-zero so that a conversion copying them into the record fails
    // the byte comparison. They end at 29251, and in this layout four unused bytes follow before
    // the references at 29256.
    std::memset(r.data() + 28192, 0xAA, 16 + 1044);  // legacy height data: not taken over
    for (int i = 0; i < 4; ++i) PutLE<std::int32_t>(r, 29256 + 4 * i, 11 + i);
    PutLE<double>(r, 29272, 1.5);
    PutLE<double>(r, 29280, 2.5);
    PutLE<std::int32_t>(r, 29288, 3);
    PutLE<std::int32_t>(r, 29292, 4);
    return r;
}

sObjDef ExpectedV2() {
    sObjDef e = ExpectedCommon(301, "Gun array", 3001);
    SetList(e.listA, 100);
    SetList(e.listB, 200);
    SetList(e.listC, 300);
    e.ref1 = 11;
    e.ref2 = 12;
    e.ref3 = 13;
    e.ref4 = 14;
    e.vesselValue = 1.5;
    e.value2 = 2.5;
    e.vesselIndex = 3;
    e.order2 = 4;
    e.kind = 2;  // derived from the id
    return e;
}

// Versions 3 (29432 bytes) and 4 (1424 bytes): every field but the height.
struct LayoutOffsets {
    // Byte offsets within a record. Where an entry covers several neighbours (lists, refs, values,
    // listE, extra), it gives the first of them, and RecordV34 steps on from there.
    std::size_t size, lists, refs, values, vesselIndex, vesselState, listE, kind, pressure, pressureSwitch,
        waterDensity, extra, height;
};
constexpr LayoutOffsets kV3{29432, 28056, 29252, 29272, 29288, 29296, 29308, 29348, 29360, 29364, 29368, 29372, 28192};
// Version 4 has the version 3 fields in the same order. Up to refs they lie 28004 bytes earlier,
// from values on 28008, because version 3 has a four-byte gap that puts its doubles at 29272, a
// multiple of 8.
constexpr LayoutOffsets kV4{1424, 52, 1248, 1264, 1280, 1288, 1300, 1340, 1352, 1356, 1360, 1364, 188};

std::vector<std::uint8_t> RecordV34(int version, const LayoutOffsets& l, std::int32_t id) {
    std::vector<std::uint8_t> r(l.size, 0);
    PutLE<std::int32_t>(r, 0, static_cast<std::int32_t>(l.size));
    r[4] = static_cast<std::uint8_t>(version);
    r[5] = 0;
    r[6] = 0x11;
    r[7] = 0x22;
    PutCommon(r, id, "Streamer with a name of 36 chars!!!!", 4001);  // fills the field, no NUL
    // Start values depend on the version and on the list, giving 30, 60 and 90 for version 3 and
    // 40, 80 and 120 for version 4. A swapped list or a wrong offset thus yields visibly wrong
    // numbers.
    PutList(r, l.lists, 10 * version);
    PutList(r, l.lists + 40, 20 * version);
    PutList(r, l.lists + 80, 30 * version);
    std::memset(r.data() + l.height, 0xAA, 16 + 1044);
    for (int i = 0; i < 4; ++i) PutLE<std::int32_t>(r, l.refs + 4 * i, 21 + i);
    PutLE<double>(r, l.values, 3.5);
    PutLE<double>(r, l.values + 8, 4.5);
    PutLE<std::int32_t>(r, l.vesselIndex, 1);
    PutLE<std::int32_t>(r, l.vesselIndex + 4, 2);
    PutLE<std::int32_t>(r, l.vesselState, 7);
    PutLE<std::int32_t>(r, l.vesselState + 4, 8);
    PutLE<std::int32_t>(r, l.vesselState + 8, 9);
    PutList(r, l.listE, 500);
    PutLE<std::int32_t>(r, l.kind, 12);
    PutLE<std::int32_t>(r, l.kind + 4, 13);
    PutLE<std::int32_t>(r, l.kind + 8, 1);
    PutLE<float>(r, l.pressure, 1.013f);
    // Read as a little-endian int32, these four bytes would give -255 instead of 1.
    r[l.pressureSwitch] = 1;
    r[l.pressureSwitch + 1] = 0xFF;  // only the one byte is the switch
    r[l.pressureSwitch + 2] = 0xFF;
    r[l.pressureSwitch + 3] = 0xFF;
    PutLE<float>(r, l.waterDensity, 1025.5f);
    for (int i = 0; i < 5; ++i) PutLE<std::int32_t>(r, l.extra + 4 * i, 61 + i);
    return r;
}

sObjDef ExpectedV34(int version, std::int32_t id) {
    sObjDef e = ExpectedCommon(id, "", 4001);
    std::memcpy(e.name, "Streamer with a name of 36 chars!!!!", 36);
    e.flags1 = 0x11;
    e.flags2 = 0x22;
    SetList(e.listA, 10 * version);
    SetList(e.listB, 20 * version);
    SetList(e.listC, 30 * version);
    e.ref1 = 21;
    e.ref2 = 22;
    e.ref3 = 23;
    e.ref4 = 24;
    e.vesselValue = 3.5;
    e.value2 = 4.5;
    e.vesselIndex = 1;
    e.order2 = 2;
    e.vesselState = 7;
    e.mode = 8;
    e.mode2 = 9;
    SetList(e.listE, 500);
    // The stored kind is not 0, so it is kept; the kind is derived from the id where a layout has
    // none or the record holds 0.
    e.kind = 12;
    e.kind2 = 13;
    e.pressureOption = 1;
    e.atmosphericPressure = 1.013f;
    e.pressureSwitch = 1;
    e.waterDensity = 1025.5f;
    for (int i = 0; i < 5; ++i) e.extra[i] = 61 + i;
    return e;
}

// Version 5: the record as it is, but for the kind derived from the id.
sObjDef RecordV5() {
    sObjDef r = Obj(250, 0, 5001, 0);
    r.flags1 = 3;
    // This and the next fields are ones the old layouts do not fill. They must survive reading,
    // since a version 5 record is taken over whole.
    r.reserved228 = 0x1234;
    r.heightBlock[0] = 42;
    r.tail[3] = 6.25;
    r.extra[4] = 9;
    return r;
}

// The memory image serves directly as a version 5 file record, which holds as long as the struct's
// layout is the file's layout.
std::vector<std::uint8_t> Bytes(const sObjDef& o) {
    std::vector<std::uint8_t> b(sizeof o);
    std::memcpy(b.data(), &o, sizeof o);
    return b;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Leaves the file at offset 4, on the block header behind the leading block count, which is where
// ReadFromFile has to start. A negative declared size means the real payload size.
MemoryFile AtBlock5(const std::vector<std::uint8_t>& payload, std::int32_t declared = -1) {
    MemoryFile f(BlockFileBuilder().BlockWithSize(5, declared < 0 ? static_cast<std::int32_t>(payload.size()) : declared, payload).Bytes());
    f.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    return f;
}

TEST(ObjDefFile, Block5WithVersions2To5ReadsIntoCurrentRecords) {
    // Four record sizes follow one another in a single block, so a wrong size for one record would
    // shift the ones behind it.
    MemoryFile f = AtBlock5(Concat({RecordV2(2, 29296), RecordV34(3, kV3, 3), RecordV34(4, kV4, 4), Bytes(RecordV5())}));
    CObjDefList list;
    ASSERT_TRUE(list.ReadFromFile(f, true));
    ASSERT_EQ(list.GetCount(), 4u);
    ExpectSameBytes(*list.GetAt(0), ExpectedV2());
    ExpectSameBytes(*list.GetAt(1), ExpectedV34(3, 3));
    ExpectSameBytes(*list.GetAt(2), ExpectedV34(4, 4));
    sObjDef v5 = RecordV5();
    v5.kind = 1;
    ExpectSameBytes(*list.GetAt(3), v5);
    // The reader has consumed exactly the block's payload, neither stopping short nor reading on.
    EXPECT_EQ(f.GetPosition(), f.GetLength());
}

TEST(ObjDefFile, RecordHeadersThatMatchNoLayoutReadAsVersion2) {
    // Version 5 but the size of version 4: a 29296-byte version-2 record.
    MemoryFile mixed = AtBlock5(RecordV2(5, 1424));
    CObjDefList list;
    ASSERT_TRUE(list.ReadFromFile(mixed, true));
    ASSERT_EQ(list.GetCount(), 1u);
    // The mismatched version and size from the file do not survive: the result carries 5 and 384
    // like other converted records.
    sObjDef expected = ExpectedV2();
    ExpectSameBytes(*list.GetHead(), expected);

    // Without record headers every record is of version 2.
    MemoryFile plain = AtBlock5(Concat({RecordV2(0, 0), RecordV2(3, 29432)}));
    CObjDefList two;
    // With false the record headers are ignored. The second record claims version 3 and 29432
    // bytes but is still read as 29296 bytes of version 2.
    ASSERT_TRUE(two.ReadFromFile(plain, false));
    ASSERT_EQ(two.GetCount(), 2u);
    ExpectSameBytes(*two.GetAt(1), expected);
}

TEST(ObjDefFile, StopsAtUnreadableRecords) {
    // A version-4 record with a sub-version other than 0.
    std::vector<std::uint8_t> v4 = RecordV34(4, kV4, 4);
    v4[5] = 1;
    MemoryFile sub = AtBlock5(Concat({Bytes(RecordV5()), v4, Bytes(RecordV5())}));
    CObjDefList list;
    EXPECT_FALSE(list.ReadFromFile(sub, true));
    // Reading stops at the bad record. What was read before stays in the list despite the false
    // result, and the good record behind it is not reached.
    EXPECT_EQ(list.GetCount(), 1u);

    // A record that runs past the block's end is not completed from the
    // bytes behind it.
    std::vector<std::uint8_t> cut = Bytes(RecordV5());
    cut.resize(200);
    // The cut record lacks 184 bytes, and the next block has more than enough to fill them. The
    // reader must measure against the block's end, since the file itself would still deliver
    // bytes.
    MemoryFile past(BlockFileBuilder().Block(5, Concat({Bytes(RecordV5()), cut})).Block(40, 400, 0xEE).Bytes());
    past.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CObjDefList partial;
    EXPECT_FALSE(partial.ReadFromFile(past, true));
    EXPECT_EQ(partial.GetCount(), 1u);

    // A truncated file.
    MemoryFile truncated(BlockFileBuilder().Block(5, RecordV34(3, kV3, 3)).Truncate(100).Bytes());
    truncated.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CObjDefList none;
    EXPECT_FALSE(none.ReadFromFile(truncated, true));
    EXPECT_TRUE(none.IsEmpty());
    MemoryFile empty(BlockFileBuilder().Bytes());
    EXPECT_FALSE(none.ReadFromFile(empty, true));
}

TEST(ObjDefFile, WritesBlock5AsVersion5) {
    CObjDefList list;
    list.AddTail(RecordV5());
    list.AddTail(Obj(2, 0));
    // Wrong header values are set to show that WriteToFile corrects them in the list's own
    // records, not just in the bytes written; the loop below checks the list itself.
    list.GetHead()->version = 3;
    list.GetHead()->subVersion = 2;
    list.GetTail()->recordSize = 0;
    MemoryFile f;
    const std::int32_t count = 1;
    f.Write(&count, 4);
    ASSERT_TRUE(list.WriteToFile(f));
    // Four bytes of block count, an eight-byte block header and two records of 384 bytes make 780.
    EXPECT_EQ(f.GetLength(), 4u + 8 + 2 * 384);
    for (const sObjDef& o : list) {
        EXPECT_EQ(o.recordSize, 384);
        EXPECT_EQ(o.version, 5);
        EXPECT_EQ(o.subVersion, 0);
    }
    ASSERT_TRUE(BlockFile::FindBlock(f, 5));
    CObjDefList read;
    ASSERT_TRUE(read.ReadFromFile(f, true));
    ASSERT_EQ(read.GetCount(), 2u);
    sObjDef first = *list.GetHead();
    // Writing leaves kind 0 as it is. Reading turns it into 1 for id 250, whereas for id 2 it
    // remains 0, so the tail needs no such adjustment.
    first.kind = 1;  // derived on reading
    ExpectSameBytes(*read.GetHead(), first);
    ExpectSameBytes(*read.GetTail(), *list.GetTail());
}

TEST(ObjDefFile, StandaloneConvertersOfTheOldestLayouts) {
    // Version 1: as version 2 without the vessel index and its neighbour.
    std::vector<std::uint8_t> v1 = RecordV2(0, 0);
    // Cuts off the last eight bytes, which hold vesselIndex and order2; the converter must then
    // supply -1 for both.
    v1.resize(29288);
    sObjDef out{};
    // The legacy height data are handed out separately through this optional argument, as the
    // converted record does not take them over. Later calls leave it out.
    sObjLegacyHeight height{};
    ASSERT_TRUE(CObjDefList::ConvertOldRecord(1, v1.data(), v1.size(), out, &height));
    sObjDef expected = ExpectedV2();
    expected.vesselIndex = -1;
    expected.order2 = -1;
    ExpectSameBytes(out, expected);
    EXPECT_EQ(height.head[0], 0xAA);
    EXPECT_EQ(height.body[1043], 0xAA);

    // Version 0: id, name and reference node at the front, the first entry
    // of each list near the end.
    std::vector<std::uint8_t> v0(28060, 0);
    // Id, name and reference node lie eight bytes earlier than in the layouts from version 2 on,
    // which start with a record header.
    PutLE<std::int32_t>(v0, 0, 402);
    std::memcpy(v0.data() + 4, "Fish", 4);
    PutLE<std::int32_t>(v0, 40, 77);
    PutLE<std::int32_t>(v0, 28048, 1000001);
    PutLE<std::int32_t>(v0, 28056, 2000001);
    ASSERT_TRUE(CObjDefList::ConvertOldRecord(0, v0.data(), v0.size(), out));
    sObjDef e0 = ExpectedCommon(402, "Fish", 77);
    e0.listA[0] = 1000001;
    e0.listB[0] = 2000001;
    // Derived, not stored: the 2000001 in listB plus 2.
    e0.listC[0] = 2000003;
    e0.kind = 3;
    ExpectSameBytes(out, e0);

    // Version 4's legacy height data lie near the front.
    std::vector<std::uint8_t> v4 = RecordV34(4, kV4, 4);
    // The 16-byte head starts at 188 and the 1044-byte body at 204, so these two bytes are the
    // very first and very last of the height data.
    v4[188] = 0x01;
    v4[204 + 1043] = 0x02;
    ASSERT_TRUE(CObjDefList::ConvertOldRecord(4, v4.data(), v4.size(), out, &height));
    EXPECT_EQ(height.head[0], 0x01);
    EXPECT_EQ(height.body[1043], 0x02);

    EXPECT_FALSE(CObjDefList::ConvertOldRecord(2, v1.data(), v1.size(), out));  // wrong size
    // Version 5 is the current layout and is refused here even with its proper size of 384;
    // ReadFromFile takes such records over itself.
    EXPECT_FALSE(CObjDefList::ConvertOldRecord(5, v1.data(), 384, out));
    EXPECT_FALSE(CObjDefList::ConvertOldRecord(1, nullptr, 29288, out));
}

}  // namespace
