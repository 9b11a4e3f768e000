/*
 * Merges the separate latitude, longitude and height definitions of a position into one record,
 * fills it from a decoder and writes the filled records to a shared block. OnCmdInit creates the
 * entries and the block, Update refreshes the records in memory, and UpdateIpcBlock copies them
 * out while the caller holds the buffer's exclusive lock. Update converts grid coordinates to
 * geographic ones and lets CompletePosQuality derive missing accuracy figures. The free functions
 * ahead of the channel set up, clear and query position records, and also prepare navigation
 * records, ping headers and heave values.
 */
#include "driver/channels/PositionChannel.h"

#include "driver/channels/MultibeamChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/KLog.h"
#include "foundation/time/OrvTime.h"
#include "foundation/time/OrvTimeConversions.h"
#include "legacy_geodesy_base/datum/DatumTrafo.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDef.h"
#include "project/definitions/SysDefList.h"
#include "survey_lines/SectionStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

using namespace Orv::Channels;

namespace {

constexpr std::int32_t kObsTypeLatitude = 30;
constexpr std::int32_t kObsTypeLongitude = 31;
constexpr std::int32_t kObsTypeHeight = 32;
constexpr std::int32_t kObsTypeEasting = 68;
constexpr std::int32_t kObsTypeNorthing = 69;

bool IsValidTime(const SYSTEMTIME& t) { return t.wYear != 0; }

// Copies the bytes instead of casting, so the offset need not be aligned. There is no bounds check
// here; callers test the record's size first.
std::int32_t ReadInt32(std::span<const std::uint8_t> record, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, record.data() + offset, sizeof v);
    return v;
}

// A decoder time placed within half a day of now; invalid stays invalid.
CORVTime NearNow(const SYSTEMTIME& time, const CORVTime& now) {
    // The year is tested before the conversion, so an all-zero time never gets a day assigned by
    // ResolveDayNear.
    if (!IsValidTime(time)) return CORVTime();
    CORVTime t(SystemTimeToMjdTime(time));
    if (t.IsValid()) t.ResolveDayNear(now);
    return t;
}

}  // namespace

// --- record initialisers

std::optional<PosQualitySource> ReadPosQualitySource(std::span<const std::uint8_t> record) {
    if (record.size() < kPosQualitySourceSize) return std::nullopt;
    PosQualitySource s;
    s.id = ReadInt32(record, 12);
    s.heightReferenceId = ReadInt32(record, 24);
    s.coordinateKind = ReadInt32(record, 28);
    s.horizontalReferenceId = ReadInt32(record, 32);
    s.geoidModel = ReadInt32(record, 40);
    s.levelModel = ReadInt32(record, 312);
    s.levelFlag = ReadInt32(record, 584);
    return s;
}

// Puts -1 or kDopNone in the fields where zero could pass for a real id or kind. A source with an
// id below 1 gives false, but the record has been reset by then and its old contents are gone.
bool InitPosObsRecord(PosObsRecord& record, const PosQualitySource* source) {
    record = PosObsRecord{};
    record.latitudeId = record.longitudeId = record.heightId = -1;
    record.coordinateKind = -1;
    record.horizontalReferenceId = record.heightReferenceId = -1;
    record.heightModelKind = -1;
    std::fill(std::begin(record.dopKinds), std::end(record.dopKinds), kDopNone);
    if (!source) return true;
    if (source->id < 1) return false;
    ApplyPosQualitySource(record, *source);
    return true;
}

// The coordinate kind and height reference only fill gaps (-1), so values set from definitions
// stay. The horizontal reference replaces the old one unless the source has none, and the height
// model is recomputed on each call.
void ApplyPosQualitySource(PosObsRecord& record, const PosQualitySource& source) {
    if (record.coordinateKind == -1) record.coordinateKind = source.coordinateKind;
    if (record.heightReferenceId == -1) record.heightReferenceId = source.heightReferenceId;
    if (source.horizontalReferenceId != -1) record.horizontalReferenceId = source.horizontalReferenceId;
    const bool level = (source.levelModel >= 1001 && source.levelModel <= 1998) || source.levelFlag != 0;
    const bool geoid = source.geoidModel >= 2 && source.geoidModel <= 998;
    // A level model wins over a geoid model: levelModel 1001 with geoidModel 5 gives 2, geoidModel
    // 5 alone with levelFlag 0 gives 1, and neither gives 0.
    record.heightModelKind = level ? 2 : geoid ? 1 : 0;
}

void ClearPosEllipse(PosObsRecord& record) {
    record.fixQuality = 0;
    record.latitudeStdDev = record.longitudeStdDev = record.heightStdDev = 0.0f;
    record.semiMajor = record.semiMinor = record.orientation = 0.0f;
    record.stdDev3d = 0.0f;
}

// Count and ids are cleared together: with the count at 0, CompletePosQuality and
// GetPosSatelliteCount would count again from ids left behind.
void ClearPosSatellites(PosObsRecord& record) {
    record.satelliteCount = 0;
    std::fill(std::begin(record.satelliteIds), std::end(record.satelliteIds), 0);
}

// The kinds are reset along with the values, since lookups go by kind and would otherwise still
// find the old entries.
void ClearPosDops(PosObsRecord& record) {
    std::fill(std::begin(record.dopKinds), std::end(record.dopKinds), kDopNone);
    std::fill(std::begin(record.dopValues), std::end(record.dopValues), 0.0f);
}

void ClearPosQuality(PosObsRecord& record) {
    ClearPosEllipse(record);
    ClearPosSatellites(record);
    ClearPosDops(record);
}

// A stored count wins. Otherwise the ids are counted up to the first one below 1, so 5, 9, 0, 12
// gives 2, whereas CompletePosQuality counts every positive id and would store 3.
int GetPosSatelliteCount(const PosObsRecord& record) {
    if (record.satelliteCount > 0) return record.satelliteCount;
    int n = 0;
    while (n < 12 && record.satelliteIds[n] >= 1) ++n;
    return n;
}

// Returns the first entry of the kind. A result of 0.0 can mean either that the kind is absent or
// that its stored value is zero.
double GetPosDopValue(const PosObsRecord& record, std::int32_t kind) {
    for (int k = 0; k < 6; ++k)
        if (record.dopKinds[k] == kind) return record.dopValues[k];
    return 0.0;
}

// An entry of kind kDopRtcm takes precedence over the record's own age field, even when its value
// is 0.
double GetPosAgeOfCorrections(const PosObsRecord& record) {
    for (int k = 0; k < 6; ++k)
        if (record.dopKinds[k] == kDopRtcm) return record.dopValues[k];
    return record.ageOfCorrections;
}

// Derives missing accuracy figures from those present, trying the two horizontal deviations first,
// then the 3D deviation, then the semi-major axis. When none is positive the record stays as it
// is.
void CompletePosEllipse(PosObsRecord& record, bool fillEllipse) {
    const double lat = record.latitudeStdDev;
    const double lon = record.longitudeStdDev;
    const double h = record.heightStdDev;
    if (lat > 0.0 && lon > 0.0) {
        // Only a missing 3D value is computed: deviations 3, 4 and height 12 give sqrt(9 + 16 +
        // 144) = 13.
        if (record.stdDev3d <= 0.0f) record.stdDev3d = static_cast<float>(std::sqrt(lat * lat + lon * lon + h * h));
        if (fillEllipse && record.semiMajor <= 0.0f) {
            record.semiMajor = static_cast<float>(std::max(lat, lon));
            record.semiMinor = static_cast<float>(std::min(lat, lon));
            // The larger deviation becomes the semi-major axis. Latitude 3 and longitude 4 give
            // axes 4 and 3 with orientation 90; equal deviations give 0.
            record.orientation = lat >= lon ? 0.0f : 90.0f;
        }
    } else if (record.stdDev3d > 0.0f) {
        const double s3 = record.stdDev3d;
        double g;
        // A 3D value not above the height deviation leaves no horizontal share to split off, and
        // the subtraction below could go negative under the root. It is therefore taken as the
        // horizontal part and the 3D value is rebuilt: 3 with height 4 becomes 5.
        if (s3 <= h) {
            record.stdDev3d = static_cast<float>(std::sqrt(h * h + s3 * s3));
            g = s3 * s3;
        } else {
            g = s3 * s3 - h * h;
        }
        // The horizontal variance is shared equally between both axes: a 3D value of 5 with height
        // 3 leaves 16, so each axis gets sqrt(8), about 2.83.
        const auto horizontal = static_cast<float>(std::sqrt(g / 2.0));
        record.latitudeStdDev = record.longitudeStdDev = horizontal;
        if (fillEllipse && record.semiMajor <= 0.0f) {
            record.semiMajor = record.semiMinor = horizontal;
            record.orientation = 0.0f;
        }
    } else if (record.semiMajor > 0.0f) {
        const double a = record.semiMajor;
        record.latitudeStdDev = record.longitudeStdDev = record.semiMajor;
        // Both horizontal deviations take the semi-major axis, hence the factor 2: axis 2 with
        // height 1 gives sqrt(1 + 8) = 3.
        record.stdDev3d = static_cast<float>(std::sqrt(h * h + 2.0 * a * a));
    }
}

void CompletePosQuality(PosObsRecord& record, bool fillEllipse) {
    CompletePosEllipse(record, fillEllipse);
    if (record.satelliteCount == 0)
        record.satelliteCount =
            static_cast<std::int32_t>(std::count_if(std::begin(record.satelliteIds), std::end(record.satelliteIds),
                                                    [](std::int32_t id) { return id > 0; }));
    // A leading kDopGdop entry with value zero is taken as a sign that no DOPs were delivered, and
    // all six entries are dropped, not just the first.
    if (record.dopKinds[0] == kDopGdop && record.dopValues[0] == 0.0f) ClearPosDops(record);
}

void InitNavObsRecord(NavObsRecord& record, std::int32_t obsId, std::int32_t secondId) {
    record = NavObsRecord{};
    record.obsId = obsId;
    record.secondId = secondId;
    record.stdDev = -1.0f;
}

// Both ids are passed by value, so they survive the wipe of the very record they are read from.
void ResetNavObsRecord(NavObsRecord& record) { InitNavObsRecord(record, record.obsId, record.secondId); }

// A negative kind selects the sector layout with valueShort1 = 2; a kind of 0 or more is stored as
// given with valueShort1 = 0. The obsId of -1 means that no definition is assigned yet.
void InitPingHeader(MultibeamPingHeader& header, std::int16_t beamDataKind) {
    header = MultibeamPingHeader{};
    header.version = 1;
    header.obsId = -1;
    if (beamDataKind >= 0) {
        header.valueShort1 = 0;
        header.beamDataKind = beamDataKind;
    } else {
        header.valueShort1 = 2;
        header.beamDataKind = kBeamKindSectors;
    }
    header.soundVelocity = 1485.0;
    header.valueInt1 = 1;
}

// Splits a value into a part without offset and the offset, then scales the first part by a ratio
// chosen by the mode. A record that is too short leaves the result zeroed; otherwise the result is
// filled even when the return is false, which then means that the ratio is not positive.
bool HeaveSplit(std::span<const std::uint8_t> record, const HeaveSplitSettings& settings, double givenValue,
                HeaveSplitResult& result) {
    result = HeaveSplitResult{};
    if (record.size() < kHeaveSplitRecordSize) return false;
    const auto readDouble = [&](std::size_t offset) {
        double v;
        std::memcpy(&v, record.data() + offset, sizeof v);
        return v;
    };
    const std::int32_t flags = ReadInt32(record, 68);
    double c = readDouble(40);
    double d;
    // With bit 2 set, the record carries its own offset and the value at 40 is used as it stands.
    // Without it, the value is taken to include the default offset: 5.0 with default 1.5 is split
    // into 3.5 and 1.5.
    if (flags & 2) {
        d = readDouble(56);
    } else {
        d = settings.defaultOffset;
        c -= d;
    }
    const double e = (flags & 1) ? readDouble(32) : settings.defaultReference;
    double ratio = 0.0;
    // This guards the division below: a reference that is zero, negative or NaN leaves the ratio
    // at 0, and the function returns false.
    if (e > 0.0) {
        double q = 0.0;
        switch (settings.mode) {
        case 0: q = e; break;
        case 1: q = settings.fixedValue; break;
        // The mean of the point list, times the factor. Without a list q is 0, so this mode then
        // returns false.
        case 2:
            q = (settings.points ? Orv::SurveyLines::PointListStatistic(*settings.points, 2,
                                                                         Orv::SurveyLines::kStatisticMean)
                                 : 0.0) *
                settings.factor;
            break;
        case 3: q = givenValue * settings.factor; break;
        default: break;
        }
        // In mode 0 the ratio is 1. In mode 1 with fixedValue 2 and reference 4 it is 0.5, so a
        // value of 3.5 with offset 1.5 scales to 1.75, or 3.25 with the offset, which is itself
        // not scaled.
        ratio = q / e;
    }
    result.value = c;
    result.withOffset = d + c;
    result.scaled = ratio * c;
    result.scaledWithOffset = ratio * c + d;
    result.ratio = ratio;
    return ratio > 0.0;
}

// Week and seconds are zeroed first, so an invalid time yields 0 and 0, the same as the epoch
// itself.
void SystemTimeToGpsWeek(const SYSTEMTIME& time, std::int32_t& week, double& seconds) {
    week = 0;
    seconds = 0.0;
    if (!IsValidTime(time)) return;
    const CORVTime t(SystemTimeToMjdTime(time));
    if (!t.IsValid()) return;
    const std::int32_t days = t.GetDay() - CORVTime::kGpsEpochMjd;
    // Floor division, so that a day before the epoch lands in week -1.
    std::int32_t w = days / 7;
    std::int32_t rest = days % 7;
    // C++ division truncates toward zero: one day before the epoch gives week 0, rest -1, which
    // becomes week -1, rest 6. Eight days after it give week 1, rest 1, with no correction.
    if (rest < 0) {
        rest += 7;
        --w;
    }
    week = w;
    seconds = rest * CORVTime::kSecondsPerDay + t.GetSeconds();
}

// --- the channel

CDrvInputPosObs::~CDrvInputPosObs() { CleanupPosObsMap(); }

// Pointers handed out by FindEntry end here. The shared block is not touched.
void CDrvInputPosObs::CleanupPosObsMap() { entries_.clear(); }

const CDrvInputPosObs::PosEntry* CDrvInputPosObs::FindEntry(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

bool CDrvInputPosObs::OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output, const CSysDefList* systems) {
    for (const sObsDef& d : definitions) {
        if (d.type != kObsTypeLatitude && d.type != kObsTypeLongitude && d.type != kObsTypeHeight &&
            d.type != kObsTypeEasting && d.type != kObsTypeNorthing)
            continue;
        // Definitions with equal keys meet in one entry, which is how the components of a position
        // find each other. A system with useSlotIds 0 gets an empty key instead.
        std::string key = DefinitionKey(d);
        if (systems) {
            if (const sSysDef* system = systems->FindById(d.systemId); system && system->useSlotIds == 0) key.clear();
        }
        auto [it, inserted] = entries_.try_emplace(key);
        PosEntry& entry = it->second;
        PosObsRecord& r = entry.record;
        // Only a new entry is initialised; doing it for each definition would wipe the ids that
        // the position's other components have already stored.
        if (inserted) InitPosObsRecord(r);
        switch (d.type) {
        // Northing shares the latitude slot and easting the longitude slot, so a record holds one
        // pair or the other. The coordinate kind set below tells them apart: 0 for geographic, 1
        // for grid.
        case kObsTypeLatitude:
        case kObsTypeNorthing:
            r.latitudeId = d.id;
            entry.latitudeDef = d;
            break;
        case kObsTypeLongitude:
        case kObsTypeEasting:
            r.longitudeId = d.id;
            entry.longitudeDef = d;
            break;
        default:
            r.heightId = d.id;
            r.heightReferenceId = d.reference;
            r.heightModelKind = d.option1;
            entry.heightDef = d;
            break;
        }
        if (d.type != kObsTypeHeight) {
            r.horizontalReferenceId = d.reference;
            r.coordinateKind = (d.type == kObsTypeLatitude || d.type == kObsTypeLongitude) ? 0 : 1;
        }
    }
    if (!entries_.empty() && !block_ && output) {
        if (!output->Lock()) return false;
        Orv::Channels::BufferUnlocker unlock(*output);
        try {
            const std::uint64_t size = sizeof(PosObsRecord) * entries_.size();
            block_.Ensure(*output, kBlockType, size, sizeof(PosObsRecord), false);
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "Position block could not be added: %s", e.what());
        }
    }
    return static_cast<bool>(block_);
}

bool CDrvInputPosObs::Update(IPosObsDecoder& decoder, const double* offset, IDatumTrafo* trafo) {
    const int count = decoder.GetCount();
    if (count <= 0) return false;

    // Decoder channel index to record.
    std::map<int, PosEntry*> channels;
    if (decoder.SupportsKeyLookup()) {
        for (auto& [key, entry] : entries_) {
            int index = -1;
            // If two keys answer with the same index, the later assignment replaces the earlier,
            // so only the entry visited last is filled.
            if (decoder.FindIndex(key, index) && index >= 0 && decoder.IsValid(index)) channels[index] = &entry;
        }
    } else {
        for (int index = 0; index < count; ++index) {
            const auto it = entries_.find(decoder.GetName(index));
            if (it != entries_.end() && decoder.IsValid(index)) channels[index] = &it->second;
        }
    }

    const double gap = offset ? *offset : 0.0;
    // Taken once, so that all channels of this call are placed near the same moment.
    const CORVTime now = GetUtcNow();
    bool processed = false;
    for (auto& [index, entry] : channels) {
        PosObsRecord& r = entry->record;

        // Coordinates first: a position that cannot be converted is not
        // published at all, not even with a new time.
        bool haveCoordinates = false;
        double latitude = 0.0, longitude = 0.0, height = 0.0;
        if (decoder.HasGeographic(index)) {
            latitude = decoder.GetLatitude(index);
            longitude = decoder.GetLongitude(index);
            height = decoder.GetHeight(index);
            haveCoordinates = true;
        } else if (trafo) {
            // Easting and northing left in a point that was not converted
            // would pass for degrees: such a position is not published.
            if (!trafo->IsSetUp()) {
                if (!loggedNotConverted_) {
                    KLog::Log(KLog::Warning,
                              "Grid position of \"%s\" not published: the datum transformation is not set up",
                              decoder.GetName(index).c_str());
                    loggedNotConverted_ = true;
                }
                continue;
            }
            const DatumTrafoPoint grid{decoder.GetEasting(index), decoder.GetNorthing(index), decoder.GetHeight(index)};
            // The conversion works in place on this copy. The unconverted grid point is still
            // needed afterwards, for its height and for the grid convergence.
            DatumTrafoPoint point = grid;
            if (trafo->ConvertGridToGeographic(point, kConvertToGeographic) == kGeodesyFailure) {
                if (!loggedConversionFailed_) {
                    KLog::Log(KLog::Warning, "Grid position of \"%s\" not published: it could not be converted",
                              decoder.GetName(index).c_str());
                    loggedConversionFailed_ = true;
                }
                continue;
            }
            latitude = point.first;
            longitude = point.second;
            height = grid.height;  // the decoder's height, whatever the conversion did with it
            trafo->UpdateGridConvergence(grid, 0);
            haveCoordinates = true;
        }

        CORVTime a = NearNow(decoder.GetTime(index), now);
        CORVTime b = NearNow(decoder.GetFixTime(index), now);
        // Whichever of the two times is missing is derived from the other. With a gap of 0.2 s, a
        // record time of 10.0 s gives a fix time of 10.2 s, and a fix time of 10.2 s gives a
        // record time of 10.0 s.
        if (a.IsValid() && !b.IsValid()) b = a + gap;
        else if (!a.IsValid() && b.IsValid()) a = b - gap;
        r.time = CORVTimeToSystemTime(a);
        SystemTimeToGpsWeek(CORVTimeToSystemTime(b), r.gpsWeek, r.gpsSeconds);

        if (haveCoordinates) {
            r.latitude = latitude;
            r.longitude = longitude;
            r.height = height;
            // The record now holds degrees, so the kind changes to 0 even if easting and northing
            // definitions had set it to 1.
            r.coordinateKind = 0;
            if (r.heightReferenceId < 0) r.heightReferenceId = 0;
        }

        r.fixQuality = decoder.GetQuality(index);
        r.stdDev3d = static_cast<float>(decoder.Get3dStdDev(index));
        r.ageOfCorrections = static_cast<float>(decoder.GetAgeOfCorrections(index));
        r.latitudeStdDev = static_cast<float>(decoder.GetLatitudeStdDev(index));
        r.longitudeStdDev = static_cast<float>(decoder.GetLongitudeStdDev(index));
        r.heightStdDev = static_cast<float>(decoder.GetHeightStdDev(index));
        r.semiMajor = static_cast<float>(decoder.GetSemiMajor(index));
        r.semiMinor = static_cast<float>(decoder.GetSemiMinor(index));
        r.orientation = static_cast<float>(decoder.GetOrientation(index));
        r.satelliteCount = decoder.GetSatelliteCount(index);
        for (int k = 0; k < 12; ++k) r.satelliteIds[k] = decoder.GetSatelliteId(index, k);
        for (int k = 0; k < 9; ++k) r.referenceStationIds[k] = decoder.GetReferenceStationId(index, k);
        for (int k = 0; k < 6; ++k) {
            r.dopKinds[k] = decoder.GetDopType(index, k);
            r.dopValues[k] = static_cast<float>(decoder.GetDopValue(index, k));
        }
        // Runs after all quality fields are copied, because it fills only what the decoder left
        // empty. With false, no ellipse is made up from the deviations.
        CompletePosQuality(r, false);
        processed = true;
    }
    return processed;
}

bool CDrvInputPosObs::UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, SYSTEMTIME& latestTime) {
    // The lock is only checked here, not taken: the caller must already hold it exclusively.
    if (!block_ || !IsHeldExclusively(output)) return false;
    SYSTEMTIME latest = latestTime;
    int n = 0;
    try {
        for (const auto& [key, entry] : entries_) {
            // Unfilled records are skipped without leaving a gap: of three entries with the second
            // unfilled, the first and third become records 1 and 2. Record numbers start at 1, and
            // a position in the block does not identify an entry.
            if (entry.record.time.wYear == 0) continue;
            if (!output.WriteRecord(block_.Number(), n + 1, &entry.record, sizeof entry.record)) return false;
            ++n;
            RaiseLatestTime(latest, entry.record.time);
        }
        // Count and block time are set after the records, so a failed write returns before either
        // has changed.
        output.Buffer().SetRecordCount(block_.Index(), n);
        output.SetBlockTime(block_.Number(), blockTime);
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Position block %d could not be written: %s", block_.Number(), e.what());
        return false;
    }
    // The caller's time is raised only after complete success; the failure paths above leave it as
    // it was.
    latestTime = latest;
    return true;
}
