#pragma once
// CDrvInputMultibeamX: publishes multibeam pings offered through
// IMultibeamDecoder (or IMultibeamDecoderExtended). Every multibeam system
// (a definition of type 54, named by its slot id 1) has one ping entry and
// one block of type 55: in plain mode the block holds the latest ping, in
// ring mode it is a ring of 25 pings. After a publication the channel sets
// the named event "EVT_MBE_UPDATE_<system name>" (of the first multibeam or
// forward-looking definition) so that the host reads the ping at once.
//
// Ping record: the 128-byte header followed by up to the maximum number of
// 48-byte beam entries; the block's record size is 128 + 48 x maximum.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/InputChannel.h"
#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CIpcBuffer;
class CIpcEvent;
class CObsDefList;

struct MultibeamPingHeader {
    std::uint8_t version;             //   0: 1
    std::uint8_t reserved1;
    SYSTEMTIME time;                  //   2: decoder time, not adjusted
    std::uint8_t reserved18[2];
    std::int32_t obsId;               //  20: the multibeam definition
    std::int16_t valueShort1;         //  24
    std::int16_t beamDataKind;        //  26: kBeamKind*
    std::uint8_t reserved28[4];
    double soundVelocity;             //  32: m/s
    float valueFloat1;                //  40
    std::int32_t pingFlags;           //  44
    float valueFloat2;                //  48
    std::uint8_t reserved52[4];
    float optionalValues[4];          //  56
    std::uint8_t reserved72[22];
    std::uint16_t optionalPresence;   //  94: bits 1, 2, 4, 8
    double frequency;                 //  96: Hz
    std::uint8_t reserved104[8];
    std::int32_t statusWord;          // 112
    std::int32_t valueInt1;           // 116
    std::int32_t pingNumber;          // 120
    std::int32_t beamCount;           // 124: beam entries that follow
};
static_assert(sizeof(MultibeamPingHeader) == 128, "the ping header is 128 bytes");
static_assert(offsetof(MultibeamPingHeader, time) == 2);
static_assert(offsetof(MultibeamPingHeader, obsId) == 20);
static_assert(offsetof(MultibeamPingHeader, beamDataKind) == 26);
static_assert(offsetof(MultibeamPingHeader, soundVelocity) == 32);
static_assert(offsetof(MultibeamPingHeader, pingFlags) == 44);
static_assert(offsetof(MultibeamPingHeader, optionalValues) == 56);
static_assert(offsetof(MultibeamPingHeader, optionalPresence) == 94);
static_assert(offsetof(MultibeamPingHeader, frequency) == 96);
static_assert(offsetof(MultibeamPingHeader, statusWord) == 112);
static_assert(offsetof(MultibeamPingHeader, valueInt1) == 116);
static_assert(offsetof(MultibeamPingHeader, beamCount) == 124);

struct MultibeamBeam {
    double v0;
    double v8;        // range, for the sounders
    double v16;
    double v24;       // beam angle
    double v32;
    std::uint8_t v40; // quality 0..255
    std::uint8_t v41;
    std::uint8_t v42;
    std::uint8_t v43;
    std::int32_t v44; // beam (sounding) number
};
static_assert(sizeof(MultibeamBeam) == 48, "a beam entry is 48 bytes");
static_assert(offsetof(MultibeamBeam, v40) == 40);
static_assert(offsetof(MultibeamBeam, v42) == 42);
static_assert(offsetof(MultibeamBeam, v44) == 44);

class CDrvInputMultibeamX {
public:
    static constexpr std::int32_t kBlockType = 55;
    static constexpr int kRingCapacity = 25;
    static constexpr int kDefaultMaxBeams = 512;

    struct PingEntry {
        Orv::Channels::ChannelBlock block;
        std::int32_t systemId = 0;
        std::string name;
        MultibeamPingHeader header{};
        std::vector<MultibeamBeam> beams;
    };

    CDrvInputMultibeamX();
    virtual ~CDrvInputMultibeamX();
    CDrvInputMultibeamX(const CDrvInputMultibeamX&) = delete;
    CDrvInputMultibeamX& operator=(const CDrvInputMultibeamX&) = delete;

    void SetRingMode(bool ring) { ringMode_ = ring; }
    bool IsRingMode() const { return ringMode_; }

    // Registration: an entry per multibeam definition and its block (added
    // once; a later registration reuses it). False when there is no buffer,
    // its lock fails, or no entry has a block.
    bool OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output, int maxBeams);
    // Fills the entries the decoder names; returns their names. The beam
    // count is limited to 0..maximum before the beams are read.
    std::set<std::string> Update(IMultibeamDecoder& decoder);
    // Under the buffer's exclusive lock: writes the entries (those of `names`
    // when given), stamps their blocks and sets the update event. True when
    // a ping was written.
    bool UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, const std::set<std::string>* names = nullptr);
    // A caller that releases the lock right after UpdateIpcBlock may have
    // the update event wait for SignalDeferredUpdate, called once the lock
    // is released: the host it wakes then finds the buffer free, instead of
    // blocking on the lock until the driver's release wakes it a second time.
    void DeferUpdateEvent(bool defer) { deferUpdateEvent_ = defer; }
    // Sets the update event when a ping was written since the last call; a
    // no-op without deferral. It does not yield as the signal under the lock
    // does: the buffer is free, so the woken host runs without the driver
    // stepping aside, and a yield a ping is a system call and a context
    // switch a ping at a thousand pings a second.
    void SignalDeferredUpdate();

    int MaxBeams() const { return maxBeams_; }
    const PingEntry* FindEntry(const std::string& name) const;
    const std::map<std::string, PingEntry>& Entries() const { return entries_; }
    // The multibeam systems in the order of their definitions (the first
    // registration's order): for decoders that fill the k-th system's ping.
    std::size_t SystemCount() const { return order_.size(); }
    PingEntry* SystemEntry(std::size_t k);
    // The update event's name; empty until one was created.
    std::string UpdateEventName() const;

private:
    bool WritePing(CIpcBuffer& output, PingEntry& entry, const SYSTEMTIME& blockTime);

    void SignalUpdate();

    bool ringMode_ = false;
    bool deferUpdateEvent_ = false;
    bool updatePending_ = false;
    std::unique_ptr<CIpcEvent> updateEvent_;
    int maxBeams_ = kDefaultMaxBeams;
    std::map<std::string, PingEntry> entries_;
    std::vector<std::string> order_;
};
