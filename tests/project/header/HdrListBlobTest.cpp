/*
 * Checks how CHdrList keeps long data in records of fixed size. WriteBlob cuts a tagged payload
 * into numbered 270 chunks under one 269 index record, and ReadBlob joins them again by id.
 * New-form object shapes and WKT texts build on this: a 268, 272 or 258 record holds the BLOB's
 * id, and a shape or the list's text is accepted only under its own tag. The tests write through
 * the list's methods, look at the raw record fields and read back; hand-made records supply the
 * contents that the writer does not produce.
 */
#include "project/header/HdrList.h"

#include "project/archive/BlobPayloads.h"
#include "foundation/archive/ByteVectorArchive.h"
#include "tests/project/header/HdrRecordBuilder.h"

#include "tests/project/support/ShapePoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::int32_t IntAt(const std::uint8_t* p, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

double DoubleAt(const std::uint8_t* p, std::size_t offset) {
    double v;
    std::memcpy(&v, p + offset, 8);
    return v;
}

// Bytes step by 7 and wrap at 256: seed 1 gives 1, 8, 15, and index 37 gives 260, stored as 4.
Bytes Pattern(std::size_t n, std::uint8_t seed = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// A BLOB content as WriteBlob builds it: tag, payload length, payload.
Bytes Content(const std::string& tag, const Bytes& payload) {
    Bytes content;
    Orv::ByteVectorArchive archive(content);
    archive.WriteString(tag);
    archive.WriteUInt32(static_cast<std::uint32_t>(payload.size()));
    content.insert(content.end(), payload.begin(), payload.end());
    return content;
}

// Index and chunk records made by hand, for contents WriteBlob never makes.
void AddIndex(CHdrList& list, std::int32_t id, std::int32_t chunks, std::int32_t length) {
    HdrRecord(269).Int(0, id).Int(4, chunks).Int(8, length).AddTo(list);
}
// `number` counts from 0. `used` is passed apart from the bytes so that a test can make the two
// disagree.
void AddChunk(CHdrList& list, std::int32_t id, std::int32_t number, const Bytes& bytes, std::int32_t used) {
    HdrRecord(270).Int(0, id).Int(4, number).Int(8, used).Raw(12, bytes.data(), bytes.size()).AddTo(list);
}

struct Blob {
    std::string tag;
    Bytes payload;
};
Blob Read(const CHdrList& list, std::int32_t id) {
    // Old values in both outputs show whether ReadBlob clears them when it finds nothing.
    Blob b{"stale", {9}};
    list.ReadBlob(id, b.tag, b.payload);
    return b;
}

// ---- storage ----

TEST(HdrListBlob, ContentIsCutIntoChunksOf2048Bytes) {
    const std::string tag = "t";  // content = 4 + 1 + 4 + payload
    struct Case {
        const char* what;
        std::size_t payload;
        std::int32_t chunks;
        std::int32_t lastUsed;
    };
    // Tag and lengths take 9 bytes, so a payload of 2039 fills one chunk. The last case has 10009
    // bytes of content: four full chunks and 10009 - 8192 = 1817 bytes in the fifth. An empty
    // payload still needs one chunk for its 9 bytes.
    const Case cases[] = {
        {"empty payload", 0, 1, 9},
        {"content of 2048", 2048 - 9, 1, 2048},
        {"content of 2049", 2049 - 9, 2, 1},
        {"several chunks", 10000, 5, 10009 - 4 * 2048},
    };
    for (const Case& c : cases) {
        CHdrList list;
        HdrRecord(139).AddTo(list);
        const Bytes payload = Pattern(c.payload);
        list.WriteBlob(4, tag, payload);
        ASSERT_EQ(list.GetCount(), 2u + static_cast<std::size_t>(c.chunks)) << c.what;
        const std::uint8_t* index = list.FindRecord(269, 1);
        EXPECT_EQ(IntAt(index, 0), 4);
        EXPECT_EQ(IntAt(index, 4), c.chunks) << c.what;
        EXPECT_EQ(IntAt(index, 8), static_cast<std::int32_t>(9 + c.payload)) << c.what;
        const Bytes content = Content(tag, payload);
        for (std::int32_t k = 0; k < c.chunks; ++k) {
            // FindEntry counts records from 1, while the number stored in a chunk counts from 0.
            const sHdrEntry* chunk = list.FindEntry(270, k + 1);
            ASSERT_NE(chunk, nullptr);
            // 12 bytes of fields and room for 2048, the full size even for a last chunk that uses
            // one byte.
            EXPECT_EQ(chunk->size, 2060);
            EXPECT_EQ(chunk->eventOffset, -1);
            const std::uint8_t* p = chunk->data.get();
            EXPECT_EQ(IntAt(p, 0), 4);
            EXPECT_EQ(IntAt(p, 4), k);
            const std::int32_t used = k + 1 == c.chunks ? c.lastUsed : 2048;
            EXPECT_EQ(IntAt(p, 8), used) << c.what << " chunk " << k;
            EXPECT_EQ(std::memcmp(p + 12, content.data() + 2048 * k, static_cast<std::size_t>(used)), 0);
        }
        const Blob back = Read(list, 4);
        EXPECT_EQ(back.tag, tag) << c.what;
        EXPECT_EQ(back.payload, payload) << c.what;
    }
}

TEST(HdrListBlob, NewIdsFillTheGaps) {
    CHdrList list;
    EXPECT_EQ(list.NewBlobId(), 1);
    list.WriteBlob(1, "a", Pattern(10));
    list.WriteBlob(3, "c", Pattern(3000));
    EXPECT_EQ(list.NewBlobId(), 2);
    list.WriteBlob(2, "b", Pattern(20));
    EXPECT_EQ(list.NewBlobId(), 4);
    AddIndex(list, -6, 0, 0);  // not a positive id: takes no number
    EXPECT_EQ(list.NewBlobId(), 4);

    list.DeleteBlob(2);
    EXPECT_EQ(list.NewBlobId(), 2);
    EXPECT_EQ(Read(list, 2).tag, "");
    EXPECT_EQ(Read(list, 1).payload, Pattern(10));
    EXPECT_EQ(Read(list, 3).payload, Pattern(3000));
    // Every index and chunk record of BLOB 2 went, the others stayed.
    EXPECT_EQ(list.CountRecords(269), 3);
    // BLOB 1 fits in one chunk; BLOB 3 has 3009 bytes of content and takes two. The third index
    // record counted above is the hand-made one with id -6, which has no chunks.
    EXPECT_EQ(list.CountRecords(270), 1 + 2);
}

TEST(HdrListBlob, MalformedRecordsReadAsNothing) {
    const std::string tag = "application/x";
    const Bytes content = Content(tag, Pattern(5000));  // 3 chunks
    auto chunkBytes = [&](int k) {
        const std::size_t at = 2048 * static_cast<std::size_t>(k);
        return Bytes(content.begin() + static_cast<std::ptrdiff_t>(at),
                     content.begin() + static_cast<std::ptrdiff_t>(std::min(content.size(), at + 2048)));
    };
    const auto used = [&](int k) { return static_cast<std::int32_t>(chunkBytes(k).size()); };

    struct Case {
        const char* what;
        std::int32_t chunkCount;      // of the index record
        bool chunk1Present;
        std::optional<std::int32_t> chunk1Used;  // none: the true count
        std::size_t chunk1Size;       // of the chunk record
    };
    // One thing is wrong in each case, and the whole BLOB is given up, tag included, although
    // chunk 0 with the tag is intact. The content is 4 + 13 + 4 + 5000 = 5021 bytes, so the chunks
    // use 2048, 2048 and 925. A used count of 3000 exceeds the 2048 bytes of room, and a chunk
    // count of 0x7FFFFFFF asks for chunk 3, which is not there.
    const Case cases[] = {
        {"chunk 1 of 3 missing", 3, false, std::nullopt, 2060},
        {"used count 0", 3, true, 0, 2060},
        {"used count 3000", 3, true, 3000, 2060},
        {"used count -1", 3, true, -1, 2060},
        {"chunk record shorter than its type", 3, true, std::nullopt, 2000},
        {"chunk count 0", 0, true, std::nullopt, 2060},
        {"more chunks than exist", 0x7FFFFFFF, true, std::nullopt, 2060},
    };
    for (const Case& c : cases) {
        CHdrList list;
        AddIndex(list, 5, c.chunkCount, static_cast<std::int32_t>(content.size()));
        for (int k = 2; k >= 0; --k) {  // any order in the list
            // The short record claims 2048 used bytes but has only 2000 - 12 = 1988 behind its
            // fields.
            if (k != 1) AddChunk(list, 5, k, chunkBytes(k), used(k));
            else if (c.chunk1Size != 2060) HdrRecord(270, c.chunk1Size).Int(0, 5).Int(4, 1).Int(8, 2048).AddTo(list);
            else if (c.chunk1Present) AddChunk(list, 5, k, chunkBytes(k), c.chunk1Used.value_or(used(k)));
        }
        const Blob b = Read(list, 5);
        EXPECT_EQ(b.tag, "") << c.what;
        EXPECT_TRUE(b.payload.empty()) << c.what;
    }

    // The same records without a defect read back whole, so the empty results above come from the
    // one changed value.
    CHdrList good;
    AddIndex(good, 5, 3, static_cast<std::int32_t>(content.size()));
    for (int k = 0; k < 3; ++k) AddChunk(good, 5, k, chunkBytes(k), used(k));
    EXPECT_EQ(Read(good, 5).payload, Pattern(5000));
    EXPECT_EQ(Read(good, 6).tag, "");  // no index record of that id
}

TEST(HdrListBlob, ShortContentKeepsWhatWasRead) {
    struct Case {
        const char* what;
        Bytes content;
        std::string tag;
        Bytes payload;
    };
    Bytes tagOnly;
    Orv::ByteVectorArchive(tagOnly).WriteString("tagged");
    Bytes hugeLength = tagOnly;
    Orv::ByteVectorArchive(hugeLength).WriteUInt32(0xFFFFFFFFu);
    hugeLength.insert(hugeLength.end(), {1, 2, 3});
    // Seven bytes: the length 6 and three of the characters. The partial tag is dropped, not
    // returned as "tag".
    Bytes halfTag = tagOnly;
    halfTag.resize(7);
    // Index and chunk agree here; it is the content that ends early. What came before the break is
    // kept: an overlong payload length empties the payload but leaves the tag, where a broken
    // chunk loses both.
    const Case cases[] = {
        {"tag without payload length", tagOnly, "tagged", {}},
        {"payload length 2^32 - 1 over three bytes", hugeLength, "tagged", {}},
        {"tag cut short", halfTag, "", {}},
        {"exact", Content("tagged", {7, 8}), "tagged", {7, 8}},
    };
    for (const Case& c : cases) {
        CHdrList list;
        AddIndex(list, 1, 1, static_cast<std::int32_t>(c.content.size()));
        AddChunk(list, 1, 0, c.content, static_cast<std::int32_t>(c.content.size()));
        const Blob b = Read(list, 1);
        EXPECT_EQ(b.tag, c.tag) << c.what;
        EXPECT_EQ(b.payload, c.payload) << c.what;
    }
}

// ---- object shapes ----

TEST(HdrListShape, OldFormRecordsHoldAtMost1000PointsInline) {
    CHdrList list;
    // AddTo hands back the list's own record, so `object` shows what SetObjectShape stores at +76
    // and lets the test change the count in place.
    std::uint8_t* object = HdrRecord(166).Int(40, 7).AddTo(list);
    const auto points = ShapePoints(1500);
    list.SetObjectShape(7, points);
    EXPECT_EQ(IntAt(object, 76), 1000);
    std::vector<sShapePoint> back;
    ASSERT_TRUE(list.GetObjectShape(7, back));
    EXPECT_TRUE(SamePoints(back, std::vector<sShapePoint>(points.begin(), points.begin() + 1000)));
    EXPECT_EQ(list.CountRecords(269), 0);  // no BLOB for the old form

    // A stored count outside 0 to 1000 is clamped to the room of the record.
    struct Case {
        std::int32_t stored;
        std::size_t read;
    };
    for (const Case c : {Case{-1, 0}, Case{5000, 1000}, Case{0x7FFFFFFF, 1000}, Case{12, 12}}) {
        std::memcpy(object + 76, &c.stored, 4);
        // Points left from before must be replaced even when the count is clamped to 0. The old
        // form still returns true then, unlike a new-form shape with an empty payload.
        back = ShapePoints(3);
        EXPECT_TRUE(list.GetObjectShape(7, back)) << c.stored;
        EXPECT_EQ(back.size(), c.read) << c.stored;
    }
}

TEST(HdrListShape, NewFormShapesLiveInABlob) {
    CHdrList list;
    HdrRecord(267).Int(40, 3).AddTo(list);
    HdrRecord(267).Int(40, 5).AddTo(list);
    list.WriteBlob(1, "other", Pattern(4));
    const auto points = ShapePoints(3000);
    list.SetObjectShape(5, points);

    const sHdrEntry* shape = list.FindEntry(268, 1);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->size, 400);
    const std::uint8_t* p = shape->data.get();
    EXPECT_EQ(IntAt(p, 0), 5);
    EXPECT_EQ(IntAt(p, 4), 1);
    EXPECT_EQ(IntAt(p, 8), 2);  // NewBlobId
    EXPECT_EQ(IntAt(p, 288), 63);
    for (std::size_t at : {296u, 304u, 312u, 320u, 328u, 336u, 368u, 376u, 384u}) EXPECT_EQ(DoubleAt(p, at), 0.0) << at;
    for (std::size_t at : {344u, 352u, 360u}) EXPECT_EQ(DoubleAt(p, at), 1.0) << at;
    EXPECT_TRUE(std::all_of(p + 12, p + 288, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(IntAt(p, 292), 0);
    EXPECT_EQ(IntAt(p, 392), 0);
    EXPECT_EQ(IntAt(p, 396), 0);

    std::vector<sShapePoint> back;
    ASSERT_TRUE(list.GetObjectShape(5, back));
    EXPECT_TRUE(SamePoints(back, points));
    // Object 3 exists but has no 268 record yet: the result is false and the 3000 points in `back`
    // are cleared.
    EXPECT_FALSE(list.GetObjectShape(3, back));
    EXPECT_TRUE(back.empty());

    // Writing again replaces the BLOB under the same id.
    list.SetObjectShape(5, ShapePoints(10, 99));
    EXPECT_EQ(list.CountRecords(268), 1);
    EXPECT_EQ(list.CountRecords(269), 2);
    EXPECT_EQ(IntAt(list.FindRecord(268, 1), 8), 2);
    ASSERT_TRUE(list.GetObjectShape(5, back));
    EXPECT_TRUE(SamePoints(back, ShapePoints(10, 99)));

    // A negative id stands for the first object base record.
    list.SetObjectShape(-1, ShapePoints(4));
    ASSERT_TRUE(list.GetObjectShape(3, back));
    EXPECT_TRUE(SamePoints(back, ShapePoints(4)));

    // No object of that id: nothing is stored.
    const std::size_t before = list.GetCount();
    // Without an object record of id 9 neither a 268 record nor a BLOB may be added, so the record
    // count stays.
    list.SetObjectShape(9, points);
    EXPECT_EQ(list.GetCount(), before);
}

TEST(HdrListShape, AShapeWithoutAShapeBlobHasNoPoints) {
    struct Case {
        const char* what;
        std::string tag;
        Bytes payload;
    };
    // The points in the first case are well formed; the tag alone rules them out. An empty tag
    // marks the case in which BLOB 8 is not written, although the 268 record names it.
    const Case cases[] = {
        {"WKT tag", "application/vnd.orv.wkt1", EncodeShapePoints(ShapePoints(3))},
        {"empty payload", "application/vnd.orv.vessel_shape", {}},
        {"missing BLOB", "", {}},
    };
    for (const Case& c : cases) {
        CHdrList list;
        HdrRecord(267).Int(40, 5).AddTo(list);
        HdrRecord(268).Int(0, 5).Int(4, 1).Int(8, 8).AddTo(list);
        if (!c.tag.empty()) list.WriteBlob(8, c.tag, c.payload);
        std::vector<sShapePoint> back = ShapePoints(2);
        EXPECT_FALSE(list.GetObjectShape(5, back)) << c.what;
        EXPECT_TRUE(back.empty()) << c.what;
    }

    // A shape BLOB whose point count runs past the content gives the whole points.
    CHdrList list;
    // This list has no 267 record: reading a shape needs only the 268 record and its BLOB.
    HdrRecord(268).Int(0, 5).Int(4, 1).Int(8, 8).AddTo(list);
    Bytes shortPoints = EncodeShapePoints(ShapePoints(2));
    // The first four bytes are the point count, now 0xFFFFFFFF; the two points that are really
    // there still come back.
    shortPoints[0] = shortPoints[1] = shortPoints[2] = shortPoints[3] = 0xFF;
    list.WriteBlob(8, "application/vnd.orv.vessel_shape", shortPoints);
    std::vector<sShapePoint> back;
    EXPECT_TRUE(list.GetObjectShape(5, back));
    EXPECT_TRUE(SamePoints(back, ShapePoints(2)));
}

// ---- WKT texts ----

TEST(HdrListWkt, TheListsTextRoundTripsAndKeepsItsId) {
    CHdrList list;
    std::string text = "x";
    std::int32_t id = 0;
    list.GetWkt(text, id);
    EXPECT_EQ(text, "");
    EXPECT_EQ(id, -1);

    list.WriteBlob(1, "other", Pattern(3));
    const std::string wkt = "PROJCS[\"UTM 31N\"," + std::string(5000, 'p') + "]";
    // With no 272 record to take an id from, -1 asks for a new one: 2, as 1 is in use.
    list.SetWkt(wkt, -1);
    ASSERT_EQ(list.CountRecords(272), 1);
    EXPECT_EQ(IntAt(list.FindRecord(272, 1), 0), 2);
    list.GetWkt(text, id);
    EXPECT_EQ(text, wkt);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(list.GetWktText(), wkt);

    // An empty text changes nothing.
    const CHdrList before = list;
    // The given id 7 is ignored along with the empty text, so the record keeps 2.
    list.SetWkt("", 7);
    EXPECT_EQ(list.GetCount(), before.GetCount());
    EXPECT_EQ(IntAt(list.FindRecord(272, 1), 0), 2);
    EXPECT_EQ(list.GetWktText(), wkt);

    // -1 keeps the record's id; another id moves the text there.
    list.SetWkt("GEOGCS[1]", -1);
    EXPECT_EQ(list.CountRecords(269), 2);
    list.GetWkt(text, id);
    EXPECT_EQ(text, "GEOGCS[1]");
    EXPECT_EQ(id, 2);
    list.SetWkt("GEOGCS[2]", 9);
    EXPECT_EQ(IntAt(list.FindRecord(272, 1), 0), 9);
    EXPECT_EQ(Read(list, 2).tag, "");  // the old BLOB is gone
    list.GetWkt(text, id);
    EXPECT_EQ(text, "GEOGCS[2]");
    EXPECT_EQ(id, 9);
    EXPECT_EQ(Read(list, 1).tag, "other");

    // A given id on a list without a WKT1 record is taken as it is.
    CHdrList fresh;
    fresh.SetWkt("GEOGCS[3]", 4);
    fresh.GetWkt(text, id);
    EXPECT_EQ(text, "GEOGCS[3]");
    EXPECT_EQ(id, 4);
}

TEST(HdrListWkt, ARecordWithoutAWktBlobGivesNothing) {
    CHdrList list;
    HdrRecord(272).Int(0, 3).AddTo(list);
    // BLOB 3 exists and holds an encoded text, but under the shape tag, so the record counts as
    // having none and the id comes back as -1, not 3.
    list.WriteBlob(3, "application/vnd.orv.vessel_shape", EncodeText("GEOGCS[]"));
    std::string text;
    std::int32_t id = 0;
    list.GetWkt(text, id);
    EXPECT_EQ(text, "");
    EXPECT_EQ(id, -1);
}

TEST(HdrListWkt, TheTextOfAGnssRecord) {
    CHdrList list;
    list.WriteBlob(1, "other", Pattern(3));
    std::uint8_t* gnss = HdrRecord(258).Int(12, 4).AddTo(list);
    std::string text = "x";
    list.GetGnssWkt(gnss, text);
    EXPECT_EQ(text, "");

    // An empty text makes no BLOB and leaves the id at +680 at 0.
    list.SetGnssWkt(gnss, "");
    EXPECT_EQ(IntAt(gnss, 680), 0);
    list.SetGnssWkt(gnss, "GEOGCS[\"ITRF2014\"]");
    EXPECT_EQ(IntAt(gnss, 680), 2);
    list.GetGnssWkt(gnss, text);
    EXPECT_EQ(text, "GEOGCS[\"ITRF2014\"]");

    list.SetGnssWkt(gnss, "GEOGCS[\"ETRS89\"]");
    // An id already at +680 is used again, so the new text replaces the old one in BLOB 2.
    EXPECT_EQ(IntAt(gnss, 680), 2);
    EXPECT_EQ(list.CountRecords(269), 2);
    list.GetGnssWkt(gnss, text);
    EXPECT_EQ(text, "GEOGCS[\"ETRS89\"]");

    // Only the list's own GNSS records count: a copy, another record or no
    // record is none.
    Bytes copy(gnss, gnss + 712);
    const std::size_t before = list.GetCount();
    // The copy also has 2 at +680, a BLOB that does exist, but it is refused because its address
    // is not that of a 258 record in the list. The index record is in the list but has another
    // type, and null must be tolerated by both calls.
    for (std::uint8_t* other : {copy.data(), list.FindRecord(269, 1), static_cast<std::uint8_t*>(nullptr)}) {
        list.SetGnssWkt(other, "GEOGCS[]");
        text = "x";
        list.GetGnssWkt(other, text);
        EXPECT_EQ(text, "");
    }
    EXPECT_EQ(list.GetCount(), before);
    EXPECT_EQ(IntAt(copy.data(), 680), 2);
}

}  // namespace
