/*
 * Checks the list of sNodeDef records: look-ups, the ties between nodes and objects, coincident
 * points, selections into other lists, sorting, a combo box, and storage in command buffers and
 * block files. Many tests share a fixture of seven nodes, two objects and a few nodes that belong
 * to none. Links and dredging data are written as raw bytes into header records, from which the
 * node list picks node numbers and turns them into nodes. Point comparisons use a tolerance that
 * depends on the process-wide unit, so the unit library is reset before distances are judged.
 */
#include "project/definitions/NodeDef.h"

#include "platform/units/UnitLibrary.h"
#include "project/common/FixedText.h"
#include "platform/ui/ComboBoxRecorder.h"
#include "project/definitions/ObjDefList.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using Orv::Project::FieldText;
using Orv::Project::MemoryFile;
using Orv::Project::SetFieldText;

namespace {

// The record starts out as zeros, so unitsSet is 0 and the reader will treat its units as not
// chosen. The name is built from the id, which the combo box test relies on.
sNodeDef Node(std::int32_t id, std::int32_t number, std::int32_t object, std::int32_t type, double x = 1.0,
              double y = 2.0, double z = 3.0) {
    sNodeDef n{};
    n.id = id;
    n.number = number;
    n.objectId = object;
    n.type = type;
    n.x = x;
    n.y = y;
    n.z = z;
    SetFieldText(n.name, "Node " + std::to_string(id));
    return n;
}

// Init runs first, so that the id and reference node set after it are the ones that stand.
sObjDef Obj(std::int32_t id, std::int32_t refNode) {
    sObjDef o{};
    sObjDef::Init(o);
    o.id = id;
    o.refNodeId = refNode;
    return o;
}

// Ids come in list order, so comparing them checks the order of a result as well as its members.
std::vector<std::int32_t> Ids(const CNodeDefList& list) {
    std::vector<std::int32_t> ids;
    for (const sNodeDef& n : list) ids.push_back(n.id);
    return ids;
}

// A failed look-up becomes 0 and fails the comparison instead of stopping the run on a null
// pointer.
std::int32_t IdOf(const sNodeDef* n) { return n ? n->id : 0; }

// A link record, type 230, holds two node numbers, not ids, at bytes 0 and 4 of its payload.
void AddLink(CHdrList& headers, std::int32_t a, std::int32_t b) {
    std::uint8_t payload[112] = {};
    std::memcpy(payload, &a, 4);
    std::memcpy(payload + 4, &b, 4);
    headers.AddRecord(230, 112, payload, -1);
}

// The unit library is process-wide: each test starts and ends with the
// defaults (metre).
class NodeDefListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orv::Platform::Units::ResetUnitLibrary();
        // Ids here are 10000 plus the node number, which the look-ups by number depend on.
        nodes.AddTail(Node(10001, 1, 1, 4, 0.0, 0.0, 0.0));   // vessel 1's origin
        nodes.AddTail(Node(10002, 2, 1, 4, 1.0, 2.0, 3.0));
        nodes.AddTail(Node(10003, 3, 1, 3, 5.0, 2.0005, 3.0));  // within 1 mm of 10002 on y and z
        nodes.AddTail(Node(10004, 4, 2, 4, 1.0, 2.0, 3.0));   // same place, other object
        nodes.AddTail(Node(10005, 5, 2, 4, 7.0, 8.0, 9.0));
        nodes.AddTail(Node(10006, 6, 0, 2));                  // fixed node ashore
        sNodeDef sv = Node(10007, 7, 0, 5);
        sv.vehicleNumber = 12;
        nodes.AddTail(sv);
        objects.AddTail(Obj(1, 10001));
        // The reference node of object 2 is not at the origin, unlike that of object 1, so the two
        // ways of finding a reference can be told apart.
        objects.AddTail(Obj(2, 10005));
    }
    void TearDown() override { Orv::Platform::Units::ResetUnitLibrary(); }
    // Google Test builds a new fixture object for each test, so a test may change these lists
    // freely.
    CNodeDefList nodes;
    CObjDefList objects;
};

TEST_F(NodeDefListTest, LookUps) {
    EXPECT_EQ(IdOf(nodes.FindById(10003)), 10003);
    EXPECT_EQ(nodes.FindById(0), nullptr);
    EXPECT_EQ(IdOf(nodes.FindByNumber(5)), 10005);
    EXPECT_EQ(nodes.FindByNumber(0), nullptr);
    EXPECT_EQ(nodes.FindByNumber(-1), nullptr);
    EXPECT_EQ(nodes.IdOfNumber(3), 10003);
    EXPECT_EQ(nodes.IdOfNumber(10003), 10003);  // reduced to number 3
    // Whole multiples of 10000 are dropped: 20005 gives number 5, while 10000 leaves 0, which is
    // no node number.
    EXPECT_EQ(nodes.IdOfNumber(20005), 10005);
    EXPECT_EQ(nodes.IdOfNumber(10000), -1);
    EXPECT_EQ(nodes.IdOfNumber(99), -1);
    EXPECT_EQ(nodes.CountObject(1), 3);
    EXPECT_EQ(nodes.CountObject(3), 0);
    // Object 0 means no object and gives -1, whereas object 3 is merely without nodes and gives 0.
    EXPECT_EQ(nodes.CountObject(0), -1);
    EXPECT_EQ(nodes.ObjectOf(10004), 2);
    EXPECT_EQ(nodes.ObjectOf(0), -1);
    EXPECT_EQ(nodes.ObjectOf(1), -1);
    EXPECT_EQ(nodes.VehicleNumberOf(10007), 12);
    // A node that is no satellite gives -1, though its vehicleNumber field is 0. Id 0 gives 0
    // instead, so a caller has to tell these answers apart.
    EXPECT_EQ(nodes.VehicleNumberOf(10002), -1);
    EXPECT_EQ(nodes.VehicleNumberOf(0), 0);
    EXPECT_EQ(nodes.VehicleNumberOf(5), -1);
    // These types lead from vehicle 12 to its node of type 5. Type 24 does not, although the
    // vehicle exists, and vehicle 13 has no node.
    for (std::int32_t type : {20, 21, 22, 23, 33}) EXPECT_EQ(nodes.SatelliteNodeFor(12, type), 10007) << type;
    EXPECT_EQ(nodes.SatelliteNodeFor(12, 24), -1);
    EXPECT_EQ(nodes.SatelliteNodeFor(13, 20), -1);
}

TEST_F(NodeDefListTest, OriginAndReferenceNodes) {
    EXPECT_TRUE(nodes.IsOriginNode(10001));
    EXPECT_FALSE(nodes.IsOriginNode(10002));
    EXPECT_FALSE(nodes.IsOriginNode(0));
    // The origin test is exact and does not use the millimetre tolerance of the coincidence
    // search.
    nodes.FindById(10001)->z = 0.0000001;  // close is not the origin
    EXPECT_FALSE(nodes.IsOriginNode(10001));
    EXPECT_EQ(nodes.OriginNodeOfObject(1), nullptr);
    // The checks below need node 10001 at the exact origin again.
    nodes.FindById(10001)->z = 0.0;
    EXPECT_EQ(IdOf(nodes.OriginNodeOfObject(1)), 10001);
    EXPECT_EQ(nodes.OriginNodeOfObject(2), nullptr);
    EXPECT_EQ(nodes.OriginNodeOfObject(0), nullptr);

    EXPECT_EQ(IdOf(nodes.ReferenceNodeOf(10001, &objects)), 10001);  // itself at the origin
    EXPECT_EQ(IdOf(nodes.ReferenceNodeOf(10002, &objects)), 10001);
    // Node 10005 is found through the object's refNodeId, although it lies at 7, 8, 9.
    EXPECT_EQ(IdOf(nodes.ReferenceNodeOf(10004, &objects)), 10005);
    EXPECT_EQ(nodes.ReferenceNodeOf(10006, &objects), nullptr);      // object 0
    EXPECT_EQ(nodes.ReferenceNodeOf(10002, nullptr), nullptr);
    CObjDefList none;
    EXPECT_EQ(nodes.ReferenceNodeOf(10002, &none), nullptr);
    EXPECT_EQ(nodes.ReferenceNodeOf(99, &objects), nullptr);
}

TEST_F(NodeDefListTest, CoincidentNodes) {
    // 10003 lies within 1 mm of 10002 on y and z (the axes other than x).
    EXPECT_EQ(IdOf(nodes.FindCoincidentNode(10002, 0)), 10003);
    // The node itself does not count, and neither does 10004, which is at the same place but on
    // another object.
    EXPECT_EQ(nodes.CountCoincidentNodes(10002, 0), 1);
    // Axis 1 leaves x and z to compare, and x is 1 against 5.
    EXPECT_EQ(nodes.FindCoincidentNode(10002, 1), nullptr);  // x differs
    EXPECT_EQ(nodes.CountCoincidentNodes(10002, 1), 0);
    EXPECT_EQ(nodes.CountCoincidentNodes(0, 0), 0);
    EXPECT_EQ(nodes.CountCoincidentNodes(99, 0), 0);
    // Axes run from 0 to 2; another value finds nothing.
    EXPECT_EQ(nodes.FindCoincidentNode(10002, 3), nullptr);
    // The tolerance is 1 mm in the project's unit: 0.0025 is 2.5 mm, but
    // only 0.76 mm in feet.
    nodes.FindById(10003)->y = 2.0 + 0.0025;
    EXPECT_EQ(nodes.FindCoincidentNode(10002, 0), nullptr);
    // A millimetre is about 0.00328 feet, so the difference of 0.0025 now falls inside the
    // tolerance.
    Orv::Platform::Units::SetUnit(Orv::Platform::Units::kFoot);
    EXPECT_EQ(IdOf(nodes.FindCoincidentNode(10002, 0)), 10003);
}

TEST_F(NodeDefListTest, ConstructionAndSelections) {
    CNodeDefList all(&nodes);
    EXPECT_EQ(all.Compare(nodes), 0);
    // The constructor copies the records, so the same id has a different address in each list.
    EXPECT_NE(all.FindById(10001), nodes.FindById(10001));
    CNodeDefList ofTwo(2, &nodes);
    EXPECT_EQ(Ids(ofTwo), (std::vector<std::int32_t>{10004, 10005}));
    // Appending adds the three nodes of object 1 to the two already there; the call after it
    // replaces all five.
    ofTwo.AssignObject(1, &nodes, true);
    EXPECT_EQ(ofTwo.GetCount(), 5u);
    ofTwo.AssignObject(1, &nodes, false);
    EXPECT_EQ(ofTwo.GetCount(), 3u);
    // A null source leaves the list as it was, even without appending, rather than emptying it.
    ofTwo.Assign(nullptr, false);
    EXPECT_EQ(ofTwo.GetCount(), 3u);
    CNodeDefList self(&nodes);
    self.Assign(&self, false);  // a list may be assigned to itself
    EXPECT_EQ(self.Compare(nodes), 0);
    self.Assign(&nodes, true);  // appending copies everything, ids again included
    EXPECT_EQ(self.GetCount(), 2 * nodes.GetCount());

    CNodeDefList result;
    EXPECT_TRUE(CNodeDefList::AddNodesOfType(result, 4, nodes, false));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{10001, 10002, 10004, 10005}));
    // The result tells whether a node was added, not whether the object has nodes. An id already
    // in the list is not added twice.
    EXPECT_FALSE(CNodeDefList::AddNodesOfObject(result, 2, nodes, true));  // both already there
    EXPECT_TRUE(CNodeDefList::AddNodesOfObject(result, 1, nodes, true));   // adds 10003
    EXPECT_EQ(result.GetCount(), 5u);
    // Without appending the list is emptied first, so a search that finds nothing leaves it empty.
    EXPECT_FALSE(CNodeDefList::AddNodesOfType(result, 9, nodes, false));
    EXPECT_TRUE(result.IsEmpty());

    NodeDefRefs refs;
    EXPECT_TRUE(CNodeDefList::AddNodeRefsOfObject(refs, 2, nodes, false));
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0], nodes.FindById(10004));  // references, not copies
    // Here the result tells whether the object has nodes at all, unlike the copying version above.
    EXPECT_TRUE(CNodeDefList::AddNodeRefsOfObject(refs, 2, nodes, true));  // already present: still true
    EXPECT_EQ(refs.size(), 2u);
    EXPECT_FALSE(CNodeDefList::AddNodeRefsOfObject(refs, 3, nodes, false));
    EXPECT_TRUE(refs.empty());
}

TEST_F(NodeDefListTest, NodeLinks) {
    CHdrList headers;
    // Without link records the answer is -1. When links exist but none touches the object, as for
    // object 3 below, it is 0.
    EXPECT_EQ(nodes.LinkedNodeIdOfObject(1, headers), -1);  // no links at all
    AddLink(headers, 2, 3);    // same object: skipped
    AddLink(headers, 0, 4);    // number 0: skipped
    // A link counts for both of its ends: object 1 gets 10002 from it and object 2 gets 10004.
    AddLink(headers, 4, 2);    // object 2 to object 1
    AddLink(headers, 5, 6);    // object 2 to the fixed node (object 0)
    AddLink(headers, 99, 1);   // no node 99
    // The payload length has to be checked before the two numbers are read, since eight bytes are
    // needed and there is no data here.
    headers.AddRecord(230, 2, nullptr, -1);  // a payload too short for the numbers
    EXPECT_EQ(nodes.LinkedNodeIdOfObject(1, headers), 10002);
    EXPECT_EQ(IdOf(nodes.LinkedNodeOfObject(2, headers)), 10004);
    EXPECT_EQ(nodes.LinkedNodeIdOfObject(3, headers), 0);
    EXPECT_EQ(nodes.LinkedNodeOfObject(3, headers), nullptr);
    // Object 2 has the links 4 to 2 and 5 to 6, object 1 just the first. Links within one object
    // or to an unknown node add nothing.
    EXPECT_EQ(nodes.CountObjectLinks(2, headers), 2);
    EXPECT_EQ(nodes.CountObjectLinks(1, headers), 1);

    CNodeDefList result;
    result.AddTail(Node(10006, 6, 0, 2));
    // Number 4 is linked to 2 (the result is emptied first); 10005, an id,
    // is linked to 6.
    EXPECT_TRUE(CNodeDefList::CopyLinkedNodes(result, 4, nodes, headers, false));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{10002}));
    EXPECT_TRUE(CNodeDefList::CopyLinkedNodes(result, 10005, nodes, headers, true));
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{10002, 10006}));
    // Node 10006 is already in the result, so nothing is added and the answer is false.
    EXPECT_FALSE(CNodeDefList::CopyLinkedNodes(result, 10005, nodes, headers, true));
    EXPECT_FALSE(CNodeDefList::CopyLinkedNodes(result, 77, nodes, headers, false));
    EXPECT_TRUE(result.IsEmpty());
}

TEST_F(NodeDefListTest, DredgingNodes) {
    CHdrList headers;
    // A record of type 207 has its id at byte 0, two node numbers at 8 and 12, and at 44 a flag
    // that decides whether the extra nodes are added.
    auto dredging = [&](std::int32_t id, std::int32_t a, std::int32_t b, std::int32_t flag) {
        std::uint8_t p[48] = {};
        std::memcpy(p, &id, 4);
        std::memcpy(p + 8, &a, 4);
        std::memcpy(p + 12, &b, 4);
        std::memcpy(p + 44, &flag, 4);
        headers.AddRecord(207, sizeof p, p, -1);
    };
    // A record of type 217 names one extra node by its number at byte 12.
    auto extra = [&](std::int32_t number) {
        std::uint8_t p[200] = {};
        std::memcpy(p + 12, &number, 4);
        headers.AddRecord(217, sizeof p, p, -1);
    };
    dredging(5, 1, 2, 0);
    // Number 99 belongs to no node and is passed over. With the flag set, extras 5 and 4 follow in
    // the order of their records and the 0 is skipped, which gives 10003, 10005, 10004.
    dredging(6, 3, 99, 1);
    extra(5);
    extra(0);
    extra(4);

    CNodeDefList result;
    result.AddTail(Node(1, 1, 1, 1));
    EXPECT_EQ(nodes.CopyDredgingNodes(result, 5, headers), 2);
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{10001, 10002}));
    EXPECT_EQ(nodes.CopyDredgingNodes(result, 6, headers), 3);
    EXPECT_EQ(Ids(result), (std::vector<std::int32_t>{10003, 10005, 10004}));
    EXPECT_EQ(nodes.CopyDredgingNodes(result, -1, headers), 2);  // any: the first
    EXPECT_EQ(nodes.CopyDredgingNodes(result, 7, headers), 0);
    EXPECT_TRUE(result.IsEmpty());
    // A list may collect into itself.
    CNodeDefList self(&nodes);
    // The nodes have to be looked up before the result is cleared, because here both are the same
    // list.
    EXPECT_EQ(self.CopyDredgingNodes(self, 5, headers), 2);
}

// ---- sorting ----

std::vector<std::int32_t> SortedIds(std::vector<sNodeDef> input, int axis, bool ascending) {
    CNodeDefList list;
    for (const sNodeDef& n : input) list.AddTail(n);
    // A return of 1 means that the list was sorted; 0 stands for a list or axis that cannot be.
    EXPECT_EQ(list.SortByCoordinates(axis, ascending), 1);
    return Ids(list);
}

TEST(NodeDefSort, PointsWithinAMillimetreFallThroughToTheNextAxis) {
    Orv::Platform::Units::ResetUnitLibrary();
    // x within 1 mm: y decides. x and y within 1 mm: z decides.
    const std::vector<sNodeDef> input{
        Node(1, 1, 1, 4, 0.0004, 5.0, 0.0),
        Node(2, 2, 1, 4, 0.0000, 3.0, 0.0),
        Node(3, 3, 1, 4, 0.0009, 4.0, 0.0),
    };
    // The largest difference in x is 0.0009, below the tolerance, so y decides with 3, 4 and 5.
    EXPECT_EQ(SortedIds(input, 0, true), (std::vector<std::int32_t>{2, 3, 1}));
    // Descending order applies to the deciding axis too, not just to the one asked for.
    EXPECT_EQ(SortedIds(input, 0, false), (std::vector<std::int32_t>{1, 3, 2}));
    // On y the points are far apart: y decides directly.
    EXPECT_EQ(SortedIds(input, 1, true), (std::vector<std::int32_t>{2, 3, 1}));

    const std::vector<sNodeDef> zAxis{
        Node(1, 1, 1, 4, 10.0, 20.0000, 7.0),
        Node(2, 2, 1, 4, 10.0005, 20.0005, 6.0),
        Node(3, 3, 1, 4, 9.9997, 19.9996, 8.0),
    };
    // x differs by at most 0.0008 and y by at most 0.0009, so the order comes from z with 6, 7 and
    // 8.
    EXPECT_EQ(SortedIds(zAxis, 0, true), (std::vector<std::int32_t>{2, 1, 3}));
    EXPECT_EQ(SortedIds(zAxis, 1, false), (std::vector<std::int32_t>{3, 1, 2}));

    // The next axis is (axis + 1) mod 3: after y comes z, not x.
    const std::vector<sNodeDef> afterY{
        Node(1, 1, 1, 4, 10.0, 0.0000, 3.0),
        Node(2, 2, 1, 4, 20.0, 0.0003, 2.0),
        Node(3, 3, 1, 4, 30.0, 0.0006, 1.0),
    };
    // z gives 3, 2, 1, while falling back to x would give 1, 2, 3.
    EXPECT_EQ(SortedIds(afterY, 1, true), (std::vector<std::int32_t>{3, 2, 1}));
    // After z comes x.
    const std::vector<sNodeDef> afterZ{
        Node(1, 1, 1, 4, 3.0, 10.0, 0.0000),
        Node(2, 2, 1, 4, 2.0, 20.0, 0.0003),
        Node(3, 3, 1, 4, 1.0, 30.0, 0.0006),
    };
    // y would give 1, 2, 3, so this order shows that x was used.
    EXPECT_EQ(SortedIds(afterZ, 2, true), (std::vector<std::int32_t>{3, 2, 1}));

    // Within the tolerance on every axis the sort axis orders them.
    const std::vector<sNodeDef> close{
        Node(1, 1, 1, 4, 0.0003, 0.0, 0.0),
        Node(2, 2, 1, 4, 0.0001, 0.0001, 0.0),
        Node(3, 3, 1, 4, 0.0002, 0.0, 0.0004),
    };
    // The x values 0.0001, 0.0002 and 0.0003 are compared here without the tolerance.
    EXPECT_EQ(SortedIds(close, 0, true), (std::vector<std::int32_t>{2, 3, 1}));
    // Equal points keep their order (stable).
    const std::vector<sNodeDef> equal{Node(1, 1, 1, 4), Node(2, 2, 1, 4), Node(3, 3, 1, 4)};
    EXPECT_EQ(SortedIds(equal, 2, true), (std::vector<std::int32_t>{1, 2, 3}));
    // Descending order must not turn equal points round either.
    EXPECT_EQ(SortedIds(equal, 2, false), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(NodeDefSort, ADenseClusterEndsWithEveryNeighbourInOrder) {
    Orv::Platform::Units::ResetUnitLibrary();
    // Points a fraction of a millimetre apart: the comparison with its
    // tolerance is not transitive, and the sort must still end.
    std::mt19937 random(7);
    // The points fill a cube three tolerances wide, so there are both near and distinct pairs.
    // With x at 0, 0.0006 and 0.0012, neighbours count as equal in x, but the first and the last
    // do not.
    std::uniform_real_distribution<double> within(0.0, 0.003);
    CNodeDefList list;
    for (std::int32_t i = 1; i <= 150; ++i) list.AddTail(Node(i, i, 1, 4, within(random), within(random), within(random)));
    for (int axis = 0; axis < 3; ++axis) {
        for (bool ascending : {true, false}) {
            EXPECT_EQ(list.SortByCoordinates(axis, ascending), 1);
            EXPECT_EQ(list.GetCount(), 150u);
        }
    }
    // Sorted once more on x ascending: no neighbours left to swap.
    list.SortByCoordinates(0, true);
    const double tol = CNodeDefList::CoordinateTolerance();
    // Just neighbours are checked, because a comparison that is not transitive need not give an
    // order that holds between distant pairs.
    for (std::size_t i = 0; i + 1 < list.GetCount(); ++i) {
        const sNodeDef& a = *list.GetAt(i);
        const sNodeDef& b = *list.GetAt(i + 1);
        const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        // If no axis differs by the tolerance, the sort axis x decides. For x the axes are tried
        // as x, y, z, so a plain loop finds the deciding one.
        int axis = 0;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(d[k]) >= tol) {
                axis = k;
                break;
            }
        }
        EXPECT_GE(d[axis], 0.0) << "neighbours " << a.id << " and " << b.id;
    }
    CNodeDefList one;
    one.AddTail(Node(1, 1, 1, 4));
    // A single node needs no sorting, and axis 3 does not exist; both give 0.
    EXPECT_EQ(one.SortByCoordinates(0, true), 0);
    EXPECT_EQ(list.SortByCoordinates(3, true), 0);
}

TEST_F(NodeDefListTest, SortNodesOfObjectsGroupsByObjectThenType) {
    nodes.AddTail(Node(10008, 8, 9, 4, 0.5));   // variable node of an unlisted object: dropped
    // These nodes have a smaller x than those on objects and still come after them, since
    // coordinates order nodes just within their group.
    nodes.AddTail(Node(10009, 9, 0, 1, -1.0));  // DCS station
    nodes.AddTail(Node(10010, 10, 0, 0, -2.0)); // undefined
    nodes.AddTail(Node(10011, 11, 0, 2, -3.0)); // fixed
    nodes.AddTail(Node(10012, 12, 0, 7, 0.0));  // another type, no listed object: dropped
    // Object 2 is listed first to show that the groups follow this list and not the object ids.
    CObjDefList order;
    order.AddTail(Obj(2, 10005));
    order.AddTail(Obj(1, 10001));
    ASSERT_EQ(nodes.SortNodesOfObjects(&order, 0, true), 1);
    EXPECT_EQ(Ids(nodes), (std::vector<std::int32_t>{10004, 10005,             // object 2 by x
                                                     10001, 10002, 10003,      // object 1 by x
                                                     10011, 10006,             // fixed
                                                     10009,                    // DCS
                                                     10007,                    // satellite
                                                     10010}));                 // undefined
    // Fewer than two listed objects, or no list at all, gives 0.
    CObjDefList single;
    single.AddTail(Obj(1, 10001));
    EXPECT_EQ(nodes.SortNodesOfObjects(&single, 0, true), 0);
    EXPECT_EQ(nodes.SortNodesOfObjects(nullptr, 0, true), 0);
}

// ---- editors ----

TEST_F(NodeDefListTest, FillsAComboBox) {
    CRecordingComboBox box;
    box.AddString("stale");
    // The last argument selects the object, so object 1's three nodes are added and the old entry
    // has to go.
    EXPECT_EQ(nodes.FillComboBox(box, 10002, 1), 3);
    ASSERT_EQ(box.items.size(), 3u);
    EXPECT_EQ(box.items[1].text, "Node 10002");
    EXPECT_EQ(box.items[1].data, 10002);
    EXPECT_EQ(box.selection, 1);
    // Call 0 was the stale entry. Redrawing is switched off before the box is emptied and on again
    // as the last call.
    EXPECT_EQ(box.calls[1], "SetRedraw off");
    EXPECT_EQ(box.calls[2], "ResetContent");
    EXPECT_EQ(box.calls.back(), "SetRedraw on");
    // Object 0 selects all seven nodes, and the unknown id 77 leaves no entry selected.
    EXPECT_EQ(nodes.FillComboBox(box, 77, 0), 7);  // every node, none selected
    EXPECT_EQ(box.selection, -1);
    box.refuseAdds = true;
    // The count covers entries the box accepted, not nodes that matched.
    EXPECT_EQ(nodes.FillComboBox(box, 10002, 0), 0);

    std::vector<std::string> names{"x"};
    std::vector<std::int32_t> ids{1};
    // The old contents are replaced, and the two vectors run in parallel: a name and its id share
    // an index.
    nodes.GetNamesOfObject(2, names, ids);
    EXPECT_EQ(names, (std::vector<std::string>{"Node 10004", "Node 10005"}));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{10004, 10005}));
}

// ---- command buffer and block file ----

TEST_F(NodeDefListTest, CommandBufferRoundTrip) {
    MemoryCommandBuffer buffer;
    // Block numbers passed to the list start at 1, while AddBlock counts from 0.
    const int block = buffer.AddBlock(5, nodes.GetCount() * 128, 128) + 1;
    ASSERT_TRUE(nodes.WriteToIpc(buffer, block));
    CNodeDefList read;
    ASSERT_TRUE(read.ReadFromIpc(buffer, block));
    EXPECT_EQ(read.Compare(nodes), 0);
    EXPECT_EQ(buffer.BlockBytes(block - 1).size(), nodes.GetCount() * 128);
    MemoryCommandBuffer wrong;
    // The 112-byte records of the old file layout are not converted here; the record size must be
    // 128.
    const int index = wrong.AddBlock(5, 2 * 112, 112);
    wrong.SetRecordCount(index, 2);
    CNodeDefList none;
    EXPECT_FALSE(none.ReadFromIpc(wrong, index + 1));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(NodeDefListTest, BlockFileCurrentAndOldLayouts) {
    MemoryFile f;
    const std::int32_t count = 1;
    // A block file starts with a 32-bit block count, which the list does not write itself but
    // FindBlock needs.
    f.Write(&count, 4);
    ASSERT_TRUE(nodes.WriteToFile(f));
    // Seven nodes give 4 + 8 + 7 * 128 = 908 bytes.
    EXPECT_EQ(f.GetLength(), 4u + 8 + nodes.GetCount() * 128);
    // Writing left the position at the end of the file, so it has to go back to the header of
    // block 38 before reading.
    ASSERT_TRUE(BlockFile::FindBlock(f, 38));
    CNodeDefList read;
    ASSERT_TRUE(read.ReadFromFile(f));
    // Every record read gets the display defaults.
    ASSERT_EQ(read.GetCount(), nodes.GetCount());
    for (const sNodeDef& n : read) {
        EXPECT_EQ(n.unitsSet, 1);
        EXPECT_EQ(n.unit, 25);
        EXPECT_EQ(n.coordinateKind, 2);
    }
    // Set unit bytes are kept.
    CNodeDefList geographic;
    sNodeDef g = Node(1, 1, 1, 4);
    g.unitsSet = 1;
    g.unit = 3;
    g.coordinateKind = 0;
    geographic.AddTail(g);
    MemoryFile gf;
    gf.Write(&count, 4);
    geographic.WriteToFile(gf);
    gf.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CNodeDefList gread;
    ASSERT_TRUE(gread.ReadFromFile(gf));
    EXPECT_EQ(gread.Compare(geographic), 0);

    // The old 112-byte layout.
    std::vector<std::uint8_t> old(112, 0);
    // In the old layout the id, number and vehicle number stand at 0, 4 and 8, the name at 12, the
    // type and object at 76 and 80, and the coordinates from 88 on.
    PutLE<std::int32_t>(old, 0, 10042);
    PutLE<std::int32_t>(old, 4, 42);
    PutLE<std::int32_t>(old, 8, 3);
    std::memset(old.data() + 12, 'A', 64);  // a name that runs into the next fields
    PutLE<std::int32_t>(old, 76, 5);
    PutLE<std::int32_t>(old, 80, 2);
    PutLE<std::int32_t>(old, 84, 77);       // not taken over
    PutLE<double>(old, 88, 1.25);
    PutLE<double>(old, 96, -2.5);
    PutLE<double>(old, 104, 100.0);
    // Block id 6 marks the old layout, while the current one uses 38.
    MemoryFile of(BlockFileBuilder().Block(6, old).Bytes());
    of.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CNodeDefList converted;
    ASSERT_TRUE(converted.ReadFromFile(of));
    ASSERT_EQ(converted.GetCount(), 1u);
    sNodeDef expected{};
    expected.id = 10042;
    expected.number = 42;
    expected.vehicleNumber = 3;
    // The 64 characters have no terminator; the first 60 are carried over.
    std::memset(expected.name, 'A', 60);
    expected.unitsSet = 1;
    expected.unit = 25;
    expected.coordinateKind = 2;
    expected.type = 5;
    expected.objectId = 2;
    // The old layout's value at byte 84 is replaced by -1.
    expected.auxiliary = -1;
    expected.x = 1.25;
    expected.y = -2.5;
    expected.z = 100.0;
    // All bytes are compared, padding included, so whatever is not set above has to be zero in the
    // converted record too.
    EXPECT_EQ(std::memcmp(converted.GetHead(), &expected, sizeof expected), 0);

    // Another block id, and a record cut by the block's end.
    MemoryFile other(BlockFileBuilder().Block(40, 240).Bytes());
    other.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CNodeDefList none;
    EXPECT_FALSE(none.ReadFromFile(other));
    std::vector<std::uint8_t> oneAndABit(128 + 20, 0);
    PutLE<std::int32_t>(oneAndABit, 0, 5);
    // The block that follows supplies more bytes, so the reader has to stop at the block's stored
    // length and not at the end of the file. Otherwise it would complete the second record with
    // 0xCD bytes.
    MemoryFile cut(BlockFileBuilder().Block(38, oneAndABit).Block(40, 240, 0xCD).Bytes());
    cut.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CNodeDefList partial;
    EXPECT_FALSE(partial.ReadFromFile(cut));
    // The whole first record is kept although the read failed.
    EXPECT_EQ(Ids(partial), (std::vector<std::int32_t>{5}));
}

}  // namespace
