// The conversions of old record layouts into their current successors, one
// operation per step of the upgrade sequence.
#include "legacy_geodesy_base/units/UnitTypes.h"
#include "project/archive/BlobPayloads.h"
#include "project/definitions/ObsTypeDefaults.h"
#include "project/header/HdrList.h"
#include "project/header/HdrUpgradeFields.h"
#include "project/header/RecordDictionary.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Orv::Project::HdrUpgrade;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

// Rewrites records of old types as records of their successor types, mostly by handing
// ConvertRecords a small function that fills one new payload from one old one. Those functions
// copy fields between byte offsets, shorten texts and supply values the old layout lacked. Where
// an old record depends on another, such as a companion, a node or the summary, that record is
// looked up in the same list, so it has to be present still when the conversion runs. The object
// shape and USBL steps instead add their new records themselves.
constexpr std::size_t kPointSize = 28;
constexpr std::int32_t kOldMaxPoints = 100;
constexpr std::int32_t kNewMaxPoints = 1000;

struct OutlineRow {
    std::int32_t oldType;
    std::int32_t newType;
    std::size_t countAt;  // the points follow the count
};
constexpr OutlineRow kObjectRow{25, 166, 76};
constexpr OutlineRow kTowedRows[] = {{26, 167, 68}, {27, 168, 64}, {28, 169, 60}};

std::int32_t NewOutlineSize(const OutlineRow& row) {
    // For the object row this gives 76 + 4 + 1000 * 28 = 28080 bytes. The size is the same however
    // few points a record has.
    return static_cast<std::int32_t>(row.countAt + 4 + kNewMaxPoints * kPointSize);
}

// Points that lie wholly inside the payload from `pointsAt`, at most `limit`.
std::int32_t PointsHeld(const sHdrEntry& e, std::size_t pointsAt, std::int32_t limit) {
    const auto size = static_cast<std::size_t>(e.size);
    // The comparison comes first because the subtraction is unsigned and would wrap for a payload
    // shorter than pointsAt. A partial last point is dropped: 2000 bytes with points from 80 hold
    // 1920 / 28, so 68 points.
    const std::size_t held = size > pointsAt ? (size - pointsAt) / kPointSize : 0;
    return static_cast<std::int32_t>(std::min<std::size_t>(held, static_cast<std::size_t>(limit)));
}

// An old record has room for 100 points: a count outside 0..100 keeps the
// points it can hold (a negative count none).
void WidenOutlines(CHdrList& list, const OutlineRow& row) {
    const std::size_t pointsAt = row.countAt + 4;
    ConvertRecords(list, row.oldType, row.newType, NewOutlineSize(row), false,
                   [&](const sHdrEntry& old, std::uint8_t* out) {
                       Copy(old, 0, out, 0, 4);
                       Text(old, 4, 36, out, 4, 35);
                       Copy(old, 40, out, 40, row.countAt - 40);
                       const std::int32_t stored = Read<std::int32_t>(old, row.countAt);
                       const std::int32_t count =
                           std::min(std::clamp(stored, 0, kOldMaxPoints), PointsHeld(old, pointsAt, kOldMaxPoints));
                       // The limited count is stored, not the old one, so that it matches the
                       // points copied below. A stored 150 becomes 100, or 68 if the payload holds
                       // just 68 points, and -3 becomes 0.
                       Put<std::int32_t>(out, row.countAt, count);
                       Copy(old, pointsAt, out, pointsAt, static_cast<std::size_t>(count) * kPointSize);
                   });
}

std::int32_t NodeNumber(const CHdrList& list, std::int32_t ref, float x, float y, float z) {
    const std::uint8_t* node = list.FindNodeRecordByOffsets(ref, x, y, z);
    return node ? LoadLE<std::int32_t>(node + 4) : 0;
}

// Byte offsets of the height reference blocks: A and B in a type 228 record, the last one in type
// 204. NormaliseHeightReferences uses the same numbers, so a change here has to be made there too.
constexpr std::size_t kBlockA = 16;
constexpr std::size_t kBlockB = 592;
constexpr std::size_t kFixedNodeBlock = 32;

// The int32 code maps of the squat model's mode word.
std::int32_t SquatModeOf(std::int32_t old) {
    // The odd codes 1 and 3 become the result of the even code before them plus 100; an unlisted
    // code becomes 0.
    switch (old) {
    case 0: return 1;
    case 1: return 101;
    case 2: return 2;
    case 3: return 102;
    case 4: return 3;
    default: return 0;
    }
}

}  // namespace

void CHdrList::UpgradeLineNameRecords() {
    ConvertRecords(*this, 1, 176, 120, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Text(old, 0, 20, out, 0, 16);
        Copy(old, 20, out, 84, 4);
        Text(old, 24, 32, out, 88, 31);
    });
}

void CHdrList::UpgradeObjectRecords() { WidenOutlines(*this, kObjectRow); }

void CHdrList::UpgradeObjectShapes() {
    const std::size_t size = static_cast<std::size_t>(NewOutlineSize(kObjectRow));
    // The records are copied out first because the originals are removed before their replacements
    // are added. Each one is then split into a type 267 base record, made of the 76 bytes before
    // the count, and a separate outline.
    const CHdrSubList copies(kObjectRow.newType, *this, size);
    if (copies.GetCount() == 0) return;
    RemoveRecordsByKey(kObjectRow.newType, 0);
    const std::size_t pointsAt = kObjectRow.countAt + 4;
    for (std::size_t i = 0; i < copies.GetCount(); ++i) {
        const std::vector<std::uint8_t>& copy = copies.GetAt(i);
        std::uint8_t base[76] = {};
        std::memcpy(base, copy.data(), sizeof base);
        base[39] = 0;  // the name keeps at most 35 characters
        AddRecord(267, sizeof base, base, -1);
        // The limit here is 1000, not 100, since these are records of the wide layout. It also
        // keeps the copy below inside the record: 80 + 1000 * 28 is exactly its size.
        const std::int32_t count = std::clamp(LoadLE<std::int32_t>(copy.data() + kObjectRow.countAt), 0, kNewMaxPoints);
        std::vector<sShapePoint> points(static_cast<std::size_t>(count));
        if (count > 0) std::memcpy(points.data(), copy.data() + pointsAt, points.size() * kPointSize);
        // The object id the base record and its look-ups carry, so that an
        // object whose +0 word differs keeps its outline.
        SetObjectShape(LoadLE<std::int32_t>(copy.data() + 40), points);
    }
}

void CHdrList::UpgradeTowedObjectRecords() {
    for (const OutlineRow& row : kTowedRows) WidenOutlines(*this, row);
}

void CHdrList::UpgradeDatumShiftRecords() {
    ConvertRecords(*this, 14, 206, 88, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 8);
        // One packed word is spread over three: bit 0 goes to +8, bits 1 to 7 to +16 and bits 8 to
        // 15 to +20. For example 0x0305 gives 1, 2 and 3. Higher bits are dropped.
        const auto word = static_cast<std::uint32_t>(Read<std::int32_t>(old, 8));
        Put<std::int32_t>(out, 8, static_cast<std::int32_t>(word & 1u));
        Put<std::int32_t>(out, 16, static_cast<std::int32_t>((word >> 1) & 0x7Fu));
        Put<std::int32_t>(out, 20, static_cast<std::int32_t>((word >> 8) & 0xFFu));
        Copy(old, 16, out, 32, 56);
    });
}

void CHdrList::UpgradeChartDatumRecords() {
    constexpr std::int32_t kNew = 228;
    constexpr std::int32_t kSize = 1192;
    ConvertRecords(*this, 160, kNew, kSize, false, [](const sHdrEntry& old, std::uint8_t* out) {
        const auto code = Read<std::int32_t>(old, 0);
        const auto value = Read<double>(old, 8);
        // Type 160 has no keys to carry over, so -999 stands where the other old types put their
        // second key. Its single code and value fill both blocks.
        Put<std::int32_t>(out, 8, -999);
        InitBlock(out, kBlockA, 0, code, value, 0);
        InitBlock(out, kBlockB, 0, code, value, 0);
    });
    // 179, 184 and 198: keys at +0, +4, two model codes and values, a carried word.
    struct Row {
        std::int32_t type;
        std::size_t carried, codeB, valueB, value2B;  // value2B 0: none
    };
    // Type 179 has one value for both blocks, which is why its valueB is 16, the offset block A
    // reads too. Zero can stand for "none" in value2B because offset 0 holds a key.
    constexpr Row kRows[] = {{179, 28, 24, 16, 0}, {184, 40, 24, 32, 0}, {198, 48, 28, 32, 40}};
    for (const Row& row : kRows) {
        ConvertRecords(*this, row.type, kNew, kSize, false, [&](const sHdrEntry& old, std::uint8_t* out) {
            Copy(old, 0, out, 4, 8);
            Copy(old, row.carried, out, 1168, 4);
            InitBlock(out, kBlockA, 0, Read<std::int32_t>(old, 8), Read<double>(old, 16), 0);
            InitBlock(out, kBlockB, 0, Read<std::int32_t>(old, row.codeB), Read<double>(old, row.valueB),
                      row.value2B ? Read<double>(old, row.value2B) : 0.0);
        });
    }
    ConvertRecords(*this, 203, kNew, kSize, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 4, 8);
        // Type 203 already holds two complete blocks, so they are moved as they are and not built
        // anew.
        Copy(old, 8, out, kBlockA, sizeof(sHeightReference));
        Copy(old, 584, out, kBlockB, sizeof(sHeightReference));
        Copy(old, 1160, out, 1168, 4);
    });
}

void CHdrList::UpgradeReferencePointRecords() {
    ConvertRecords(*this, 29, 197, 104, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 4);
        Copy(old, 4, out, 12, 4);
        Text(old, 8, 72, out, 32, 69);
    });
    ConvertRecords(*this, 182, 197, 104, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 8);
        Copy(old, 12, out, 12, 4);
        Text(old, 16, 72, out, 32, 69);
    });
}

void CHdrList::UpgradeSquatModelRecords() {
    ConvertRecords(*this, 162, 213, 32, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 28);
        Put<std::int32_t>(out, 28, SquatModeOf(Read<std::int32_t>(old, 28)));
    });
    ConvertRecords(*this, 163, 214, 48, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 4);
        Copy(old, 8, out, 8, 16);
        Put<std::int32_t>(out, 40, 1);
    });
}

void CHdrList::UpgradeSoundVelocityRecords() {
    ConvertRecords(*this, 35, 193, 136, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 4);
        Copy(old, 4, out, 4, 8);
        Copy(old, 12, out, 12, 4);
        Copy(old, 16, out, 16, 48);
        Copy(old, 64, out, 64, 12);
        // One old word is divided between two fields by its sign: 5 gives -1 at +76 and 5 at +80,
        // while 0 gives 0 and -1. A negative value goes to +76 unchanged.
        const auto w = Read<std::int32_t>(old, 76);
        Put<std::int32_t>(out, 76, w < 1 ? w : -1);
        Put<std::int32_t>(out, 80, w < 1 ? -1 : w);
        Put<std::int32_t>(out, 84, -1);
        Put<std::int32_t>(out, 88, -1);
        Text(old, 80, 32, out, 100, 28);
    });
    ConvertRecords(*this, 36, 194, 32, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 20);
        Copy(old, 16, out, 20, 4);
    });
}

void CHdrList::UpgradeFixedNodeRecords() {
    constexpr std::int32_t kNew = 204;
    constexpr std::int32_t kSize = 688;
    // A type 63 record may have a companion of type 142 with the same id, and the first match
    // counts. Its float is taken off the node's own value, and the total, the difference and the
    // companion's part are all stored: 12.5 with a companion of 2.0 gives 12.5, 10.5 and 2.0.
    // Without a companion the part is 0 and the first two are equal.
    const int converted = ConvertRecords(*this, 63, kNew, kSize, false, [this](const sHdrEntry& old, std::uint8_t* out) {
        const auto id = Read<std::int32_t>(old, 0);
        const sHdrEntry* pair = nullptr;
        for (std::size_t i = 0; i < GetCount() && !pair; ++i) {
            const sHdrEntry* e = GetAt(i);
            if (e->type == 142 && e->PayloadAt(0, 4) && LoadLE<std::int32_t>(e->data.get()) == id) pair = e;
        }
        const double v = pair ? Read<float>(*pair, 4) : 0.0;
        const double value = Read<float>(old, 80);
        Copy(old, 0, out, 0, 4);
        Text(old, 4, 20, out, 4, 16);
        Copy(old, 24, out, 24, 4);
        InitBlock(out, kFixedNodeBlock, 0, 0, 0, 0);
        Copy(old, 28, out, 608, 32);
        Copy(old, 64, out, 640, 16);
        Put<double>(out, 656, value);
        Put<double>(out, 664, value - v);
        Put<double>(out, 672, v);
        Copy(old, 84, out, 680, 4);
    });
    // The companions can go only now, because each conversion above searches for them. If no type
    // 63 record was converted they stay.
    if (converted > 0) RemoveRecordsByKey(142, 0);
    ConvertRecords(*this, 180, kNew, kSize, false, [](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 4);
        Text(old, 4, 20, out, 4, 16);
        Copy(old, 24, out, 24, 4);
        InitBlock(out, kFixedNodeBlock, Read<std::int32_t>(old, 28), Read<std::int32_t>(old, 88),
                  Read<double>(old, 112), 0);
        Copy(old, 32, out, 608, 32);
        Copy(old, 64, out, 640, 24);
        Copy(old, 96, out, 664, 16);
        Copy(old, 120, out, 680, 4);
    });
}

void CHdrList::UpgradeVariableNodeRecords() {
    const std::uint8_t* summary = FindRecord(24, 1);
    const sHdrEntry* summaryEntry = FindEntry(24, 1);
    // The test for a found record comes first, since summaryEntry is used right after it. A
    // missing or too short summary counts as not zero and leads to the ordinary default of kind
    // 38.
    const bool summaryZero = summary && summaryEntry->PayloadAt(16, 4) && LoadLE<std::int32_t>(summary + 16) == 0;
    const float d37 = GetDefaultObsStdDevInUnit(37, 25, 0);
    const float d38 = summaryZero ? GetDefaultObsStdDevInUnit(8, 3, 0) : GetDefaultObsStdDevInUnit(38, 25, 0);
    const float d39 = GetDefaultObsStdDevInUnit(39, 25, 0);
    // The three defaults are worked out once, before the pass, and are the same in each new
    // record.
    ConvertRecords(*this, 64, 201, 56, false, [&](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 8);
        Text(old, 8, 20, out, 8, 16);
        Copy(old, 28, out, 28, 16);
        Put<float>(out, 44, d37);
        Put<float>(out, 48, d38);
        Put<float>(out, 52, d39);
    });
}

void CHdrList::UpgradeUsblSystemRecords() {
    ConvertRecords(*this, 37, 202, 52, true, [this](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 16);
        Put<std::int32_t>(out, 16, 1);
        Copy(old, 16, out, 28, 20);
        // The node is looked up at zero offsets from the record's reference, and only when the old
        // +36 word is 1.
        if (Read<std::int32_t>(old, 36) == 1)
            Put<std::int32_t>(out, 48, NodeNumber(*this, Read<std::int32_t>(old, 0), 0, 0, 0));
    });
    const double unit0 = GetUnitTypeFactor(0);
    ConvertRecords(*this, 38, 195, 72, true, [&](const sHdrEntry& old, std::uint8_t* out) {
        Copy(old, 0, out, 0, 8);
        // The new layout names a node instead of storing three offsets, so the offsets serve here
        // to find that node; 0 is stored when none matches.
        Put<std::int32_t>(out, 8,
                          NodeNumber(*this, Read<std::int32_t>(old, 0), Read<float>(old, 12), Read<float>(old, 16),
                                     Read<float>(old, 20)));
        Copy(old, 24, out, 28, 12);
        const std::int32_t unit = Read<std::int32_t>(old, 44);
        // A factor of 0 means "leave the values alone". That covers unit 0, which needs no
        // conversion, and a unit whose factor is 0, and it avoids a division by zero. With factors
        // of 0.5 for the unit and 1 for unit 0, a value of 10 becomes 5.
        const double f = unit != 0 && unit0 != 0 ? GetUnitTypeFactor(unit) / unit0 : 0;
        for (std::size_t k = 0; k < 2; ++k) {
            const float value = Read<float>(old, 36 + 4 * k);
            Put<float>(out, 52 + 4 * k, f != 0 ? static_cast<float>(value * f) : value);
        }
        Put<float>(out, 64, static_cast<float>(Read<double>(old, 48)));
    });
}

// The old fields start at +4 in the new record. The first word stays 0, and the old event offset
// is passed on, so the link to logged data is kept.
std::uint8_t* CHdrList::MakeUsblRecord(const sHdrEntry& old) {
    std::uint8_t out[72] = {};
    Copy(old, 0, out, 4, 12);
    Text(old, 12, 11, out, 16, 10);
    Text(old, 23, 13, out, 27, 10);
    return AddRecord(260, sizeof out, out, old.eventOffset);
}

void CHdrList::UpgradeUsblRecords() {
    // The count is taken before the loop because MakeUsblRecord appends to the same list; the old
    // records are removed only after the loop, so the indexes stay valid.
    const std::size_t count = GetCount();
    int converted = 0;
    bool anyEventOffset = false;
    for (std::size_t i = 0; i < count; ++i) {
        const sHdrEntry& old = *GetAt(i);
        if (old.type != 128) continue;
        MakeUsblRecord(old);
        // One event offset among the old records is enough to leave the state words of all the new
        // ones unmarked.
        anyEventOffset = anyEventOffset || old.eventOffset != -1;
        ++converted;
    }
    if (converted > 0) RemoveRecordsByKey(128, 0);
    if (anyEventOffset) return;
    // Without events the records made (or, with none made, all) are marked
    // in their state word.
    MarkStateWords(*this, 260, 1, converted > 0 ? converted : CountRecords(260));
}
