#pragma once
// Cuts the byte streams of KMALL senders into complete datagrams. One buffer
// per sender (named by its endpoint text, "address:port") collects the
// received fragments, a UDP datagram each or whatever a TCP read returned.
// A datagram starts with its length (4 bytes), '#' and two upper-case
// letters, and ends with the same length again; each complete one is copied
// out, stamped with the UTC system time at that moment (time per byte 0),
// and handed to the callback, in stream order.
//
// A start that is no datagram start, a length outside 24 .. 16 MiB or a
// repeated length that differs does not cost the rest of the buffer: the
// framer steps one byte on and searches for the next position where a '#'
// type, a plausible length and (once the bytes are there) a matching
// repeated length agree. Fewer than 21 bytes are never examined; they wait.
//
// Messages go to the logger (may be null) with the handler's operation name.
// The callback must not call back into the framer.

#include "devices/kmall/decode/PartitionAssembler.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orv::IO::Provider {
class IEndpointDefinition;
}
namespace Orv::IO::Provider::Event {
class DataReceived;
}

namespace Orv::Decode::Kongsberg::KMALL {

class StreamFramer {
public:
    static constexpr std::size_t kMinDatagramLength = 24;  // header and repeated length
    static constexpr std::size_t kMaxDatagramLength = 16u * 1024u * 1024u;
    static constexpr std::size_t kMaxSenders = 64;
    static constexpr std::size_t kExamineAbove = 20;

    StreamFramer(DatagramCallback onDatagram, Orv::Logging::ILogger* logger);

    // One received-data event; its source endpoint's text names the sender.
    void OnNewData(const Orv::IO::Provider::Event::DataReceived& event);
    void OnNewData(const std::string& sender, const std::uint8_t* data, std::size_t size);

    // A connection to this peer was established or lost: bytes of the old
    // connection can never be completed, so they go.
    void OnConnectionEvent(const Orv::IO::Provider::IEndpointDefinition& endpoint);
    void ClearSender(const std::string& sender);

    std::size_t GetSenderCount() const { return m_senders.size(); }
    // 0 for an unknown sender.
    std::size_t GetBufferedBytes(const std::string& sender) const;

private:
    struct SenderBuffer {
        std::vector<std::uint8_t> bytes;
        std::uint64_t lastUse = 0;
    };

    // Frames what it can of data[0, size); `used` counts the bytes cut out
    // or dropped so far, also when the callback throws.
    void Frame(const std::string& sender, const std::uint8_t* data, std::size_t size, std::size_t& used);
    void Log(int severity, const std::string& text) const;

    DatagramCallback m_onDatagram;
    Orv::Logging::ILogger* m_logger;
    std::map<std::string, SenderBuffer> m_senders;
    std::uint64_t m_uses = 0;
};

}  // namespace Orv::Decode::Kongsberg::KMALL
