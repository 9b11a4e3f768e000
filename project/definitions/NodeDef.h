#pragma once
// The node definition record: a named point on a survey object, a fixed
// point ashore or a satellite vehicle. 128 bytes, little-endian, the same in
// memory, in the host's command buffer and in the project block file
// (block 38; the older block 6 holds 112-byte records).
//
// CNodeDefList keeps the records and answers the questions the adjustment
// definitions, the driver and the device handlers ask about nodes. Look-ups
// return the list's own record (not a copy) or null; an id or number of 0 or
// less never matches. Coordinates are compared with a tolerance of 1 mm in
// the project's current length unit.

#include "project/definitions/DefRecordList.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/file/BinaryFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CHdrList;
class CObjDefList;
class IComboBoxControl;

struct sNodeDef {
    std::int32_t id;              // > 0 for a valid node
    std::int32_t number;          // 1..9999
    std::int32_t vehicleNumber;   // satellite vehicle nodes
    char name[61];
    std::uint8_t unitsSet;        // 0: the unit bytes are not set
    std::uint8_t unit;            // unit-type code of the coordinates
    std::uint8_t coordinateKind;  // 0 geographic, 1 local grid, 2 ECEF, 9 projection
    std::int32_t type;
    std::int32_t objectId;        // owning object
    std::int32_t auxiliary;
    double x;
    double y;
    double z;
    float sigmaX;
    float sigmaY;
    float sigmaZ;
    std::int32_t reserved;
};

static_assert(sizeof(sNodeDef) == 128, "node definition record is 128 bytes");
static_assert(offsetof(sNodeDef, number) == 4);
static_assert(offsetof(sNodeDef, vehicleNumber) == 8);
static_assert(offsetof(sNodeDef, name) == 12);
static_assert(offsetof(sNodeDef, unitsSet) == 73);
static_assert(offsetof(sNodeDef, unit) == 74);
static_assert(offsetof(sNodeDef, coordinateKind) == 75);
static_assert(offsetof(sNodeDef, type) == 76);
static_assert(offsetof(sNodeDef, objectId) == 80);
static_assert(offsetof(sNodeDef, auxiliary) == 84);
static_assert(offsetof(sNodeDef, x) == 88);
static_assert(offsetof(sNodeDef, y) == 96);
static_assert(offsetof(sNodeDef, z) == 104);
static_assert(offsetof(sNodeDef, sigmaX) == 112);
static_assert(offsetof(sNodeDef, sigmaZ) == 120);
static_assert(offsetof(sNodeDef, reserved) == 124);

// Node types.
inline constexpr std::int32_t kNodeTypeUndefined = 0;
inline constexpr std::int32_t kNodeTypeDcsStation = 1;
inline constexpr std::int32_t kNodeTypeFixed = 2;
inline constexpr std::int32_t kNodeTypeConstrained = 3;
inline constexpr std::int32_t kNodeTypeVariable = 4;
inline constexpr std::int32_t kNodeTypeSatelliteVehicle = 5;

// Header record types the node list reads.
inline constexpr std::int32_t kHdrTypeDredging = 207;
inline constexpr std::int32_t kHdrTypeDredgingNode = 217;
inline constexpr std::int32_t kHdrTypeNodeLink = 230;

// A 112-byte record of the old node block.
inline constexpr std::size_t kOldNodeRecordSize = 112;

// References into another list's records (that list keeps ownership).
using NodeDefRefs = std::vector<sNodeDef*>;

class CNodeDefList : public CDefRecordList<sNodeDef> {
public:
    CNodeDefList() = default;
    // Copies of every record of `other` (none when no list is given).
    explicit CNodeDefList(const CNodeDefList* other, bool append = false);
    // Copies of the records of `other` that belong to `object`.
    CNodeDefList(std::int32_t object, const CNodeDefList* other, bool append = false);

    // Without `append` the own records are deleted first; nothing at all
    // when no list is given.
    void Assign(const CNodeDefList* other, bool append);
    void AssignObject(std::int32_t object, const CNodeDefList* other, bool append);

    // ---- look-ups (first match in list order) ----
    sNodeDef* FindById(std::int32_t id) const;
    sNodeDef* FindByNumber(std::int32_t number) const;
    bool IsOriginNode(std::int32_t id) const;
    sNodeDef* OriginNodeOfObject(std::int32_t object) const;
    // The node itself when it lies at the origin, else the reference node
    // of its object; none without objects or for an unknown id.
    sNodeDef* ReferenceNodeOf(std::int32_t id, const CObjDefList* objects) const;
    // Another node of the same object within the tolerance on the two axes
    // other than `axis` (0, 1, 2 = x, y, z); none for another axis.
    sNodeDef* FindCoincidentNode(std::int32_t id, int axis) const;
    int CountCoincidentNodes(std::int32_t id, int axis) const;
    int CountObject(std::int32_t object) const;        // -1 for object <= 0
    std::int32_t ObjectOf(std::int32_t id) const;      // -1 for id <= 0 or none
    // The vehicle number of a satellite vehicle node; 0 for id <= 0; -1 for
    // none or another node type.
    std::int32_t VehicleNumberOf(std::int32_t id) const;
    // For GNSS observation types (20..23, 33): the first satellite vehicle
    // node of the vehicle; -1 otherwise.
    std::int32_t SatelliteNodeFor(std::int32_t vehicle, std::int32_t observationType) const;
    // Numbers of 10000 or more are taken modulo 10000 first; -1 for none.
    std::int32_t IdOfNumber(std::int32_t number) const;

    // ---- node links (header records of type 230 name two node numbers) ----
    // The node on `object` of the first link that joins it to a node of
    // another object: its id (0 when none qualifies, -1 without links) or
    // the record.
    std::int32_t LinkedNodeIdOfObject(std::int32_t object, const CHdrList& headers) const;
    sNodeDef* LinkedNodeOfObject(std::int32_t object, const CHdrList& headers) const;
    int CountObjectLinks(std::int32_t object, const CHdrList& headers) const;
    // Appends to `result` copies of the nodes of `nodes` linked to `node`
    // (an id when 10000 or more, else a number); false when the node is not
    // found or nothing was appended.
    static bool CopyLinkedNodes(CNodeDefList& result, std::int32_t node, const CNodeDefList& nodes,
                                const CHdrList& headers, bool append);

    // Replaces `result`'s records by copies of the nodes of a dredging
    // record (type 207; any when the id is -1) and, when it says so, of the
    // dredging-node records (type 217). Returns the result's record count.
    int CopyDredgingNodes(CNodeDefList& result, std::int32_t dredgingId, const CHdrList& headers) const;

    // ---- selections: ids > 0 are not appended twice; true when anything
    // was appended (references: also when the id was already present) ----
    static bool AddNodesOfType(CNodeDefList& result, std::int32_t type, const CNodeDefList& source, bool append);
    static bool AddNodesOfObject(CNodeDefList& result, std::int32_t object, const CNodeDefList& source,
                                 bool append);
    // Without `append` the result is emptied first (nothing deleted).
    static bool AddNodeRefsOfObject(NodeDefRefs& result, std::int32_t object, const CNodeDefList& source,
                                    bool append);

    // ---- sorting (the comparison falls through to the next axis for points
    // within the tolerance; the passes are capped, so a sort always ends) ----
    int SortByCoordinates(int axis, bool ascending);
    // Sorts, then regroups: the nodes of each object of `objects` in order,
    // then the remaining fixed, DCS, satellite and undefined nodes.
    int SortNodesOfObjects(const CObjDefList* objects, int axis, bool ascending);

    // ---- editors ----
    // Empties the box and lists the names of the object's nodes (all nodes
    // for object <= 0) with their ids; selects `selectedId`; the box's count.
    int FillComboBox(IComboBoxControl& box, std::int32_t selectedId, std::int32_t object) const;
    void GetNamesOfObject(std::int32_t object, std::vector<std::string>& names,
                          std::vector<std::int32_t>& ids) const;

    // As the observation list's Compare, keyed by id.
    int Compare(const CNodeDefList& other) const;

    // ---- command buffer (block number from 1; the caller holds the lock) ----
    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
    bool WriteToIpc(ICommandBuffer& buffer, int block);

    // ---- project block file (the file positioned at the block's header) ----
    bool WriteToFile(Orv::Project::BinaryFile& file);
    // Block 38 (128-byte records) or the old block 6 (112-byte records,
    // converted); every record gets the display defaults. False for another
    // block id or a record that cannot be read whole inside the block;
    // records read before stay.
    bool ReadFromFile(Orv::Project::BinaryFile& file);

    static sNodeDef ConvertOldRecord(const std::uint8_t (&old)[kOldNodeRecordSize]);
    // Unset unit bytes become unit 25, ECEF.
    static void ApplyDisplayDefaults(sNodeDef& record);
    static bool IsAtOrigin(const sNodeDef& record) {
        return record.x == 0.0 && record.y == 0.0 && record.z == 0.0;
    }
    // 1 mm in the project's current length unit.
    static double CoordinateTolerance();

private:
    template <typename Pred>
    void AssignWhere(const CNodeDefList* other, bool append, Pred&& pred);
    template <typename Visit>
    void ForEachQualifyingLink(std::int32_t object, const CHdrList& headers, Visit&& visit) const;
};
