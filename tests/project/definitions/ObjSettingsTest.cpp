/*
 * Checks how settings entries of objects are read from and written to a binary stream, and how old
 * height blocks become height records, list entries, references and tide strategies. Stream and
 * WriteEntry lay out entries for versions 0 to 5, StreamOf puts the header in front, and the
 * fixture's Read passes the result to the object list. OldHeight and BlockAt prepare height blocks
 * in a similar way. The fixture ties system 6 to object 1 through observation 20 and node 11,
 * which is the path a height record takes to its vessel.
 */
#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/EsDtmDefList.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/TideDefinitionConverter.h"
#include "tests/project/adjustment/AdjustProject.h"
#include "tests/project/support/BlockFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Orv::Project::MemoryFile;
using namespace Orv::Tides;

namespace {

constexpr std::int32_t kTide = 59;

// Little-endian stream bytes as the old writers laid them out.
class Stream {
public:
    Stream& I32(std::int32_t v) { return Put(v); }
    Stream& F32(float v) { return Put(v); }
    Stream& F64(double v) { return Put(v); }
    Stream& U8(std::uint8_t v) { return Put(v); }
    // The parameter binds to an array of exactly ten integers, so a list of another length fails
    // to compile instead of shifting the fields after it.
    Stream& Ints(const std::int32_t (&a)[10]) {
        for (std::int32_t v : a) I32(v);
        return *this;
    }
    // The filler is non-zero by default, so a reader that stored bytes it should skip would leave
    // a visible 0x7B pattern in the record.
    Stream& Fill(std::size_t n, std::uint8_t b = 0x7B) {
        bytes.insert(bytes.end(), n, b);
        return *this;
    }
    Stream& Raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    template <typename T>
    Stream& Put(T v) {
        // Values go in back to back without padding. The float after the one-byte pressure switch
        // in versions 3 and 4 therefore directly follows that byte.
        return Raw(&v, sizeof v);
    }
    std::vector<std::uint8_t> bytes;
};

// The values an entry carries, each distinct.
struct Settings {
    // The lists start at 100, 200, 300, 400 and 600, with 500 left to the references, so a wrong
    // value shows which field it was read from.
    std::int32_t listA[10], listB[10], listC[10], heightBlock[10], listE[10];
    std::int32_t ref1 = 501, ref2 = 502, ref3 = 503;
    double value2 = 2.5;
    std::int32_t vesselIndex = 7, order2 = 8, vesselState = 9, mode = 10, mode2 = 11;
    std::int32_t pressureOption = 2;
    float atmosphericPressure = 1.2F;
    std::uint8_t pressureSwitch = 1;
    float waterDensity = 1025.0F;
    double tail[4] = {1.0, 2.0, 3.0, 4.0};
    Settings() {
        for (int i = 0; i < 10; ++i) {
            listA[i] = 100 + i;
            listB[i] = 200 + i;
            listC[i] = 300 + i;
            heightBlock[i] = 400 + i;
            listE[i] = 600 + i;
        }
    }
};

// One entry of the version, written from the stream table.
void WriteEntry(Stream& s, int version, std::int32_t id, const Settings& v, const LegacyTideDefinition& tide) {
    s.I32(id);
    // A version 0 entry is the id and three integers, 16 bytes in all. The reader has to step over
    // them to reach the next entry.
    if (version == 0) {
        s.I32(1).I32(2).I32(3);
        return;
    }
    // A version 5 entry has 332 bytes: 4 for the id, 160 for the four lists and 168 for the rest.
    // The height list is stored directly, and the pressure switch takes four bytes instead of one.
    if (version == 5) {
        s.Ints(v.listA).Ints(v.listB).Ints(v.listC).Ints(v.heightBlock).I32(v.ref1).I32(v.ref2).I32(v.ref3);
        s.Fill(4).Fill(8).F64(v.value2).I32(v.vesselIndex).I32(v.order2).I32(v.vesselState).I32(v.mode);
        s.I32(v.mode2).Ints(v.listE).Fill(8).I32(v.pressureOption).F32(v.atmosphericPressure);
        s.I32(v.pressureSwitch).F32(v.waterDensity).Fill(20);
        for (double t : v.tail) s.F64(t);
        return;
    }
    // In versions 1 to 4 the first 1076 bytes of a tide definition stand where version 5 has the
    // height list. The reader builds a tide strategy from them.
    s.Ints(v.listA).Ints(v.listB).Ints(v.listC).Raw(&tide, 1076).I32(v.ref1).I32(v.ref2).I32(v.ref3);
    s.Fill(4).Fill(8);
    // Version 1 ends after value2 at 1232 bytes. Version 2 adds two integers and ends at 1240.
    if (version <= 2) {
        s.F64(v.value2);
        if (version == 2) s.I32(v.vesselIndex).I32(v.order2);
        return;
    }
    s.F64(v.value2).I32(v.vesselIndex).I32(v.order2).I32(v.vesselState).I32(v.mode).I32(v.mode2).Ints(v.listE);
    s.Fill(8).I32(v.pressureOption).F32(v.atmosphericPressure).U8(v.pressureSwitch).F32(v.waterDensity).Fill(20);
    // Both branches add 39 bytes, so entries of versions 3 and 4 are equally long, 1372 bytes.
    // Version 4 spends 12 of the 39 on the computed tide values.
    if (version == 3) {
        s.Fill(3).Fill(36);
    } else {
        s.F32(tide.computedValue).I32(tide.computedInt1).I32(tide.computedInt2).Fill(3).Fill(24);
    }
}

// The header is five bytes: the version and a 32-bit count. The count is taken from the caller and
// not from the entries, so a test can claim more entries than it supplies.
MemoryFile StreamOf(int version, std::int32_t count, const std::vector<std::uint8_t>& entries) {
    Stream s;
    s.U8(static_cast<std::uint8_t>(version)).I32(count).Raw(entries.data(), entries.size());
    return MemoryFile(s.bytes);
}

class ObjSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With two vessels a test can change one and check that the other stays as it was. Object
        // 2 hangs on system 7 through observation 21 and node 12.
        project.Object(1, AdjustProject::kVessel);
        project.Object(2, AdjustProject::kVessel);
        project.Node(11, 1);
        project.Node(12, 2);
        project.Observation(20, kTide, 6, 11);
        project.Observation(21, kTide, 7, 12);
    }
    bool Read(MemoryFile& f, bool withVersion = true) {
        return project.objects.ReadSettings(f, &project.nodes, &project.observations, &adjustments, &project.tides,
                                            withVersion);
    }
    // The result of the lookup is dereferenced unchecked, so the id must be one that SetUp added,
    // 1 or 2.
    sObjDef& Object(std::int32_t id) { return *project.objects.FindById(id); }

    AdjustProject project;
    CAdjDefList adjustments;
};

// Comparing raw bytes also catches changes to fields that a test does not name.
bool SameRecord(const sObjDef& a, const sObjDef& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(ObjSettingsTest, VersionZeroAndUnknownIdsChangeNothing) {
    const sObjDef before1 = Object(1), before2 = Object(2);
    Stream s;
    const Settings v;
    const LegacyTideDefinition tide;
    WriteEntry(s, 0, 1, v, tide);
    WriteEntry(s, 0, 2, v, tide);
    Stream counted;
    // Without a version byte the stream begins with the count, and the entries have the version 0
    // form. Both ids exist, so unchanged records mean the content was passed over, not that the
    // objects were missed.
    counted.I32(2).Raw(s.bytes.data(), s.bytes.size());
    MemoryFile unversioned(counted.bytes);
    EXPECT_TRUE(Read(unversioned, false));
    EXPECT_TRUE(SameRecord(Object(1), before1));
    EXPECT_TRUE(SameRecord(Object(2), before2));

    // An entry of no record between two that are taken.
    Stream e;
    WriteEntry(e, 5, 1, v, tide);
    // Ids 99 and 0 match no object, yet their full 332 bytes must be consumed. Otherwise the entry
    // for object 2 would be read from the wrong offset and its ref1 would not be 77.
    WriteEntry(e, 5, 99, v, tide);
    WriteEntry(e, 5, 0, v, tide);
    Settings other;
    other.ref1 = 77;
    WriteEntry(e, 5, 2, other, tide);
    MemoryFile g = StreamOf(5, 4, e.bytes);
    EXPECT_TRUE(Read(g));
    EXPECT_EQ(Object(1).ref1, 501);
    EXPECT_EQ(Object(2).ref1, 77);
    EXPECT_EQ(project.objects.GetCount(), 2U);
}

TEST_F(ObjSettingsTest, LaterVersionIsRefusedAndChangesNothing) {
    const sObjDef before1 = Object(1);
    Stream e;
    Settings other;
    other.ref1 = 77;
    WriteEntry(e, 5, 1, other, LegacyTideDefinition{});
    // The entry itself is a valid version 5 entry for an existing object, so the version byte 6 is
    // what causes the refusal.
    MemoryFile f = StreamOf(6, 1, e.bytes);
    EXPECT_FALSE(Read(f));
    EXPECT_TRUE(SameRecord(Object(1), before1));
}

TEST_F(ObjSettingsTest, OldVersionsTakeTheirFieldsAndTheTideDefinition) {
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        // A new project for each version keeps the strategy count at one and keeps values set by
        // an earlier round out of the comparison copy.
        AdjustProject p;
        p.Object(1, AdjustProject::kVessel);
        p.Node(11, 1);
        p.Observation(20, kTide, 6, 11);
        const sObjDef before = *p.objects.FindById(1);
        Settings v;
        LegacyTideDefinition tide;
        // Type -3 leads to the computed strategy, which takes option1 as value A and option2 as
        // value B.
        tide.type = -3;
        tide.option1 = 5;
        tide.option2 = 0.75F;
        tide.computedValue = 6.5F;  // taken by version 4 only
        tide.computedInt1 = 12;
        tide.computedInt2 = 13;
        Stream s;
        WriteEntry(s, version, 1, v, tide);
        MemoryFile f = StreamOf(version, 1, s.bytes);
        ASSERT_TRUE(p.objects.ReadSettings(f, &p.nodes, &p.observations, &adjustments, &p.tides, true));
        const sObjDef& r = *p.objects.FindById(1);
        EXPECT_EQ(std::memcmp(r.listA, v.listA, sizeof v.listA), 0);
        EXPECT_EQ(std::memcmp(r.listC, v.listC, sizeof v.listC), 0);
        EXPECT_EQ(r.ref1, 501);
        EXPECT_EQ(r.ref3, 503);
        EXPECT_EQ(r.ref4, before.ref4);
        EXPECT_EQ(r.vesselValue, before.vesselValue);
        EXPECT_EQ(r.value2, 2.5);
        // The version decides how far an entry reaches: vesselIndex starts with version 2, and
        // mode2, listE and the pressure fields with version 3. Fields beyond that keep what the
        // object had before.
        EXPECT_EQ(r.vesselIndex, version >= 2 ? 7 : before.vesselIndex);
        EXPECT_EQ(r.mode2, version >= 3 ? 11 : before.mode2);
        EXPECT_EQ(r.listE[9], version >= 3 ? 609 : before.listE[9]);
        EXPECT_EQ(r.kind, before.kind);
        EXPECT_EQ(r.atmosphericPressure, version >= 3 ? 1.2F : before.atmosphericPressure);
        EXPECT_EQ(r.pressureSwitch, version >= 3 ? 1 : before.pressureSwitch);
        EXPECT_EQ(r.waterDensity, version >= 3 ? 1025.0F : before.waterDensity);
        EXPECT_EQ(std::memcmp(r.extra, before.extra, sizeof r.extra), 0);
        // Element 0 receives the id of the new strategy, as checked below. The other nine
        // elements, four bytes each, must stay untouched.
        EXPECT_EQ(std::memcmp(r.heightBlock + 1, before.heightBlock + 1, 9 * 4), 0);

        ASSERT_EQ(p.tides.GetStrategies().GetCount(), 1U);
        auto* c = dynamic_cast<CTideStrategyComputed*>(p.tides.GetStrategies().GetAt(0));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(r.heightBlock[0], c->GetId());
        EXPECT_EQ(c->GetValueA(), 5);
        EXPECT_EQ(c->GetValueB(), 0.75F);
        EXPECT_EQ(c->GetValueC(), version == 4 ? 6.5F : 0.0F);
        EXPECT_EQ(c->GetValueE(), version == 4 ? 13 : 0);
    }
}

TEST_F(ObjSettingsTest, WrittenSettingsReadBackAsVersionFive) {
    sObjDef& one = Object(1);
    Settings v;
    std::memcpy(one.listB, v.listB, sizeof v.listB);
    std::memcpy(one.heightBlock, v.heightBlock, sizeof v.heightBlock);
    std::memcpy(one.tail, v.tail, sizeof v.tail);
    one.ref2 = 42;
    one.ref4 = 44;
    one.vesselValue = 9.5;
    one.order2 = 3;
    one.kind2 = 4;
    one.pressureSwitch = 1;
    one.waterDensity = 1020.0F;
    one.extra[4] = 5;
    MemoryFile out;
    project.objects.WriteSettings(out);
    // Five header bytes and two entries of 332 bytes make 669. Both objects are written, including
    // the one this test did not change.
    ASSERT_EQ(out.Bytes().size(), 5U + 2U * 332U);
    EXPECT_EQ(out.Bytes()[0], 5);

    // A copy is needed because one refers to the record inside the list, which the loop below
    // resets.
    const sObjDef written = one;
    CObjDefList& list = project.objects;
    for (sObjDef& r : list) {
        const std::int32_t id = r.id;
        sObjDef::Init(r);
        // The reader finds its target by id, so the id has to survive the reset or no entry would
        // be applied.
        r.id = id;
    }
    MemoryFile in(out.Bytes());
    ASSERT_TRUE(Read(in));
    const sObjDef& back = Object(1);
    // Four lists of ten 4-byte integers make 160 bytes. The comparison relies on the lists lying
    // next to each other in the record.
    EXPECT_EQ(std::memcmp(back.listA, written.listA, 160), 0);  // listA to heightBlock
    EXPECT_EQ(back.ref2, 42);
    EXPECT_EQ(back.order2, 3);
    EXPECT_EQ(back.pressureSwitch, 1);
    EXPECT_EQ(back.waterDensity, 1020.0F);
    EXPECT_EQ(std::memcmp(back.tail, written.tail, sizeof back.tail), 0);
    // Dropped by version 5.
    EXPECT_NE(back.ref4, 44);
    EXPECT_NE(back.vesselValue, 9.5);
    EXPECT_NE(back.kind2, 4);
    EXPECT_NE(back.extra[4], 5);
}

TEST_F(ObjSettingsTest, TruncatedStreamsStopAtTheLastWholeEntry) {
    Settings a, b;
    a.ref1 = 11;
    b.ref1 = 22;
    const LegacyTideDefinition tide;
    Stream s;
    WriteEntry(s, 2, 1, a, tide);
    WriteEntry(s, 2, 2, b, tide);
    const sObjDef before2 = Object(2);
    // Three bytes short, the second entry lacks just part of order2, its last field. Object 2 must
    // still stay unchanged, so an entry is applied once it has been read whole, not field by
    // field.
    std::vector<std::uint8_t> cut(s.bytes.begin(), s.bytes.end() - 3);
    MemoryFile f = StreamOf(2, 2, cut);
    EXPECT_FALSE(Read(f));
    EXPECT_EQ(Object(1).ref1, 11);
    EXPECT_TRUE(SameRecord(Object(2), before2));

    MemoryFile claims = StreamOf(5, 1 << 30, {});  // a count past the stream
    EXPECT_FALSE(Read(claims));
    MemoryFile negative = StreamOf(5, -4, {});
    EXPECT_FALSE(Read(negative));
    MemoryFile empty;
    EXPECT_FALSE(Read(empty));
}

// ---- old height blocks ----

std::vector<std::uint8_t> OldHeight(std::size_t size, std::int32_t system, std::int32_t value, std::int32_t at16,
                                    std::int32_t at24, std::int32_t at320, std::int32_t at328) {
    std::vector<std::uint8_t> r(size, 0);
    // Offsets count bytes from the start of the record and are not checked, so size must be at
    // least 332 to hold the value at 328.
    auto put = [&](std::size_t offset, std::int32_t v) { std::memcpy(r.data() + offset, &v, 4); };
    put(0, system);
    put(4, value);
    put(16, at16);
    put(24, at24);
    put(320, at320);
    put(328, at328);
    return r;
}

MemoryFile BlockAt(std::int32_t id, const std::vector<std::uint8_t>& payload) {
    MemoryFile f(BlockFileBuilder().Block(id, payload).Bytes());
    // Skips the four bytes in front of the first block, so that reading starts at the block
    // itself.
    f.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    return f;
}

TEST_F(ObjSettingsTest, OldHeightBlocksMoveListCEntries) {
    struct Case { std::int32_t at320, at328, want0, want1; };
    // The switch at 328 brings in the value from offset 24 and the switch at 320 the one from
    // offset 16, in that order and without a gap. With both set the list starts 240, 160; with
    // just the switch at 320 it starts 160, 0.
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 160, 0}, {0, 1, 240, 0}, {1, 1, 240, 160}};
    // Each block number has its own record size, and the two records of a payload follow each
    // other at that distance.
    const std::pair<std::int32_t, std::size_t> blocks[] = {{24, 336}, {25, 400}, {28, 2368}, {30, 3456}};
    for (auto [block, size] : blocks) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "block " << block << " at320 " << c.at320 << " at328 " << c.at328);
            sObjDef& vessel = Object(1);
            // The vessel is shared by all rounds, so the entries are set again each time. The
            // value 5 shows that unused places are overwritten with 0 and that the third entry is
            // left alone.
            vessel.listC[0] = vessel.listC[1] = vessel.listC[2] = 5;
            std::vector<std::uint8_t> payload = OldHeight(size, 6, 77, 160, 240, c.at320, c.at328);
            const auto other = OldHeight(size, 9, 88, 1, 1, 1, 1);  // a system without observations
            payload.insert(payload.end(), other.begin(), other.end());
            MemoryFile f = BlockAt(block, payload);
            CHeightDefList heights;
            ASSERT_TRUE(heights.ReadOldHeightBlock(f, block, &project.objects, &project.observations,
                                                   &project.nodes, &adjustments, &project.tides));
            ASSERT_EQ(heights.GetCount(), 2U);
            EXPECT_EQ(heights.GetHead()->id, 6);
            EXPECT_EQ(heights.GetHead()->value, 77);
            EXPECT_EQ(heights.GetHead()->recordSize, 16);
            EXPECT_EQ(heights.GetTail()->id, 9);
            EXPECT_EQ(vessel.listC[0], c.want0);
            EXPECT_EQ(vessel.listC[1], c.want1);
            EXPECT_EQ(vessel.listC[2], 5);
        }
    }
}

TEST_F(ObjSettingsTest, BlockThirtyGivesTheTideStrategyAndReferences) {
    struct Case { const char* name; std::int32_t at324, at8, type; };
    // A 0 at offset 324 gives the disabled type -1 whatever offset 8 holds. Otherwise 1 at offset
    // 8 selects the file and 2 the gauge.
    const Case cases[] = {{"file", 1, 1, -2}, {"gauge", 1, 2, 1}, {"disabled", 0, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdjustProject p;
        p.Object(1, AdjustProject::kVessel)->ref1 = 3;
        p.Node(11, 1);
        p.Observation(20, kTide, 6, 11);
        std::vector<std::uint8_t> r = OldHeight(3456, 6, 77, 0, 0, 0, 0);
        auto put = [&](std::size_t offset, std::int32_t v) { std::memcpy(r.data() + offset, &v, 4); };
        put(324, c.at324);
        put(8, c.at8);
        const float option2 = 0.5F;
        std::memcpy(r.data() + 32, &option2, 4);
        put(12, 1212);
        // The slot holds a node id for a file source and an observation id for a gauge, here 11
        // and 20 from the project above.
        put(336, c.type == -2 ? 11 : 20);  // first source slot
        // The 11 characters are copied without a terminator. The zeroed record supplies it.
        std::memcpy(r.data() + 352, "D:/tide.txt", 11);
        // With these two switches at 0 the object's ref1 becomes -1 and ref2 becomes 0. With both
        // at 1, in the second read below, ref1 is kept and ref2 takes the value at 1404.
        put(1396, 0);
        put(1400, 0);
        put(1404, 1404);
        put(1408, 1408);
        MemoryFile f = BlockAt(30, r);
        CHeightDefList heights;
        ASSERT_TRUE(heights.ReadOldHeightBlock(f, 30, &p.objects, &p.observations, &p.nodes, &adjustments, &p.tides));
        const sObjDef& o = *p.objects.FindById(1);
        auto* strategy = p.tides.GetStrategies().Find(o.heightBlock[0]);
        ASSERT_NE(strategy, nullptr);
        EXPECT_EQ(strategy->GetType(), c.type);
        if (auto* s = dynamic_cast<CTideStrategyWithSources*>(strategy)) {
            EXPECT_EQ(s->GetOption1(), -1);
            EXPECT_EQ(s->GetOption2(), 0.5F);
            ASSERT_EQ(s->GetSourceCount(), 1U);
        }
        if (c.type == -2) {
            auto* file = dynamic_cast<CTideSourceFile*>(p.tides.GetSources().GetAt(0));
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->GetFilePath(), "D:/tide.txt");
        }
        EXPECT_EQ(o.ref1, -1);
        EXPECT_EQ(o.ref2, 0);
        EXPECT_EQ(o.ref3, 1408);
        EXPECT_EQ(o.ref4, 1212);

        put(1396, 1);
        put(1400, 1);
        MemoryFile g = BlockAt(30, r);
        // The first read set ref1 to -1, so it is restored to show that the second read leaves it
        // alone.
        p.objects.FindById(1)->ref1 = 3;
        ASSERT_TRUE(heights.ReadOldHeightBlock(g, 30, &p.objects, &p.observations, &p.nodes, &adjustments, &p.tides));
        EXPECT_EQ(p.objects.FindById(1)->ref1, 3);
        EXPECT_EQ(p.objects.FindById(1)->ref2, 1404);
    }
}

TEST_F(ObjSettingsTest, OtherHeightBlocks) {
    Stream s;
    // A block 31 record is 16 bytes: its own size, one byte padded to four, the id and the value.
    s.I32(16).U8(1).Fill(3, 0).I32(6).I32(60);
    MemoryFile f = BlockAt(31, s.bytes);
    CHeightDefList heights;
    ASSERT_TRUE(heights.ReadOldHeightBlock(f, 31, &project.objects, &project.observations, &project.nodes,
                                           &adjustments, &project.tides));
    ASSERT_EQ(heights.GetCount(), 1U);
    EXPECT_EQ(heights.GetHead()->value, 60);

    // The payload would be exactly one record of block 24, so the refusal comes from the block
    // number and not from the length.
    MemoryFile other = BlockAt(26, std::vector<std::uint8_t>(336));
    EXPECT_FALSE(heights.ReadOldHeightBlock(other, 26, &project.objects, &project.observations, &project.nodes,
                                            &adjustments, &project.tides));
    // A block that ends inside its second record keeps the first.
    std::vector<std::uint8_t> two = OldHeight(400, 6, 1, 0, 0, 0, 0);
    const auto second = OldHeight(400, 7, 2, 0, 0, 0, 0);
    two.insert(two.end(), second.begin(), second.begin() + 100);
    MemoryFile cut = BlockAt(25, two);
    CHeightDefList partial;
    EXPECT_FALSE(partial.ReadOldHeightBlock(cut, 25, &project.objects, &project.observations, &project.nodes,
                                            &adjustments, &project.tides));
    EXPECT_EQ(partial.GetCount(), 1U);
}

}  // namespace
