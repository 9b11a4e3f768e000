#pragma once
// The anchor definitions of a project: fixed 284-byte records, stored as
// block 39 of the project block file (older files: block 29 with 168-byte
// records, converted on reading) and exchanged through a command-buffer
// block. Fields this list does not use are carried as they are.

#include "project/definitions/DefRecordList.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/file/BinaryFile.h"

#include <cstddef>
#include <cstdint>

// Packed on 4-byte boundaries, as stored: the doubles at 116 are not 8-aligned.
#pragma pack(push, 4)
struct sAnchorDef {
    char name[50];
    std::uint8_t carried50[26];
    std::int32_t anchorId;          // the search key; > 0 for a valid anchor
    std::int32_t carried80;
    std::int32_t words[8];          // 84
    double values[6];               // 116
    std::int32_t references1[5];    // 164
    std::uint8_t carried184[32];
    std::int32_t references2[7];    // 216
    std::uint8_t carried244[40];

    // True when any of the twelve reference fields is positive; false for null.
    static bool HasReferences(const sAnchorDef* record);
};
#pragma pack(pop)
static_assert(sizeof(sAnchorDef) == 284, "anchor definition is 284 bytes");
static_assert(offsetof(sAnchorDef, anchorId) == 76 && offsetof(sAnchorDef, words) == 84);
static_assert(offsetof(sAnchorDef, values) == 116 && offsetof(sAnchorDef, references1) == 164);
static_assert(offsetof(sAnchorDef, carried184) == 184 && offsetof(sAnchorDef, references2) == 216);
static_assert(offsetof(sAnchorDef, carried244) == 244);

class CAnchorDefList : public CDefRecordList<sAnchorDef> {
public:
    CAnchorDefList() = default;
    // Copies of every record of `other`; empty without one.
    explicit CAnchorDefList(const CAnchorDefList* other);
    // Deletes the own records and takes copies of the other's; nothing when
    // no list is given.
    void Assign(const CAnchorDefList* other);

    // Same records, byte for byte, in the same order.
    bool operator==(const CAnchorDefList& other) const;

    // The first record of the id; ids of 0 or less find none.
    sAnchorDef* FindById(std::int32_t id) const;

    // Block 39 at the current position.
    bool WriteToFile(Orv::Project::BinaryFile& file);
    // The file at the header of block 39 or 29 (BlockFile::FindBlock):
    // appends its records, converting those of block 29. Stops at a record
    // that does not lie whole inside the block; false for another block.
    bool ReadFromFile(Orv::Project::BinaryFile& file);

    // Command-buffer block (number from 1), whole records as the other
    // definition lists exchange them.
    bool WriteToIpc(ICommandBuffer& buffer, int block);
    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
};
