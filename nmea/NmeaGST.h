#pragma once
// GST, pseudorange error statistics: time, RMS of the range inputs, the
// standard deviations of the error ellipse's axes and its orientation, and
// the standard deviations of latitude, longitude and altitude.
//
// Decode answers 0 when the time field is shorter than five characters or the
// RMS field is empty (the time bit may then be set); otherwise 1.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaGST : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaGST)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kRangeRms = 0x2,
        kSemiMajorSigma = 0x4,
        kSemiMinorSigma = 0x8,
        kSemiMajorOrientation = 0x10,
        kLatitudeSigma = 0x20,
        kLongitudeSigma = 0x40,
        kAltitudeSigma = 0x80,
    };

    CNmeaGST() = default;
    ~CNmeaGST() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetRangeRms(double& value) const;
    bool GetSemiMajorSigma(double& value) const;
    bool GetSemiMinorSigma(double& value) const;
    bool GetSemiMajorOrientation(double& value) const;
    bool GetLatitudeSigma(double& value) const;
    bool GetLongitudeSigma(double& value) const;
    bool GetAltitudeSigma(double& value) const;

private:
    static constexpr int kValues = 7;

    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    // RMS, semi-major, semi-minor, orientation, latitude, longitude, altitude:
    // the order of the fields and of the bits 0x2 to 0x80.
    double m_values[kValues] = {0, 0, 0, 0, 0, 0, 0};
};
