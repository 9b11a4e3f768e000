/*
 * Builds and reshapes received byte runs and the frames to be sent. Split and Append both keep a
 * chunk's time tied to its last byte: one moves it back with the bytes cut, the other takes it
 * over from the last chunk listed.
 */
#include "io/DataChunk.h"

#include "io/EndpointDefinition.h"

namespace Orv::IO {

// A null pointer gives an empty chunk, whatever length says.
CDataChunk::CDataChunk(const uint8_t* data, std::size_t length, const CORVTime& t, double perByte)
    : bytes(data, data + (data != nullptr ? length : 0)),
      timePerByte(perByte),
      time(t),
      hasTimePerByte(perByte != 0.0)
{
}

std::shared_ptr<CDataChunk> CDataChunk::Split(std::size_t n)
{
    const std::size_t size = bytes.size();
    if (n >= size)
        return std::make_shared<CDataChunk>(nullptr, 0, time);

    // Made before time changes below, since the rest keeps the old last byte. With 10 bytes, n = 4
    // and 0.001 per byte, 6 bytes go to the rest and the time here moves back by 0.006.
    auto rest = std::make_shared<CDataChunk>(bytes.data() + n, size - n, time);
    bytes.resize(n);
    time = time - static_cast<double>(size - n) * timePerByte;
    return rest;
}

void CDataChunk::Append(const std::vector<std::shared_ptr<CDataChunk>>& chunks)
{
    if (chunks.empty())
        return;
    std::size_t total = bytes.size();
    for (const auto& chunk : chunks)
        total += chunk->bytes.size();
    bytes.reserve(total);
    time = chunks.back()->time;
    for (const auto& chunk : chunks) {
        if (chunk.get() == this) {
            // Appending a chunk to itself: copy first, the insert may reallocate.
            const ChunkBytes copy = chunk->bytes;
            bytes.insert(bytes.end(), copy.begin(), copy.end());
        } else {
            bytes.insert(bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
        }
    }
}

}  // namespace Orv::IO

namespace Orv::IO::Provider {

CRawDataFrame::CRawDataFrame(const uint8_t* data, std::size_t length, std::shared_ptr<IEndpointDefinition> dest)
    : bytes(data, data + (data != nullptr ? length : 0)),
      destination(std::move(dest))
{
}

}  // namespace Orv::IO::Provider
