#pragma once
// Device report sentences: the CP family of the AUX sentence (identity,
// MMSI, battery, HTT), the NDR sentence and the PSAT family (HPR attitude
// and the VDBG debug record). Text comparisons are case-sensitive unless a
// class says otherwise.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

// Which CP sentence field 1 names: "MMSI", "BAT", "BAT2" or "HTT". Any other
// text leaves the kind as it was; an empty field 1 answers 0.
class CNmeaNavicomCP : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaNavicomCP)
public:
    enum Kind : std::int32_t { kNone = -1, kMmsi = 0, kBattery = 1, kBattery2 = 2, kHtt = 3 };

    CNmeaNavicomCP() = default;
    ~CNmeaNavicomCP() override = default;

    int Decode(CNmea0183& sentence) override;

    std::int32_t GetKind() const { return m_kind; }

private:
    std::int32_t m_kind = kNone;
};

// "AUX,MMSI,<number>": field 1 "MMSI" in any letter case; the number is read
// as atoi does (text that is no number is 0).
class CNmeaNavicomCPMMSI : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaNavicomCPMMSI)
public:
    enum : std::uint32_t { kMmsi = 0x1 };

    CNmeaNavicomCPMMSI() = default;
    ~CNmeaNavicomCPMMSI() override = default;

    int Decode(CNmea0183& sentence) override;
    // "$<talker>AUX,MMSI,<mmsi>" with its checksum and CR LF.
    virtual std::string Format(const std::string& talker) const;

    bool GetMmsi(std::int32_t& mmsi) const;

private:
    std::int32_t m_mmsi = 0;
};

// "AUX,BAT,<value>": 0 unless fields 1 and 2 hold text. The value has bit 0x2.
class CNmeaNavicomCPBAT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaNavicomCPBAT)
public:
    enum : std::uint32_t { kBattery = 0x2 };

    CNmeaNavicomCPBAT() = default;
    ~CNmeaNavicomCPBAT() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetBattery(double& value) const;

private:
    double m_battery = 0.0;
};

// "AUX,HTT,<value>": 0 unless field 1 holds text.
class CNmeaNavicomCPHTT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaNavicomCPHTT)
public:
    enum : std::uint32_t { kHtt = 0x1 };

    CNmeaNavicomCPHTT() = default;
    ~CNmeaNavicomCPHTT() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetHtt(std::int32_t& value) const;

private:
    std::int32_t m_htt = 0;
};

// "$PNDR,<name>,YES" takes the name; "$PNDR,NO" alone sets the "NO"
// indicator, which no later sentence clears. Both set bit 0x1; any other
// second field changes nothing.
class CNmeaNavicomPNDR : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaNavicomPNDR)
public:
    enum : std::uint32_t { kName = 0x1 };

    CNmeaNavicomPNDR() = default;
    ~CNmeaNavicomPNDR() override = default;

    int Decode(CNmea0183& sentence) override;
    // "$PNDR,<name>" with the stored name, its checksum and CR LF.
    virtual std::string Format() const;

    bool GetName(std::string& name) const;
    bool GetNoIndicator() const { return m_no; }

private:
    std::string m_name;
    bool m_no = false;
};

// The PSAT sentences; field 1 names the kind.
class CNmeaNavicomPSAT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaNavicomPSAT)
public:
    enum Kind : std::int32_t { kUnknown = 0, kPitchRoll = 1, kDebug = 2 };

    ~CNmeaNavicomPSAT() override = default;

    // From field 1, without a checksum test: "HPR" 1, "VDBG" 2, else 0.
    static std::int32_t Identify(const CNmea0183& sentence);

    std::int32_t GetKind() const { return m_kind; }

protected:
    explicit CNmeaNavicomPSAT(std::int32_t kind) : m_kind(kind) {}

    std::int32_t m_kind;
};

// "$PSAT,HPR,hhmmss.ss,heading,pitch,roll,type": a missing type is 'X'.
class CNmeaNavicomPitchRoll : public CNmeaNavicomPSAT {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaNavicomPitchRoll)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kHeading = 0x2,
        kPitch = 0x4,
        kRoll = 0x8,
        kType = 0x10,
    };

    CNmeaNavicomPitchRoll() : CNmeaNavicomPSAT(kPitchRoll) {}
    ~CNmeaNavicomPitchRoll() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hour, std::int32_t& minute, double& seconds) const;
    bool GetHeading(double& degrees) const;
    bool GetPitch(double& degrees) const;
    bool GetRoll(double& degrees) const;
    bool GetType(char& type) const;

private:
    std::int32_t m_hour = 0;
    std::int32_t m_minute = 0;
    double m_seconds = 0.0;
    double m_heading = 0.0;
    double m_pitch = 0.0;
    double m_roll = 0.0;
    char m_type = 'X';
};

// "$PSAT,VDBG,...": the debug record of thirty fields. The unit letters of
// fields 8, 21 and 27 must be 'H', 'W' and 'G' when present: another letter
// answers 0, keeping what was read before it. The twelve ints of fields 9
// to 20 and the three of fields 24 to 26 each share one bit, set only when
// all of them read.
class CNmeaNavicomDebug : public CNmeaNavicomPSAT {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaNavicomDebug)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kField3 = 0x2,
        kField4 = 0x4,
        kField5 = 0x8,
        kField6 = 0x10,
        kField7 = 0x20,
        kFields9To20 = 0x40,
        kField22 = 0x80,
        kField23 = 0x100,
        kFields24To26 = 0x200,
        kField28 = 0x400,
        kField29 = 0x800,
        kField30 = 0x1000,
    };
    static constexpr int kMiddleCount = 12;

    CNmeaNavicomDebug() : CNmeaNavicomPSAT(kDebug) {}
    ~CNmeaNavicomDebug() override = default;

    int Decode(CNmea0183& sentence) override;

    // Field 2 is the time of day in tenths of a second.
    bool GetTimeSeconds(double& seconds) const;
    bool GetTimeOfDay(std::int32_t& hour, std::int32_t& minute, double& seconds) const;
    bool GetField3(double& value) const;
    bool GetField4(double& value) const;
    bool GetField5(double& value) const;
    bool GetField6(char& value) const;
    bool GetField7(std::int32_t& value) const;
    // One of the twelve ints of fields 9 to 20, by index 0 to 11.
    bool GetField9To20(int index, std::int32_t& value) const;
    bool GetField22(std::int32_t& value) const;
    bool GetField23(double& value) const;
    bool GetFields24To26(std::int32_t& first, std::int32_t& second, std::int32_t& third) const;
    bool GetField28(std::int32_t& value) const;
    bool GetField29(std::int32_t& value) const;
    bool GetField30(std::int32_t& value) const;

private:
    std::int32_t m_tenths = 0;
    double m_field3 = 0.0;
    double m_field4 = 0.0;
    double m_field5 = 0.0;
    char m_field6 = 0;
    std::int32_t m_field7 = 0;
    std::int32_t m_middle[kMiddleCount] = {};
    std::int32_t m_field22 = 0;
    double m_field23 = 0.0;
    std::int32_t m_fields24To26[3] = {};
    std::int32_t m_field28 = 0;
    std::int32_t m_field29 = 0;
    std::int32_t m_field30 = 0;
};
