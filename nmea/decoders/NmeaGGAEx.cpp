/*
 * Presents an already decoded GGA sentence through the position interface, optionally with error
 * figures from a GST sentence. The sentence has to be decoded first; the decoder's own Decode then
 * sets the stamp, and DecodeWithGst adds the statistics. Position, quality and the like are
 * fetched from the sentence on each call, while the error figures are copies held in members until
 * they are overwritten or Reset.
 */
#include "nmea/decoders/NmeaGGAEx.h"

#include "foundation/system/SystemInfo.h"
#include "nmea/decoders/SentenceTime.h"

namespace {

// Taking a CNmeaGGA member pointer selects the sentence's getter over the interface's getter of
// the same name. T is named by the caller, as it cannot be deduced from the arguments.
template <class T, class Getter>
T ValueOr0(const CNmeaGGA& gga, Getter getter)
{
    T value{};
    return (gga.*getter)(value) ? value : T{};
}

}  // namespace

bool CNmeaGGAEx::StampTime(const SYSTEMTIME& time, bool useMessageTime)
{
    CBaseDecoder::m_time = time;
    std::int32_t hours = 0, minutes = 0;
    double seconds = 0.0;
    m_decoded = CNmeaGGA::GetTime(hours, minutes, seconds);
    if (!m_decoded) return false;
    // Only the time of day is replaced; the date stays that of the reception time. Received at
    // 12:00:01.200 with a GGA time of 11:59:59.5, the stamp reads 11:59:59.500.
    if (useMessageTime) {
        SYSTEMTIME& t = CBaseDecoder::m_time;
        t.wHour = static_cast<std::uint16_t>(hours);
        t.wMinute = static_cast<std::uint16_t>(minutes);
        Orv::Nmea::SplitSeconds(seconds, t.wSecond, t.wMilliseconds);
    }
    return true;
}

bool CNmeaGGAEx::Decode(SYSTEMTIME& time, bool useMessageTime) { return StampTime(time, useMessageTime); }

bool CNmeaGGAEx::DecodeWithGst(SYSTEMTIME& time, bool useMessageTime, const CNmeaGST& gst)
{
    if (!StampTime(time, useMessageTime)) return false;
    std::int32_t gstHours = 0, gstMinutes = 0;
    double gstSeconds = 0.0;
    if (!gst.GetTime(gstHours, gstMinutes, gstSeconds)) return true;
    std::int32_t hours = 0, minutes = 0;
    double seconds = 0.0;
    // The sentence's time is fetched again because the stamp may hold the reception time instead.
    // The comparison has no tolerance: 15.00 matches 15.0, but 15.01 does not.
    CNmeaGGA::GetTime(hours, minutes, seconds);
    // The stamp and m_decoded are already set by now, so a mismatch shows in the return value
    // alone.
    if (gstHours != hours || gstMinutes != minutes || gstSeconds != seconds) return false;
    gst.GetRangeRms(m_rangeRms);
    gst.GetSemiMajorSigma(m_semiMajorError);
    gst.GetSemiMinorSigma(m_semiMinorError);
    gst.GetSemiMajorOrientation(m_errorOrientation);
    gst.GetLatitudeSigma(m_latitudeError);
    gst.GetLongitudeSigma(m_longitudeError);
    gst.GetAltitudeSigma(m_heightError);
    return true;
}

void CNmeaGGAEx::Reset()
{
    // This clears the decoder side; the GGA fields keep their bits, and the position getters go on
    // answering from the last sentence.
    CTerminatedDecoder::Reset();
    m_rangeRms = m_semiMajorError = m_semiMinorError = m_errorOrientation = 0.0;
    m_latitudeError = m_longitudeError = m_heightError = 0.0;
}

void CNmeaGGAEx::Dump() { TraceMessage("CNmeaGGAEx::Dump\n"); }

bool CNmeaGGAEx::IsValid(int) { return HasField(kLatitude) && HasField(kLongitude); }

double CNmeaGGAEx::GetLatitude(int) { return ValueOr0<double>(*this, &CNmeaGGA::GetLatitude); }
double CNmeaGGAEx::GetLongitude(int) { return ValueOr0<double>(*this, &CNmeaGGA::GetLongitude); }
// Height above the ellipsoid, not the sentence's altitude figure.
double CNmeaGGAEx::GetHeight(int) { return ValueOr0<double>(*this, &CNmeaGGA::GetEllipsoidHeight); }
int CNmeaGGAEx::GetQuality(int) { return ValueOr0<std::int32_t>(*this, &CNmeaGGA::GetQuality); }
double CNmeaGGAEx::GetAgeOfCorrections(int) { return ValueOr0<double>(*this, &CNmeaGGA::GetDifferentialAge); }
int CNmeaGGAEx::GetSatelliteCount(int) { return ValueOr0<std::int32_t>(*this, &CNmeaGGA::GetSatellites); }

// With 8 satellites, k from 0 to 7 gives 1 to 8; a k of 8 or -1 gives 0.
int CNmeaGGAEx::GetSatelliteId(int channel, int k) { return k >= 0 && k < GetSatelliteCount(channel) ? k + 1 : 0; }

double CNmeaGGAEx::GetDopValue(int, int k)
{
    // Passing through float limits the precision: an HDOP of 0.9 comes back as about 0.89999998,
    // so do not compare it for equality with a double.
    return k == 0 ? static_cast<double>(static_cast<float>(ValueOr0<double>(*this, &CNmeaGGA::GetHdop))) : 0.0;
}

int CNmeaGGAEx::GetReferenceStationId(int, int k)
{
    return k == 0 ? ValueOr0<std::int32_t>(*this, &CNmeaGGA::GetStationId) : 0;
}
