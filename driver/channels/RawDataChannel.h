#pragma once
// CDrvInputRaw: publishes raw device packets (raw data, water column,
// snippets, sub-bottom profiles, forward-looking sonar) offered through
// IRawDataDecoder. Every (system id, observation type) of the definitions
// has one ring block; each packet becomes one ring record, the 104-byte
// header followed by the packet bytes. The handler publishes it itself.
//
// Also here: the names of manufacturers, device models and packet formats.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/InputChannel.h"
#include "platform/SystemTime.h"
#include "project/definitions/ObsDef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CIpcBuffer;
class CObsDefList;

// Header flags.
inline constexpr std::uint16_t kRawFlagsAlways = 0x07;
inline constexpr std::uint16_t kRawFlagPingNumber = 0x08;
inline constexpr std::uint16_t kRawFlagValue1 = 0x10;
inline constexpr std::uint16_t kRawFlagValue2 = 0x40;
inline constexpr std::uint16_t kRawFlagBigEndian = 0x80;
inline constexpr std::uint16_t kRawFlagPartial = 0x100;

struct RawRecordHeader {
    SYSTEMTIME time;              //   0: decoder time
    std::int32_t obsId;           //  16
    std::uint16_t flags;          //  20: kRawFlag*
    std::uint8_t reserved22[2];
    std::int32_t manufacturerId;  //  24
    std::int32_t deviceId;        //  28
    std::int32_t packetType;      //  32: format id
    std::int32_t pingNumber;      //  36: 0 when absent
    double value1;                //  40
    double value2;                //  48
    std::int32_t dataSize;        //  56: packet bytes that follow
    std::uint8_t reserved60[44];
};
static_assert(sizeof(RawRecordHeader) == 104, "raw record header is 104 bytes");
static_assert(offsetof(RawRecordHeader, obsId) == 16);
static_assert(offsetof(RawRecordHeader, flags) == 20);
static_assert(offsetof(RawRecordHeader, manufacturerId) == 24);
static_assert(offsetof(RawRecordHeader, pingNumber) == 36);
static_assert(offsetof(RawRecordHeader, value1) == 40);
static_assert(offsetof(RawRecordHeader, value2) == 48);
static_assert(offsetof(RawRecordHeader, dataSize) == 56);

// --- names
std::string RawManufacturerName(int id);
std::string RawModelName(int id);
std::string RawFormatName(int id);
std::vector<int> RawManufacturerIds();
std::vector<int> RawModelIds(int manufacturer);
// 1 bathymetry, 2 snippets, 3 water column, 4 sidescan, 5 header/clock,
// 6 attitude, 7 position, 8 sub-bottom, 9 velocity profile, 10 other output,
// 11 multibeam datagram, 12 vendor SDK, 0 none.
int RawFormatCategory(int format);
// 2 for the sounder's own water-column formats, 1 for another kind, else 0.
int RawWaterColumnKind(int format);
std::array<int, 4> RawBackscatterProperties(int format);

class CDrvInputRaw {
public:
    static constexpr std::int32_t kBlockTypeRaw = 73;
    static constexpr std::int32_t kBlockTypeWaterColumn = 110;
    static constexpr int kRawRingCapacity = 25;
    static constexpr int kWaterColumnRingCapacity = 10;

    // (system id, observation type).
    using Key = std::pair<std::int32_t, std::int32_t>;

    // header.dataSize bytes: those of `owner` where the decoder named one
    // (held, not copied: a water-column packet runs to hundreds of
    // kilobytes), else their copy in `bytes`.
    struct Packet {
        RawRecordHeader header{};
        std::vector<std::uint8_t> bytes;
        std::shared_ptr<const void> owner;
        const std::uint8_t* ownerData = nullptr;

        const std::uint8_t* Data() const { return owner ? ownerData : bytes.data(); }
    };
    struct Entry {
        sObsDef definition{};
        Orv::Channels::ChannelBlock block;
        std::string slotName;
        bool hasSidescan = false;
        // Packets waiting for publication, oldest first; never more than the
        // ring holds.
        std::deque<Packet> pending;
    };

    CDrvInputRaw() = default;
    virtual ~CDrvInputRaw() = default;
    CDrvInputRaw(const CDrvInputRaw&) = delete;
    CDrvInputRaw& operator=(const CDrvInputRaw&) = delete;

    // A ring block per (system, type) of the raw definitions; type 63 is
    // left out when `skipRawData`. True when an entry exists.
    bool OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output, std::uint32_t recordSize, bool skipRawData);
    // Queues the decoder's packets at their entries; the keys that got one.
    std::set<Key> Update(IRawDataDecoder& decoder);
    // Under the buffer's exclusive lock: appends the queued packets of
    // `keys` to their rings. True when one was published.
    bool UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, const std::set<Key>& keys);

    const Entry* FindEntry(const Key& key) const;
    const std::map<Key, Entry>& Entries() const { return entries_; }

private:
    Entry* FindTarget(const std::string& name, int category);
    bool Publish(CIpcBuffer& output, Entry& entry, const Packet& packet, const SYSTEMTIME& blockTime);

    std::map<Key, Entry> entries_;
    // Byte buffers of published packets, taken again by the next ones so
    // that a packet of tens of kilobytes costs no allocation.
    std::vector<std::vector<std::uint8_t>> spareBytes_;
    static constexpr std::size_t kSpareBuffers = 4;
    static constexpr std::size_t kSpareBufferBytes = 4u * 1024u * 1024u;
};
