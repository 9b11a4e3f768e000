#pragma once
// The echosounder definitions (block 23) and the height definitions (block
// 31) of a project. Echosounder records are 768 bytes; the block file of a
// project of version 14 or lower holds the 568-byte old layout, converted on
// reading and writing. Look-ups with an id of 0 or less give none.

#include "foundation/records/DefinitionRecords.h"
#include "project/definitions/DefRecordList.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/file/BinaryFile.h"

#include <cstddef>
#include <cstdint>

class CAdjDefList;
class CHdrList;
class CNodeDefList;
class CObjDefList;
class CObsDefList;
namespace Orv::Tides {
class CTideSettings;
}

inline constexpr std::int32_t kEchosounderDefinitionsBlock = 23;
inline constexpr std::int32_t kHeightDefinitionsBlock = 31;
// Projects up to this version keep the old echosounder layout.
inline constexpr int kLastOldEchosounderProjectVersion = 14;

#pragma pack(push, 1)
struct sEsDtmDef {
    std::int32_t recordSize = static_cast<std::int32_t>(kEchosounderRecordSize);
    std::uint16_t version = 1;
    std::uint8_t reserved6[2] = {};
    std::int32_t id = 0;
    std::int32_t int12 = 0;
    std::int32_t int16 = 0;
    char text[227] = {};
    std::uint8_t reserved247 = 0;
    std::int32_t ints248[4] = {};
    double doubles264[7] = {};
    char label[31] = {};
    std::uint8_t reserved351 = 0;
    std::int32_t int352 = 0;
    std::uint8_t reserved356[4] = {};
    double doubles360[3] = {};
    std::uint32_t flagsB = 0;
    std::int32_t int388 = 0;
    double doubles392[2] = {};
    std::int32_t component1 = 0;
    std::int32_t component2 = 0;
    std::int32_t component3 = 0;
    std::uint8_t reserved420[4] = {};
    double range1 = 0.0;
    double range2 = 0.0;
    std::int32_t ints440[6] = {};
    std::uint8_t bytes464[4] = {};
    std::int32_t linkMode = 0;
    std::int32_t links[4] = {};
    std::int32_t int488 = 0;
    std::uint8_t reserved492[4] = {};
    double double496 = 0.0;
    char code[17] = {};
    std::uint8_t reserved521[239] = {};
    std::uint32_t flags = 0;
    std::int32_t int764 = 0;
};
#pragma pack(pop)
static_assert(sizeof(sEsDtmDef) == kEchosounderRecordSize, "echosounder record is 768 bytes");
static_assert(offsetof(sEsDtmDef, label) == 320);
static_assert(offsetof(sEsDtmDef, flagsB) == 384);
static_assert(offsetof(sEsDtmDef, component1) == 408);
static_assert(offsetof(sEsDtmDef, range1) == 424);
static_assert(offsetof(sEsDtmDef, linkMode) == 468);
static_assert(offsetof(sEsDtmDef, code) == 504);
static_assert(offsetof(sEsDtmDef, flags) == 760);

#pragma pack(push, 1)
struct sHeightDef {
    std::int32_t recordSize = 16;
    std::uint8_t version = 1;
    std::uint8_t reserved[3] = {};
    std::int32_t id = 0;  // from the old blocks: the system the heights belong to
    std::int32_t value = 0;
};
#pragma pack(pop)
static_assert(sizeof(sHeightDef) == 16, "height record is 16 bytes");

class CEsDtmDefList : public CDefRecordList<sEsDtmDef> {
public:
    CEsDtmDefList() = default;
    explicit CEsDtmDefList(const CEsDtmDefList* other);
    void Assign(const CEsDtmDefList* other);

    sEsDtmDef* FindById(std::int32_t id) const;
    sEsDtmDef* FindEsDtmDef(std::int32_t id) const { return FindById(id); }
    int Compare(const CEsDtmDefList& other) const;

    // Without a header record of type 193 bit 15 of `flags` is cleared;
    // components of 256 or more zero all three; ranges out of their bounds
    // get 1 and 0.5.
    void Validate(const CHdrList& headers);
    static void ClearOptions(sEsDtmDef& record, bool keep7, bool keep0, bool keep1);
    // With force: link mode 0 and no links; without: no links only when all
    // four are 0.
    static void ResetLinks(sEsDtmDef& record, bool force);

    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
    bool WriteToIpc(ICommandBuffer& buffer, int block);

    // Block 23 (the file positioned where the block goes / at its header).
    bool WriteToFile(Orv::Project::BinaryFile& file, int projectVersion);
    // False when the block ends inside a record; the records before stay.
    bool ReadFromFile(Orv::Project::BinaryFile& file, int projectVersion);

    // The 568-byte record as read, made ready for conversion.
    static void PrepareOldRecord(std::uint8_t (&old)[kEchosounderOldRecordSize]);
};

class CHeightDefList : public CDefRecordList<sHeightDef> {
public:
    CHeightDefList() = default;
    explicit CHeightDefList(const CHeightDefList* other);
    void Assign(const CHeightDefList* other);

    sHeightDef* FindById(std::int32_t id) const;
    int Compare(const CHeightDefList& other) const;

    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
    bool WriteToIpc(ICommandBuffer& buffer, int block);

    bool WriteToFile(Orv::Project::BinaryFile& file);
    bool ReadFromFile(Orv::Project::BinaryFile& file);

    // An old per-system height block (24, 25, 28, 30) or block 31, the file
    // at its header. Each old record appends {system id, value} and moves
    // its settings into the object of the system's observations; block 30
    // also gives that object a tide strategy. False for another block id or
    // a block that ends inside a record (the records before stay).
    bool ReadOldHeightBlock(Orv::Project::BinaryFile& file, std::int32_t blockId, CObjDefList* objects,
                            const CObsDefList* observations, const CNodeDefList* nodes,
                            const CAdjDefList* adjustments, Orv::Tides::CTideSettings* tides);
};
