#pragma once
// The two value types that travel through every provider: received bytes
// with their time of arrival, and bytes to send with their destination.
// Both are always held by shared pointers.

#include "foundation/time/OrvTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Orv::IO::Provider {
class IEndpointDefinition;
}

namespace Orv::IO {

// Received bytes. `time` always belongs to the LAST byte; cutting bytes off
// the end moves it back by timePerByte per byte cut.
struct CDataChunk {
    std::vector<uint8_t> bytes;
    double timePerByte = 0.0;
    CORVTime time;
    bool hasTimePerByte = false;

    CDataChunk(const uint8_t* data, std::size_t length, const CORVTime& time, double timePerByte = 0.0);

    // Keeps the first n bytes here and returns the rest as a new chunk that
    // ends with this chunk's old last byte (and so carries its old time).
    // n >= size returns an empty chunk and leaves this one as it was.
    std::shared_ptr<CDataChunk> Split(std::size_t n);

    // Appends the listed chunks in order; the time becomes that of the last.
    void Append(const std::vector<std::shared_ptr<CDataChunk>>& chunks);
};

}  // namespace Orv::IO

namespace Orv::IO::Provider {

// Bytes to send; an empty destination means the provider's default peer.
class CRawDataFrame {
public:
    CRawDataFrame(const uint8_t* data, std::size_t length, std::shared_ptr<IEndpointDefinition> destination);

    std::vector<uint8_t>& GetData() { return bytes; }
    const std::vector<uint8_t>& GetData() const { return bytes; }
    std::shared_ptr<IEndpointDefinition> GetDestination() const { return destination; }

    std::vector<uint8_t> bytes;
    std::shared_ptr<IEndpointDefinition> destination;
};

}  // namespace Orv::IO::Provider
