#pragma once
// CNmeaGGAEx: a GGA sentence as a position decoder, with the error
// statistics of a matching GST sentence. The sentence is decoded by the
// sentence class (Decode with a CNmea0183); the decoder's Decode only stamps
// the time and fails when the GGA carried no time of day. The byte buffer of
// the decoder base is not used.
//
// Through IPosObsDecoder there is one channel whatever the index, valid only
// when the sentence held a latitude and a longitude (a GGA without a fix has
// no position, not one at 0/0); other values the sentence lacked read 0. GetTime answers the stamped time, GetFixTime the
// interface's own time, which stays all zero. The sentence's getters share
// names with the interface's: call them through a CNmeaGGA reference.

#include "driver/channels/DecoderInterfaces.h"
#include "nmea/NmeaGGA.h"
#include "nmea/NmeaGST.h"
#include "nmea/decoders/BaseDecoder.h"

class CNmeaGGAEx : public CNmeaGGA, public CTerminatedDecoder, public IPosObsDecoder {
public:
    CNmeaGGAEx() = default;
    ~CNmeaGGAEx() override = default;

    using CNmeaGGA::Decode;
    // Copies `time`; with useMessageTime its hour to millisecond fields become
    // the GGA time's. False when the GGA has no time.
    bool Decode(SYSTEMTIME& time, bool useMessageTime) override;
    // Decode, then the GST statistics when the GST's time equals the GGA's
    // exactly (false otherwise); a GST without time changes nothing, a value
    // the GST lacks leaves its member as it was.
    bool DecodeWithGst(SYSTEMTIME& time, bool useMessageTime, const CNmeaGST& gst);
    // Also clears the statistics.
    void Reset() override;
    // The class library's dump of the sentence stays beside the decoder's.
    using Orv::ObjectRoot::Dump;
    void Dump() override;
    bool Query() override { return false; }
    std::uint8_t GetTerminator() override { return 10; }

    // IPosObsDecoder.
    int GetCount() override { return 1; }
    bool IsValid(int) override;
    std::string GetName(int) override { return "0"; }
    bool HasGeographic(int) override { return true; }
    double GetLatitude(int) override;
    double GetLongitude(int) override;
    double GetHeight(int) override;
    bool HasGrid(int) override { return false; }
    double GetEasting(int) override { return 0.0; }
    double GetNorthing(int) override { return 0.0; }
    bool HasCoordinate3(int) override { return false; }
    double GetCoordinate3X(int) override { return 0.0; }
    double GetCoordinate3Y(int) override { return 0.0; }
    double GetCoordinate3Z(int) override { return 0.0; }
    int GetQuality(int) override;
    double Get3dStdDev(int) override { return m_rangeRms; }
    double GetAgeOfCorrections(int) override;
    double GetLatitudeStdDev(int) override { return m_latitudeError; }
    double GetLongitudeStdDev(int) override { return m_longitudeError; }
    double GetHeightStdDev(int) override { return m_heightError; }
    double GetSemiMajor(int) override { return m_semiMajorError; }
    double GetSemiMinor(int) override { return m_semiMinorError; }
    double GetOrientation(int) override { return m_errorOrientation; }
    int GetSatelliteCount(int) override;
    // The sentence lists no ids: k + 1 for the first GetSatelliteCount.
    int GetSatelliteId(int, int k) override;
    // HDOP at k = 0 only.
    int GetDopType(int, int k) override { return k == 0 ? 2 : -1; }
    double GetDopValue(int, int k) override;
    int GetReferenceStationId(int, int k) override;
    SYSTEMTIME GetTime(int) override { return CBaseDecoder::m_time; }
    using CNmeaGGA::GetTime;

private:
    bool StampTime(const SYSTEMTIME& time, bool useMessageTime);

    double m_rangeRms = 0.0;
    double m_semiMajorError = 0.0;
    double m_semiMinorError = 0.0;
    double m_errorOrientation = 0.0;
    double m_latitudeError = 0.0;
    double m_longitudeError = 0.0;
    double m_heightError = 0.0;
};
