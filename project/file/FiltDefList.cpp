/*
 * Keeps the lists of position and observation filter definitions and moves them between memory,
 * project file blocks and command buffers. When read from a file, each position record starts from
 * the defaults of Init, is converted from its stored format to the current layout and passes
 * through Normalise before it joins the list. Normalise replaces values out of range and stamps
 * the current format. Observation records carry no version and are read as they stand. The quality
 * and precision helpers turn types and lengths into levels, classes and texts.
 */
#include "project/file/FiltDefList.h"

#include "platform/resources/ProductResources.h"
#include "platform/units/UnitLibrary.h"
#include "project/common/LittleEndian.h"
#include "project/definitions/DefListTransfer.h"
#include "project/definitions/NodeDef.h"
#include "project/file/BlockFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

using Orv::Project::BinaryFile;
using Orv::Project::LoadLE;
using Orv::Platform::Units::MetersToUnits;
using Orv::Platform::Units::UnitsToMeters;

namespace {

// Bounds written as "below b -> v" also catch a NaN from a damaged file.
void AtLeast(double& value, double bound, double replacement) {
    if (!(value >= bound)) value = replacement;
}
void AtLeast(double& value, double bound) { AtLeast(value, bound, bound); }
void PositiveOr(double& value, double replacement) {
    if (!(value > 0.0)) value = replacement;
}

bool InRange(std::int32_t type, std::uint32_t low, std::uint32_t high) {
    const auto t = static_cast<std::uint32_t>(type);
    return t >= low && t <= high;
}

// -1 for a type without a level.
int QualityLevel(std::int32_t type) {
    // The QualityLevel methods of sPosFiltDef spell out these groups again as ranges, for example
    // level 1 as 2..3 and 8..11, so a change here must be made there as well.
    switch (type) {
    case 1: return 0;
    case 2: case 3: case 8: case 9: case 10: case 11: return 1;
    case 4: case 5: case 6: case 7: case 12: return 2;
    case 13: case 14: case 15: return 3;
    default: return -1;
    }
}

std::uint32_t Nibble(std::uint32_t flags, int shift) { return (flags >> shift) & 0xFu; }
void SetNibble(std::uint32_t& flags, int shift, std::uint32_t value) {
    // The value is not masked, so anything above 15 would spill into the neighbouring bits.
    flags = (flags & ~(0xFu << shift)) | (value << shift);
}

void SetBitWhenOne(std::uint32_t& flags, const std::uint8_t* word, std::uint32_t bits) {
    // Only the exact value 1 counts as on, and bits already set are never cleared.
    if (LoadLE<std::int32_t>(word) == 1) flags |= bits;
}

struct PrecisionScale {
    // Inclusive upper ends of classes 0 to 3. Longer lengths are class 4, so there is one
    // representative value more than there are bounds.
    double upperMetres[4];
    double representativeMetres[5];
};
constexpr PrecisionScale kCoarse{{0.05, 0.1375, 0.35, 1.0}, {0.025, 0.075, 0.2, 0.5, 1.5}};
constexpr PrecisionScale kFine{{0.0125, 0.06, 0.3, 1.5}, {0.005, 0.02, 0.1, 0.5, 2.5}};

int ClassOn(const PrecisionScale& scale, double length) {
    const double metres = UnitsToMeters(length);
    // Zero, negative and NaN lengths get the middle class. Otherwise the first bound not exceeded
    // decides: 0.1 m is class 1 on the coarse scale (up to 0.1375) and class 2 on the fine one (up
    // to 0.3).
    if (!(metres > 0.0)) return 2;
    for (int c = 0; c < 4; ++c)
        if (metres <= scale.upperMetres[c]) return c;
    return 4;
}

double ValueOn(const PrecisionScale& scale, int precisionClass) {
    if (precisionClass < 0 || precisionClass > 4) return 0.0;
    return MetersToUnits(scale.representativeMetres[precisionClass]);
}

// The block header at the current position; `end` is where its payload ends.
bool ReadBlockHeader(BinaryFile& file, std::uint64_t& end) {
    std::uint8_t raw[8];
    if (file.Read(raw, sizeof raw) != sizeof raw) return false;
    // The block id is not checked, so the caller must have positioned the file at the right
    // header. A size of -1 puts the end far ahead, and the short read in ReadWhole then stops the
    // loop.
    end = file.GetPosition() + static_cast<std::uint32_t>(LoadLE<std::int32_t>(raw + 4));
    return true;
}

// n bytes that lie whole inside the block and the file.
bool ReadWhole(BinaryFile& file, std::uint64_t end, void* destination, std::size_t n) {
    const std::uint64_t at = file.GetPosition();
    // The position is tested first, because end - at would wrap round once the position is past
    // the end.
    if (at > end || end - at < n) return false;
    return file.Read(destination, n) == n;
}

}  // namespace

// ---- sPosFiltDef ----

void sPosFiltDef::Init(sPosFiltDef* r) {
    if (!r) return;
    // Zeroing covers padding too, which matters because WriteToFile writes the struct as raw
    // bytes.
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->recordSize = sizeof(sPosFiltDef);
    r->formatMajor = 3;
    r->formatMinor = 1;
    r->testFlags = 0x1100;
    r->limit0 = MetersToUnits(0.2);
    r->presetValue = -1.0;
    r->count = 3;
    r->limit1 = 0.5;
    r->limit2 = 0.05;
    r->limit3 = MetersToUnits(0.05);
    r->limit4 = MetersToUnits(0.05);
    r->limit5 = MetersToUnits(0.5);
    r->factorA = 1.0;
    r->minimumA = MetersToUnits(1.0);
    r->factorB = 1.0;
    r->minimumB = MetersToUnits(1.0);
    // -2 is the reset state of a reference id, whereas a link id is reset to 0.
    r->refIdA = r->refIdB = r->refIdC = -2;
    r->limit6 = MetersToUnits(0.1);
    r->distanceA = MetersToUnits(5.0);
    r->distanceB = MetersToUnits(5.0);
    r->sampleCount = 10;
    r->limit7 = MetersToUnits(0.05);
    r->limit8 = 0.1;
    r->minimumSamples = 5;
    r->modeFlags = 0x2200;
    r->spanMin = 5.0;
    r->spanMax = 30.0;
    r->limit9 = 1.0;
    // Must be set before Normalise: with 0 the new record would be taken for one on the old scale,
    // and limit6 would change from 0.1 m to the 0.5 m of limit5.
    r->unitsRevision = 10;
    Normalise(r);
}

void sPosFiltDef::ResetTestIds(sPosFiltDef* r, std::uint32_t mask) {
    if (!r) return;
    // The mask is compared as a whole, so a value other than the four constants changes nothing.
    // Groups A and B both clear bits 0x2 and 0x4, but each resets only its own reference.
    switch (mask) {
    case kGroupA:
        r->testFlags &= ~0x6u;
        r->refIdA = -2;
        r->refValueA = 0.0;
        break;
    case kGroupB:
        r->testFlags &= ~0x6u;
        r->refIdB = -2;
        r->refValueB = 0.0;
        break;
    case kGroupC:
        r->testFlags &= ~0x8u;
        r->refIdC = -2;
        r->refValueC = 0.0;
        break;
    case kAllGroups:
        r->testFlags &= ~0xEu;
        r->refIdA = r->refIdB = r->refIdC = -2;
        r->refValueA = r->refValueB = r->refValueC = 0.0;
        break;
    default: break;
    }
}

void sPosFiltDef::ResetLinks(sPosFiltDef* r, std::uint32_t mask) {
    if (!r) return;
    if (mask == kGroupA || mask == kAllGroups) r->linkIdA = 0;
    if (mask == kGroupB || mask == kAllGroups) r->linkIdB = 0;
    if (mask == kGroupC || mask == kAllGroups) r->linkIdC = 0;
}

void sPosFiltDef::Normalise(sPosFiltDef* r) {
    if (!r) return;
    r->formatMajor = 3;
    r->formatMinor = 1;
    r->recordSize = sizeof(sPosFiltDef);

    // Has to run before limit6 is filled in below, since a limit6 of 0 is part of what selects the
    // records that get a second type.
    if ((r->testFlags & 0x10u) && r->secondQualityType == 0 && r->limit6 == 0.0 && r->qualityType >= 2)
        r->secondQualityType = 11;

    if (r->unitsRevision == 0) {
        // limit6 takes the old limit5 before that is scaled: from 0.02 m, limit6 becomes 0.02 m
        // and limit5 0.2 m. unitsRevision is then set, because a second pass would scale limit5
        // again, to 2 m.
        r->limit6 = r->limit5 > 0.0 ? r->limit5 : MetersToUnits(0.1);
        // limit5 was kept on a scale ten times smaller.
        if (r->limit5 <= MetersToUnits(0.5) / 2.0) r->limit5 *= 10.0;
        r->unitsRevision = 10;
    }

    PositiveOr(r->limit0, MetersToUnits(0.2));
    PositiveOr(r->limit6, MetersToUnits(0.1));
    if (r->count < 1) r->count = 3;
    if ((r->testFlags & 0x2u) && r->qualityType >= 2) r->testFlags &= ~0x1u;
    // A limit1 of zero or less gets the default 0.5, but a small positive one such as 0.01 is only
    // raised to 0.05. limit3, limit4 and limit5 follow the same two steps.
    PositiveOr(r->limit1, 0.5);
    AtLeast(r->limit1, 0.05);
    AtLeast(r->limit2, 0.05);
    for (double* limit : {&r->limit3, &r->limit4}) {
        PositiveOr(*limit, MetersToUnits(0.05));
        AtLeast(*limit, MetersToUnits(0.005));
    }
    PositiveOr(r->limit5, MetersToUnits(0.5));
    AtLeast(r->limit5, MetersToUnits(0.05));
    // Outside 0 to below 360 the value is reset, not wrapped: 370 gives 0, not 10.
    if (!(r->refValueA >= 0.0 && r->refValueA < 360.0)) r->refValueA = 0.0;
    AtLeast(r->refValueB, 0.0);
    AtLeast(r->refValueC, 0.0);
    AtLeast(r->distanceA, MetersToUnits(0.5));
    AtLeast(r->distanceB, MetersToUnits(0.5));
    AtLeast(r->factorA, 1.0);
    AtLeast(r->minimumA, MetersToUnits(0.1));
    AtLeast(r->factorB, 1.0);
    AtLeast(r->minimumB, MetersToUnits(0.05));

    // Only the nibble at bit 12 is tested, yet both are set to 1, so 0x0200 becomes 0x1100.
    // modeFlags gets its default only when both nibbles are 0.
    if (Nibble(r->testFlags, 12) == 0) r->testFlags = (r->testFlags & ~0xFF00u) | 0x1100u;
    if ((r->modeFlags & 0xFF00u) == 0) r->modeFlags |= 0x1100u;

    // The value -1 and a mode of 1 are kept only with a quality type from 2 to 15. A modeFlags of
    // 0 with both types 0 thus goes to 0x1100, then 0x1200 and finally 0x2200, the default of
    // Init.
    if (!InRange(r->qualityType, 2, 15)) {
        if (r->linkIdA == -1) r->linkIdA = 0;
        if (r->linkIdB == -1) r->linkIdB = 0;
        if (r->minimumSamples == -1) r->minimumSamples = 0;
        if (Nibble(r->modeFlags, 8) == 1) SetNibble(r->modeFlags, 8, 2);
    }
    if (!(InRange(r->qualityType, 13, 15) || InRange(r->secondQualityType, 2, 15))) {
        if (r->linkIdC == -1) r->linkIdC = 0;
        if (Nibble(r->modeFlags, 12) == 1) SetNibble(r->modeFlags, 12, 2);
    }

    AtLeast(r->limit7, 0.0);
    if (r->limit7 > MetersToUnits(10.0)) r->limit7 = MetersToUnits(10.0);
    r->sampleCount = std::clamp(r->sampleCount, 2, 3600);
    AtLeast(r->limit8, 0.1);
    // Follows the step that turns an unsupported -1 into 0, which becomes 5 here. A -1 that was
    // kept passes through unchanged.
    if (r->minimumSamples == 0)
        r->minimumSamples = 5;
    else if (r->minimumSamples == 1)
        r->minimumSamples = 2;
    AtLeast(r->spanMin, 1.0);
    AtLeast(r->spanMax, 1.0);
    // An inverted span takes the default proportion of 5 to 30: spanMin 10 with spanMax 4 gives
    // 60.
    if (r->spanMax < r->spanMin) r->spanMax = r->spanMin * 30.0 / 5.0;
    AtLeast(r->limit9, 0.1);

    if (r->extra2 >= 1) r->extra1 = r->extra2;
}

bool sPosFiltDef::IsValid(const sPosFiltDef* r) {
    // The minor number is not tested. Normalise stamps size and version, so for a normalised
    // record only the two keys decide.
    return r && r->recordSize == static_cast<std::int32_t>(sizeof(sPosFiltDef)) && r->formatMajor == 3 &&
           r->filterKey > 0 && r->objectId > 0;
}

bool sPosFiltDef::HasQuality(const sPosFiltDef* r) { return r && InRange(r->qualityType, 1, 15); }
bool sPosFiltDef::QualityLevelAtLeast1(const sPosFiltDef* r) { return r && InRange(r->qualityType, 2, 15); }
bool sPosFiltDef::QualityLevelAtLeast2(const sPosFiltDef* r) {
    return r && (InRange(r->qualityType, 4, 7) || InRange(r->qualityType, 12, 15));
}
bool sPosFiltDef::QualityLevelIs1(const sPosFiltDef* r) {
    return r && (InRange(r->qualityType, 2, 3) || InRange(r->qualityType, 8, 11));
}
bool sPosFiltDef::HasSecondQuality(const sPosFiltDef* r) { return r && InRange(r->secondQualityType, 1, 15); }
bool sPosFiltDef::QualityLevel3OrSecondQuality(const sPosFiltDef* r) {
    if (!r || (r->qualityType == 0 && r->secondQualityType == 0)) return false;
    // Normalise uses the same condition to decide whether linkIdC may stay -1, so the two must
    // change together.
    return InRange(r->qualityType, 13, 15) || InRange(r->secondQualityType, 2, 15);
}
bool sPosFiltDef::EitherQualityLevelAtLeast1(const sPosFiltDef* r) {
    if (!r || (r->qualityType == 0 && r->secondQualityType == 0)) return false;
    return InRange(r->qualityType, 2, 15) || InRange(r->secondQualityType, 2, 15);
}

bool QualityLevelInRange(std::int32_t type, std::uint32_t low, std::uint32_t high) {
    const int level = QualityLevel(type);
    // Types without a level are refused before the cast, which would turn -1 into the largest
    // unsigned value. Type 9 has level 1, so 1..2 accepts it and 2..3 does not.
    if (level < 0) return false;
    if (type == 1) return low == 0;
    return low <= static_cast<std::uint32_t>(level) && static_cast<std::uint32_t>(level) <= high;
}

std::string PositionQualityName(std::int32_t type) {
    // The keys have a gap: type 14 uses 20014, but type 15 uses 20016.
    if (type >= 0 && type <= 14) return KRES_GetString(20000u + static_cast<unsigned>(type));
    if (type == 15) return KRES_GetString(20016u);
    return {};
}

int PrecisionClassOf(double length) { return ClassOn(kCoarse, length); }
int FinePrecisionClassOf(double length) { return ClassOn(kFine, length); }
double PrecisionClassValue(int precisionClass) { return ValueOn(kCoarse, precisionClass); }
double FinePrecisionClassValue(int precisionClass) { return ValueOn(kFine, precisionClass); }

std::string PrecisionClassName(double length) {
    static constexpr unsigned kKeys[5] = {20066, 20065, 20063, 20061, 20060};
    // ClassOn returns 0 to 4 for every input, so the index stays in range; 0.1 m gives class 1 and
    // key 20065.
    return KRES_GetString(kKeys[PrecisionClassOf(length)]);
}

std::string QualityAndClassText(std::int32_t type, double length) {
    return PositionQualityName(type) + " - " + PrecisionClassName(length);
}

// ---- CFiltDefList ----

sPosFiltDef* CFiltDefList::Find(std::int32_t filterKey, std::int32_t objectId) const {
    // With duplicate keys the first record in list order wins. The list keeps the record, so the
    // pointer must not be used after its removal.
    if (filterKey <= 0 || objectId <= 0) return nullptr;
    for (const auto& r : records_)
        if (r->filterKey == filterKey && r->objectId == objectId) return r.get();
    return nullptr;
}

sPosFiltDef* CFiltDefList::FindForNode(std::int32_t filterKey, std::int32_t nodeId, const CNodeDefList& nodes) const {
    if (filterKey <= 0 || nodeId <= 0) return nullptr;
    const sNodeDef* node = nodes.FindById(nodeId);
    return node ? Find(filterKey, node->objectId) : nullptr;
}

void CFiltDefList::Remove(const sPosFiltDef* record) {
    if (!record) return;
    // Matched by address, so passing a copy with equal keys removes nothing.
    const auto it = std::find_if(records_.begin(), records_.end(), [&](const auto& r) { return r.get() == record; });
    if (it != records_.end()) records_.erase(it);
}

int CFiltDefList::Compare(const CFiltDefList& other) const {
    return Orv::Project::DefTransfer::CompareRecords(
        *this, other, [](const sPosFiltDef& r) { return std::pair{r.filterKey, r.objectId}; });
}

bool CFiltDefList::WriteToFile(BinaryFile& file) {
    // The payload size is known only after the last record, so EndBlock fills in the header
    // reserved here. An empty list still writes a block, with size 0.
    const std::uint64_t start = BlockFile::BeginBlock(file);
    for (const auto& r : records_) {
        // With this stamp ReadFromFile takes the record as 3.1 and does not rebuild it.
        r->recordSize = sizeof(sPosFiltDef);
        r->formatMajor = 3;
        r->formatMinor = 1;
        file.Write(r.get(), sizeof(sPosFiltDef));
    }
    BlockFile::EndBlock(file, start, file.GetPosition() - start, BlockFile::kPositionFilterDefinitions);
    return true;
}

void CFiltDefList::ConvertFormat0(const std::uint8_t (&old)[kFormat0Size], sPosFiltDef& r) {
    r.filterKey = LoadLE<std::int32_t>(old + 0);
    r.objectId = LoadLE<std::int32_t>(old + 4);
    r.qualityType = LoadLE<std::int32_t>(old + 8);
    r.limit0 = LoadLE<double>(old + 16);
    SetBitWhenOne(r.testFlags, old + 24, 0x1u);
    const std::int32_t groups = LoadLE<std::int32_t>(old + 40);
    SetBitWhenOne(r.testFlags, old + 40, 0xEu);
    r.limit3 = r.limit4 = LoadLE<double>(old + 48);
    r.limit1 = r.limit2 = LoadLE<double>(old + 64);
    // An id of a group is a reference id when the groups were on, and a
    // link id where its flag word (or, for group C, the id itself) says so.
    const auto referenceId = [groups](std::int32_t id, std::int32_t& target) {
        // An id of 0 or -1 leaves the default -2 in place.
        if (groups != 0 && (id >= 1 || id == -2)) target = id;
    };
    const std::int32_t idA = LoadLE<std::int32_t>(old + 72);
    referenceId(idA, r.refIdA);
    if (LoadLE<std::int32_t>(old + 76) != 0) r.linkIdA = idA;
    const std::int32_t idB = LoadLE<std::int32_t>(old + 80);
    referenceId(idB, r.refIdB);
    if (LoadLE<std::int32_t>(old + 84) != 0) r.linkIdB = idB;
    r.limit7 = LoadLE<double>(old + 88);
    r.sampleCount = LoadLE<std::int32_t>(old + 96);
    // A sampleCount of 10 gives 5; a sampleCount of 1 gives 0, which Normalise turns into 5.
    r.minimumSamples = r.sampleCount / 2;
    r.spanMin = LoadLE<double>(old + 104);
    r.spanMax = LoadLE<double>(old + 112);
    r.limit9 = LoadLE<double>(old + 120);
    const std::int32_t idC = LoadLE<std::int32_t>(old + 132);
    referenceId(idC, r.refIdC);
    if (idC >= 1) r.linkIdC = idC;
    // Leaves the upper nibbles at 0 for Normalise to fill: with quality type 4 and no second type
    // the result is 0x2101.
    r.modeFlags = 1;
}

void CFiltDefList::ConvertFormat1(const std::uint8_t (&old)[kFormat1Size], bool format2, sPosFiltDef& r) {
    r.filterKey = LoadLE<std::int32_t>(old + 8);
    r.objectId = LoadLE<std::int32_t>(old + 12);
    r.qualityType = LoadLE<std::int32_t>(old + 16);
    r.limit0 = LoadLE<double>(old + 24);
    SetBitWhenOne(r.testFlags, old + 32, 0x1u);
    // Format 1 has one switch and one limit where format 2 has two: its word at 48 sets both 0x2
    // and 0x4, and its limit at 72 fills limit1 as well as limit2.
    SetBitWhenOne(r.testFlags, old + 48, format2 ? 0x4u : 0x6u);
    r.limit3 = LoadLE<double>(old + 56);
    r.limit2 = LoadLE<double>(old + 72);
    if (format2) {
        r.limit1 = LoadLE<double>(old + 40);
        SetBitWhenOne(r.testFlags, old + 64, 0x2u);
    } else {
        r.limit1 = r.limit2;
        if (r.qualityType == 2) r.qualityType = 4;
    }
    r.refIdA = LoadLE<std::int32_t>(old + 80);
    r.refIdB = LoadLE<std::int32_t>(old + 84);
    r.distanceA = r.distanceB = LoadLE<double>(old + 88);
    r.linkIdA = LoadLE<std::int32_t>(old + 96);
    r.linkIdB = LoadLE<std::int32_t>(old + 100);
    r.limit7 = LoadLE<double>(old + 104);
    r.sampleCount = LoadLE<std::int32_t>(old + 112);
    r.minimumSamples = r.sampleCount / 2;
    r.modeFlags = LoadLE<std::int32_t>(old + 116) == 1 ? 1u : 0u;
    r.spanMin = LoadLE<double>(old + 120);
    r.spanMax = LoadLE<double>(old + 128);
    r.limit9 = LoadLE<double>(old + 136);
}

void CFiltDefList::RebuildFormat30(sPosFiltDef& r) {
    // Format 3.0 kept an enable word beside each limit in bytes 44..119.
    std::uint8_t stored[sizeof(sPosFiltDef)];
    // The assignments below overwrite parts of the same record, so the old words are read from a
    // copy.
    std::memcpy(stored, &r, sizeof stored);
    r.testFlags = 0x1100;
    SetBitWhenOne(r.testFlags, stored + 44, 0x01u);
    SetBitWhenOne(r.testFlags, stored + 72, 0x02u);
    SetBitWhenOne(r.testFlags, stored + 56, 0x04u);
    SetBitWhenOne(r.testFlags, stored + 88, 0x08u);
    SetBitWhenOne(r.testFlags, stored + 104, 0x10u);
    r.limit1 = LoadLE<double>(stored + 48);
    r.limit2 = LoadLE<double>(stored + 80);
    r.limit3 = LoadLE<double>(stored + 64);
    r.limit4 = LoadLE<double>(stored + 96);
    r.limit5 = LoadLE<double>(stored + 112);
    r.factorA = r.factorB = 1.0;
    r.minimumA = r.minimumB = MetersToUnits(1.0);
}

bool CFiltDefList::ReadFromFile(BinaryFile& file, bool hasVersion) {
    std::uint64_t end = 0;
    if (!ReadBlockHeader(file, end)) return false;
    while (file.GetPosition() < end) {
        sPosFiltDef record;
        // Needed on every pass, since the converters for older formats fill only some of the
        // fields and leave the rest at these defaults.
        sPosFiltDef::Init(&record);
        std::uint8_t major = 0;
        std::uint8_t minor = 0;
        if (hasVersion) {
            std::uint8_t head[8];
            if (!ReadWhole(file, end, head, sizeof head)) return false;
            // The look ahead is undone, because the converters expect the record from its first
            // byte.
            file.Seek(-8, BinaryFile::SeekFrom::Current);
            major = head[4];
            minor = head[5];
            if (major < 3) minor = 0;
            else if (major == 3 && minor >= 2) minor = 0;
            else if (major > 3) return false;
        }
        if (major == 0) {
            std::uint8_t old[kFormat0Size];
            if (!ReadWhole(file, end, old, sizeof old)) return false;
            ConvertFormat0(old, record);
        } else if (major < 3) {
            std::uint8_t old[kFormat1Size];
            if (!ReadWhole(file, end, old, sizeof old)) return false;
            ConvertFormat1(old, major == 2, record);
        } else {
            // This overwrites the defaults, unitsRevision included, so only records read here can
            // reach the scale conversion in Normalise.
            if (!ReadWhole(file, end, &record, sizeof record)) return false;
            if (minor == 0) RebuildFormat30(record);
        }
        sPosFiltDef::Normalise(&record);
        // Records added before a later failure stay in the list, so a false result does not mean
        // an unchanged list.
        AddTail(record);
    }
    return true;
}

bool CFiltDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::ReadRecordsFromIpc(buffer, block, *this, "Position filter definitions");
}

bool CFiltDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::WriteRecordsToIpc(buffer, block, *this, [](sPosFiltDef&) {});
}

// ---- CObsFiltDefList ----

sObsFiltDef* CObsFiltDefList::Find(std::int32_t firstKey, std::int32_t secondKey) const {
    if (firstKey <= 0 || secondKey <= 0) return nullptr;
    for (const auto& r : records_)
        if (r->firstKey == firstKey && r->secondKey == secondKey) return r.get();
    return nullptr;
}

sObsFiltDef* CObsFiltDefList::FindBySecondKey(std::int32_t secondKey) const {
    if (secondKey <= 0) return nullptr;
    // Records with different first keys can share a second key. Only the first is returned,
    // whereas SetEnabled changes every match.
    for (const auto& r : records_)
        if (r->secondKey == secondKey) return r.get();
    return nullptr;
}

void CObsFiltDefList::SetEnabled(std::int32_t secondKey, bool enabled) {
    for (auto& r : records_) {
        if (r->secondKey != secondKey) continue;
        if (enabled)
            r->obsFlags |= sObsFiltDef::kEnabled;
        else
            r->obsFlags &= ~sObsFiltDef::kEnabled;
    }
}

int CObsFiltDefList::Compare(const CObsFiltDefList& other) const {
    return Orv::Project::DefTransfer::CompareRecords(
        *this, other, [](const sObsFiltDef& r) { return std::pair{r.firstKey, r.secondKey}; });
}

bool CObsFiltDefList::WriteToFile(BinaryFile& file) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    // Nothing in the block tells the record layout, so a changed struct size would make existing
    // blocks unreadable.
    for (const auto& r : records_) file.Write(r.get(), sizeof(sObsFiltDef));
    BlockFile::EndBlock(file, start, file.GetPosition() - start, BlockFile::kObservationFilterDefinitions);
    return true;
}

bool CObsFiltDefList::ReadFromFile(BinaryFile& file) {
    std::uint64_t end = 0;
    if (!ReadBlockHeader(file, end)) return false;
    while (file.GetPosition() < end) {
        sObsFiltDef record{};
        // A payload that is not a whole number of records fails here, after the complete ones have
        // been added.
        if (!ReadWhole(file, end, &record, sizeof record)) return false;
        AddTail(record);
    }
    return true;
}

bool CObsFiltDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::ReadRecordsFromIpc(buffer, block, *this, "Observation filter definitions");
}

bool CObsFiltDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::WriteRecordsToIpc(buffer, block, *this, [](sObsFiltDef&) {});
}
