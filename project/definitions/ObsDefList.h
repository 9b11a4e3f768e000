#pragma once
// The observation definitions of a project: look-ups, filters, counters,
// slot identifiers and calibration formulas, and the transfer through a
// command-buffer block and a project-file block.
//
// Look-ups return the list's own record (not a copy) or null; an id of 0 or
// less never matches; n counts matches from 1. Filters marked optional skip
// their test when the argument is 0 or less.

#include "project/definitions/DefRecordList.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"
#include "project/file/BinaryFile.h"

#include <cstdint>
#include <string_view>
#include <vector>

// References into another list's records (the list keeps ownership).
using ObsDefRefs = std::vector<sObsDef*>;

class CObsDefList : public CDefRecordList<sObsDef> {
public:
    CObsDefList() = default;
    // Deep copies of every record of `other`, when one is given.
    explicit CObsDefList(const CObsDefList* other);

    // Deletes the own records and takes deep copies of the other's; nothing
    // when no list is given.
    void Assign(const CObsDefList* other);

    // ---- look-ups ----
    sObsDef* FindById(std::int32_t id) const;
    sObsDef* FindByPairKey(std::int32_t key) const;                               // key 0: none
    sObsDef* FindBySystem(std::int32_t system, std::int32_t type, int n) const;   // type optional
    sObsDef* FindByType(std::int32_t type, int n) const;
    sObsDef* FindSounderOfSystem(std::int32_t system, int n) const;
    sObsDef* FindBySystemNodes(std::int32_t system, std::int32_t type, std::int32_t node,
                               std::int32_t toNode) const;                        // type, nodes optional
    sObsDef* FindDerivedBySystemNodes(std::int32_t system, std::int32_t type, std::int32_t node,
                                      std::int32_t toNode) const;
    sObsDef* FindByTypeNodes(std::int32_t type, std::int32_t node, std::int32_t toNode) const;
    sObsDef* FindDerivedByTypeNodes(std::int32_t type, std::int32_t node, std::int32_t toNode) const;
    sObsDef* FindByNode(const sNodeDef* node, bool asFrom, bool asTo) const;
    // The record whose pairKey is the negated key of `record`; none for an
    // unpaired record (key 0).
    sObsDef* FindPartnerOf(const sObsDef* record) const;
    // Pressure (91): an ROV depth or draft partner first, else a true
    // bearing; layback (97): a true bearing; other types and unpaired
    // records: none.
    sObsDef* FindPressurePartner(const sObsDef* record) const;

    // ---- counters (-1 for the invalid arguments noted) ----
    int CountType(std::int32_t type) const;                                // type < 0
    int CountSystem(std::int32_t system) const;                            // system <= 0
    int CountBetweenNodes(std::int32_t node, std::int32_t toNode) const;   // node <= 0; toNode optional

    // ---- filters: the result's own records are deleted, then copies appended ----
    void CopySystem(CObsDefList& result, std::int32_t system) const;
    void CopyType(CObsDefList& result, std::int32_t type) const;
    void CopyByTag(CObsDefList& result, std::string_view tag) const;       // exact, case-sensitive
    // Records of the type whose node belongs to `object`.
    void CopyObjectObservations(CObsDefList& result, const CNodeDefList& nodes, std::int32_t type,
                                std::int32_t object) const;
    // Records between nodes of two different objects, starting (From) or
    // ending (To) on `object`.
    void CopyObservationsFromObject(CObsDefList& result, const CNodeDefList& nodes, std::int32_t object) const;
    void CopyObservationsToObject(CObsDefList& result, const CNodeDefList& nodes, std::int32_t object) const;

    // ---- reference filters: the result is emptied (nothing deleted) and
    // receives pointers to this list's records; it must not outlive them ----
    void RefsBetweenNodes(ObsDefRefs& result, const sNodeDef* node, const sNodeDef* toNode) const;
    void RefsAtNode(ObsDefRefs& result, const sNodeDef* node, bool asFrom, bool asTo) const;

    // ---- slot identifiers (compared without regard to case) ----
    int CountSlotUse(std::int32_t system, std::string_view slot, std::int32_t except1, std::int32_t except2,
                     std::int32_t except3) const;
    void ClearSlotId(std::int32_t system, std::string_view slot);
    // Appends each system id of the list that the array does not hold yet.
    void CollectSystemIds(std::vector<std::uint32_t>& ids) const;

    // 0 for equal lists; the difference of the counts; 999 for a record
    // without a partner of the same id (or with an id of 0 or less); else the
    // first differing byte as -1 or 1.
    int Compare(const CObsDefList& other) const;

    // ---- calibration (by id: x unchanged when there is no such record) ----
    double ApplyCalibration(double x, std::int32_t id) const;
    static double ApplyCalibration(double x, const sObsDef* record);
    static double ApplyCalibration(double x, double offsetSum, double scale, double quadratic);
    double RemoveCalibration(double y, std::int32_t id) const;
    static double RemoveCalibration(double y, const sObsDef* record);
    static double RemoveCalibration(double y, double offsetSum, double scale, double quadratic);
    double ApplyScale(double x, std::int32_t id) const;
    static double ApplyScale(double x, const sObsDef* record);
    static double ApplyScale(double x, double scale);
    static double ApplyVelocityRatio(double x, const sObsDef* record);
    static double RemoveVelocityRatio(double x, const sObsDef* record);

    // ---- command buffer (block number from 1; the caller holds the lock) ----
    // Appends one record per record of the block. A block whose record size
    // is not 240 bytes, a negative count, or a count that does not fit the
    // block's bytes is refused (false, logged); records that fit before the
    // end of the block are kept. An index past the buffer's blocks throws
    // std::out_of_range from the buffer.
    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
    // Writes the records as records 1, 2, ... (storeFlag cleared) and sets
    // the block's record count to the number written; false when the block
    // has no room for all of them.
    bool WriteToIpc(ICommandBuffer& buffer, int block);

    // ---- project block file (the file positioned at the block's header) ----
    // Block 40 with 240-byte records (storeFlag cleared).
    bool WriteToFile(Orv::Project::BinaryFile& file);
    // Appends the records of block 40, or converts those of the older blocks
    // 37 (200-byte records) and 4 (192-byte records). False at a record of
    // another block id or one that cannot be read whole; records read before
    // stay in the list.
    bool ReadFromFile(Orv::Project::BinaryFile& file);

    // An old record (200 bytes from block 37, 192 bytes from block 4) as a
    // current one.
    static sObsDef ConvertRecord200(const std::uint8_t (&old)[200]);
    static sObsDef ConvertRecord192(const std::uint8_t (&old)[192]);
};
