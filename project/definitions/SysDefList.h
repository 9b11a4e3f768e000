#pragma once
// The system definitions of a project: look-ups by id, type, name and device
// keys, the system a header record belongs to, change detection and copying
// of setting groups between two records, and the transfer through a
// command-buffer block and the project file (block 43, or the older blocks
// 27 and 2, converted and upgraded as they are read).
//
// Look-ups return the list's own record (not a copy) or null; an id of 0 or
// less never matches; id-returning look-ups give -1 for none.

#include "project/definitions/DefRecordList.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/definitions/SysDef.h"
#include "project/file/BinaryFile.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

struct sHdrEntry;

// Bits of CSysDefList::ChangeMask and CSysDefList::CopyByMask.
inline constexpr int kSysChangeIdentity = 0x1;    // type, id, device keys
inline constexpr int kSysChangeDriver = 0x2;
inline constexpr int kSysChangeSetting5 = 0x4;
inline constexpr int kSysChangeSettings = 0x8;    // settings 1..5
inline constexpr int kSysChangeOptions = 0x10;    // options 2 and 3
inline constexpr int kSysChangeValue2 = 0x20;
inline constexpr int kSysChangeValue1 = 0x40;
inline constexpr int kSysChangeName = 0x80;
inline constexpr int kSysChangeEnabled = 0x100;
inline constexpr int kSysChangeFlag = 0x200;

class CSysDefList : public CDefRecordList<sSysDef> {
public:
    CSysDefList() = default;
    // Copies of every record of `other`, when one is given.
    explicit CSysDefList(const CSysDefList* other);
    // Deletes the own records and takes copies of the other's; nothing when
    // no list is given.
    void Assign(const CSysDefList* other);
    // Makes the list as long as `other` (surplus records deleted from the
    // head, new zeroed records appended) and copies the other's records over
    // its own, position by position; records that stay keep their address.
    void CopyContents(const CSysDefList& other);

    // ---- look-ups ----
    sSysDef* FindById(std::int32_t id) const;
    std::int32_t TypeOf(std::int32_t id) const;             // 0 for none
    sSysDef* FindByType(std::int32_t type) const;           // type <= 0: none
    bool HasType(std::int32_t type) const;
    std::int32_t IdOfType(std::int32_t type) const;
    std::int32_t IdOfName(std::string_view name) const;     // exact, case-sensitive
    // The first system of type 16, 41 or 46 whose first device key is `key`.
    sSysDef* FindOffsetSystemOf(std::int32_t key) const;
    sSysDef* FindComputedAttitudeOf(std::int32_t key) const;
    sSysDef* FindComputedHeightOf(std::int32_t key) const;
    bool HasSatelliteNavigation() const;
    // The id when a record of one of the types carries it (ExistingId: of
    // any type), else -1.
    std::int32_t ExistingIdOfTypes(std::initializer_list<std::int32_t> types, std::int32_t id) const;
    std::int32_t ExistingId(std::int32_t id) const;
    // The id of the first record of one of the types whose first two (or
    // three) device keys are the given ones.
    std::int32_t IdByKeys(std::initializer_list<std::int32_t> types, std::int32_t key1, std::int32_t key2) const;
    std::int32_t IdByKeys(std::initializer_list<std::int32_t> types, std::int32_t key1, std::int32_t key2,
                          std::int32_t key3) const;

    // Every position navigation system (12) whose first device key is `from`
    // gets `to`.
    void RenumberDeviceKey(std::int32_t from, std::int32_t to);

    // The id of the system a header record belongs to: read from its
    // payload or found by the device keys it carries; -1 for no record, a
    // record type without a system, a payload too short for the field, or
    // no such system.
    std::int32_t SystemIdOfRecord(const sHdrEntry* record) const;

    // Which setting groups differ between two records (kSysChange* bits);
    // CopyByMask copies the groups of the mask from source to target.
    static int ChangeMask(const sSysDef& a, const sSysDef& b);
    static void CopyByMask(sSysDef& target, const sSysDef& source, int mask);

    // As the observation list's Compare, keyed by systemId.
    int Compare(const CSysDefList& other) const;

    // ---- command buffer (block number from 1; the caller holds the lock);
    // records are taken as they are, without upgrade ----
    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
    bool WriteToIpc(ICommandBuffer& buffer, int block);

    // ---- project block file ----
    // Writes block 43 at the current position; every record gets size 776,
    // version 2 and sub-version 0.
    bool WriteToFile(Orv::Project::BinaryFile& file);
    // Finds block 43, else 27 (512-byte records), else 2 (148-byte records)
    // from the start of the file and appends its records, converted to the
    // current layout and upgraded; then renumbers retired driver codes (also
    // when none of the blocks exists). The list is not emptied first. False
    // at a record that cannot be read whole inside the block.
    bool ReadFromFile(Orv::Project::BinaryFile& file);
};
