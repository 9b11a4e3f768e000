#pragma once
// Quality filter definitions of a project: position filters (sPosFiltDef,
// 264 bytes, block 32) keyed by a filter key and an object id, and
// observation filters (sObsFiltDef, 72 bytes, block 19) of which only the
// keys and the enable bit are looked at. Both records are the same in
// memory, in the project file and in the host's command buffer.
//
// Lengths of a position filter are in the project's linear unit: every
// length default and bound is a length in metres converted with the unit
// library, and precision classes are decided in metres.

#include "project/definitions/DefRecordList.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CNodeDefList;
class ICommandBuffer;

namespace Orv::Project {
class BinaryFile;
}

struct sPosFiltDef {
    std::int32_t recordSize;          // 264
    std::uint8_t formatMajor;         // 3
    std::uint8_t formatMinor;         // 1
    std::uint8_t reserved6[2];        // carried
    std::int32_t filterKey;           // > 0
    std::int32_t objectId;            // > 0: an object definition
    std::int32_t qualityType;         // 0..15
    std::uint32_t testFlags;          // bits 0-4 enable tests 0-4; two format nibbles at 8-15
    double limit0;
    double presetValue;               // -1: not set
    std::int32_t option;
    std::int32_t count;
    double limit1;
    double limit2;
    double limit3;
    double limit4;
    double limit5;
    double factorA;
    double minimumA;
    double factorB;
    double minimumB;
    std::int32_t refIdA;              // -2: none
    std::int32_t refIdB;
    std::int32_t refIdC;
    std::int32_t secondQualityType;   // 0..15
    double limit6;
    double distanceA;
    double distanceB;
    double refValueA;                 // degrees, [0, 360)
    double refValueB;
    double refValueC;
    std::int32_t linkIdA;             // 0: none
    std::int32_t linkIdB;
    std::int32_t linkIdC;
    std::int32_t sampleCount;         // 2..3600
    double limit7;
    double limit8;
    std::int32_t minimumSamples;
    std::uint32_t modeFlags;          // bits 0-7 an option; two format nibbles at 8-15
    double spanMin;                   // seconds: the filter's time-out
    double spanMax;                   // seconds: its second time-out
    double limit9;
    std::int32_t extra0;
    std::int32_t extra1;
    std::int32_t extra2;
    std::int32_t unitsRevision;       // 0: limit5 predates the current scale

    // Group masks of ResetTestIds and ResetLinks.
    static constexpr std::uint32_t kGroupA = 2;
    static constexpr std::uint32_t kGroupB = 4;
    static constexpr std::uint32_t kGroupC = 8;
    static constexpr std::uint32_t kAllGroups = 14;

    // The record operations; a null record does nothing (predicates: false).
    static void Init(sPosFiltDef* record);
    static void ResetTestIds(sPosFiltDef* record, std::uint32_t mask);
    static void ResetLinks(sPosFiltDef* record, std::uint32_t mask);
    static void Normalise(sPosFiltDef* record);
    static bool IsValid(const sPosFiltDef* record);

    static bool HasQuality(const sPosFiltDef* record);
    static bool QualityLevelAtLeast1(const sPosFiltDef* record);
    static bool QualityLevelAtLeast2(const sPosFiltDef* record);
    static bool QualityLevelIs1(const sPosFiltDef* record);
    static bool HasSecondQuality(const sPosFiltDef* record);
    static bool QualityLevel3OrSecondQuality(const sPosFiltDef* record);
    static bool EitherQualityLevelAtLeast1(const sPosFiltDef* record);
};
static_assert(sizeof(sPosFiltDef) == 264, "position filter definition is 264 bytes");
static_assert(offsetof(sPosFiltDef, filterKey) == 8);
static_assert(offsetof(sPosFiltDef, testFlags) == 20);
static_assert(offsetof(sPosFiltDef, limit0) == 24);
static_assert(offsetof(sPosFiltDef, option) == 40);
static_assert(offsetof(sPosFiltDef, limit1) == 48);
static_assert(offsetof(sPosFiltDef, minimumB) == 112);
static_assert(offsetof(sPosFiltDef, refIdA) == 120);
static_assert(offsetof(sPosFiltDef, secondQualityType) == 132);
static_assert(offsetof(sPosFiltDef, limit6) == 136);
static_assert(offsetof(sPosFiltDef, refValueA) == 160);
static_assert(offsetof(sPosFiltDef, linkIdA) == 184);
static_assert(offsetof(sPosFiltDef, sampleCount) == 196);
static_assert(offsetof(sPosFiltDef, limit7) == 200);
static_assert(offsetof(sPosFiltDef, minimumSamples) == 216);
static_assert(offsetof(sPosFiltDef, modeFlags) == 220);
static_assert(offsetof(sPosFiltDef, spanMin) == 224);
static_assert(offsetof(sPosFiltDef, spanMax) == 232);
static_assert(offsetof(sPosFiltDef, limit9) == 240);
static_assert(offsetof(sPosFiltDef, extra0) == 248);
static_assert(offsetof(sPosFiltDef, unitsRevision) == 260);

struct sObsFiltDef {
    std::int32_t firstKey;            // > 0
    std::int32_t secondKey;           // > 0
    std::int32_t value8;              // carried
    std::uint32_t obsFlags;           // bit 0: enabled; other bits carried
    std::uint8_t carried[56];

    static constexpr std::uint32_t kEnabled = 1;
};
static_assert(sizeof(sObsFiltDef) == 72, "observation filter definition is 72 bytes");
static_assert(offsetof(sObsFiltDef, obsFlags) == 12);
static_assert(offsetof(sObsFiltDef, carried) == 16);

// Position quality types 0..15 and their levels (1: level 0; 2, 3, 8-11: 1;
// 4-7, 12: 2; 13-15: 3; others none). For type 1 the range must start at 0.
bool QualityLevelInRange(std::int32_t type, std::uint32_t low, std::uint32_t high);
// The localised name of the type; empty outside 0..15.
std::string PositionQualityName(std::int32_t type);

// Precision classes 0..4 of a length in the project unit (decided in metres;
// 0 or less is class 2), their representative lengths in the project unit
// (0 outside 0..4) and the name of the coarse class.
int PrecisionClassOf(double length);
int FinePrecisionClassOf(double length);
double PrecisionClassValue(int precisionClass);
double FinePrecisionClassValue(int precisionClass);
std::string PrecisionClassName(double length);
// "<quality name> - <class name>".
std::string QualityAndClassText(std::int32_t type, double length);

class CFiltDefList : public CDefRecordList<sPosFiltDef> {
public:
    static constexpr std::size_t kFormat0Size = 136;
    static constexpr std::size_t kFormat1Size = 152;

    CFiltDefList() = default;
    CFiltDefList(const CFiltDefList& other) = default;
    CFiltDefList& operator=(const CFiltDefList& other) = default;
    // Deletes the own records and takes copies of the other's.
    void Assign(const CFiltDefList& other) { *this = other; }

    // Both keys must be positive.
    sPosFiltDef* Find(std::int32_t filterKey, std::int32_t objectId) const;
    // The filter of the object that owns the node.
    sPosFiltDef* FindForNode(std::int32_t filterKey, std::int32_t nodeId, const CNodeDefList& nodes) const;
    // Removes and deletes exactly this record; nothing for one not held.
    void Remove(const sPosFiltDef* record);

    // 0 equal; the count difference; 999 for a record without a partner of
    // the same keys; else the first differing byte as -1 or 1.
    int Compare(const CFiltDefList& other) const;

    // Block 32 of 264-byte records, each stamped with its size and format 3.1.
    bool WriteToFile(Orv::Project::BinaryFile& file);
    // The file positioned at the block header. Without `hasVersion` every
    // record is of format 0. Records are converted to format 3.1 and
    // normalised. False for an unknown format or a record that the block or
    // the file cuts short; the records before stay.
    bool ReadFromFile(Orv::Project::BinaryFile& file, bool hasVersion);

    // The command buffer (block number from 1; the caller holds the lock);
    // records are taken as they are, not normalised.
    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
    bool WriteToIpc(ICommandBuffer& buffer, int block);

    // The conversions of the stored formats into a record made by Init
    // (not yet normalised).
    static void ConvertFormat0(const std::uint8_t (&old)[kFormat0Size], sPosFiltDef& record);
    static void ConvertFormat1(const std::uint8_t (&old)[kFormat1Size], bool format2, sPosFiltDef& record);
    static void RebuildFormat30(sPosFiltDef& record);
};

class CObsFiltDefList : public CDefRecordList<sObsFiltDef> {
public:
    CObsFiltDefList() = default;
    CObsFiltDefList(const CObsFiltDefList& other) = default;
    CObsFiltDefList& operator=(const CObsFiltDefList& other) = default;
    void Assign(const CObsFiltDefList& other) { *this = other; }

    sObsFiltDef* Find(std::int32_t firstKey, std::int32_t secondKey) const;
    sObsFiltDef* FindBySecondKey(std::int32_t secondKey) const;
    // Sets or clears the enable bit of every record with that second key.
    void SetEnabled(std::int32_t secondKey, bool enabled);

    int Compare(const CObsFiltDefList& other) const;

    // Block 19 of 72-byte records as they are.
    bool WriteToFile(Orv::Project::BinaryFile& file);
    // False for a record that the block or the file cuts short; the records
    // before stay.
    bool ReadFromFile(Orv::Project::BinaryFile& file);

    bool ReadFromIpc(const ICommandBuffer& buffer, int block);
    bool WriteToIpc(ICommandBuffer& buffer, int block);
};
