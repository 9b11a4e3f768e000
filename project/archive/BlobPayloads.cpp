/*
 * Converts outline points and texts to and from byte vectors through an archive laid over the
 * vector. Encoders write a count or length before the data; decoders catch the archive's
 * exceptions, so short content gives a shorter result instead of an error.
 */
#include "project/archive/BlobPayloads.h"

#include "foundation/archive/ByteVectorArchive.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

std::vector<std::uint8_t> EncodeShapePoints(const std::vector<sShapePoint>& points) {
    // The count is stored in 32 bits; without this check the cast below would wrap and disagree
    // with the points written.
    if (points.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many shape points");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4 + points.size() * sizeof(sShapePoint));
    Orv::ByteVectorArchive archive(bytes);
    archive.WriteUInt32(static_cast<std::uint32_t>(points.size()));
    for (const sShapePoint& p : points) archive.WriteBytes(p.bytes, sizeof p.bytes);
    return bytes;
}

std::vector<sShapePoint> DecodeShapePoints(const std::vector<std::uint8_t>& bytes) {
    std::vector<sShapePoint> points;
    Orv::ByteVectorArchive archive(bytes);
    try {
        std::uint32_t count = 0;
        archive.ReadUInt32(count);
        // The count is the content's word: room is made only for points
        // that are there.
        points.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(count, archive.BytesRemaining() / sizeof(sShapePoint))));
        // A point is appended only after its full read. With a count of 5 and 60 bytes left, room
        // is made for 2 points and the third read ends the loop.
        for (std::uint32_t i = 0; i < count; ++i) {
            sShapePoint p;
            archive.ReadBytes(p.bytes, sizeof p.bytes);
            points.push_back(p);
        }
    } catch (const Orv::IArchiveException&) {
        // Short content: the points read so far stand.
    }
    return points;
}

std::vector<std::uint8_t> EncodeText(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    Orv::ByteVectorArchive archive(bytes);
    archive.WriteString(std::string(text));
    return bytes;
}

std::string DecodeText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    Orv::ByteVectorArchive archive(bytes);
    try {
        archive.ReadString(text);  // checks the length against the bytes before it copies
    } catch (const Orv::IArchiveException&) {
        // Unlike points, a text is all or nothing.
        text.clear();
    }
    return text;
}
