/*
 * Fills, streams and compares object definition records and looks up slot codes in their lists.
 * Init and SetSizeAndVersion both end in UpdateKind, which derives the kind from the id, so the id
 * has to be in place before either is called. Read takes streams of versions 3 to 5 and brings the
 * older two into the version-5 layout, while Write knows the version-5 order alone. The field
 * order in Write and in the version-5 path of Read is therefore one format and has to change in
 * both together.
 */
#include "foundation/records/ObjDef.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void ReadInts(Orv::IArchive& archive, std::int32_t* values, int count)
{
    for (int i = 0; i < count; ++i) archive.ReadInt32(values[i]);
}

// Reads and drops `count` raw bytes.
void Skip(Orv::IArchive& archive, std::int32_t count)
{
    std::uint8_t scratch[1044];
    // A count of 0 or less reads nothing; a count above the scratch size is taken in several
    // pieces.
    while (count > 0) {
        const std::int32_t n = std::min<std::int32_t>(count, sizeof scratch);
        archive.ReadBytes(scratch, n);
        count -= n;
    }
}

std::size_t NameLength(const char (&name)[36])
{
    // A name that fills all 36 bytes has no terminating zero, so the search is bounded by the
    // array and the full size is the length then.
    const void* nul = std::memchr(name, 0, sizeof name);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - name) : sizeof name;
}

template <typename T, std::size_t N>
bool SameArray(const T (&a)[N], const T (&b)[N])
{
    // Elements are compared with ==, so for the doubles of `tail` a NaN differs from itself and
    // -0.0 equals 0.0.
    return std::equal(a, a + N, b);
}

}  // namespace

void sObjDef::Init(sObjDef& r)
{
    r.recordSize = kRecordSize;
    r.version = kVersion;
    r.subVersion = 0;
    std::fill(std::begin(r.listA), std::end(r.listA), 0);
    std::fill(std::begin(r.listB), std::end(r.listB), 0);
    std::fill(std::begin(r.listC), std::end(r.listC), 0);
    std::fill(std::begin(r.heightBlock), std::end(r.heightBlock), 0);
    r.ref1 = r.ref2 = r.ref3 = r.ref4 = -1;
    r.vesselValue = 0.0;
    r.value2 = 0.0;
    r.vesselIndex = -1;
    r.order2 = -1;
    r.vesselState = 0;
    r.mode = 5;
    r.mode2 = 0;
    std::fill(std::begin(r.listE), std::end(r.listE), 0);
    r.kind = 0;
    r.kind2 = 0;
    r.pressureOption = 0;
    r.atmosphericPressure = 1.01325F;
    r.pressureSwitch = 0;
    r.waterDensity = 1000.0F;
    std::fill(std::begin(r.extra), std::end(r.extra), 0);
    std::fill(std::begin(r.tail), std::end(r.tail), 0.0);
    // Has to follow the reset of kind to 0, because UpdateKind leaves any other kind alone. A
    // record with id 250 ends with kind 1.
    UpdateKind(r);
}

void sObjDef::SetSizeAndVersion(sObjDef& r)
{
    r.recordSize = kRecordSize;
    r.version = kVersion;
    UpdateKind(r);
}

void sObjDef::UpdateKind(sObjDef& r)
{
    // A kind already set wins, so a later change of id does not change it. Id 350 gives 2; an id
    // outside the listed values, such as 500, leaves the kind 0.
    if (r.kind != 0) return;
    if (r.id == -2) r.kind = 101;
    else if (r.id == -1) r.kind = 102;
    else if (r.id >= 200 && r.id <= 299) r.kind = 1;
    else if (r.id >= 300 && r.id <= 399) r.kind = 2;
    else if (r.id >= 400 && r.id <= 499) r.kind = 3;
}

void sObjDef::ResetSharedSetting(sObjDef& r)
{
    r.pressureOption = 0;
    r.atmosphericPressure = 1.01325F;
    r.pressureSwitch = 0;
    r.waterDensity = 1000.0F;
}

bool sObjDef::IsSharedSettingDefault(const sObjDef& r)
{
    // The exact comparison works because the default is stored from the same float literal; 0 also
    // counts as not set.
    const bool pressure = r.atmosphericPressure == 0.0F || r.atmosphericPressure == 1.01325F;
    const bool density = r.waterDensity == 0.0F || r.waterDensity == 1.0F || r.waterDensity == 1000.0F;
    return pressure && density && r.pressureOption == 0 && r.pressureSwitch == 0;
}

void sObjDef::Read(Orv::IArchive& archive, sObjDef& record, int version)
{
    if (version < 3 || version > 5)
        archive.Error(Orv::kArchiveErrorCode, "Unsupported object definition version " + std::to_string(version));

    sObjDef r;
    // Fields that the stream does not carry, among them size, version, flag bytes, name and
    // refNodeId, stay 0 here and overwrite the caller's values at the end. The caller has to set
    // them after Read.
    std::memset(&r, 0, sizeof r);
    archive.ReadInt32(r.id);
    archive.ReadBytes(r.listA, sizeof r.listA);
    archive.ReadBytes(r.listB, sizeof r.listB);
    archive.ReadBytes(r.listC, sizeof r.listC);
    if (version == 5) {
        archive.ReadBytes(r.heightBlock, sizeof r.heightBlock);
    } else {
        // Versions 3 and 4 hold 1076 bytes here (4 + 12 + 16 + 1044) where version 5 holds 40.
        // Only the first integer is kept, the other nine stay 0, and the rest is read just to
        // bring the stream to ref1.
        archive.ReadInt32(r.heightBlock[0]);
        std::int32_t i = 0;
        float f = 0;
        archive.ReadInt32(i);
        archive.ReadFloat(f);
        archive.ReadInt32(i);
        Skip(archive, 16);
        Skip(archive, 1044);
    }
    archive.ReadInt32(r.ref1);
    archive.ReadInt32(r.ref2);
    archive.ReadInt32(r.ref3);
    archive.ReadInt32(r.ref4);
    archive.ReadDouble(r.vesselValue);
    archive.ReadDouble(r.value2);
    archive.ReadInt32(r.vesselIndex);
    archive.ReadInt32(r.order2);
    archive.ReadInt32(r.vesselState);
    archive.ReadInt32(r.mode);
    archive.ReadInt32(r.mode2);
    archive.ReadBytes(r.listE, sizeof r.listE);
    archive.ReadInt32(r.kind);
    archive.ReadInt32(r.kind2);
    archive.ReadInt32(r.pressureOption);
    archive.ReadFloat(r.atmosphericPressure);
    if (version == 5) {
        archive.ReadInt32(r.pressureSwitch);
    } else {
        // The older streams store the switch as one byte, version 5 as an int32; reading the wrong
        // width would shift all that follows.
        std::uint8_t b = 0;
        archive.ReadUInt8(b);
        r.pressureSwitch = b;
    }
    archive.ReadFloat(r.waterDensity);
    ReadInts(archive, r.extra, 5);
    if (version == 5) {
        archive.ReadBytes(r.tail, sizeof r.tail);
    } else if (version == 4) {
        // The 39 bytes that end a version-4 stream (4 + 4 + 4 + 3 + 24) are dropped and `tail`
        // stays 0. Version 3 ends with 39 bytes too, 3 + 36.
        float f = 0;
        std::int32_t i = 0;
        archive.ReadFloat(f);
        archive.ReadInt32(i);
        archive.ReadInt32(i);
        Skip(archive, 3);
        Skip(archive, 24);
    } else {
        Skip(archive, 3);
        Skip(archive, 36);
    }
    // The only write to the caller's record, so an exception from an earlier read leaves it as it
    // was.
    record = r;
}

void sObjDef::Write(Orv::IArchive& archive, const sObjDef& r)
{
    // The stream is 332 bytes long and does not hold its own version number; the caller has to
    // keep that to pass it to Read.
    archive.WriteInt32(r.id);
    archive.WriteBytes(r.listA, sizeof r.listA);
    archive.WriteBytes(r.listB, sizeof r.listB);
    archive.WriteBytes(r.listC, sizeof r.listC);
    archive.WriteBytes(r.heightBlock, sizeof r.heightBlock);
    archive.WriteInt32(r.ref1);
    archive.WriteInt32(r.ref2);
    archive.WriteInt32(r.ref3);
    archive.WriteInt32(r.ref4);
    archive.WriteDouble(r.vesselValue);
    archive.WriteDouble(r.value2);
    archive.WriteInt32(r.vesselIndex);
    archive.WriteInt32(r.order2);
    archive.WriteInt32(r.vesselState);
    archive.WriteInt32(r.mode);
    archive.WriteInt32(r.mode2);
    archive.WriteBytes(r.listE, sizeof r.listE);
    archive.WriteInt32(r.kind);
    archive.WriteInt32(r.kind2);
    archive.WriteInt32(r.pressureOption);
    archive.WriteFloat(r.atmosphericPressure);
    archive.WriteInt32(r.pressureSwitch);
    archive.WriteFloat(r.waterDensity);
    for (std::int32_t v : r.extra) archive.WriteInt32(v);
    archive.WriteBytes(r.tail, sizeof r.tail);
}

bool sObjDef::Equals(const sObjDef& a, const sObjDef& b)
{
    // Names are compared up to their terminating zero, so bytes left behind it do not matter.
    // Testing the lengths for equality first keeps memcmp inside both names. The reserved word at
    // 228 is not compared.
    const std::size_t na = NameLength(a.name), nb = NameLength(b.name);
    return a.recordSize == b.recordSize && a.version == b.version && a.subVersion == b.subVersion &&
           a.flags1 == b.flags1 && a.flags2 == b.flags2 && a.id == b.id && na == nb &&
           std::memcmp(a.name, b.name, na) == 0 && a.refNodeId == b.refNodeId && SameArray(a.listA, b.listA) &&
           SameArray(a.listB, b.listB) && SameArray(a.listC, b.listC) && SameArray(a.heightBlock, b.heightBlock) &&
           a.ref1 == b.ref1 && a.ref2 == b.ref2 && a.ref3 == b.ref3 && a.ref4 == b.ref4 &&
           a.vesselValue == b.vesselValue && a.value2 == b.value2 && a.vesselIndex == b.vesselIndex &&
           a.order2 == b.order2 && a.vesselState == b.vesselState && a.mode == b.mode && a.mode2 == b.mode2 &&
           SameArray(a.listE, b.listE) && a.kind == b.kind && a.kind2 == b.kind2 &&
           a.pressureOption == b.pressureOption && a.atmosphericPressure == b.atmosphericPressure &&
           a.pressureSwitch == b.pressureSwitch && a.waterDensity == b.waterDensity && SameArray(a.extra, b.extra) &&
           SameArray(a.tail, b.tail);
}

int SlotCodeType(std::int32_t code)
{
    // Code 30000002 gives 30 + 2 = 32, while 12000007 stays 12 because its last digit is not part
    // of the type.
    int type = code / 1000000;
    if (type == 30 || type == 37 || type == 43 || type == 46 || type == 68) type += code % 10;
    return type;
}

std::int32_t FindSlotCodeByType(const std::int32_t codes[10], int type)
{
    // Empty slots of 0 and negative codes are passed over, as is 1000000 itself. With several
    // codes of one type the lowest slot wins.
    for (int i = 0; i < 10; ++i)
        if (codes[i] > 1000000 && SlotCodeType(codes[i]) == type) return codes[i];
    return 0;
}

std::int32_t FindSlotCodeByTypeMember(const sObjDef& record, int type) { return FindSlotCodeByType(record.listC, type); }
std::int32_t FindSlotCodeByTypeMemberA(const sObjDef& record, int type) { return FindSlotCodeByType(record.listA, type); }
std::int32_t FindSlotCodeByTypeMemberB(const sObjDef& record, int type) { return FindSlotCodeByType(record.listB, type); }
