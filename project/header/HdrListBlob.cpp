// BLOBs of the header list: data of any length kept as one index record and
// 2048-byte chunk records, and the outline and WKT texts stored in them.

#include "project/archive/BlobPayloads.h"
#include "foundation/archive/ByteVectorArchive.h"
#include "project/common/LittleEndian.h"
#include "project/header/HdrList.h"
#include "project/header/HdrScan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

using Orv::Project::LoadLE;
using Orv::Project::StoreLE;
using namespace Orv::Project::HdrScan;

namespace {

constexpr std::int32_t kGnss = 258;
constexpr std::int32_t kShape = 268;
constexpr std::int32_t kBlobIndex = 269;
constexpr std::int32_t kBlobChunk = 270;
constexpr std::int32_t kWkt1 = 272;

constexpr std::size_t kChunkBytes = 2048;
// The chunk header holds three words: the BLOB id at +0, the chunk number from 0 at +4 and the
// count of used bytes at +8.
constexpr std::size_t kChunkHeader = 12;
constexpr std::int32_t kChunkRecordSize = static_cast<std::int32_t>(kChunkHeader + kChunkBytes);
constexpr std::int32_t kIndexRecordSize = 12;
static_assert(kChunkRecordSize == 2060);

// Old-form object record: the outline inline.
constexpr std::size_t kObjectPointCount = 76;
constexpr std::size_t kObjectPoints = 80;
constexpr std::int32_t kObjectMaxPoints = 1000;
// Fixes sShapePoint at 28 bytes, since 80 + 1000 * 28 = 28080. The outline is copied between
// record and vector with memcpy, so a change of the struct would change the stored layout.
static_assert(kObjectPoints + kObjectMaxPoints * sizeof(sShapePoint) == 28080);

// Shape record as it is made here.
constexpr std::int32_t kShapeRecordSize = 400;
constexpr std::int32_t kOutlineShape = 1;
constexpr std::int32_t kShapeNewWord288 = 63;
constexpr std::size_t kShapeScaleTriple = 344;

constexpr std::size_t kGnssWktBlobId = 680;

// A word that IntAt cannot give reads as 0, so the callers here need no check of their own.
std::int32_t IntOf(const sHdrEntry& e, std::size_t offset) { return IntAt(e, offset).value_or(0); }

// The decoded payload of a BLOB when it carries `tag` and is not empty.
template <typename Decode>
bool ReadTagged(const CHdrList& list, std::int32_t id, std::string_view tag, Decode&& decode) {
    // On false, decode is not called and the caller's output is untouched, which is why the
    // callers clear their output first. A BLOB with the right tag but no payload counts as a
    // failure too.
    std::string got;
    std::vector<std::uint8_t> payload;
    list.ReadBlob(id, got, payload);
    if (got != tag || payload.empty()) return false;
    decode(payload);
    return true;
}

bool ReadWktBlob(const CHdrList& list, std::int32_t id, std::string& text) {
    return ReadTagged(list, id, kBlobTagWkt1,
                      [&](const std::vector<std::uint8_t>& payload) { text = DecodeText(payload); });
}

}  // namespace

// Finds the lowest positive id that no whole index record uses. An id counts as taken only once
// its index record is in the list, so WriteBlob must follow before the next call, or the same id
// comes out again.
std::int32_t CHdrList::NewBlobId() const {
    std::vector<std::int32_t> taken;
    for (const auto& e : entries_) {
        if (e->type == kBlobIndex && Whole(*e)) {
            const std::int32_t id = IntOf(*e, 0);
            if (id > 0) taken.push_back(id);
        }
    }
    // The walk needs ascending order. With ids 1, 2, 2, 4 the candidate goes to 2, then 3; the
    // second 2 is below it and is passed over, and 4 ends the walk with 3 as the result.
    std::sort(taken.begin(), taken.end());
    std::int32_t id = 1;
    for (std::int32_t t : taken) {
        if (t > id) break;
        if (t == id) {
            if (id == std::numeric_limits<std::int32_t>::max()) throw std::overflow_error("no free BLOB id");
            ++id;
        }
    }
    return id;
}

// Stores the tag, the payload length and the payload as one run of bytes, cut into chunks. Records
// already under this id are not removed, and ReadBlob takes the first index it finds, so a caller
// that reuses an id must call DeleteBlob before this.
void CHdrList::WriteBlob(std::int32_t id, const std::string& tag, const std::vector<std::uint8_t>& payload) {
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("BLOB payload too long");
    std::vector<std::uint8_t> content;
    content.reserve(8 + tag.size() + payload.size());
    Orv::ByteVectorArchive archive(content);
    archive.WriteString(tag);
    archive.WriteUInt32(static_cast<std::uint32_t>(payload.size()));
    content.insert(content.end(), payload.begin(), payload.end());
    // The index record keeps the total as a signed 32-bit word, so tag, length and payload must
    // fit it together; the check above covers the payload's own length word only.
    if (content.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("BLOB content too long");

    // Rounds up: 2048 bytes make one chunk and 2049 make two. A content of 5000 bytes makes three,
    // and the last one uses 5000 - 4096 = 904 bytes.
    const std::size_t chunks = (content.size() + kChunkBytes - 1) / kChunkBytes;
    std::uint8_t index[kIndexRecordSize];
    StoreLE(index, id);
    StoreLE(index + 4, static_cast<std::int32_t>(chunks));
    StoreLE(index + 8, static_cast<std::int32_t>(content.size()));
    AddRecord(kBlobIndex, kIndexRecordSize, index, -1);

    std::vector<std::uint8_t> chunk(kChunkRecordSize);
    for (std::size_t k = 0; k < chunks; ++k) {
        const std::size_t at = k * kChunkBytes;
        const std::size_t used = std::min(kChunkBytes, content.size() - at);
        // The buffer serves all chunks in turn. Without the clearing, a short last chunk would
        // carry bytes of the one before it after its used part.
        std::fill(chunk.begin(), chunk.end(), 0);
        StoreLE(chunk.data(), id);
        StoreLE(chunk.data() + 4, static_cast<std::int32_t>(k));
        StoreLE(chunk.data() + 8, static_cast<std::int32_t>(used));
        std::memcpy(chunk.data() + kChunkHeader, content.data() + at, used);
        AddRecord(kBlobChunk, kChunkRecordSize, chunk.data(), -1);
    }
}

// Chunks are joined by their number, so their order in the list does not matter. The total size in
// the index record is not consulted. With no index or a missing chunk, both outputs stay empty.
void CHdrList::ReadBlob(std::int32_t id, std::string& tag, std::vector<std::uint8_t>& payload) const {
    tag.clear();
    payload.clear();
    const sHdrEntry* index = FirstEntry(*this, kBlobIndex, [&](const sHdrEntry& e) { return KeyIs(e, 0, id); });
    if (!index) return;
    const std::int32_t chunks = IntOf(*index, 4);

    // Each chunk is looked for from the head; the first missing one ends the
    // read, so a hostile chunk count costs no more scans than chunks exist.
    std::vector<std::uint8_t> content;
    for (std::int32_t k = 0; k < chunks; ++k) {
        const sHdrEntry* chunk =
            FirstEntry(*this, kBlobChunk, [&](const sHdrEntry& e) { return KeyIs(e, 0, id) && KeyIs(e, 4, k); });
        // A missing chunk gives 0 here and fails the range test below, so the pointer is not used
        // when it is null.
        const std::int32_t used = chunk ? IntOf(*chunk, 8) : 0;
        // A used count outside the chunk cannot be believed: as good as missing.
        if (used < 1 || used > static_cast<std::int32_t>(kChunkBytes)) return;
        const std::uint8_t* bytes = chunk->PayloadAt(kChunkHeader, static_cast<std::size_t>(used));
        content.insert(content.end(), bytes, bytes + used);
    }

    Orv::ByteVectorArchive archive(std::as_const(content));
    try {
        // The tag is filled before the length is tested, so a caller can get a tag with an empty
        // payload.
        archive.ReadString(tag);
        std::uint32_t length = 0;
        archive.ReadUInt32(length);
        // Only bytes that are there: a length past the end reads nothing.
        if (length > archive.BytesRemaining()) return;
        // The read position is now just past the tag and the length word, where the payload
        // begins.
        const auto from = content.begin() + archive.ReadPosition();
        payload.assign(from, from + length);
    } catch (const Orv::IArchiveException&) {
        // Short content: what was read stays.
    }
}

void CHdrList::DeleteBlob(std::int32_t id) {
    RemoveRecordsByKey(kBlobIndex, id);
    RemoveRecordsByKey(kBlobChunk, id);
}

// ---- object shapes ----

bool CHdrList::GetObjectShape(std::int32_t objectId, std::vector<sShapePoint>& points) const {
    // The old-form object record wins over a shape record. It gives true even with no points,
    // while an outline BLOB with an empty payload gives false.
    points.clear();
    if (const std::uint8_t* object = FindObjectRecord(objectId)) {
        // The count is a stored word; the record holds room for 1000 points.
        const std::int32_t count = std::clamp(LoadLE<std::int32_t>(object + kObjectPointCount), 0, kObjectMaxPoints);
        points.resize(static_cast<std::size_t>(count));
        if (count > 0) std::memcpy(points.data(), object + kObjectPoints, points.size() * sizeof(sShapePoint));
        return true;
    }
    const std::uint8_t* shape = FindShapeRecord(objectId, kOutlineShape);
    if (!shape) return false;
    return ReadTagged(*this, LoadLE<std::int32_t>(shape + 8), kBlobTagVesselShape,
                      [&](const std::vector<std::uint8_t>& payload) { points = DecodeShapePoints(payload); });
}

// An old-form record is overwritten in place and keeps at most 1000 points, so 1200 points lose
// the last 200. Otherwise the whole outline goes to a BLOB named by the shape record. An object
// with neither record is left alone.
void CHdrList::SetObjectShape(std::int32_t objectId, const std::vector<sShapePoint>& points) {
    if (std::uint8_t* object = FindObjectRecord(objectId)) {
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(points.size(), kObjectMaxPoints));
        StoreLE(object + kObjectPointCount, count);
        // Room after the new count keeps its earlier bytes; the count alone says where the outline
        // ends.
        if (count > 0)
            std::memcpy(object + kObjectPoints, points.data(), static_cast<std::size_t>(count) * sizeof(sShapePoint));
        return;
    }
    const std::uint8_t* base = FindObjectBaseRecord(objectId);
    if (!base) return;
    // A negative id stands for the first object: its shape is that object's.
    const std::int32_t id = LoadLE<std::int32_t>(base + 40);
    const std::vector<std::uint8_t> payload = EncodeShapePoints(points);
    const std::string tag(kBlobTagVesselShape);

    if (std::uint8_t* shape = FindShapeRecord(id, kOutlineShape)) {
        const std::int32_t blobId = LoadLE<std::int32_t>(shape + 8);
        // Deletion goes by id, so it has to come before the write, or it would take the new
        // records as well. The id is kept, and the shape record needs no change.
        DeleteBlob(blobId);
        WriteBlob(blobId, tag, payload);
        return;
    }
    const std::int32_t blobId = NewBlobId();
    WriteBlob(blobId, tag, payload);
    std::uint8_t record[kShapeRecordSize] = {};
    StoreLE(record, id);
    StoreLE(record + 4, kOutlineShape);
    StoreLE(record + 8, blobId);
    StoreLE(record + 288, kShapeNewWord288);
    // Three doubles of 1.0, at +344, +352 and +360.
    for (std::size_t i = 0; i < 3; ++i) StoreLE(record + kShapeScaleTriple + 8 * i, 1.0);
    AddRecord(kShape, kShapeRecordSize, record, -1);
}

// ---- WKT texts ----

void CHdrList::GetWkt(std::string& text, std::int32_t& blobId) const {
    // The id is handed out only when the text was read; it stays -1 even if the record names a
    // BLOB that cannot be read as WKT.
    text.clear();
    blobId = -1;
    const sHdrEntry* record = FirstOfType(*this, kWkt1);
    if (!record) return;
    const std::int32_t id = IntOf(*record, 0);
    if (ReadWktBlob(*this, id, text)) blobId = id;
}

std::string CHdrList::GetWktText() const {
    std::string text;
    std::int32_t id = -1;
    GetWkt(text, id);
    return text;
}

// An empty text changes nothing, so this cannot be used to clear a stored WKT. A blobId of -1
// keeps the id of the existing record, or takes a free one when there is no record yet.
void CHdrList::SetWkt(const std::string& text, std::int32_t blobId) {
    if (text.empty()) return;
    const std::string tag(kBlobTagWkt1);
    if (sHdrEntry* record = FirstOfType(*this, kWkt1)) {
        const std::int32_t current = IntOf(*record, 0);
        DeleteBlob(current);
        // The entry is still used after DeleteBlob, which removes records of the index and chunk
        // types only.
        if (blobId != -1) StoreLE(record->data.get(), blobId);
        WriteBlob(blobId != -1 ? blobId : current, tag, EncodeText(text));
        return;
    }
    if (blobId == -1) blobId = NewBlobId();
    WriteBlob(blobId, tag, EncodeText(text));
    std::uint8_t record[4];
    StoreLE(record, blobId);
    AddRecord(kWkt1, sizeof record, record, -1);
}

namespace {

// The entry of a GNSS record payload handed in by a caller; null unless it is
// one of the list's whole type-258 records.
sHdrEntry* GnssEntryOf(const CHdrList& list, const std::uint8_t* payload) {
    if (!payload) return nullptr;
    // Compares addresses, not contents: a copy of the record, or a pointer into its middle, finds
    // nothing.
    return FirstEntry(list, kGnss, [&](const sHdrEntry& e) { return e.data.get() == payload; });
}

}  // namespace

void CHdrList::GetGnssWkt(const std::uint8_t* gnssRecord, std::string& text) const {
    // The text is left empty for a foreign pointer, for id 0, which means that the record has no
    // BLOB, and for a BLOB that does not read as WKT.
    text.clear();
    const sHdrEntry* gnss = GnssEntryOf(*this, gnssRecord);
    if (!gnss) return;
    const std::int32_t id = IntOf(*gnss, kGnssWktBlobId);
    if (id == 0) return;
    ReadWktBlob(*this, id, text);
}

// A record that already names a BLOB keeps its id and gets new content under it; one with id 0
// gets a free id, written into the record itself. An empty text or a pointer not from this list
// changes nothing.
void CHdrList::SetGnssWkt(std::uint8_t* gnssRecord, const std::string& text) {
    if (text.empty()) return;
    sHdrEntry* gnss = GnssEntryOf(*this, gnssRecord);
    if (!gnss) return;
    std::int32_t id = IntOf(*gnss, kGnssWktBlobId);
    if (id != 0) DeleteBlob(id);
    else {
        id = NewBlobId();
        StoreLE(gnss->data.get() + kGnssWktBlobId, id);
    }
    WriteBlob(id, std::string(kBlobTagWkt1), EncodeText(text));
}
