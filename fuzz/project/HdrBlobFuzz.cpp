// BLOB reading over header lists of fuzzed index, chunk, Shape and WKT1
// records, and the two payload decoders on what comes out. Reads must stay
// inside their records, take only the bytes that are there, and a BLOB
// written back under a fresh id must read as it was written.
#include "project/archive/BlobPayloads.h"
#include "project/header/HdrList.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t Int() {
        std::uint8_t raw[4] = {Byte(), Byte(), Byte(), Byte()};
        std::int32_t v;
        std::memcpy(&v, raw, 4);
        return v;
    }
    // Up to `most` bytes, as many as the input still holds.
    std::vector<std::uint8_t> Bytes(std::size_t most) {
        const std::size_t n = std::min(most, size_ - std::min(at_, size_));
        std::vector<std::uint8_t> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Small ids, so that records of one BLOB meet.
std::int32_t SmallId(Input& in) { return static_cast<std::int8_t>(in.Byte()) % 4; }

void Put(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

CHdrList ListFrom(Input& in) {
    CHdrList list;
    while (!in.Empty()) {
        switch (in.Byte() % 5) {
            case 0: {  // index: id, chunk count, length
                std::uint8_t r[12];
                Put(r, SmallId(in));
                Put(r + 4, in.Int());
                Put(r + 8, in.Int());
                list.AddRecord(269, sizeof r, r, -1);
                break;
            }
            case 1: {  // chunk: id, number, used count, content; sometimes short
                std::vector<std::uint8_t> r(2060, 0);
                Put(r.data(), SmallId(in));
                Put(r.data() + 4, static_cast<std::int8_t>(in.Byte()));
                const std::uint8_t low = in.Byte();
                Put(r.data() + 8, static_cast<std::int16_t>(low | in.Byte() << 8));
                const auto content = in.Bytes(static_cast<std::size_t>(in.Byte()) * 16);
                if (!content.empty()) std::memcpy(r.data() + 12, content.data(), content.size());
                if (in.Byte() == 0xEE) r.resize(12 + content.size());
                list.AddRecord(270, static_cast<std::int32_t>(r.size()), r.data(), -1);
                break;
            }
            case 2: {  // old-form object with a stored point count
                std::vector<std::uint8_t> r(28080, 0);
                Put(r.data() + 40, SmallId(in));
                Put(r.data() + 76, in.Int());
                list.AddRecord(166, static_cast<std::int32_t>(r.size()), r.data(), -1);
                break;
            }
            case 3: {  // Shape naming a BLOB
                std::vector<std::uint8_t> r(400, 0);
                Put(r.data(), SmallId(in));
                Put(r.data() + 4, 1);
                Put(r.data() + 8, SmallId(in));
                list.AddRecord(268, static_cast<std::int32_t>(r.size()), r.data(), -1);
                break;
            }
            default: {  // WKT1 and a GNSS record naming a BLOB
                std::uint8_t r[4];
                Put(r, SmallId(in));
                list.AddRecord(272, sizeof r, r, -1);
                std::vector<std::uint8_t> g(712, 0);
                Put(g.data() + 680, SmallId(in));
                list.AddRecord(258, static_cast<std::int32_t>(g.size()), g.data(), -1);
                break;
            }
        }
    }
    return list;
}

bool HasChunkOf(const CHdrList& list, std::int32_t id) {
    for (int n = 1; const sHdrEntry* e = list.FindEntry(270, n); ++n) {
        std::int32_t chunkId = 0;
        if (e->size >= 4) std::memcpy(&chunkId, e->data.get(), 4);
        if (e->size >= 4 && chunkId == id) return true;
    }
    return false;
}

std::size_t ChunkBytes(const CHdrList& list) {
    std::size_t total = 0;
    for (int n = 1; const sHdrEntry* e = list.FindEntry(270, n); ++n) total += static_cast<std::size_t>(e->size);
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    CHdrList list = ListFrom(in);
    const std::size_t chunkBytes = ChunkBytes(list);

    for (std::int32_t id = -3; id <= 3; ++id) {
        std::string tag;
        std::vector<std::uint8_t> payload;
        list.ReadBlob(id, tag, payload);
        Check(tag.size() + payload.size() <= chunkBytes);
        const auto points = DecodeShapePoints(payload);
        Check(points.size() * sizeof(sShapePoint) <= payload.size());
        Check(DecodeText(payload).size() <= payload.size());

        std::vector<sShapePoint> shape;
        if (list.GetObjectShape(id, shape)) Check(shape.size() <= 1000 || shape.size() * 28 <= chunkBytes);
    }
    std::string wkt;
    std::int32_t wktId = 0;
    list.GetWkt(wkt, wktId);
    Check(wkt.size() <= chunkBytes);
    list.GetGnssWkt(list.FindRecord(258, 1), wkt);
    Check(wkt.size() <= chunkBytes);

    // A BLOB written under a new id reads back as written, unless chunk
    // records of that id were there already: a new id is one that no index
    // record carries, and the read takes the first chunk of each number.
    std::string tag;
    std::vector<std::uint8_t> payload;
    list.ReadBlob(SmallId(in), tag, payload);
    const std::int32_t id = list.NewBlobId();
    const bool strayChunks = HasChunkOf(list, id);
    list.WriteBlob(id, tag, payload);
    std::string tagBack;
    std::vector<std::uint8_t> payloadBack;
    list.ReadBlob(id, tagBack, payloadBack);
    if (!strayChunks) Check(tagBack == tag && payloadBack == payload);
    list.DeleteBlob(id);
    list.ReadBlob(id, tagBack, payloadBack);
    Check(tagBack.empty() && payloadBack.empty());
    return 0;
}
