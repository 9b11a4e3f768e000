#include "devices/kmall/translation/Decoders.h"

#include "driver/channels/MultibeamChannel.h"

#include "foundation/geometry/AngleNumberHelpers.h"

#include "foundation/logging/KLog.h"
#include "foundation/text/StringUtils.h"
#include "nmea/Nmea0183.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Orv::Decode::Kongsberg::KMALL::Translation {

namespace {

// The file name alone, for the source position in error lines.
const char* SourceFile()
{
    const char* file = __FILE__;
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

SYSTEMTIME TimeOf(const CORVTime& storedTime, bool useStoredTime, const CORVTime& datagramTime)
{
    return CORVTimeToSystemTime(useStoredTime ? storedTime : datagramTime);
}

std::string TransducerName(const MultibeamBody& common) { return std::to_string(common.GetRxTransducerIndex() + 1); }

}  // namespace

std::uint8_t QualityFromFactor(double qualityFactor)
{
    const double scaled = qualityFactor * 128.0;
    // Limited before the truncation so that no value is out of an integer's reach.
    if (!(scaled > 0.0)) return 0;
    if (scaled > 255.0) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(scaled));
}

std::uint32_t SampleRateValue(double sampleRate)
{
    if (!(sampleRate >= 0.0) || sampleRate >= 4294967296.0) return 0;
    return static_cast<std::uint32_t>(sampleRate);
}

// ---- Multibeam ----------------------------------------------------------------------------

Multibeam::Multibeam(const MRZDatagram& datagram, const CORVTime& storedTime, bool useStoredTime,
                     Orv::Logging::CRepeatCounter* repeats)
    : m_datagram(datagram),
      m_storedTime(storedTime),
      m_useStoredTime(useStoredTime),
      m_pingCounter(datagram.GetCommon().GetPingCounter()),
      m_sampleRate(SampleRateValue(datagram.GetRxInfo().GetSeabedImageSampleRate())),
      m_repeats(repeats)
{
}

void Multibeam::ReportBeamError(const char* kind, const std::string& text)
{
    const std::string line = m_repeats ? m_repeats->Next(kind, text) : text;
    if (!line.empty()) KLog::Log(KLog::Error, "%s", line.c_str());
}

std::string Multibeam::GetName(int) { return TransducerName(m_datagram.GetCommon()); }

SYSTEMTIME Multibeam::GetTime(int)
{
    return TimeOf(m_storedTime, m_useStoredTime, m_datagram.GetHeader().GetTime());
}

int Multibeam::GetBeamCount(int)
{
    const RxInfo& rx = m_datagram.GetRxInfo();
    return static_cast<int>(rx.GetMaxNumMainSoundings()) + static_cast<int>(rx.GetNumExtraDetections());
}

int Multibeam::GetPingNumber(int) { return m_datagram.GetCommon().GetPingCounter(); }

int Multibeam::GetPingValueInt1(int)
{
    return static_cast<int>(SampleRateValue(m_datagram.GetRxInfo().GetSeabedImageSampleRate()));
}

double Multibeam::GetSoundVelocity(int) { return m_datagram.GetPingInfo().GetSoundSpeedAtTxDepth(); }

int Multibeam::GetPingFlags(int)
{
    return m_datagram.GetRxInfo().GetNumExtraDetections() != 0 ? kPingFlagExtraDetections : 0;
}

double Multibeam::RangeInSamples(const SoundingDefinition& sounding) const
{
    return static_cast<double>(sounding.GetTwoWayTravelTime()) * 0.5 * m_sampleRate;
}

// The error lines of a beam, kept out of the per-beam path.
void Multibeam::ReportBeamOutOfBounds(int beam, std::size_t soundings)
{
    ReportBeamError("beam index",
                    Orv::printf_to_string("%s:%d requested beam index (%d) is out of bounds for MRZ message with "
                                          "ping number %d which has %zu soundings",
                                          SourceFile(), __LINE__, beam, m_pingCounter, soundings));
}

void Multibeam::ReportMissingSector(int soundingIndex, std::size_t sectorNumber, std::size_t sectors)
{
    ReportBeamError("sector", Orv::printf_to_string("Beam %d in MRZ with ping number %d has tx sector number %zu "
                                                    "while the sector count is only %zu",
                                                    soundingIndex, m_pingCounter, sectorNumber, sectors));
}

void Multibeam::ReportDetectionClass(int soundingIndex, int detectionClass)
{
    ReportBeamError("detection class", Orv::printf_to_string("Extra detection %d in MRZ with ping number %d has "
                                                             "unexpected detection class %d",
                                                             soundingIndex, m_pingCounter, detectionClass));
}

inline bool Multibeam::ReadBeam(const ElementList<SoundingDefinition>& soundings,
                                const ElementList<SectorInfo>& sectors, int beam, MultibeamBeam& e)
{
    if (beam < 0 || static_cast<std::size_t>(beam) >= soundings.size()) {
        ReportBeamOutOfBounds(beam, soundings.size());
        return false;
    }
    const SoundingDefinition sounding = soundings[static_cast<std::size_t>(beam)];
    const std::size_t sectorNumber = sounding.GetTxSectorNumber();
    if (sectorNumber >= sectors.size()) {
        ReportMissingSector(static_cast<int>(sounding.GetSoundingIndex()), sectorNumber, sectors.size());
        return false;
    }
    const SectorInfo sector = sectors[sectorNumber];

    double range = 0.0;
    const std::uint8_t type = sounding.GetDetectionType();
    if (type == 2) {
        range = 0.0;  // rejected
    } else if (type == 1) {
        const std::uint8_t detectionClass = sounding.GetDetectionClass();
        if (detectionClass <= 6)
            range = RangeInSamples(sounding);
        else if (detectionClass >= 100 && detectionClass <= 107)
            range = 0.0;
        else
            ReportDetectionClass(static_cast<int>(sounding.GetSoundingIndex()), static_cast<int>(detectionClass));
    } else {
        range = RangeInSamples(sounding);
    }

    e.v44 = sounding.GetSoundingIndex();
    e.v0 = sector.GetSectorTransmitDelay();
    e.v8 = range;
    e.v16 = sector.GetTiltAngleReTx();
    e.v24 = static_cast<double>(sounding.GetBeamAngleReRx()) * -1.0;
    e.v32 = sounding.GetReflectivity1();
    e.v40 = QualityFromFactor(sounding.GetQualityFactor());
    e.v43 = type == 1 ? 1 : 0;
    e.v42 = sector.GetTxSubArray();
    return true;
}

void Multibeam::GetBeamEx(int, int beam, std::int32_t& v44, double& v0, double& v8, double& v16, double& v24,
                          double& v32, std::uint8_t& v40, std::uint8_t& v43, std::uint8_t& v42)
{
    MultibeamBeam e{};
    if (!ReadBeam(m_datagram.GetSoundings(), m_datagram.GetSectors(), beam, e)) return;
    v44 = e.v44;
    v0 = e.v0;
    v8 = e.v8;
    v16 = e.v16;
    v24 = e.v24;
    v32 = e.v32;
    v40 = e.v40;
    v43 = e.v43;
    v42 = e.v42;
}

bool Multibeam::GetBeamsEx(int, MultibeamBeam* beams, int count)
{
    // Copies, so that the writes to the beams leave their fields in registers.
    const ElementList<SoundingDefinition> soundings = m_datagram.GetSoundings();
    const ElementList<SectorInfo> sectors = m_datagram.GetSectors();
    // A ping has a few sectors and hundreds of beams: each sector's values
    // are read once here rather than once a beam. More sectors than the
    // table holds take the beam-by-beam path.
    struct SectorValues {
        double delay;
        double tilt;
        std::uint8_t subArray;
    };
    constexpr std::size_t kTableSectors = 32;
    if (sectors.size() > kTableSectors) {
        for (int b = 0; b < count; ++b) {
            MultibeamBeam& e = beams[b];
            e = MultibeamBeam{};
            ReadBeam(soundings, sectors, b, e);
        }
        return true;
    }
    SectorValues table[kTableSectors];
    const std::size_t sectorCount = sectors.size();
    for (std::size_t n = 0; n < sectorCount; ++n) {
        const SectorInfo sector = sectors[n];
        table[n] = {sector.GetSectorTransmitDelay(), sector.GetTiltAngleReTx(), sector.GetTxSubArray()};
    }

    const int present = count < 0 ? 0 : static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count),
                                                                               soundings.size()));
    const double halfRate = 0.5 * m_sampleRate;
    for (int b = 0; b < present; ++b) {
        const SoundingDefinition sounding = soundings[static_cast<std::size_t>(b)];
        const std::size_t sectorNumber = sounding.GetTxSectorNumber();
        if (sectorNumber >= sectorCount) {
            beams[b] = MultibeamBeam{};
            ReportMissingSector(static_cast<int>(sounding.GetSoundingIndex()), sectorNumber, sectorCount);
            continue;
        }
        const SectorValues& sector = table[sectorNumber];
        // The travel time halved is exact, so that this is RangeInSamples's value.
        const double range = static_cast<double>(sounding.GetTwoWayTravelTime()) * halfRate;
        const std::uint8_t type = sounding.GetDetectionType();
        double v8 = range;
        if (type == 2) {
            v8 = 0.0;  // rejected
        } else if (type == 1) {
            const std::uint8_t detectionClass = sounding.GetDetectionClass();
            if (detectionClass > 6) {
                v8 = 0.0;
                if (detectionClass < 100 || detectionClass > 107)
                    ReportDetectionClass(static_cast<int>(sounding.GetSoundingIndex()),
                                         static_cast<int>(detectionClass));
            }
        }
        MultibeamBeam& e = beams[b];
        e.v0 = sector.delay;
        e.v8 = v8;
        e.v16 = sector.tilt;
        e.v24 = static_cast<double>(sounding.GetBeamAngleReRx()) * -1.0;
        e.v32 = sounding.GetReflectivity1();
        e.v40 = QualityFromFactor(sounding.GetQualityFactor());
        e.v41 = 0;
        e.v42 = sector.subArray;
        e.v43 = type == 1 ? 1 : 0;
        e.v44 = sounding.GetSoundingIndex();
    }
    // Beams the ping's soundings do not reach stay zero, said as ReadBeam says it.
    for (int b = present; b < count; ++b) {
        beams[b] = MultibeamBeam{};
        ReportBeamOutOfBounds(b, soundings.size());
    }
    return true;
}

// ---- RawMultibeam -------------------------------------------------------------------------

RawMultibeam::RawMultibeam(const MRZDatagram& datagram, const CORVTime& storedTime, bool useStoredTime,
                           const std::vector<std::string>& rawSlotIds, std::shared_ptr<const void> owner)
    : m_datagram(datagram), m_storedTime(storedTime), m_useStoredTime(useStoredTime), m_rawSlotIds(rawSlotIds),
      m_owner(std::move(owner))
{
}

std::string RawMultibeam::GetName(int) { return TransducerName(m_datagram.GetCommon()); }

SYSTEMTIME RawMultibeam::GetTime(int)
{
    return TimeOf(m_storedTime, m_useStoredTime, m_datagram.GetHeader().GetTime());
}

int RawMultibeam::GetDeviceId(int) { return m_datagram.GetHeader().GetEchoSounderId(); }

int RawMultibeam::GetPingNumber(int) { return m_datagram.GetCommon().GetPingCounter(); }

double RawMultibeam::GetValue1(int) { return m_datagram.GetPingInfo().GetSoundSpeedAtTxDepth(); }

int RawMultibeam::GetDataSize(int) { return static_cast<int>(m_datagram.GetLength()); }

const std::uint8_t* RawMultibeam::GetData(int) { return m_datagram.GetData(); }

bool RawMultibeam::IsPartial(int channel)
{
    if (channel != 0) return false;
    const std::string name = GetName(channel);
    for (const std::string& id : m_rawSlotIds)
        if (id == name) return true;
    return false;
}

// ---- RawWaterColumn -----------------------------------------------------------------------

RawWaterColumn::RawWaterColumn(const MWCDatagram& datagram, const CORVTime& storedTime, bool useStoredTime,
                               std::shared_ptr<const void> owner)
    : m_datagram(datagram), m_storedTime(storedTime), m_useStoredTime(useStoredTime), m_owner(std::move(owner))
{
}

std::string RawWaterColumn::GetName(int) { return TransducerName(m_datagram.GetCommon()); }

SYSTEMTIME RawWaterColumn::GetTime(int)
{
    return TimeOf(m_storedTime, m_useStoredTime, m_datagram.GetHeader().GetTime());
}

int RawWaterColumn::GetDeviceId(int) { return m_datagram.GetHeader().GetEchoSounderId(); }

int RawWaterColumn::GetPingNumber(int) { return m_datagram.GetCommon().GetPingCounter(); }

double RawWaterColumn::GetValue1(int) { return m_datagram.GetRxInfo().GetSoundVelocity(); }

double RawWaterColumn::GetValue2(int) { return m_datagram.GetRxInfo().GetSampleFrequency(); }

int RawWaterColumn::GetDataSize(int) { return static_cast<int>(m_datagram.GetLength()); }

const std::uint8_t* RawWaterColumn::GetData(int) { return m_datagram.GetData(); }

// ---- Motion -------------------------------------------------------------------------------

Motion::Motion(const SKMSample& sample, const CORVTime& storedTime, bool useStoredTime)
    : m_data(sample.data), m_status(sample.data.GetStatus()),
      m_time(TimeOf(storedTime, useStoredTime, sample.data.GetTime()))
{
}

// A roll, pitch or heading that cannot be true (beyond a full turn, not a
// number) is left out as the status bits leave out an invalid one.
bool Motion::HasRoll(int) { return !StatusSet(kStatusRollPitchInvalid) && IsPossibleAngle(m_data.GetRoll()); }
double Motion::GetRoll(int) { return m_data.GetRoll(); }
double Motion::GetRollStdDev(int) { return m_data.GetRollError(); }
bool Motion::HasPitch(int) { return !StatusSet(kStatusRollPitchInvalid) && IsPossibleAngle(m_data.GetPitch()); }
double Motion::GetPitch(int) { return m_data.GetPitch(); }
double Motion::GetPitchStdDev(int) { return m_data.GetPitchError(); }
bool Motion::HasHeave(int) { return !StatusSet(kStatusHeaveInvalid); }
double Motion::GetHeave(int) { return m_data.GetHeave(); }
double Motion::GetHeaveStdDev(int) { return m_data.GetHeaveError(); }

const char* Motion::NavigationChannelName(int channel)
{
    static const char* const kNames[kNavigationChannels] = {"GYRO",       "ROLL_RATE", "PITCH_RATE", "YAW_RATE",
                                                             "VELO_NORTH", "VELO_EAST", "VELO_VERT",  "ACC_NORTH",
                                                             "ACC_EAST",   "ACC_VERT"};
    if (channel < 0 || channel >= kNavigationChannels) return "";
    return kNames[channel];
}

double Motion::GetValue(int channel)
{
    switch (channel) {
    case 0: return m_data.GetHeading();
    case 1: return m_data.GetRollRate();
    case 2: return m_data.GetPitchRate();
    case 3: return m_data.GetYawRate();
    case 4: return m_data.GetVelocityNorth();
    case 5: return m_data.GetVelocityEast();
    case 6: return static_cast<double>(m_data.GetVelocityDown()) * -1.0;
    case 7: return m_data.GetAccelerationNorth();
    case 8: return m_data.GetAccelerationEast();
    case 9: return static_cast<double>(m_data.GetAccelerationDown()) * -1.0;
    default: return 0.0;
    }
}

bool Motion::NavigationValid(int channel) { return channel != 0 || IsPossibleAngle(m_data.GetHeading()); }

double Motion::GetStdDev(int channel)
{
    switch (channel) {
    case 0: {
        const double error = m_data.GetHeadingError();
        return StatusSet(kStatusHeadingInvalid) || StatusSet(kStatusHeadingReduced) ? -error : error;
    }
    case 1:
    case 2:
        if (StatusSet(kStatusRollPitchInvalid)) return -2.0;
        if (StatusSet(kStatusRollPitchReduced)) return -1.0;
        return 1.0;
    case 3:
        if (StatusSet(kStatusHeadingInvalid)) return -2.0;
        if (StatusSet(kStatusHeadingReduced)) return -1.0;
        return 1.0;
    default: return 0.0;
    }
}

// ---- Position -----------------------------------------------------------------------------

std::string Position::SentenceText(const SPODatagram& datagram)
{
    std::string text(datagram.GetPositionData().GetPositionText());
    text += "\r\n";
    return text;
}

Position::Position(const SPODatagram& datagram, const CORVTime& storedTime, bool useStoredTime)
    : m_storedTime(storedTime), m_useStoredTime(useStoredTime)
{
    CNmea0183 sentence(true);
    double latitude = 0.0, longitude = 0.0;
    m_valid = sentence.SetSentence(SentenceText(datagram)) == NMEA_SENTENCE_GGA && m_gga.Decode(sentence) != 0 &&
              m_gga.GetLatitude(latitude) && m_gga.GetLongitude(longitude);
}

double Position::GetLatitude(int)
{
    double value = 0.0;
    m_gga.GetLatitude(value);
    return value;
}

double Position::GetLongitude(int)
{
    double value = 0.0;
    m_gga.GetLongitude(value);
    return value;
}

double Position::GetHeight(int)
{
    double altitude = 0.0;
    double separation = 0.0;
    if (!m_gga.GetAltitude(altitude)) return 0.0;
    m_gga.GetGeoidSeparation(separation);
    return altitude + separation;
}

int Position::GetQuality(int)
{
    std::int32_t quality = 0;
    m_gga.GetQuality(quality);
    return quality;
}

double Position::GetDopValue(int, int)
{
    double hdop = 0.0;
    m_gga.GetHdop(hdop);
    return static_cast<float>(hdop);
}

SYSTEMTIME Position::GetTime(int)
{
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    double seconds = 0.0;
    if (m_useStoredTime || !m_gga.GetTime(hours, minutes, seconds)) return CORVTimeToSystemTime(m_storedTime);
    CORVTime time(static_cast<int>(hours), static_cast<int>(minutes), seconds);
    time.ResolveDayNear(m_storedTime);
    return CORVTimeToSystemTime(time);
}

// ---- Time ---------------------------------------------------------------------------------

std::string_view Time::ClockText(const SCLDatagram& datagram)
{
    const SCLSensorData& data = datagram.GetSensorData();
    std::string_view text = data.GetClockText();
    if (text.empty()) return text;
    // The view runs to the end of the datagram: leave out its final length
    // copy and the zero padding in front of it.
    const std::size_t textStart = data.GetOffset() + 8;
    const std::size_t tailStart = datagram.GetLength() >= 4 ? datagram.GetLength() - 4 : 0;
    text = tailStart > textStart ? text.substr(0, tailStart - textStart) : std::string_view();
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    return text;
}

SYSTEMTIME Time::GetTime() { return CORVTimeToSystemTime(m_datagram.GetHeader().GetTime()); }

std::string Time::GetText() { return std::string(ClockText(m_datagram)); }

// ---- DelayedHeave -------------------------------------------------------------------------

int DelayedHeave::GetCount() { return static_cast<int>(m_datagram.GetSamples().size()); }

bool DelayedHeave::InRange(int sample) const
{
    return sample >= 0 && static_cast<std::size_t>(sample) < m_datagram.GetSamples().size();
}

bool DelayedHeave::IsValid(int sample)
{
    if (!InRange(sample)) return false;
    return (m_datagram.GetSamples()[static_cast<std::size_t>(sample)].data.GetStatus() &
            kStatusDelayedHeaveInvalid) == 0;
}

double DelayedHeave::GetHeave(int sample)
{
    if (!InRange(sample)) return 0.0;
    return m_datagram.GetSamples()[static_cast<std::size_t>(sample)].delayedHeave.GetDelayedHeave();
}

CORVTime DelayedHeave::GetTime(int sample)
{
    if (!InRange(sample)) return CORVTime();
    const KMBinaryDelayedHeave heave = m_datagram.GetSamples()[static_cast<std::size_t>(sample)].delayedHeave;
    if (heave.GetTimeSeconds() == 0 && heave.GetTimeNanoseconds() == 0) return CORVTime();
    return heave.GetTime();
}

const std::uint8_t* DelayedHeave::GetRawSample(int sample, std::size_t& length)
{
    if (!InRange(sample)) {
        length = 0;
        return nullptr;
    }
    length = KMBinaryDelayedHeave::kSize;
    return m_datagram.GetSamples()[static_cast<std::size_t>(sample)].delayedHeave.GetData();
}

}  // namespace Orv::Decode::Kongsberg::KMALL::Translation
