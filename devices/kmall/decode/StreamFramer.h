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
// A plausible but wrong length must not hold the sender back either:
// - In packet mode (UDP) a datagram never spans packets, so a stated
//   datagram that does not fit in the rest of its packet is no datagram:
//   framing goes on at the next complete datagram of the packet, and what is
//   left at the end of a packet is discarded.
// - On a stream (TCP) a stated start whose bytes arrived kResyncWait ago, or
//   that has kResyncBytes behind it, without completing is dropped once the
//   bytes after it hold a complete datagram (start, length and repeated
//   length agreeing); ExpireWaits applies the time limit when no data comes.
//   The wait counts from the arrival, not from reaching the head of the
//   buffer, so a run of wrong lengths that arrived together costs one wait.
// Messages are built only for the severities the logger writes.
// Messages go to the logger (may be null) with the handler's operation name.
// Each kind of refusal (a bad start, length or tail, an incomplete datagram)
// is written the first time, then at the 10th, 100th ... with its count;
// datagram types in a line are escaped device bytes.
// The callback must not call back into the framer.

#include "devices/kmall/decode/PartitionAssembler.h"
#include "foundation/logging/LogText.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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
    static constexpr std::chrono::milliseconds kResyncWait{1000};
    static constexpr std::size_t kResyncBytes = 1024u * 1024u;

    StreamFramer(DatagramCallback onDatagram, Orv::Logging::ILogger* logger);

    // Each OnNewData is one whole UDP packet (off: a byte stream).
    void SetPacketMode(bool packets) { m_packets = packets; }
    bool IsPacketMode() const { return m_packets; }
    // Stream mode: frames again every sender whose stated datagram has
    // waited kResyncWait, so that a wrong length is given up also when no
    // more data comes. Call it now and then (the handler's pass).
    void ExpireWaits();
    // Stream mode: some sender's stated datagram waits, so ExpireWaits has
    // work coming.
    bool IsWaiting() const;

    // One received-data event; its source endpoint's text names the sender.
    // An event that holds exactly one datagram hands on its own chunk,
    // stamped as a copy would be, instead of a copy.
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
    using Clock = std::chrono::steady_clock;
    // From `offset` (in the sender's stream) on, the bytes arrived at `time`.
    struct Arrival {
        std::uint64_t offset;
        Clock::time_point time;
    };
    struct SenderBuffer {
        std::vector<std::uint8_t> bytes;
        std::uint64_t lastUse = 0;
        bool waiting = false;        // bytes[0] starts a stated datagram not complete yet
        Clock::time_point waitingSince;  // when the bytes of that start arrived
        std::size_t searchFrom = 0;  // while waiting: where the search for a datagram behind it resumes
        std::uint64_t base = 0;      // stream offset of the first byte framed or kept
        // Oldest first. Reads close together share an entry, and the oldest
        // entries merge beyond a bound: the bytes they cover waited longer
        // than kResyncWait long ago, so their exact times no longer matter.
        std::vector<Arrival> arrivals;
    };
    static constexpr std::size_t kMaxArrivals = 64;
    static constexpr std::chrono::milliseconds kArrivalGrain{kResyncWait.count() / 20};
    // Stream mode: the bytes about to be added came now.
    static void NoteArrival(SenderBuffer& buffer, Clock::time_point now);
    // When the byte at `position` of the framed data (which starts at
    // `base`) arrived.
    static Clock::time_point ArrivalOf(const SenderBuffer& buffer, std::size_t position);
    // The first `used` bytes were cut out or dropped.
    static void Consumed(SenderBuffer& buffer, std::size_t used);

    using Chunk = std::shared_ptr<Orv::IO::CDataChunk>;
    void Receive(const std::string& sender, const std::uint8_t* data, std::size_t size, const Chunk* whole);
    // Frames the fragment; what is left of it is kept. `whole`: the chunk
    // that holds the fragment, handed on when it is one datagram.
    void FrameFragment(const std::string& sender, SenderBuffer& buffer, const std::uint8_t* data, std::size_t size,
                       const Chunk* whole);
    // Frames the kept bytes; what was used goes.
    void FrameKept(const std::string& sender, SenderBuffer& buffer);
    // Frames what it can of data[0, size); `used` counts the bytes cut out
    // or dropped so far, also when the callback throws. `kept`: data starts
    // with the sender's kept bytes.
    void Frame(const std::string& sender, SenderBuffer& buffer, const std::uint8_t* data, std::size_t size,
               bool kept, const Chunk* whole, std::size_t& used);
    bool Enabled(int severity) const;
    void Log(int severity, const std::string& text) const;
    // An error line counted by its kind.
    void Report(const char* kind, const std::string& text);

    DatagramCallback m_onDatagram;
    Orv::Logging::ILogger* m_logger;
    Orv::Logging::CRepeatCounter m_repeats;
    std::map<std::string, SenderBuffer> m_senders;
    std::uint64_t m_uses = 0;
    bool m_packets = false;
};

}  // namespace Orv::Decode::Kongsberg::KMALL
