/*
 * Tests how definitions are turned into tree items, using a recording view that keeps the inserted
 * items and the calls made to it. The first tests cover image numbers and single insertions. A
 * shared fixture of systems, observations and nodes then drives the filling functions, whose
 * results are read back as texts, images and data pointers under a parent item. The last tests
 * build header records by hand and check how they are grouped by type and matched to systems
 * through their device keys.
 */
#include "project/definitions/DefinitionTree.h"

#include "foundation/records/ObjDef.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"
#include "tests/project/definitions/RecordingTreeView.h"
#include "tests/project/support/BlockFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

using Orv::Project::SetFieldText;
using Texts = std::vector<std::string>;

namespace {

// Fields without a parameter stay zero through value-initialisation, so these observations have no
// second node and no pairing key.
sObsDef Obs(std::int32_t id, std::int32_t system, std::int32_t type, std::int32_t node, const std::string& name) {
    sObsDef d{};
    d.id = id;
    d.systemId = system;
    d.type = type;
    d.nodeId = node;
    SetFieldText(d.name, name);
    return d;
}

// The device keys stay zero here; the test that matches systems by key sets them afterwards.
sSysDef Sys(std::int32_t id, std::int32_t type, const std::string& name) {
    sSysDef s{};
    s.systemId = id;
    s.systemType = type;
    SetFieldText(s.name, name);
    return s;
}

sNodeDef Node(std::int32_t id, std::int32_t type, std::int32_t object, const std::string& name) {
    sNodeDef n{};
    n.id = id;
    n.type = type;
    n.objectId = object;
    SetFieldText(n.name, name);
    return n;
}

// The image offsets of the observation types as the catalogue lists them.
std::map<std::int32_t, int> ParseImageList(const std::string& text) {
    std::map<std::int32_t, int> images;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // An entry is "codes:image", where the codes are one number or a range: "10-13:8" gives
        // image 8 to types 10, 11, 12 and 13. The codes are not negative, so any dash found is a
        // range dash.
        const auto colon = item.find(':');
        const std::string codes = item.substr(0, colon);
        const int image = std::stoi(item.substr(colon + 1));
        const auto dash = codes.find('-');
        const std::int32_t first = std::stoi(codes.substr(0, dash));
        const std::int32_t last = dash == std::string::npos ? first : std::stoi(codes.substr(dash + 1));
        for (std::int32_t t = first; t <= last; ++t) images[t] = image;
    }
    return images;
}

TEST(DefinitionTree, ImageOffsets) {
    const auto images = ParseImageList(
        "1:1, 2:2, 3:2, 4:3, 5:3, 6:4, 7:5, 8:6, 9:7, 10-13:8, 20-23:9, 30:12, 31:13, 32:14, 33:11, 34:29, 36:52, "
        "37:15, 38:16, 39:17, 40:18, 43:22, 44:23, 45:24, 46:19, 47:20, 48:18, 49:10, 50:25, 51:27, 52:26, 53:28, "
        "54:36, 55:30, 56:33, 57:8, 58:32, 59:31, 60:34, 61:35, 62:37, 63:63, 64:38, 65:39, 66:40, 67:40, 68:41, "
        "69:42, 70:44, 71:45, 72:46, 73:47, 74:48, 75:28, 76:59, 77:49, 78:50, 79:51, 80:53, 81:54, 82:55, 83:56, "
        "84:57, 85:58, 86:60, 87:61, 88:62, 90:63, 91:64, 92:19, 93:20, 94:21, 95:43, 96:65, 97:66, 98:48, 99:67, "
        "100:68, 101:69, 102:70, 103:71, 104:72, 105:73, 106:74, 107:75, 108:76, 109:77, 110:78, 111:79, 112:80, "
        "113:81, 114:82");
    // Types missing from the list, such as 41, 89 and 115, are expected to give image 0 and not
    // some other fallback.
    for (std::int32_t type = -1; type <= 116; ++type) {
        const auto it = images.find(type);
        EXPECT_EQ(GetObsTypeImage(type), it == images.end() ? 0 : it->second) << type;
    }
    EXPECT_EQ(GetObsTypeImage(41), 0);
    // Images may be shared between types: 48 and 40 both have 18, and 46 and 92 both have 19.
    EXPECT_EQ(GetObsTypeImage(48), GetObsTypeImage(40));
    EXPECT_EQ(GetObsTypeImage(46), GetObsTypeImage(92));

    // A node's image depends on two flags besides its type. Type 2 gives 1 normally and 6 when
    // fixed, whereas type 3 keeps 2 in both cases.
    struct NodeCase {
        std::int32_t type;
        bool adjustable, fixed;
        int image;
    };
    const NodeCase nodeCases[] = {{0, true, true, 0},  {1, false, false, 3}, {2, false, false, 1},
                                  {2, true, false, 1}, {2, false, true, 6},  {3, false, false, 2},
                                  {4, true, false, 5}, {3, false, true, 2},  {5, true, true, 4},
                                  {6, true, true, 0}};
    for (const NodeCase& c : nodeCases)
        EXPECT_EQ(GetNodeTypeImage(c.type, c.adjustable, c.fixed), c.image) << c.type << c.adjustable << c.fixed;

    // The id matters for types 0 and 10 here: id 1 gives image 7, while id 2 or -1 gives 3.
    struct ObjectCase {
        std::int32_t type, id;
        int image;
    };
    const ObjectCase objectCases[] = {{0, 1, 7},   {0, 2, 3},    {10, 1, 7},   {10, -1, 3},  {1, 1, 4},
                                      {2, 1, 5},   {3, 1, 6},    {11, 1, 10},  {12, 1, 8},   {13, 1, 11},
                                      {14, 1, 9},  {15, 1, 14},  {20, 1, 12},  {21, 1, 13},  {101, -2, 1},
                                      {102, -1, 2}, {4, 1, 0},   {-1, 1, 0}};
    for (const ObjectCase& c : objectCases) EXPECT_EQ(GetObjectTypeImage(c.type, c.id), c.image) << c.type;
}

// The image of an item is the base passed by the caller plus the offset for the record, so each
// kind of record gets its own base to make a mix-up visible.
TEST(DefinitionTree, InsertedItemsCarryLabelImageAndRecord) {
    CRecordingTreeView tree;
    sObsDef obs = Obs(1, 1, 48, 3, "Heave");
    sNodeDef node = Node(3, 4, 1, "Transducer");
    sSysDef sys = Sys(9, 3, "Motion sensor");
    sObjDef vessel{};
    sObjDef::Init(vessel);
    vessel.id = 1;
    vessel.kind = 0;
    // With the whole field filled, reading the name must stop at the field size; a plain C string
    // read would run past it.
    std::memset(vessel.name, 'S', sizeof vessel.name);  // no NUL in the field

    // The offset of a system is its type, so type 3 on base 40 gives 43.
    const TreeItem s = InsertSystemTreeItem(tree, kTreeRoot, &sys, 40);
    const TreeItem o = InsertObsTreeItem(tree, s, &obs, 88);
    const TreeItem v = InsertObjectTreeItem(tree, kTreeRoot, &vessel, 100);
    // The expected image is 202, an offset of 2 for type 4, and not the 5 that the same type gives
    // above with the adjustable flag set.
    const TreeItem n = InsertNodeTreeItem(tree, v, &node, 200);
    // These stop the test before the handles are used below, where a missing handle would make a
    // wrong index.
    ASSERT_NE(s, kNoTreeItem);
    ASSERT_NE(o, kNoTreeItem);
    ASSERT_NE(v, kNoTreeItem);
    ASSERT_NE(n, kNoTreeItem);

    struct Want {
        TreeItem item, parent;
        std::string text;
        int image;
        // Compared as an address: the item holds a pointer to the caller's record, so that record
        // has to outlive the item.
        void* data;
    };
    const Want wants[] = {
        {s, kTreeRoot, "Motion sensor", 43, &sys},
        {o, s, "Heave", 88 + 18, &obs},
        {v, kTreeRoot, std::string(sizeof vessel.name, 'S'), 107, &vessel},
        {n, v, "Transducer", 202, &node},
    };
    for (const Want& w : wants) {
        // The recording view hands out handles that count from 1 in insertion order, hence the
        // subtraction.
        const auto& item = tree.items[w.item - 1];
        EXPECT_EQ(item.parent, w.parent) << w.text;
        EXPECT_EQ(item.text, w.text);
        EXPECT_EQ(item.image, w.image) << w.text;
        EXPECT_EQ(item.selectedImage, w.image) << w.text;
        EXPECT_EQ(item.data, w.data) << w.text;
    }

    // A null record is refused before the view gains an item; the count of 4 afterwards shows that
    // none of the four calls added one.
    EXPECT_EQ(InsertObsTreeItem(tree, kTreeRoot, nullptr, 88), kNoTreeItem);
    EXPECT_EQ(InsertNodeTreeItem(tree, kTreeRoot, nullptr, 88), kNoTreeItem);
    EXPECT_EQ(InsertObjectTreeItem(tree, kTreeRoot, nullptr, 88), kNoTreeItem);
    EXPECT_EQ(InsertSystemTreeItem(tree, kTreeRoot, nullptr, 88), kNoTreeItem);
    EXPECT_EQ(tree.items.size(), 4u);

    // A refused insertion gets no item data.
    tree.refuseFrom = 5;
    // Clearing the log first lets the next check demand exactly one call, so a later call to set
    // data on the refused item would show up.
    tree.calls.clear();
    EXPECT_EQ(InsertObsTreeItem(tree, kTreeRoot, &obs, 88), kNoTreeItem);
    EXPECT_EQ(tree.calls, (Texts{"InsertItem Heave"}));
}

// Shared data in which each entry stands for a case the fillers treat differently. The tests use
// list positions, such as GetAt(3) for "Gyro", and expected orders, so inserting or reordering
// entries changes their results.
class DefinitionTreeFill : public ::testing::Test {
protected:
    void SetUp() override {
        systems.AddTail(Sys(1, 20, "Multibeam"));
        systems.AddTail(Sys(2, 18, "Clock"));        // time synchronization: never shown
        systems.AddTail(Sys(3, 16, "Offsets"));      // offset system
        systems.AddTail(Sys(4, 5, "Gyro"));          // no observations
        systems.AddTail(Sys(5, 11, "GNSS"));

        // System 5 owns observations 15 to 20: one latitude and five of type 33, whose nodes are
        // 2, 2, 9, 0 and 3. System 4 owns none, and system 1 owns two that are not adjacent in the
        // list.
        observations.AddTail(Obs(11, 1, 54, 1, "Bathymetry"));
        observations.AddTail(Obs(12, 2, 110, 1, "Timetag"));
        observations.AddTail(Obs(13, 3, 37, 2, "Offset X"));
        observations.AddTail(Obs(14, 1, 46, 1, "Pitch"));
        observations.AddTail(Obs(15, 5, 33, 2, "Corrections A"));
        observations.AddTail(Obs(16, 5, 30, 2, "Latitude"));
        observations.AddTail(Obs(17, 5, 33, 2, "Corrections B"));  // same node again
        observations.AddTail(Obs(18, 5, 33, 9, "Corrections C"));  // unknown node
        observations.AddTail(Obs(19, 5, 33, 0, "Corrections D"));  // no node
        observations.AddTail(Obs(20, 5, 33, 3, "Corrections E"));

        // Nodes 1 and 2 belong to object 1 and node 3 to object 2. There is no node 9, which makes
        // observation 18 point nowhere.
        nodes.AddTail(Node(1, 4, 1, "Ship CRP"));
        nodes.AddTail(Node(2, 4, 1, "Antenna"));
        nodes.AddTail(Node(3, 2, 2, "Reference station"));
    }

    CRecordingTreeView tree;
    CObsDefList observations;
    CSysDefList systems;
    CNodeDefList nodes;
};

TEST_F(DefinitionTreeFill, SystemsWithTheirObservations) {
    // Mode 0 puts systems at the top with their observations below them; the final false keeps
    // offset systems visible.
    FillDefinitionTree(0, kTreeRoot, tree, &observations, &systems, false);
    EXPECT_EQ(tree.TextsOf(kTreeRoot), (Texts{"Multibeam", "Offsets", "GNSS"}));
    const auto top = tree.ChildrenOf(kTreeRoot);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]->image, 40 + 20);
    // The item data points at the record inside the list, so the list must stay alive while the
    // tree is in use.
    EXPECT_EQ(top[0]->data, systems.GetAt(0));
    EXPECT_EQ(tree.TextsOf(top[0]->handle), (Texts{"Bathymetry", "Pitch"}));
    // "Pitch" is type 46 with offset 19, so observation images start from base 88 and system
    // images from base 40.
    EXPECT_EQ(tree.ChildrenOf(top[0]->handle)[1]->image, 88 + 19);
    EXPECT_EQ(tree.TextsOf(top[1]->handle), (Texts{"Offset X"}));
    // All six observations of system 5 appear, including those with an unknown node or none,
    // because this mode does not look nodes up.
    EXPECT_EQ(tree.TextsOf(top[2]->handle).size(), 6u);
    // The system without observations was inserted and removed again; the
    // clock never was.
    bool gyroDeleted = false;
    // Goes through the raw items, where a deleted one remains with its flag set, as the child
    // lists above no longer show it.
    for (const auto& item : tree.items) {
        EXPECT_NE(item.text, "Clock");
        if (item.text == "Gyro") gyroDeleted = item.deleted;
    }
    EXPECT_TRUE(gyroDeleted);
}

TEST_F(DefinitionTreeFill, HiddenOffsetSystemsAndOtherModes) {
    FillDefinitionTree(0, kTreeRoot, tree, &observations, &systems, true);
    EXPECT_EQ(tree.TextsOf(kTreeRoot), (Texts{"Multibeam", "GNSS"}));

    CRecordingTreeView flat;
    // Mode 1 lists each observation directly under the parent in list order. "Timetag" appears
    // here even though its clock system is hidden in mode 0.
    FillDefinitionTree(1, kTreeRoot, flat, &observations, &systems, false);
    ASSERT_EQ(flat.items.size(), observations.GetCount());
    EXPECT_EQ(flat.items[0].image, 88 + 36);
    EXPECT_EQ(flat.items[1].text, "Timetag");

    CRecordingTreeView none;
    // The same view takes four calls that must do nothing: two unknown modes, mode 0 without
    // systems and mode 1 without observations. The log is checked, not just the items, so an
    // insertion followed by a removal would fail too.
    FillDefinitionTree(2, kTreeRoot, none, &observations, &systems, false);
    FillDefinitionTree(-1, kTreeRoot, none, &observations, &systems, false);
    FillDefinitionTree(0, kTreeRoot, none, &observations, nullptr, false);
    FillDefinitionTree(1, kTreeRoot, none, nullptr, &systems, false);
    EXPECT_TRUE(none.calls.empty());

    // Without observations every system item goes again.
    CRecordingTreeView empty;
    FillDefinitionTree(0, kTreeRoot, empty, nullptr, &systems, false);
    EXPECT_TRUE(empty.ChildrenOf(kTreeRoot).empty());
}

// A system item the control refuses gets no observations, so none land at
// the top level.
TEST_F(DefinitionTreeFill, RefusedSystemItemTakesNoChildren) {
    // Refuses from the first insertion on, so no system gets a valid handle to hang observations
    // on.
    tree.refuseFrom = 1;
    FillDefinitionTree(0, kTreeRoot, tree, &observations, &systems, false);
    EXPECT_TRUE(tree.items.empty());
    // rfind with position 0 is a prefix test. It also shows that no deletion is attempted for an
    // item that never existed.
    for (const auto& call : tree.calls) EXPECT_EQ(call.rfind("InsertItem ", 0), 0u) << call;
    EXPECT_EQ(tree.calls.size(), 4u);  // one attempt per shown system
}

TEST_F(DefinitionTreeFill, ListFillers) {
    // Node 2 has observations 13, 15, 16 and 17; the two of type 33 are skipped, which leaves a
    // returned count of 2.
    EXPECT_EQ(FillObsTreeAtNode(observations, tree, kTreeRoot, 2, 88), 2);
    EXPECT_EQ(tree.TextsOf(kTreeRoot), (Texts{"Offset X", "Latitude"}));  // corrections left out

    CRecordingTreeView ofSystem;
    EXPECT_EQ(FillObsTreeOfSystem(observations, ofSystem, kTreeRoot, 5, 88), 6);
    EXPECT_EQ(ofSystem.TextsOf(kTreeRoot).front(), "Corrections A");

    CRecordingTreeView forSystem;
    // Type 33 observations are replaced by their node, once per node: 15 adds "Antenna", 17 adds
    // nothing as that node is already there, 18 and 19 have no known node, and 20 adds "Reference
    // station". With "Latitude" in between, the count is 3.
    EXPECT_EQ(FillObsTreeForSystem(observations, forSystem, kTreeRoot, 5, 88, nodes, 200), 3);
    EXPECT_EQ(forSystem.TextsOf(kTreeRoot), (Texts{"Antenna", "Latitude", "Reference station"}));
    const auto items = forSystem.ChildrenOf(kTreeRoot);
    // A node item carries the node record, not the observation that led to it, so code reading the
    // item data must know which kind it has.
    EXPECT_EQ(items[0]->data, nodes.GetAt(1));
    EXPECT_EQ(items[0]->image, 202);
    // Node type 2 has offset 1 and node type 4 has offset 2, both on the node base 200.
    EXPECT_EQ(items[2]->image, 201);
    EXPECT_EQ(items[1]->image, 88 + 12);

    CRecordingTreeView ofObject;
    EXPECT_EQ(FillNodeTreeOfObject(nodes, ofObject, kTreeRoot, 1, 200), 2);
    EXPECT_EQ(ofObject.TextsOf(kTreeRoot), (Texts{"Ship CRP", "Antenna"}));
    // An object without nodes gives a count of 0 and is not an error.
    EXPECT_EQ(FillNodeTreeOfObject(nodes, ofObject, kTreeRoot, 7, 200), 0);
}

TEST_F(DefinitionTreeFill, SystemObjectId) {
    // System 1 leads to observation 11, then to node 1 and so to object 1.
    EXPECT_EQ(GetSystemObjectId(systems.GetAt(0), &observations, &nodes), 1);
    // A missing argument gives -1, which callers can tell apart from the 0 for a system that has
    // no observations.
    EXPECT_EQ(GetSystemObjectId(nullptr, &observations, &nodes), -1);
    EXPECT_EQ(GetSystemObjectId(systems.GetAt(0), nullptr, &nodes), -1);
    EXPECT_EQ(GetSystemObjectId(systems.GetAt(0), &observations, nullptr), -1);
    EXPECT_EQ(GetSystemObjectId(systems.GetAt(3), &observations, &nodes), 0);  // no observations

    // The first observation whose node is known decides.
    CObsDefList obs;
    obs.AddTail(Obs(1, 7, 1, 42, "Unknown node"));
    obs.AddTail(Obs(2, 7, 1, 3, "On the station"));
    obs.AddTail(Obs(3, 7, 1, 1, "On the ship"));
    // For system 7, node 42 is not in the list and is passed over, node 3 gives object 2, and the
    // third observation, which would give object 1, is no longer considered.
    const sSysDef sys = Sys(7, 2, "USBL");
    EXPECT_EQ(GetSystemObjectId(&sys, &obs, &nodes), 2);
}

TEST(DefinitionTreeHeaders, GroupedByType) {
    CHdrList headers;
    // Type 13 occurs at positions 0 and 5 with others in between, so grouping must collect records
    // that are not adjacent.
    const std::int32_t types[] = {13, 14, 24, 139, 5, 13, 272, 16};
    for (std::size_t i = 0; i < std::size(types); ++i) {
        // The first byte is the position, so the two records of type 13 differ in content.
        const std::uint8_t payload[4] = {static_cast<std::uint8_t>(i), 0, 0, 0};
        headers.AddRecord(types[i], 4, payload, -1);
    }
    const HeaderRecordGroups all = GroupHeaderRecordsByType(headers);
    std::vector<std::int32_t> keys;
    for (const auto& [type, entries] : all) keys.push_back(type);
    // The types come out in ascending order, whatever their order in the list.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{5, 13, 14, 16, 24, 139, 272}));
    ASSERT_EQ(all.at(13).size(), 2u);
    // Entries of a group keep list order and are the list's own records, compared by address; the
    // groups are therefore valid only as long as the list is.
    EXPECT_EQ(all.at(13)[0], headers.GetAt(0));
    EXPECT_EQ(all.at(13)[1], headers.GetAt(5));

    const HeaderRecordGroups geodetic = GroupGeodeticHeaderRecordsByType(headers);
    keys.clear();
    for (const auto& [type, entries] : geodetic) keys.push_back(type);
    // Of the seven types, 5, 14 and 24 are dropped by the geodetic filter.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{13, 16, 139, 272}));
    EXPECT_TRUE(GroupHeaderRecordsByType(CHdrList()).empty());
}

std::vector<std::uint8_t> GnssPosition(std::int32_t k1, std::int32_t k2, std::int32_t k3, std::int32_t value,
                                       std::uint32_t flag, std::size_t size = 712) {
    std::vector<std::uint8_t> p(size, 0);
    PutLE<std::int32_t>(p, 8, k1);
    PutLE<std::int32_t>(p, 12, k2);
    PutLE<std::int32_t>(p, 16, k3);
    PutLE<std::int32_t>(p, 20, value);
    // The flag takes four bytes from offset 680, so a payload needs at least 684 to hold it.
    // Smaller sizes are made on purpose by one case below, and writing the flag there would run
    // past the end.
    if (size >= 684) PutLE<std::uint32_t>(p, 680, flag);
    return p;
}

// A record is matched to a system by its three device keys together with the system type. Systems
// 31 and 32 have the same keys and type, and the expected result names 31, so the first match in
// list order wins.
TEST(DefinitionTreeHeaders, GnssPositionSystems) {
    CSysDefList systems;
    sSysDef s = Sys(30, 11, "Satellite");  // same keys, wrong type
    s.deviceKey1 = 1;
    s.deviceKey2 = 2;
    s.deviceKey3 = 3;
    systems.AddTail(s);
    s = Sys(31, 12, "Position A");
    s.deviceKey1 = 1;
    s.deviceKey2 = 2;
    s.deviceKey3 = 3;
    systems.AddTail(s);
    s = Sys(32, 12, "Position B");
    s.deviceKey1 = 1;
    s.deviceKey2 = 2;
    s.deviceKey3 = 3;
    systems.AddTail(s);
    s = Sys(33, 12, "Position C");
    s.deviceKey1 = 4;
    s.deviceKey2 = 5;
    s.deviceKey3 = 6;
    systems.AddTail(s);

    CHdrList headers;
    // The default type 258 is the one that is collected; passing 205 makes a record that matches
    // in every other respect but must be ignored.
    auto add = [&](const std::vector<std::uint8_t>& p, std::int32_t type = 258) {
        headers.AddRecord(type, static_cast<std::int32_t>(p.size()), p.data(), -1);
    };
    add(GnssPosition(4, 5, 6, 100, 0));
    add(GnssPosition(1, 2, 3, 101, 0));
    add(GnssPosition(1, 2, 3, 102, 1));        // flagged: left out
    add(GnssPosition(7, 8, 9, 103, 0));        // no such system
    add(GnssPosition(1, 2, 3, 104, 0), 205);   // another record type
    add(GnssPosition(1, 2, 3, 105, 0, 600));   // too short to hold the flag
    add(GnssPosition(4, 5, 6, 106, 0));

    const auto pairs = CollectGnssPositionSystemIds(headers, systems);
    using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Each pair is the value at offset 20 and the system id, in record order. System 33 appears
    // twice, for 100 and 106, so pairs with the same system are not merged.
    EXPECT_EQ(pairs, (Pairs{{100, 33}, {101, 31}, {106, 33}}));
    EXPECT_TRUE(CollectGnssPositionSystemIds(CHdrList(), systems).empty());
}

}  // namespace
