#pragma once
// CDrvInputUsblTarget: publishes relative target positions of a USBL system
// offered through IUsblTargetDecoder. The dX, dY and dZ definitions (types
// 43, 44, 45) of one target share a key and one 96-byte record in block 39.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/InputChannel.h"
#include "platform/SystemTime.h"
#include "project/definitions/ObsDef.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class CIpcBuffer;
class CObsDefList;

struct UsblObsRecord {
    SYSTEMTIME time;             //  0: UTC; year 0 = never filled
    std::int32_t dxId;           // 16: -1 none
    float dxStdDev;              // 20
    double dx;                   // 24
    std::int32_t dyId;           // 32
    float dyStdDev;              // 36
    double dy;                   // 40
    std::int32_t dzId;           // 48
    float dzStdDev;              // 52
    double dz;                   // 56
    float targetValue3;          // 64
    float targetValue2;          // 68
    float targetValue1;          // 72
    float targetQuality;         // 76: -1 until set
    std::uint8_t reserved80[16]; // 80
};
static_assert(sizeof(UsblObsRecord) == 96, "USBL record is 96 bytes");
static_assert(offsetof(UsblObsRecord, dxId) == 16);
static_assert(offsetof(UsblObsRecord, dx) == 24);
static_assert(offsetof(UsblObsRecord, dyId) == 32);
static_assert(offsetof(UsblObsRecord, dzStdDev) == 52);
static_assert(offsetof(UsblObsRecord, dz) == 56);
static_assert(offsetof(UsblObsRecord, targetValue3) == 64);
static_assert(offsetof(UsblObsRecord, targetQuality) == 76);

class CDrvInputUsblTarget {
public:
    static constexpr std::int32_t kBlockType = 39;  // BT_USBL_OBS

    struct TargetEntry {
        UsblObsRecord record{};
        std::optional<sObsDef> dxDef;
        std::optional<sObsDef> dyDef;
        std::optional<sObsDef> dzDef;
    };

    CDrvInputUsblTarget() = default;
    virtual ~CDrvInputUsblTarget();
    CDrvInputUsblTarget(const CDrvInputUsblTarget&) = delete;
    CDrvInputUsblTarget& operator=(const CDrvInputUsblTarget&) = delete;

    // Registration happens on the settings command.
    bool OnCmdInit(const CObsDefList&, CIpcBuffer*) { return false; }
    // Rebuilds the records on every call; block 39 is added once and keeps
    // its first size. True when block 39 exists.
    bool OnCmdSettings(const CObsDefList& definitions, CIpcBuffer* output);
    // Targets are keyed by their name followed by `suffix`.
    bool Update(IUsblTargetDecoder& decoder, const std::string& suffix = {});
    bool UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latestTime);
    void CleanupUsblTargetMap();

    const TargetEntry* FindEntry(const std::string& key) const;
    int BlockNumber() const { return blockNumber_; }

private:
    std::map<std::string, TargetEntry> entries_;
    int blockNumber_ = 0;
    std::string bufferName_;
};
