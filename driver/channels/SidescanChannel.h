#pragma once
// CDrvInputSidescanX: publishes sidescan lines offered through
// ISidescanDecoder, ISidescanDecoderInt32 or ISidescanDecoderFloat. Every
// sidescan definition (type 74) gets one entry: its sidescan device (loaded
// from the project's header list), its lines and one block of type 84 that
// holds the serialised lines. After writing, the channel sets the named event
// "EVT_SSS_UPDATE_<system name>" (of the first sidescan definition).
//
// An entry has exactly one line: the line record already carries every
// acoustic channel of the device, and decoders name the line by channel
// number 1. A decoder channel naming another line is skipped. Each line has
// one channel-data container per channel of the device header (+32), capped
// at kMaxChannelsPerLine.
//
// Block 84 (one record, the whole block):
//   +0 SYSTEMTIME time of the latest line   +16 int32 observation id
//   +20 int32 number of lines n             +24 int32 size indicator
//   +28 int32 bytes used by this publication
//   +32 n chunks: int32 chunks that follow, int32 line bytes, line record.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/InputChannel.h"
#include "driver/sidescan/SidescanDevice.h"
#include "driver/sidescan/SidescanLine.h"
#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CHdrList;
class CIpcBuffer;
class CIpcEvent;
class CObsDefList;

struct SidescanBlockHeader {
    SYSTEMTIME time;             //  0: time of the latest line
    std::int32_t obsId;          // 16: the sidescan definition
    std::int32_t lineCount;      // 20: chunks that follow the header
    std::int32_t sizeIndicator;  // 24: channel part at registration, whole size after growth
    std::int32_t usedSize;       // 28: bytes of this publication
};
static_assert(sizeof(SidescanBlockHeader) == 32, "the sidescan block header is 32 bytes");
static_assert(offsetof(SidescanBlockHeader, obsId) == 16);
static_assert(offsetof(SidescanBlockHeader, lineCount) == 20);
static_assert(offsetof(SidescanBlockHeader, sizeIndicator) == 24);
static_assert(offsetof(SidescanBlockHeader, usedSize) == 28);

class CDrvInputSidescanX {
public:
    static constexpr std::int32_t kBlockType = 84;
    static constexpr std::int32_t kObsTypeSidescan = 74;
    static constexpr std::size_t kChunkHeaderSize = 8;
    static constexpr std::uint16_t kMaxSamples = 0xFFFF;
    static constexpr int kLinesPerEntry = 1;
    // A header asking for more channels than this is cut to it (logged): the
    // header comes from the project, and every channel holds 65,535 samples.
    static constexpr std::int32_t kMaxChannelsPerLine = 32;

    struct Entry {
        Orv::Channels::ChannelBlock block;
        std::string name;
        std::vector<C6041SideScanLine> lines;
        C6041SideScanDevice device;
        SidescanBlockHeader header{};
        bool filled = false;  // a decoder filled a line since registration
    };

    CDrvInputSidescanX();
    virtual ~CDrvInputSidescanX();
    CDrvInputSidescanX(const CDrvInputSidescanX&) = delete;
    CDrvInputSidescanX& operator=(const CDrvInputSidescanX&) = delete;

    // Registration: an entry per sidescan definition with its device, lines
    // and block (added once; a later registration reuses it). False when
    // there is no buffer, its lock fails, or no entry has a block.
    bool OnCmdInit(const CObsDefList& definitions, const CHdrList* headers, CIpcBuffer* output);
    // Fills the entry named by the decoder; the channel data is found by side
    // when matchBySide, else by channel id. A channel with bad timing, no
    // container or samples that cannot be stored is skipped with a log line.
    // True when a channel was filled.
    bool Update(ISidescanDecoderBase& decoder, bool matchBySide);
    // Under the buffer's exclusive lock: writes the filled entries (those of
    // `names` when given) and sets the update event. True when one was written.
    bool UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, const std::set<std::string>* names = nullptr);
    // Every entry, as the handlers publish.
    bool WriteSssToIpcBuffer(CIpcBuffer& output, const SYSTEMTIME& blockTime) {
        return UpdateIpcBlock(output, blockTime);
    }
    // One entry: grows its block when the lines need more room. False without
    // a block, without the lock or before a decoder filled it.
    bool WriteSssToIpcBuffer(Entry& entry, CIpcBuffer& output, const SYSTEMTIME& blockTime);

    const Entry* FindEntry(const std::string& name) const;
    const std::map<std::string, Entry>& Entries() const { return entries_; }
    std::string UpdateEventName() const;

    // 32 + sum of (line record + 8).
    static std::size_t BlockBytes(const Entry& entry);

private:
    bool FillChannel(Entry& entry, C6041SideScanLine& line, ISidescanDecoderBase& decoder, int channel,
                     bool matchBySide);

    std::unique_ptr<CIpcEvent> updateEvent_;
    std::map<std::string, Entry> entries_;
};
