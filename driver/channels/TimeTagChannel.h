#pragma once
// CDrvInputTimetag: publishes one time tag, the time a device message
// carries tied to the PPS-disciplined clock and the performance counter,
// with a text: the definition of type 110 (PPS Timetag), one 176-byte record
// in block 115. The handler publishes it itself.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/InputChannel.h"
#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>

class CIpcBuffer;
class CObsDefList;

struct TimetagRecord {
    std::int32_t systemId;      //   0
    std::int32_t obsId;         //   4
    SYSTEMTIME messageTime;     //   8: the time the message carries
    std::int64_t counter;       //  24: performance counter at the PPS time, less the latency
    std::int64_t frequency;     //  32: counts per second
    SYSTEMTIME ppsTime;         //  40: less the latency
    SYSTEMTIME secondTime;      //  56: the PPS library's second time, less the latency
    char text[100];             //  72: NUL-padded
    std::uint8_t reserved[4];   // 172
};
static_assert(sizeof(TimetagRecord) == 176, "time-tag record is 176 bytes");
static_assert(offsetof(TimetagRecord, messageTime) == 8);
static_assert(offsetof(TimetagRecord, counter) == 24);
static_assert(offsetof(TimetagRecord, frequency) == 32);
static_assert(offsetof(TimetagRecord, ppsTime) == 40);
static_assert(offsetof(TimetagRecord, secondTime) == 56);
static_assert(offsetof(TimetagRecord, text) == 72);

class CDrvInputTimetag {
public:
    static constexpr std::int32_t kBlockType = 115;
    static constexpr std::int32_t kObsTypePpsTimetag = 110;

    CDrvInputTimetag() = default;
    virtual ~CDrvInputTimetag() = default;

    // Takes the first definition of type 110; block 115 is added once.
    bool OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output);
    // Tags the decoder's message with the PPS time less `latency` seconds.
    // A tag closer than the minimum interval after the stored one (and not a
    // jump of more than 10 s) is rejected.
    bool Update(ITimetagDecoder& decoder, double latency);
    bool UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latestTime);

    // Seconds; 0 accepts every tag.
    void SetMinimumInterval(double seconds) { minimumInterval_ = seconds; }
    double MinimumInterval() const { return minimumInterval_; }
    const TimetagRecord& Record() const { return record_; }
    int BlockNumber() const { return block_.Number(); }

private:
    Orv::Channels::ChannelBlock block_;
    double minimumInterval_ = 0.0;
    TimetagRecord record_{};
};
