/*
 * Shows definition records in a tree view and answers related lookups across the lists. Each
 * insert function turns one record into an item with a label, an image index and the record's own
 * address as item data, so the records must live as long as the items do. The fill functions walk
 * a list in order, filter it, and mostly return how many items the tree accepted; that count lets
 * FillDefinitionTree remove a system that ended up without children. The remaining functions group
 * header records by type, find the object behind a system and match header records to system ids.
 */
#include "project/definitions/DefinitionTree.h"

#include "foundation/records/ObjDef.h"
#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/definitions/DefinitionEnums.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

#include <array>
#include <set>

using Orv::Project::FieldText;
using Orv::Project::LoadLE;

namespace {

constexpr std::int32_t kSysTypeTimeSync = 18;
constexpr std::int32_t kHdrTypeGnssPosition = 258;

// Image offsets of the observation types 0..114.
constexpr std::array<std::uint8_t, 115> kObsTypeImages{
    0,  1,  2,  2,  3,  3,  4,  5,  6,  7,   // 0..9
    8,  8,  8,  8,  0,  0,  0,  0,  0,  0,   // 10..19
    9,  9,  9,  9,  0,  0,  0,  0,  0,  0,   // 20..29
    12, 13, 14, 11, 29, 0,  52, 15, 16, 17,  // 30..39
    18, 0,  0,  22, 23, 24, 19, 20, 18, 10,  // 40..49
    25, 27, 26, 28, 36, 30, 33, 8,  32, 31,  // 50..59
    34, 35, 37, 63, 38, 39, 40, 40, 41, 42,  // 60..69
    44, 45, 46, 47, 48, 28, 59, 49, 50, 51,  // 70..79
    53, 54, 55, 56, 57, 58, 60, 61, 62, 0,   // 80..89
    63, 64, 19, 20, 21, 43, 65, 66, 48, 67,  // 90..99
    68, 69, 70, 71, 72, 73, 74, 75, 76, 77,  // 100..109
    78, 79, 80, 81, 82,                      // 110..114
};

// The record is attached only if the tree accepted the item; otherwise the caller gets kNoTreeItem
// and must not count it.
TreeItem InsertItem(ITreeViewControl& tree, TreeItem parent, const std::string& label, int image, void* record) {
    const TreeItem item = tree.InsertItem(label, image, image, parent);
    if (item != kNoTreeItem) tree.SetItemData(item, record);
    return item;
}

// Visits the list's own records, head to tail (the lists hand out their
// records as mutable pointers even when const, as the tree keeps them).
template <typename List, typename Visit>
void ForEachRecord(const List& list, Visit&& visit) {
    // A return inside the visitor skips one record, it does not end the walk. The visitor must not
    // add or remove records of the list.
    for (std::size_t i = 0; i < list.GetCount(); ++i) visit(*list.GetAt(i));
}

HeaderRecordGroups GroupBy(const CHdrList& headers, bool geodeticOnly) {
    HeaderRecordGroups groups;
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        sHdrEntry* e = headers.GetAt(i);
        if (geodeticOnly && !IsGeodeticRecordType(e->type)) continue;
        // Indexing creates a group with its first record, so no group is empty, and records keep
        // their list order within it. The pointers still belong to the header list.
        groups[e->type].push_back(e);
    }
    return groups;
}

}  // namespace

int GetObsTypeImage(std::int32_t type) {
    // The negative test has to come before the cast, which would turn -1 into a huge index. Type
    // 46 gives 19; type 115 lies past the table and gives 0.
    if (type < 0 || static_cast<std::size_t>(type) >= kObsTypeImages.size()) return 0;
    return kObsTypeImages[static_cast<std::size_t>(type)];
}

// Each flag matters only to its own types: fixedFlag to the fixed node, adjustableFlag to
// constrained and variable nodes. The others ignore both.
int GetNodeTypeImage(std::int32_t type, bool adjustableFlag, bool fixedFlag) {
    switch (type) {
        case kNodeTypeDcsStation: return 3;
        case kNodeTypeFixed: return fixedFlag ? 6 : 1;
        case kNodeTypeConstrained:
        case kNodeTypeVariable: return adjustableFlag ? 5 : 2;
        case kNodeTypeSatelliteVehicle: return 4;
        default: return 0;
    }
}

int GetObjectTypeImage(std::int32_t type, std::int32_t objectId) {
    switch (type) {
        case 0:
        // For kinds 0 and 10 the id decides too: object 1 gets image 7, any other object image 3.
        case 10: return objectId == 1 ? 7 : 3;
        case 1: return 4;
        case 2: return 5;
        case 3: return 6;
        case 11: return 10;
        case 12: return 8;
        case 13: return 11;
        case 14: return 9;
        case 15: return 14;
        case 20: return 12;
        case 21: return 13;
        case 101: return 1;
        case 102: return 2;
        default: return 0;
    }
}

TreeItem InsertObsTreeItem(ITreeViewControl& tree, TreeItem parent, sObsDef* record, int baseImage) {
    if (!record) return kNoTreeItem;
    return InsertItem(tree, parent, GetDefinitionName(record), baseImage + GetObsTypeImage(record->type), record);
}

TreeItem InsertNodeTreeItem(ITreeViewControl& tree, TreeItem parent, sNodeDef* record, int baseImage) {
    if (!record) return kNoTreeItem;
    // Both flags are passed as false, so a fixed node shows image 1 and a constrained or variable
    // one image 2; images 5 and 6 do not appear through this function.
    return InsertItem(tree, parent, GetDefinitionName(record),
                      baseImage + GetNodeTypeImage(record->type, false, false), record);
}

TreeItem InsertObjectTreeItem(ITreeViewControl& tree, TreeItem parent, sObjDef* record, int baseImage) {
    if (!record) return kNoTreeItem;
    return InsertItem(tree, parent, std::string(FieldText(record->name)),
                      baseImage + GetObjectTypeImage(record->kind, record->id), record);
}

TreeItem InsertSystemTreeItem(ITreeViewControl& tree, TreeItem parent, sSysDef* record, int baseImage) {
    if (!record) return kNoTreeItem;
    // The system type is added to the base without a table, so the images must stand in the order
    // of the type codes.
    return InsertItem(tree, parent, std::string(FieldText(record->name)), baseImage + record->systemType, record);
}

// Mode 0 lists systems with their observations below them, mode 1 lists the observations directly
// under the parent. Any other mode inserts nothing.
void FillDefinitionTree(int mode, TreeItem parent, ITreeViewControl& tree, const CObsDefList* observations,
                        const CSysDefList* systems, bool hideOffsetSystems) {
    if (mode == 0) {
        if (!systems) return;
        ForEachRecord(*systems, [&](sSysDef& system) {
            if (system.systemType == kSysTypeTimeSync) return;
            if (hideOffsetSystems && system.systemType == kSysTypeOffset) return;
            const TreeItem item = InsertSystemTreeItem(tree, parent, &system, kSystemTreeImageBase);
            if (item == kNoTreeItem) return;
            // Without an observation list the count is 0, so the system just inserted is removed
            // again below.
            const int children = observations ? FillObsTreeOfSystem(*observations, tree, item, system.systemId,
                                                                    kObsTreeImageBase)
                                              : 0;
            // The system has to be inserted first to serve as parent, so only now is it known
            // whether it stays empty.
            if (children == 0) tree.DeleteItem(item);
        });
    } else if (mode == 1) {
        if (!observations) return;
        ForEachRecord(*observations,
                      [&](sObsDef& record) { InsertObsTreeItem(tree, parent, &record, kObsTreeImageBase); });
    }
}

int FillObsTreeAtNode(const CObsDefList& observations, ITreeViewControl& tree, TreeItem parent,
                      std::int32_t nodeId, int baseImage) {
    int inserted = 0;
    ForEachRecord(observations, [&](sObsDef& record) {
        // Differential corrections are left out here, whereas FillObsTreeOfSystem shows them like
        // other observations.
        if (record.nodeId != nodeId || record.type == kObsTypeDifferentialCorrection) return;
        if (InsertObsTreeItem(tree, parent, &record, baseImage) != kNoTreeItem) ++inserted;
    });
    return inserted;
}

int FillObsTreeOfSystem(const CObsDefList& observations, ITreeViewControl& tree, TreeItem parent,
                        std::int32_t systemId, int baseImage) {
    int inserted = 0;
    ForEachRecord(observations, [&](sObsDef& record) {
        if (record.systemId != systemId) return;
        if (InsertObsTreeItem(tree, parent, &record, baseImage) != kNoTreeItem) ++inserted;
    });
    return inserted;
}

// Differential corrections appear as their node, once per node: three corrections at node 5 give
// one item and add 1 to the count. Other observations appear as themselves.
int FillObsTreeForSystem(const CObsDefList& observations, ITreeViewControl& tree, TreeItem parent,
                         std::int32_t systemId, int baseImage, const CNodeDefList& nodes, int nodeBaseImage) {
    int inserted = 0;
    std::set<std::int32_t> nodesShown;
    ForEachRecord(observations, [&](sObsDef& record) {
        if (record.systemId != systemId) return;
        TreeItem item = kNoTreeItem;
        if (record.type == kObsTypeDifferentialCorrection) {
            if (record.nodeId <= 0 || nodesShown.count(record.nodeId)) return;
            sNodeDef* node = nodes.FindById(record.nodeId);
            if (!node) return;
            // Noted before the insertion, so a node that the tree refuses is not tried again. An
            // id with no node is not noted and is looked up again for the next record.
            nodesShown.insert(record.nodeId);
            item = InsertNodeTreeItem(tree, parent, node, nodeBaseImage);
        } else {
            item = InsertObsTreeItem(tree, parent, &record, baseImage);
        }
        if (item != kNoTreeItem) ++inserted;
    });
    return inserted;
}

int FillNodeTreeOfObject(const CNodeDefList& nodes, ITreeViewControl& tree, TreeItem parent, std::int32_t objectId,
                         int baseImage) {
    int inserted = 0;
    ForEachRecord(nodes, [&](sNodeDef& node) {
        if (node.objectId != objectId) return;
        if (InsertNodeTreeItem(tree, parent, &node, baseImage) != kNoTreeItem) ++inserted;
    });
    return inserted;
}

// Returns -1 if an argument is missing and 0 if no observation of the system leads to a known
// node, so callers can tell the two apart.
std::int32_t GetSystemObjectId(const sSysDef* system, const CObsDefList* observations, const CNodeDefList* nodes) {
    if (!system || !observations || !nodes) return -1;
    for (const sObsDef& record : *observations) {
        if (record.systemId != system->systemId) continue;
        // The first observation in list order whose node exists decides; one with an unknown node
        // is passed over and the search goes on.
        if (const sNodeDef* node = nodes->FindById(record.nodeId)) return node->objectId;
    }
    return 0;
}

HeaderRecordGroups GroupHeaderRecordsByType(const CHdrList& headers) { return GroupBy(headers, false); }

HeaderRecordGroups GroupGeodeticHeaderRecordsByType(const CHdrList& headers) { return GroupBy(headers, true); }

std::vector<std::pair<std::int32_t, std::int32_t>> CollectGnssPositionSystemIds(const CHdrList& headers,
                                                                                const CSysDefList& systems) {
    std::vector<std::pair<std::int32_t, std::int32_t>> result;
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        const sHdrEntry* e = headers.GetAt(i);
        if (e->type != kHdrTypeGnssPosition) continue;
        // The 16 bytes hold four 32-bit integers: three keys for the system lookup, then at keys +
        // 12 the value returned as the first of the pair.
        const std::uint8_t* keys = e->PayloadAt(8, 16);
        const std::uint8_t* flag = e->PayloadAt(680, 4);
        // A record is skipped if either field cannot be had or the flag is not 0. The pointers
        // have to be tested before LoadLE reads through them.
        if (!keys || !flag || LoadLE<std::uint32_t>(flag) != 0) continue;
        const std::int32_t system = systems.IdByKeys({kSysTypePositionNavigation}, LoadLE<std::int32_t>(keys),
                                                     LoadLE<std::int32_t>(keys + 4), LoadLE<std::int32_t>(keys + 8));
        // Records that match no system are dropped. The others keep header order, and equal pairs
        // are not merged.
        if (system != -1) result.emplace_back(LoadLE<std::int32_t>(keys + 12), system);
    }
    return result;
}
