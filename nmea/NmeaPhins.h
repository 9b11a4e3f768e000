#pragma once
// The "$PIXSE" sentences of an inertial navigation system: attitude and
// heave, position, speed, the three standard-deviation sentences and the
// status. Field 1 is the sub-identifier (ATITUD, POSITI, ...); these classes
// do not look at it, the caller picks the class. Fields 2 to 4 are the values.

#include <cstdint>

#include "nmea/NmeaBase.h"

// Attitude ("$PIXSE,ATITUD,roll,pitch") and heave ("$PIXSE,HEAVE_,a,b,heave").
// Roll and pitch have bits and last one sentence; the heave has an indicator
// of its own that persists until a later heave sentence replaces the value.
class CNmeaPhinsATT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaPhinsATT)
public:
    enum : std::uint32_t {
        kRoll = 0x1,
        kPitch = 0x2,
    };

    CNmeaPhinsATT() = default;
    ~CNmeaPhinsATT() override = default;

    // A heave sentence (the text begins "$PIXSE,HEAVE_") answers 0 unless its
    // fields 1 to 3 all hold text; any other sentence is read as attitude.
    int Decode(CNmea0183& sentence) override;
    // A heave sentence alone: no prefix or checksum test, flags kept.
    int DecodeHeave(CNmea0183& sentence);

    bool GetRoll(double& degrees) const;
    bool GetPitch(double& degrees) const;
    bool GetHeave(double& metres) const;

private:
    double m_roll = 0.0;
    double m_pitch = 0.0;
    double m_heave = 0.0;
    std::int32_t m_heavePresent = 0;
};

// Three doubles of fields 2 to 4, "%lf" each, bits 0x1, 0x2, 0x4.
class CNmeaPhinsTriple : public CNmeaBase {
public:
    enum : std::uint32_t {
        kFirst = 0x1,
        kSecond = 0x2,
        kThird = 0x4,
    };

    int Decode(CNmea0183& sentence) override;

protected:
    CNmeaPhinsTriple() = default;

    double m_values[3] = {};
};

// "$PIXSE,POSITI,latitude,longitude,altitude".
class CNmeaPhinsPOS : public CNmeaPhinsTriple {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaPhinsPOS)
public:
    enum : std::uint32_t { kLatitude = kFirst, kLongitude = kSecond, kAltitude = kThird };

    CNmeaPhinsPOS() = default;
    ~CNmeaPhinsPOS() override = default;

    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    bool GetAltitude(double& metres) const;
};

// "$PIXSE,SPEED_,..." with the three speed components in the order sent.
class CNmeaPhinsSPD : public CNmeaPhinsTriple {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaPhinsSPD)
public:
    CNmeaPhinsSPD() = default;
    ~CNmeaPhinsSPD() override = default;

    bool GetSpeed1(double& speed) const;
    bool GetSpeed2(double& speed) const;
    bool GetSpeed3(double& speed) const;
};

// "$PIXSE,STDPOS,...": standard deviations of the three position values,
// kept as doubles and handed out in single precision.
class CNmeaPhinsSTDPOS : public CNmeaPhinsTriple {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaPhinsSTDPOS)
public:
    CNmeaPhinsSTDPOS() = default;
    ~CNmeaPhinsSTDPOS() override = default;

    bool GetLatitudeSigma(float& metres) const;
    bool GetLongitudeSigma(float& metres) const;
    bool GetAltitudeSigma(float& metres) const;
};

// Three floats of fields 2 to 4, "%f" each, bits 0x1, 0x2, 0x4.
class CNmeaPhinsFloatTriple : public CNmeaBase {
public:
    enum : std::uint32_t {
        kFirst = 0x1,
        kSecond = 0x2,
        kThird = 0x4,
    };

    int Decode(CNmea0183& sentence) override;

protected:
    CNmeaPhinsFloatTriple() = default;

    float m_values[3] = {0.0f, 0.0f, 0.0f};
};

// "$PIXSE,STDSPD,...": standard deviations of the three speed components.
class CNmeaPhinsSTDSPD : public CNmeaPhinsFloatTriple {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaPhinsSTDSPD)
public:
    CNmeaPhinsSTDSPD() = default;
    ~CNmeaPhinsSTDSPD() override = default;

    bool GetSpeedSigma1(float& sigma) const;
    bool GetSpeedSigma2(float& sigma) const;
    bool GetSpeedSigma3(float& sigma) const;
};

// "$PIXSE,STDHRP,...": standard deviations of heading, roll and pitch.
class CNmeaPhinsSTDHRP : public CNmeaPhinsFloatTriple {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaPhinsSTDHRP)
public:
    CNmeaPhinsSTDHRP() = default;
    ~CNmeaPhinsSTDHRP() override = default;

    bool GetHeadingSigma(float& degrees) const;
    bool GetRollSigma(float& degrees) const;
    bool GetPitchSigma(float& degrees) const;
};

// "$PIXSE,...,word": the status word of field 2, hexadecimal. It has no
// presence bit: an empty or unreadable field leaves the word as it was.
class CNmeaPhinsSTATUS : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaPhinsSTATUS)
public:
    CNmeaPhinsSTATUS() = default;
    ~CNmeaPhinsSTATUS() override = default;

    int Decode(CNmea0183& sentence) override;

    std::uint32_t GetStatusWord() const { return m_statusWord; }

private:
    std::uint32_t m_statusWord = 0;
};
