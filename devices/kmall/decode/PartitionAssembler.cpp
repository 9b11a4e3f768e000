/*
 * Glues the partitions of #MRZ and #MWC datagrams back into whole datagrams and passes everything
 * else on as it came. PartitionAssembler::Add works out which ping a partition belongs to, finds
 * or creates that ping's collector and hands the partition over; the collector checks it and, once
 * no number is missing, builds the whole datagram. The key of the latest partition is remembered
 * per type, because partitions without a common part take their ping from it, so the order of
 * arrival matters. Purge and the collector limit keep unfinished pings from piling up. The
 * callback runs inside Add.
 */
#include "devices/kmall/decode/PartitionAssembler.h"

#include "devices/kmall/decode/ByteOrder.h"
#include "foundation/logging/ILogger.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace Orv::Decode::Kongsberg::KMALL {

namespace {

constexpr int kDebug = 0;
constexpr int kError = 4;
constexpr std::size_t kShortHeader = 24;
constexpr std::size_t kLongHeader = 36;
constexpr std::size_t kKeyFieldsEnd = 32;  // swath position at 31

// `type` must point at four readable bytes, that is at byte 4 of a datagram.
bool IsPartitioned(const std::uint8_t* type)
{
    return std::memcmp(type, "#MRZ", 4) == 0 || std::memcmp(type, "#MWC", 4) == 0;
}

// The four characters have no terminating zero, so their count is passed along.
std::string TypeText(const std::array<char, 4>& type) { return std::string(type.data(), type.size()); }

// 0 for #MRZ, 1 for #MWC (the only types collected).
std::size_t TypeSlot(const PartitionKey& key) { return key.type[3] == 'C' ? 1 : 0; }

// Ping, fan and swath print as 0 for a partition that was too short to read its key from.
std::string Describe(const PartitionKey& key, std::uint16_t number, std::uint16_t count)
{
    return "PartitionAssembler::Add Datagram '" + TypeText(key.type) + "' ping " + std::to_string(key.pingCounter) +
           " fan " + std::to_string(key.rxFanIndex) + " swath " + std::to_string(key.swathAlongPosition) +
           " partition " + std::to_string(number) + " of " + std::to_string(count);
}

}  // namespace

// ---- PartitionCollector --------------------------------------------------------------------

PartitionCollector::Result PartitionCollector::Add(std::shared_ptr<Orv::IO::CDataChunk> partition)
{
    const Orv::IO::ChunkBytes& bytes = partition->bytes;
    // The first test makes sure that the version byte read by PartitionHeaderSize exists. The
    // second leaves room for the partition header and the length copy, so that Assemble can take
    // both off without wrapping below zero.
    if (bytes.size() < kShortHeader + 4 || bytes.size() < PartitionAssembler::PartitionHeaderSize(bytes.data()) + 4)
        return {Status::TooShort, nullptr};

    const std::uint16_t count = LittleEndian::U16(bytes.data() + 20);
    const std::uint16_t number = LittleEndian::U16(bytes.data() + 22);
    // These checks come before any member changes, so a refused partition leaves the collection as
    // it was.
    if (count == 0 || count > kMaxPartitions || number == 0 || number > count) return {Status::BadNumber, nullptr};
    // An empty collector accepts any valid count; that first partition then fixes it for the
    // others.
    if (!m_partitions.empty() && count != m_count) return {Status::CountMismatch, nullptr};
    if (m_partitions.count(number) != 0) return {Status::Duplicate, nullptr};
    if (m_bytes + bytes.size() > kMaxBytes) return {Status::TooLarge, nullptr};

    m_bytes += bytes.size();
    m_count = count;
    m_partitions.emplace(number, std::move(partition));
    // The numbers are distinct and lie in 1 to m_count, so holding m_count partitions means that
    // none is missing.
    if (m_partitions.size() < m_count) return {Status::Collected, nullptr};
    return {Status::Completed, Assemble()};
}

// Needs a complete, non-empty collection and leaves the collector empty for reuse.
std::shared_ptr<Orv::IO::CDataChunk> PartitionCollector::Assemble()
{
    std::shared_ptr<Orv::IO::CDataChunk> result;
    if (m_partitions.size() == 1) {
        // A datagram in one partition is handed on as the same chunk, uncopied, with its own time
        // and length fields.
        result = m_partitions.begin()->second;
    } else {
        // The first partition without its length copy, then every further
        // one without its partition header and, but for the last, without
        // its length copy. The partition information stays the first one's.
        // Sized once and copied once: an #MWC runs to megabytes.
        struct Piece {
            const std::uint8_t* data;
            std::size_t size;
        };
        // The pieces point into the chunks held by m_partitions, so the map must not be cleared
        // before they are copied.
        std::vector<Piece> pieces;
        pieces.reserve(m_partitions.size());
        std::size_t size = 0;
        // The map iterates by ascending partition number, whatever the order of arrival. Example:
        // #MWC version 2 in partitions of 1000, 1000 and 500 bytes gives 996 + 960 + 464 = 2420
        // bytes, the header taken off being 36.
        for (auto it = m_partitions.begin(); it != m_partitions.end(); ++it) {
            const Orv::IO::ChunkBytes& part = it->second->bytes;
            const bool first = it == m_partitions.begin();
            const bool last = std::next(it) == m_partitions.end();
            const std::size_t from = first ? 0 : PartitionAssembler::PartitionHeaderSize(part.data());
            // The last partition keeps its four length bytes because they become the place for the
            // total written below.
            const std::size_t to = part.size() - (last ? 0 : 4);
            pieces.push_back({part.data() + from, to - from});
            size += to - from;
        }
        const Orv::IO::CDataChunk& first = *m_partitions.begin()->second;
        // The time of the last partition, as the last byte is its last.
        result = std::make_shared<Orv::IO::CDataChunk>(nullptr, 0, m_partitions.rbegin()->second->time,
                                                       first.timePerByte);
        result->bytes.reserve(size);
        for (const Piece& piece : pieces)
            result->bytes.insert(result->bytes.end(), piece.data, piece.data + piece.size);
        // The total fits 32 bits, since Add holds no more than kMaxBytes. Both length fields still
        // state a single partition's length until they are overwritten here.
        const auto total = static_cast<std::uint32_t>(result->bytes.size());
        LittleEndian::PutU32(result->bytes.data(), total);
        LittleEndian::PutU32(result->bytes.data() + total - 4, total);
    }
    m_partitions.clear();
    m_count = 0;
    m_bytes = 0;
    return result;
}

// ---- PartitionAssembler --------------------------------------------------------------------

PartitionAssembler::PartitionAssembler(DatagramCallback onDatagram, Orv::Logging::ILogger* logger)
    : m_onDatagram(std::move(onDatagram)), m_logger(logger)
{
}

// Reads up to byte 8, so the caller must have checked the size. Example: #MRZ version 2 gives 24,
// version 3 gives 36.
std::size_t PartitionAssembler::PartitionHeaderSize(const std::uint8_t* datagram)
{
    const std::uint8_t version = datagram[8];
    if (std::memcmp(datagram + 4, "#MRZ", 4) == 0) return version >= 3 ? kLongHeader : kShortHeader;
    if (std::memcmp(datagram + 4, "#MWC", 4) == 0) return version >= 2 ? kLongHeader : kShortHeader;
    return kShortHeader;
}

// The result points into the map and is valid until that collector is purged or dropped.
const PartitionCollector* PartitionAssembler::FindCollector(const PartitionKey& key) const
{
    const auto it = m_collectors.find(key);
    return it == m_collectors.end() ? nullptr : &it->second;
}

void PartitionAssembler::Log(int severity, const std::string& text) const
{
    if (m_logger) m_logger->Log(severity, text);
}

void PartitionAssembler::Add(std::shared_ptr<Orv::IO::CDataChunk> datagram)
{
    if (!datagram) return;
    const Orv::IO::ChunkBytes& bytes = datagram->bytes;
    // Not a partition at all, or too short to be one: straight on (the
    // parser reports a datagram that is too short).
    if (bytes.size() < kShortHeader || !IsPartitioned(bytes.data() + 4)) {
        m_onDatagram(std::move(datagram));
        return;
    }

    const std::uint16_t count = LittleEndian::U16(bytes.data() + 20);
    const std::uint16_t number = LittleEndian::U16(bytes.data() + 22);
    const std::size_t header = PartitionHeaderSize(bytes.data());
    // Partition 1 has the common part in any version, the later ones only with the long header.
    const bool keyFromDatagram = number == 1 || header == kLongHeader;
    // Partition 1 with the short header needs 32 bytes, as the swath position lies beyond its 24 +
    // 4; with the long header 40 are needed, and a later short one needs 28.
    const std::size_t minimum = keyFromDatagram ? std::max(header + 4, kKeyFieldsEnd) : header + 4;

    PartitionKey key;
    std::memcpy(key.type.data(), bytes.data() + 4, 4);
    if (bytes.size() < minimum) {
        // A datagram of one partition needs no gluing, so it goes on despite its size.
        if (count == 1 && number == 1) {
            m_onDatagram(std::move(datagram));
        } else {
            Log(kError, Describe(key, number, count) + " is too short (" + std::to_string(bytes.size()) +
                            " bytes). Ignored");
        }
        return;
    }

    if (keyFromDatagram) {
        key.pingCounter = LittleEndian::U16(bytes.data() + 26);
        key.rxFanIndex = bytes[29];
        key.swathAlongPosition = bytes[31];
    } else {
        // Only the ping fields are taken over; the type is already the partition's own. Example:
        // partition 2 of an #MRZ version 2 joins the ping of the #MRZ partition added before it.
        const PartitionKey& last = m_last[TypeSlot(key)];
        key.pingCounter = last.pingCounter;
        key.rxFanIndex = last.rxFanIndex;
        key.swathAlongPosition = last.swathAlongPosition;
    }

    auto [it, inserted] = m_collectors.try_emplace(key);
    it->second.lastUse = ++m_uses;
    // The new collector has the highest lastUse and so is not the one dropped; erasing another map
    // entry leaves `it` valid.
    if (inserted && m_collectors.size() > kMaxCollectors) {
        auto oldest = m_collectors.begin();
        for (auto c = m_collectors.begin(); c != m_collectors.end(); ++c)
            if (c->second.lastUse < oldest->second.lastUse) oldest = c;
        // A collector emptied by a completed datagram stays in the map for a while, and dropping
        // it loses nothing worth a log line.
        if (!oldest->second.IsEmpty())
            Log(kError, "PartitionAssembler::Add More than " + std::to_string(kMaxCollectors) +
                            " pings in collection. Dropping " + std::to_string(oldest->second.GetCount()) +
                            " partitions of '" + TypeText(oldest->first.type) + "' ping " +
                            std::to_string(oldest->first.pingCounter));
        m_collectors.erase(oldest);
    }

    PartitionCollector::Result result = it->second.Add(std::move(datagram));
    switch (result.status) {
    case PartitionCollector::Status::Collected:
    case PartitionCollector::Status::Completed: break;
    case PartitionCollector::Status::Duplicate:
        // The text is built only when debug output is on, unlike the error cases below.
        if (m_logger && m_logger->IsEnabled(kDebug))
            Log(kDebug, Describe(key, number, count) + " already collected. Ignored");
        break;
    case PartitionCollector::Status::CountMismatch:
        Log(kError, Describe(key, number, count) + " does not match the " +
                        std::to_string(it->second.GetAgreedCount()) + " partitions collected. Ignored");
        break;
    case PartitionCollector::Status::BadNumber:
        Log(kError, Describe(key, number, count) + " is out of range. Ignored");
        break;
    case PartitionCollector::Status::TooLarge:
        Log(kError, Describe(key, number, count) + " exceeds " + std::to_string(PartitionCollector::kMaxBytes) +
                        " bytes in collection. Ignored");
        break;
    case PartitionCollector::Status::TooShort:
        Log(kError, Describe(key, number, count) + " is too short. Ignored");
        break;
    }

    // `it` is not used from here on. The current collector survives Purge, its distance being 0.
    // The callback comes last, so the bookkeeping is finished even if it throws.
    m_last[TypeSlot(key)] = key;
    Purge(key);
    if (result.datagram) m_onDatagram(std::move(result.datagram));
}

void PartitionAssembler::Purge(const PartitionKey& current)
{
    // Keeps the ten counters ending at the current one, modulo 65536, of the
    // current type and fan.
    for (auto it = m_collectors.begin(); it != m_collectors.end();) {
        const PartitionKey& key = it->first;
        // The cast brings the difference back to 16 bits after promotion to int. Current 3 and key
        // 65530 give 9, which is kept; 65529 gives 10 and goes. A counter ahead of the current one
        // wraps to a large distance and goes too: current 100 and key 101 give 65535.
        const auto behind = static_cast<std::uint16_t>(current.pingCounter - key.pingCounter);
        if (behind >= kPingWindow && key.type == current.type && key.rxFanIndex == current.rxFanIndex)
            it = m_collectors.erase(it);
        else
            ++it;
    }
}

}  // namespace Orv::Decode::Kongsberg::KMALL
