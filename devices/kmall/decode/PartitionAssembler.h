#pragma once
// Reassembly of #MRZ and #MWC datagrams that a processing unit split into
// partitions. Every other datagram passes straight to the completion
// callback. Partitions are collected per ping (type, ping counter, receive
// fan index, swath position) within a window of the ten latest ping
// counters, keyed by their partition number, and delivered glued together
// once every number from 1 to the agreed count is there.
//
// Each type and fan has a window of its own: #MRZ and #MWC come over sockets
// of their own, and a pass that takes ten pings of one socket before the
// rest of the other's partitions must not drop the ping half collected there.
//
// Partition layout: every partition repeats the 20-byte header and the
// 4-byte partition information (count at 20, number at 22); #MRZ from
// version 3 and #MWC from version 2 also repeat the 12-byte common part
// (ping counter at 26, fan index at 29, swath position at 31). Earlier
// versions carry the common part only in partition 1, so their later
// partitions belong to the ping of the partition of their type added before
// them.

#include "io/DataChunk.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Orv::Logging {
class ILogger;
}

namespace Orv::Decode::Kongsberg::KMALL {

using DatagramCallback = std::function<void(std::shared_ptr<Orv::IO::CDataChunk>)>;

struct PartitionKey {
    std::array<char, 4> type{};
    std::uint16_t pingCounter = 0;
    std::uint8_t rxFanIndex = 0;
    std::uint8_t swathAlongPosition = 0;

    // By type (byte-wise), then ping counter, fan index, swath position.
    friend auto operator<=>(const PartitionKey&, const PartitionKey&) = default;
};

// The partitions of one ping.
class PartitionCollector {
public:
    // At most this many partitions make one datagram.
    static constexpr std::uint16_t kMaxPartitions = 1024;
    // At most this many bytes of partitions are held (the framing's maximum
    // datagram length).
    static constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

    enum class Status {
        Collected,      // kept, the datagram is not complete yet
        Completed,      // kept and the datagram delivered
        Duplicate,      // a partition of that number is already here: ignored
        CountMismatch,  // states another count than the collected ones: ignored
        BadNumber,      // number 0 or above its count, or count above kMaxPartitions: ignored
        TooLarge,       // would hold more than kMaxBytes: ignored
        TooShort,       // shorter than its partition header and length copy: ignored
    };

    struct Result {
        Status status = Status::Collected;
        std::shared_ptr<Orv::IO::CDataChunk> datagram;  // set when Completed
    };

    // Takes one partition (at least 24 bytes, as the assembler ensures).
    // When it completes the datagram, the result holds the glued datagram
    // and the collector is empty again.
    Result Add(std::shared_ptr<Orv::IO::CDataChunk> partition);

    std::size_t GetCount() const { return m_partitions.size(); }
    // The count the collected partitions agree on; 0 while empty.
    std::uint16_t GetAgreedCount() const { return m_count; }
    bool IsEmpty() const { return m_partitions.empty(); }

    std::uint64_t lastUse = 0;  // the assembler's use counter

private:
    std::shared_ptr<Orv::IO::CDataChunk> Assemble();

    std::map<std::uint16_t, std::shared_ptr<Orv::IO::CDataChunk>> m_partitions;
    std::uint16_t m_count = 0;
    std::size_t m_bytes = 0;
};

class PartitionAssembler {
public:
    // At most this many collectors are kept; beyond it the one used longest
    // ago is dropped with its partitions.
    static constexpr std::size_t kMaxCollectors = 256;
    // Collectors are kept for the ping counters p - 9 .. p (modulo 65536)
    // of the ping p of the latest partition of their type and fan.
    static constexpr std::uint16_t kPingWindow = 10;

    // The logger (not owned, may be null) hears of ignored partitions.
    explicit PartitionAssembler(DatagramCallback onDatagram, Orv::Logging::ILogger* logger = nullptr);

    // One complete datagram as framed.
    void Add(std::shared_ptr<Orv::IO::CDataChunk> datagram);

    std::size_t GetCollectorCount() const { return m_collectors.size(); }
    const PartitionCollector* FindCollector(const PartitionKey& key) const;

    // The header size of a partition of that type and version: 36 when the
    // common part is repeated, else 24.
    static std::size_t PartitionHeaderSize(const std::uint8_t* datagram);

private:
    void Purge(const PartitionKey& current);
    void Log(int severity, const std::string& text) const;

    DatagramCallback m_onDatagram;
    Orv::Logging::ILogger* m_logger;
    std::map<PartitionKey, PartitionCollector> m_collectors;
    PartitionKey m_last[2];  // key of the last partition added, of #MRZ and of #MWC
    std::uint64_t m_uses = 0;
};

}  // namespace Orv::Decode::Kongsberg::KMALL
