#pragma once
// CDrvInputPosObs: publishes positions with their quality offered through
// IPosObsDecoder, one 256-byte record per key in block 35. Positions are
// published as latitude, longitude and height; a decoder that only has grid
// coordinates is converted through the driver's datum transformation.
//
// Also here: the initialisers of the position record and of the other plain
// observation records that channels and other components fill.

#include "driver/channels/DecoderInterfaces.h"
#include "driver/channels/InputChannel.h"
#include "driver/channels/ObservationRecords.h"
#include "platform/SystemTime.h"
#include "project/definitions/ObsDef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CIpcBuffer;
class CObsDefList;
class CSysDefList;
class IDatumTrafo;
struct MultibeamPingHeader;

// Dilution-of-precision kinds.
inline constexpr std::int32_t kDopNone = -1;
inline constexpr std::int32_t kDopGdop = 0;
inline constexpr std::int32_t kDopRtcm = 6;

struct PosObsRecord {
    SYSTEMTIME time;                     //   0: UTC; year 0 = never filled
    std::int32_t gpsWeek;                //  16: of the fix time
    std::int32_t reserved20;             //  20
    double gpsSeconds;                   //  24: seconds of week of the fix time
    std::int32_t latitudeId;             //  32: latitude or northing definition; -1 none
    std::int32_t coordinateKind;         //  36: -1 unset, 0 geographic, 1 grid
    double latitude;                     //  40: degrees
    std::int32_t longitudeId;            //  48: longitude or easting definition
    std::int32_t horizontalReferenceId;  //  52: -1 unset
    double longitude;                    //  56: degrees
    std::int32_t heightId;               //  64
    std::int32_t heightReferenceId;      //  68: -1 unset
    double height;                       //  72: metres
    std::int32_t heightModelKind;        //  80: -1 unset, 0 none, 1 geoid, 2 level model
    std::int32_t satelliteIds[12];       //  84: below 1 empty
    std::int32_t referenceStationIds[9]; // 132
    std::int32_t fixQuality;             // 168
    float latitudeStdDev;                // 172
    float longitudeStdDev;               // 176
    float heightStdDev;                  // 180
    std::int32_t dopKinds[6];            // 184: kDop*
    float dopValues[6];                  // 208
    float semiMajor;                     // 232
    float semiMinor;                     // 236
    float orientation;                   // 240: degrees
    float stdDev3d;                      // 244
    float ageOfCorrections;              // 248
    std::int32_t satelliteCount;         // 252
};
static_assert(sizeof(PosObsRecord) == 256, "position record is 256 bytes");
static_assert(offsetof(PosObsRecord, gpsWeek) == 16);
static_assert(offsetof(PosObsRecord, gpsSeconds) == 24);
static_assert(offsetof(PosObsRecord, latitudeId) == 32);
static_assert(offsetof(PosObsRecord, latitude) == 40);
static_assert(offsetof(PosObsRecord, longitudeId) == 48);
static_assert(offsetof(PosObsRecord, longitude) == 56);
static_assert(offsetof(PosObsRecord, heightId) == 64);
static_assert(offsetof(PosObsRecord, height) == 72);
static_assert(offsetof(PosObsRecord, heightModelKind) == 80);
static_assert(offsetof(PosObsRecord, satelliteIds) == 84);
static_assert(offsetof(PosObsRecord, referenceStationIds) == 132);
static_assert(offsetof(PosObsRecord, fixQuality) == 168);
static_assert(offsetof(PosObsRecord, latitudeStdDev) == 172);
static_assert(offsetof(PosObsRecord, dopKinds) == 184);
static_assert(offsetof(PosObsRecord, dopValues) == 208);
static_assert(offsetof(PosObsRecord, semiMajor) == 232);
static_assert(offsetof(PosObsRecord, stdDev3d) == 244);
static_assert(offsetof(PosObsRecord, satelliteCount) == 252);

// The fields of a position quality source, a project definition record of at
// least kPosQualitySourceSize bytes (int32 id at 12, height reference id at
// 24, coordinate kind at 28, horizontal reference id at 32, geoid model code
// at 40, level model code at 312, level flag at 584).
struct PosQualitySource {
    std::int32_t id = 0;
    std::int32_t heightReferenceId = -1;
    std::int32_t coordinateKind = -1;
    std::int32_t horizontalReferenceId = -1;
    std::int32_t geoidModel = 0;
    std::int32_t levelModel = 0;
    std::int32_t levelFlag = 0;
};
inline constexpr std::size_t kPosQualitySourceSize = 588;
// Reads the fields; nothing for a record too short to hold them.
std::optional<PosQualitySource> ReadPosQualitySource(std::span<const std::uint8_t> record);

// --- position record initialisers
// All zero; ids, coordinate kind, reference ids, height model kind and the
// dilution kinds -1. With a source: applies it; a source with id below 1
// gives false (the record is still initialised).
bool InitPosObsRecord(PosObsRecord& record, const PosQualitySource* source = nullptr);
void ApplyPosQualitySource(PosObsRecord& record, const PosQualitySource& source);
void ClearPosQuality(PosObsRecord& record);
void ClearPosEllipse(PosObsRecord& record);
void ClearPosSatellites(PosObsRecord& record);
void ClearPosDops(PosObsRecord& record);
// The stored count when positive, else the leading ids that are at least 1.
int GetPosSatelliteCount(const PosObsRecord& record);
// The RTCM dilution value when one is present, else the age field.
double GetPosAgeOfCorrections(const PosObsRecord& record);
// The value of the first dilution slot of that kind; 0 when none.
double GetPosDopValue(const PosObsRecord& record, std::int32_t kind);
// Derives missing deviations (and with `fillEllipse` the ellipse), counts the
// satellites and drops an empty dilution table.
void CompletePosQuality(PosObsRecord& record, bool fillEllipse);
// The deviation and ellipse steps of CompletePosQuality alone.
void CompletePosEllipse(PosObsRecord& record, bool fillEllipse);

// --- other plain record initialisers
void InitNavObsRecord(NavObsRecord& record, std::int32_t obsId, std::int32_t secondId);
void ResetNavObsRecord(NavObsRecord& record);
// Version 1, id -1, value 2 at 24, the beam data kind (21 unless given a
// non-negative kind, then 0 at 24 and that kind), 1485 m/s, 1 at 116.
void InitPingHeader(MultibeamPingHeader& header, std::int16_t beamDataKind = -1);

// The heave split over a motion-like record (doubles at 32, 40 and 56, int32
// presence flags at 68: 1 for the value at 32, 2 for the one at 56).
struct HeaveSplitSettings {
    double defaultOffset = 0.0;     // d when flag 2 is not set
    double defaultReference = 0.0;  // e when flag 1 is not set
    int mode = 0;                   // 0 e, 1 fixed value, 2 point-list mean x factor, 3 given value x factor
    double fixedValue = 0.0;
    double factor = 1.0;
    const std::vector<std::array<double, 8>>* points = nullptr;  // mode 2: mean of the third value
};
struct HeaveSplitResult {
    double value = 0.0;           // c
    double withOffset = 0.0;      // d + c
    double scaled = 0.0;          // ratio x c
    double scaledWithOffset = 0.0;  // ratio x c + d
    double ratio = 0.0;
};
inline constexpr std::size_t kHeaveSplitRecordSize = 72;
// False when the ratio is not positive or the record is shorter than 72 bytes.
bool HeaveSplit(std::span<const std::uint8_t> record, const HeaveSplitSettings& settings, double givenValue,
                HeaveSplitResult& result);

// GPS week and seconds of week counted from MJD 44244 without leap seconds;
// 0 and 0.0 for an invalid time.
void SystemTimeToGpsWeek(const SYSTEMTIME& time, std::int32_t& week, double& seconds);

class CDrvInputPosObs {
public:
    static constexpr std::int32_t kBlockType = 35;  // BT_POS_OBS

    struct PosEntry {
        PosObsRecord record{};
        std::optional<sObsDef> latitudeDef;   // latitude or northing
        std::optional<sObsDef> longitudeDef;  // longitude or easting
        std::optional<sObsDef> heightDef;
    };

    CDrvInputPosObs() = default;
    virtual ~CDrvInputPosObs();
    CDrvInputPosObs(const CDrvInputPosObs&) = delete;
    CDrvInputPosObs& operator=(const CDrvInputPosObs&) = delete;

    // Registration: a record per key of the position definitions (systems
    // whose position-sharing field is 0 share the record of the empty key);
    // block 35 is added the first time. True when block 35 exists.
    bool OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output, const CSysDefList* systems = nullptr);
    // Copies the decoder's positions; `offset` (seconds, may be null) lies
    // between the position time and the fix time. True when a record changed.
    bool Update(IPosObsDecoder& decoder, const double* offset = nullptr, IDatumTrafo* trafo = nullptr);
    // Under the buffer's exclusive lock: writes the filled records.
    bool UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latestTime);
    void CleanupPosObsMap();

    const PosEntry* FindEntry(const std::string& key) const;
    int BlockNumber() const { return block_.Number(); }

private:
    std::map<std::string, PosEntry> entries_;
    Orv::Channels::ChannelBlock block_;
    bool loggedNotConverted_ = false;    // transformation not set up
    bool loggedConversionFailed_ = false;  // set up, the conversion failed
};
