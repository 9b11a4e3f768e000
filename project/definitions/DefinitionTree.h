#pragma once
// Tree views of the project's definitions (systems with their observations,
// objects with their nodes) and a few list helpers beside them.
//
// Every item is appended as the last child of its parent with one label and
// one image (the selected image is the same), then gets the address of the
// definition record as its item data, so the record must outlive the tree
// items. The image is a base index given by the caller plus an offset per
// type into one image list shared by all definition kinds.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct sHdrEntry;
struct sNodeDef;
struct sObjDef;
struct sObsDef;
struct sSysDef;
class CHdrList;
class CNodeDefList;
class CObsDefList;
class CSysDefList;

// A handle of a tree item. kTreeRoot stands for the top level as a parent;
// kNoTreeItem is what a refused insertion gives.
using TreeItem = std::uintptr_t;
inline constexpr TreeItem kNoTreeItem = 0;
inline constexpr TreeItem kTreeRoot = ~static_cast<TreeItem>(0);

// The tree-view control's operations, as far as the helpers use them.
// Dialog code implements it over its toolkit.
class ITreeViewControl {
public:
    virtual ~ITreeViewControl() = default;
    // Appends an item as the last child of `parent`; its handle, or
    // kNoTreeItem when the control refused it.
    virtual TreeItem InsertItem(const std::string& text, int image, int selectedImage, TreeItem parent) = 0;
    virtual bool SetItemData(TreeItem item, void* data) = 0;
    // Deletes the item and its children.
    virtual bool DeleteItem(TreeItem item) = 0;
};

// Base images the filler uses.
inline constexpr int kSystemTreeImageBase = 40;
inline constexpr int kObsTreeImageBase = 88;

// Image offsets by type; 0 for every type without an image of its own.
int GetObsTypeImage(std::int32_t type);
// Type 2 (fixed): 6 with `fixedFlag`, else 1; types 3 and 4 (adjustable): 5
// with `adjustableFlag`, else 2; 1: 3; 5: 4.
int GetNodeTypeImage(std::int32_t type, bool adjustableFlag, bool fixedFlag);
// Vessels (0, 10) of object id 1 get 7, other vessels 3.
int GetObjectTypeImage(std::int32_t type, std::int32_t objectId);

// One item per definition; kNoTreeItem for a null record or a refused item.
TreeItem InsertObsTreeItem(ITreeViewControl& tree, TreeItem parent, sObsDef* record, int baseImage);
TreeItem InsertNodeTreeItem(ITreeViewControl& tree, TreeItem parent, sNodeDef* record, int baseImage);
TreeItem InsertObjectTreeItem(ITreeViewControl& tree, TreeItem parent, sObjDef* record, int baseImage);
// The image offset of a system is its system type.
TreeItem InsertSystemTreeItem(ITreeViewControl& tree, TreeItem parent, sSysDef* record, int baseImage);

// Mode 0: an item per system (time synchronization systems never, offset
// systems not when `hideOffsetSystems`) with its observations below it; a
// system left without observation items is removed again. Mode 1: an item
// per observation. Other modes: nothing. A missing list gives no items.
void FillDefinitionTree(int mode, TreeItem parent, ITreeViewControl& tree, const CObsDefList* observations,
                        const CSysDefList* systems, bool hideOffsetSystems);

// The observation list's and node list's tree fillers; each returns the
// number of items inserted.
// Observations at the node, differential corrections (33) excepted.
int FillObsTreeAtNode(const CObsDefList& observations, ITreeViewControl& tree, TreeItem parent,
                      std::int32_t nodeId, int baseImage);
// Observations of the system.
int FillObsTreeOfSystem(const CObsDefList& observations, ITreeViewControl& tree, TreeItem parent,
                        std::int32_t systemId, int baseImage);
// Observations of the system, where a differential correction stands for
// its node (one node item per node and call; none when the node is unknown).
int FillObsTreeForSystem(const CObsDefList& observations, ITreeViewControl& tree, TreeItem parent,
                         std::int32_t systemId, int baseImage, const CNodeDefList& nodes, int nodeBaseImage);
// Nodes of the object.
int FillNodeTreeOfObject(const CNodeDefList& nodes, ITreeViewControl& tree, TreeItem parent, std::int32_t objectId,
                         int baseImage);

// The object of the node of the first observation of the system whose node
// is known; -1 when an argument is missing, 0 when there is none.
std::int32_t GetSystemObjectId(const sSysDef* system, const CObsDefList* observations, const CNodeDefList* nodes);

// Header records grouped by type, each group in list order. The entries
// stay the list's own (their payload and its size).
using HeaderRecordGroups = std::map<std::int32_t, std::vector<sHdrEntry*>>;
HeaderRecordGroups GroupHeaderRecordsByType(const CHdrList& headers);
// Only the geodetic record types (11-13, 15-23, 139, 153, 188, 206, 228,
// 236, 237, 246, 247, 272).
HeaderRecordGroups GroupGeodeticHeaderRecordsByType(const CHdrList& headers);

// For every GNSS Position record (258) whose word at +680 is 0, in list
// order: the pair (its int32 at +20, the id of the first position
// navigation system (12) whose three device keys are its +8, +12 and +16),
// when there is such a system.
std::vector<std::pair<std::int32_t, std::int32_t>> CollectGnssPositionSystemIds(const CHdrList& headers,
                                                                                const CSysDefList& systems);
