#pragma once
// The object definition record (version 5, 384 bytes, little-endian): the
// same in memory, in the host's command buffer and in the project block file.
// Here: its defaults, the derived kind, the project-wide pressure settings,
// slot codes by observation type, its archive stream (versions 3 to 5) and
// its comparison. The list of such records belongs to the project database.

#include "foundation/archive/Archive.h"

#include <cstddef>
#include <cstdint>

struct sObjDef {
    std::int32_t recordSize;        //   0: 384
    std::uint8_t version;           //   4: 5
    std::uint8_t subVersion;        //   5: 0
    std::uint8_t flags1;            //   6: carried over from version 3 and 4 records
    std::uint8_t flags2;            //   7
    std::int32_t id;                //   8: object code; -2 Earth, -1 Space
    char name[36];                  //  12: NUL-terminated only when shorter
    std::int32_t refNodeId;         //  48
    std::int32_t listA[10];         //  52: slot codes
    std::int32_t listB[10];         //  92
    std::int32_t listC[10];         // 132
    std::int32_t heightBlock[10];   // 172
    std::int32_t ref1;              // 212
    std::int32_t ref2;              // 216
    std::int32_t ref3;              // 220
    std::int32_t ref4;              // 224
    std::int32_t reserved228;       // 228
    double vesselValue;             // 232
    double value2;                  // 240
    std::int32_t vesselIndex;       // 248
    std::int32_t order2;            // 252
    std::int32_t vesselState;       // 256
    std::int32_t mode;              // 260
    std::int32_t mode2;             // 264
    std::int32_t listE[10];         // 268
    std::int32_t kind;              // 308: 0 vessel, 1 streamer, 2 gun array, 3 towed object, 101 Earth, 102 Space ...
    std::int32_t kind2;             // 312
    // The pressure settings, one setting shared by every object of a project.
    std::int32_t pressureOption;    // 316
    float atmosphericPressure;      // 320: bar
    std::int32_t pressureSwitch;    // 324
    float waterDensity;             // 328
    std::int32_t extra[5];          // 332
    double tail[4];                 // 352

    static constexpr std::int32_t kRecordSize = 384;
    static constexpr std::uint8_t kVersion = 5;

    // Size, version 5 and sub-version 0 and every default; id, name,
    // refNodeId, the flag bytes and the reserved word stay; then UpdateKind.
    static void Init(sObjDef& record);
    // Size 384 and version 5, then UpdateKind.
    static void SetSizeAndVersion(sObjDef& record);
    // While the kind is 0: id -2 gives 101, -1 gives 102, 200..299 give 1,
    // 300..399 give 2, 400..499 give 3.
    static void UpdateKind(sObjDef& record);
    // Pressure settings 0, 1.01325, 0, 1000.
    static void ResetSharedSetting(sObjDef& record);
    // Atmospheric pressure 0 or 1.01325, water density 0, 1 or 1000 and both
    // integers 0 (floats compared exactly).
    static bool IsSharedSettingDefault(const sObjDef& record);

    // Clears the record and reads the stream of `version` (3, 4 or 5); size,
    // version, name and refNodeId are not in it. The record is changed only
    // when the whole stream was read; another version fails through
    // archive.Error.
    static void Read(Orv::IArchive& archive, sObjDef& record, int version);
    // The version-5 stream.
    static void Write(Orv::IArchive& archive, const sObjDef& record);

    static bool Equals(const sObjDef& a, const sObjDef& b);
    static bool Differs(const sObjDef& a, const sObjDef& b) { return !Equals(a, b); }
};

static_assert(sizeof(sObjDef) == 384, "object definition record is 384 bytes");
static_assert(offsetof(sObjDef, id) == 8);
static_assert(offsetof(sObjDef, refNodeId) == 48);
static_assert(offsetof(sObjDef, listA) == 52);
static_assert(offsetof(sObjDef, listC) == 132);
static_assert(offsetof(sObjDef, heightBlock) == 172);
static_assert(offsetof(sObjDef, ref1) == 212);
static_assert(offsetof(sObjDef, vesselValue) == 232);
static_assert(offsetof(sObjDef, vesselIndex) == 248);
static_assert(offsetof(sObjDef, listE) == 268);
static_assert(offsetof(sObjDef, kind) == 308);
static_assert(offsetof(sObjDef, pressureOption) == 316);
static_assert(offsetof(sObjDef, atmosphericPressure) == 320);
static_assert(offsetof(sObjDef, waterDensity) == 328);
static_assert(offsetof(sObjDef, extra) == 332);
static_assert(offsetof(sObjDef, tail) == 352);

// The observation type of a slot code: code / 1000000, plus code % 10 when
// that quotient is 30, 37, 43, 46 or 68.
int SlotCodeType(std::int32_t code);
// The first of the ten codes above 1000000 whose type is `type`; else 0.
std::int32_t FindSlotCodeByType(const std::int32_t codes[10], int type);
// Over listC, listA and listB of the record.
std::int32_t FindSlotCodeByTypeMember(const sObjDef& record, int type);
std::int32_t FindSlotCodeByTypeMemberA(const sObjDef& record, int type);
std::int32_t FindSlotCodeByTypeMemberB(const sObjDef& record, int type);
