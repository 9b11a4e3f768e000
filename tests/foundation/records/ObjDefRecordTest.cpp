/*
 * Checks the object definition record: its stream format in versions 3, 4 and 5, its default
 * settings, its comparison and its slot code lookups. MemoryArchive stands in for the real
 * archive; writes append to a byte vector and reads advance a separate position, so a test can
 * write a stream and read it back without rewinding. WriteStream spells out each version field by
 * field, independently of sObjDef::Write, and the read tests compare the position reached with the
 * length it returns. Records are often filled with a pattern beforehand to show which fields a
 * function sets and which it leaves.
 */
#include "foundation/records/ObjDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A little-endian in-memory archive that counts what a reader takes.
class MemoryArchive final : public Orv::IArchive {
public:
    std::vector<std::uint8_t> bytes;
    // Moves with reads alone and never passes the end of bytes, which the length check in Get
    // relies on. A test that shortens bytes must do so before reading.
    std::size_t pos = 0;

    // Operations the record format does not need throw, so a reader or writer that switched to
    // another type would fail the test at once.
    void WriteString(const std::string&) override { Unused(); }
    void WriteBool(bool) override { Unused(); }
    void WriteDouble(double v) override { Put(&v, 8); }
    void WriteFloat(float v) override { Put(&v, 4); }
    void WriteInt64(std::int64_t) override { Unused(); }
    void WriteUInt64(std::uint64_t) override { Unused(); }
    void WriteInt32(std::int32_t v) override { Put(&v, 4); }
    void WriteUInt32(std::uint32_t) override { Unused(); }
    void WriteInt16(std::int16_t) override { Unused(); }
    void WriteUInt16(std::uint16_t) override { Unused(); }
    void WriteInt8(std::int8_t) override { Unused(); }
    void WriteUInt8(std::uint8_t v) override { Put(&v, 1); }
    // The count must not be negative, as the cast would turn it into a huge size.
    void WriteBytes(const void* data, std::int32_t count) override { Put(data, static_cast<std::size_t>(count)); }

    void ReadString(std::string&) override { Unused(); }
    void ReadBool(bool&) override { Unused(); }
    void ReadDouble(double& v) override { Get(&v, 8); }
    void ReadFloat(float& v) override { Get(&v, 4); }
    void ReadInt64(std::int64_t&) override { Unused(); }
    void ReadUInt64(std::uint64_t&) override { Unused(); }
    void ReadInt32(std::int32_t& v) override { Get(&v, 4); }
    void ReadUInt32(std::uint32_t&) override { Unused(); }
    void ReadInt16(std::int16_t&) override { Unused(); }
    void ReadUInt16(std::uint16_t&) override { Unused(); }
    void ReadInt8(std::int8_t&) override { Unused(); }
    void ReadUInt8(std::uint8_t& v) override { Get(&v, 1); }
    void ReadBytes(void* data, std::int32_t count) override { Get(data, static_cast<std::size_t>(count)); }
    // Must not return: Get depends on the exception to stop before its copy.
    [[noreturn]] void Error(int code, const std::string& text) override { throw Orv::IArchiveException(code, text); }

    void I32(std::int32_t v) { WriteInt32(v); }
    void F32(float v) { WriteFloat(v); }
    void F64(double v) { WriteDouble(v); }
    // Writes n rising bytes from fill on, wrapping at 256, so a shifted read gives a different
    // value.
    void Raw(std::size_t n, std::uint8_t fill)
    {
        for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(fill + i));
    }

private:
    [[noreturn]] void Unused() { Error(99, "operation not used by the object definition stream"); }
    // Appends the bytes in host order, so the stream is little-endian when the host is.
    void Put(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void Get(void* data, std::size_t n)
    {
        // Comparing with the remaining length avoids an overflow in pos + n. A read that does not
        // fit takes nothing and leaves pos where it was.
        if (n > bytes.size() - pos) Error(Orv::kArchiveErrorCode, Orv::kArchiveOutsideBlockText);
        std::memcpy(data, bytes.data() + pos, n);
        pos += n;
    }
};

// Reads by byte offset, which lets a test pin the position of a field in the record and not just
// its value.
std::int32_t IntAt(const sObjDef& r, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&r) + offset, 4);
    return v;
}

// The stream of one version written field by field as the format lists it,
// with distinct values; returns its length.
std::size_t WriteStream(MemoryArchive& a, int version)
{
    a.I32(301);                                   // code
    a.Raw(40, 0x10);                              // listA
    a.Raw(40, 0x40);                              // listB
    a.Raw(40, 0x70);                              // listC
    // The older versions spend 1076 bytes here, 4 + 4 + 4 + 4 + 16 + 1044, of which the reader
    // keeps the first int alone.
    if (version == 5) {
        a.Raw(40, 0xA0);                          // heightBlock
    } else {
        a.I32(-7);                                // heightBlock[0]
        a.I32(1);                                 // dropped
        a.F32(2.0F);
        a.I32(3);
        a.Raw(16, 0xE0);
        a.Raw(1044, 0x01);
    }
    for (std::int32_t v : {11, 12, 13, 14}) a.I32(v);  // ref1..ref4
    a.F64(1.5);                                   // vesselValue
    a.F64(-2.5);                                  // value2
    for (std::int32_t v : {21, 22, 23, 24, 25}) a.I32(v);  // vesselIndex..mode2
    a.Raw(40, 0x30);                              // listE
    a.I32(2);                                     // kind
    a.I32(31);                                    // kind2
    a.I32(32);                                    // pressureOption
    a.F32(1.5F);                                  // atmosphericPressure
    // The older form is a single byte. 200 is above 127, so a reader that widened it as signed
    // would give -56.
    if (version == 5) a.I32(77);
    else a.WriteUInt8(200);                       // pressureSwitch, widened
    a.F32(1025.0F);                               // waterDensity
    for (std::int32_t v : {41, 42, 43, 44, 45}) a.I32(v);  // extra
    if (version == 5) {
        for (double v : {0.25, 0.5, 0.75, 1.0}) a.F64(v);  // tail
    } else if (version == 4) {
        // Versions 3 and 4 end in the same 39 bytes, divided differently: 12 + 3 + 24 here, 3 + 36
        // below.
        a.F32(9.0F);
        a.I32(8);
        a.I32(7);
        a.Raw(3, 0x55);
        a.Raw(24, 0x66);
    } else {
        a.Raw(3, 0x55);
        a.Raw(36, 0x66);
    }
    return a.bytes.size();
}

}  // namespace

TEST(ObjDefRecord, ReadConsumesExactlyTheListedBytesOfEachVersion)
{
    struct Case { int version; std::size_t bytes; };
    // 124 common head + 40 or 1076, 108, 4 or 1, 24, then 32 or 39.
    const Case cases[] = {{5, 332}, {4, 1372}, {3, 1372}};
    for (const auto& c : cases) {
        MemoryArchive a;
        ASSERT_EQ(WriteStream(a, c.version), c.bytes) << c.version;
        a.Raw(4, 0xFE);  // what follows the record must stay unread

        sObjDef r;
        // A nonzero fill, so the zeros expected below must come from Read.
        std::memset(&r, 0x5A, sizeof r);
        sObjDef::Read(a, r, c.version);
        EXPECT_EQ(a.pos, c.bytes) << "version " << c.version;

        EXPECT_EQ(r.recordSize, 0);  // not in the stream: the record was cleared
        EXPECT_EQ(r.version, 0);
        EXPECT_EQ(r.name[0], 0);
        EXPECT_EQ(r.refNodeId, 0);
        EXPECT_EQ(r.id, 301);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(r.listA)[0], 0x10);
        // The last byte of the list, which shows that all 40 bytes arrived in order.
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(r.listC)[39], 0x70 + 39);
        EXPECT_EQ(r.ref4, 14);
        EXPECT_EQ(r.vesselValue, 1.5);
        EXPECT_EQ(r.value2, -2.5);
        EXPECT_EQ(r.mode2, 25);
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(r.pressureOption, 32);
        EXPECT_EQ(r.atmosphericPressure, 1.5F);
        EXPECT_EQ(r.waterDensity, 1025.0F);
        EXPECT_EQ(r.extra[4], 45);
        if (c.version == 5) {
            EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(r.heightBlock)[0], 0xA0);
            EXPECT_EQ(r.pressureSwitch, 77);
            EXPECT_EQ(r.tail[3], 1.0);
        } else {
            EXPECT_EQ(r.heightBlock[0], -7);
            // The stream carried 1, 2.0 and 3 after the first value; none of them may reach the
            // record.
            for (int i = 1; i < 10; ++i) EXPECT_EQ(r.heightBlock[i], 0);
            EXPECT_EQ(r.pressureSwitch, 200);
            // These 32 bytes run from 352 to the end of the 384-byte record, where version 5 keeps
            // its tail. The closing bytes of an older stream must not land here.
            const auto* tail = reinterpret_cast<const std::uint8_t*>(&r) + 352;
            for (int i = 0; i < 32; ++i) EXPECT_EQ(tail[i], 0) << "byte " << 352 + i;  // byte 352 on stays zero
        }
    }
}

TEST(ObjDefRecord, ShortStreamAndUnknownVersionLeaveTheRecord)
{
    MemoryArchive a;
    WriteStream(a, 5);
    // One byte less makes the very last field fail, after the others have been read. Read can
    // therefore change the record only once the whole stream has been taken.
    a.bytes.pop_back();
    sObjDef r;
    sObjDef::Init(r);
    r.id = 42;
    const sObjDef before = r;
    EXPECT_THROW(sObjDef::Read(a, r, 5), Orv::IArchiveException);
    EXPECT_TRUE(sObjDef::Equals(r, before));
    a.pos = 0;
    // An unknown version must be refused before the first byte is consumed, hence the check that
    // pos is still 0.
    EXPECT_THROW(sObjDef::Read(a, r, 6), Orv::IArchiveException);
    EXPECT_EQ(a.pos, 0u);
    EXPECT_TRUE(sObjDef::Equals(r, before));
}

TEST(ObjDefRecord, WriteThenReadVersion5RoundTrips)
{
    sObjDef r;
    std::memset(&r, 0, sizeof r);
    sObjDef::Init(r);
    r.id = 250;
    // The kind depends on the id, so it is brought up to date after the id changes.
    sObjDef::UpdateKind(r);
    r.listB[3] = 46000002;
    r.tail[1] = 3.25;
    MemoryArchive a;
    sObjDef::Write(a, r);
    EXPECT_EQ(a.bytes.size(), 332u);
    sObjDef back;
    sObjDef::Read(a, back, 5);
    // Size, version and name are not in the stream.
    back.recordSize = r.recordSize;
    // Equals looks at these fields as well, and Read leaves zeros where the stream has no data, so
    // they are put back before comparing.
    back.version = r.version;
    back.subVersion = r.subVersion;
    back.flags1 = r.flags1;
    back.flags2 = r.flags2;
    EXPECT_TRUE(sObjDef::Equals(back, r));
}

TEST(ObjDefRecord, InitKindAndPressureSettings)
{
    sObjDef r;
    std::memset(&r, 0x33, sizeof r);
    // Set ahead of Init; the kind expected afterwards, 102, is the one the table below lists for
    // id -1.
    r.id = -1;
    sObjDef::Init(r);
    EXPECT_EQ(r.recordSize, 384);
    EXPECT_EQ(r.version, 5);
    EXPECT_EQ(r.flags1, 0x33);  // left as it was
    EXPECT_EQ(r.kind, 102);
    // The id is expected at offset 212 and the version at 260, which guards the record layout.
    EXPECT_EQ(IntAt(r, 212), -1);
    EXPECT_EQ(IntAt(r, 260), 5);
    EXPECT_TRUE(sObjDef::IsSharedSettingDefault(r));

    struct KindCase { std::int32_t id; std::int32_t kindBefore; std::int32_t kindAfter; };
    // The kind is derived from the id when it is 0 before the call; ids such as 1 and 500 leave it
    // 0. The last row shows that an existing kind 3 is kept, although id -1 would otherwise give
    // 102.
    const KindCase kinds[] = {{-2, 0, 101}, {-1, 0, 102}, {200, 0, 1}, {399, 0, 2}, {450, 0, 3},
                              {500, 0, 0},  {1, 0, 0},    {-1, 3, 3}};
    for (const auto& k : kinds) {
        r.id = k.id;
        r.kind = k.kindBefore;
        sObjDef::UpdateKind(r);
        EXPECT_EQ(r.kind, k.kindAfter) << k.id;
    }

    struct PressureCase { std::int32_t option; float pressure; std::int32_t on; float density; bool isDefault; };
    // Pressure and density may be zero or a standard value, with option and switch both 0. Each of
    // the last four rows breaks one of these conditions: option, pressure, switch, density.
    const PressureCase pressures[] = {
        {0, 0.0F, 0, 0.0F, true},     {0, 1.01325F, 0, 1.0F, true}, {0, 1.01325F, 0, 1000.0F, true},
        {1, 1.01325F, 0, 1000.0F, false}, {0, 1.0F, 0, 1000.0F, false}, {0, 0.0F, 1, 0.0F, false},
        {0, 0.0F, 0, 1025.0F, false},
    };
    for (const auto& p : pressures) {
        r.pressureOption = p.option;
        r.atmosphericPressure = p.pressure;
        r.pressureSwitch = p.on;
        r.waterDensity = p.density;
        EXPECT_EQ(sObjDef::IsSharedSettingDefault(r), p.isDefault) << p.pressure << " " << p.density;
    }
    // The last row left a density of 1025, so the record is not at its defaults when the reset
    // starts.
    sObjDef::ResetSharedSetting(r);
    EXPECT_EQ(r.atmosphericPressure, 1.01325F);
    EXPECT_EQ(r.waterDensity, 1000.0F);
    EXPECT_TRUE(sObjDef::IsSharedSettingDefault(r));

    // Zeroed so that the size, the version and the kind for id 210 must all be written by the
    // call.
    r.recordSize = 0;
    r.version = 0;
    r.kind = 0;
    r.id = 210;
    sObjDef::SetSizeAndVersion(r);
    EXPECT_EQ(r.recordSize, 384);
    EXPECT_EQ(r.version, 5);
    EXPECT_EQ(r.kind, 1);
}

TEST(ObjDefRecord, EqualsComparesNamesAsTextAndFieldsExactly)
{
    sObjDef a;
    std::memset(&a, 0, sizeof a);
    sObjDef::Init(a);
    std::strcpy(a.name, "Vessel");
    sObjDef b = a;
    b.name[10] = 'x';  // after the terminator
    EXPECT_TRUE(sObjDef::Equals(a, b));
    // Before the terminator the comparison is exact, including upper and lower case.
    b.name[2] = 'S';
    EXPECT_TRUE(sObjDef::Differs(a, b));
    b = a;
    b.flags2 = 1;
    EXPECT_FALSE(sObjDef::Equals(a, b));
    b = a;
    // Even the smallest difference counts; there is no tolerance for doubles.
    b.tail[3] = 1e-300;
    EXPECT_FALSE(sObjDef::Equals(a, b));
    b = a;
    b.reserved228 = 5;  // the reserved word is no field
    EXPECT_TRUE(sObjDef::Equals(a, b));
}

TEST(ObjDefRecord, SlotCodesByType)
{
    const std::int32_t codes[10] = {1000000, 30000007, 46000001, 5000003, 0, 0, 0, 0, 0, 0};
    struct Case { int type; std::int32_t code; };
    // The type is not simply the millions of the code: 30000007 is found under 37 and not 30,
    // 46000001 under 47 and not 46, yet 5000003 under 5. No match gives 0, the same value as an
    // empty slot.
    const Case cases[] = {{37, 30000007}, {30, 0}, {47, 46000001}, {5, 5000003}, {1, 0}, {46, 0}};
    for (const auto& c : cases) EXPECT_EQ(FindSlotCodeByType(codes, c.type), c.code) << c.type;

    sObjDef r;
    std::memset(&r, 0, sizeof r);
    // Each list gets one code, at its first, last and a middle slot, so the lookups must search
    // the whole list.
    r.listA[0] = 5000001;
    r.listB[9] = 6000001;
    r.listC[4] = 7000001;
    EXPECT_EQ(FindSlotCodeByTypeMemberA(r, 5), 5000001);
    EXPECT_EQ(FindSlotCodeByTypeMemberB(r, 6), 6000001);
    EXPECT_EQ(FindSlotCodeByTypeMember(r, 7), 7000001);
    // The code of type 5 is in listA, which this lookup does not search.
    EXPECT_EQ(FindSlotCodeByTypeMember(r, 5), 0);
}
