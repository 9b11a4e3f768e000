#pragma once
// The AIS sentence (sentence id 2), one class per message type. Field 1 is
// the message type; the fields after it hold the message's values already
// decoded, most of them as hexadecimal numbers:
//   hex    "%X" into an int32 (eight digits give the two's-complement value),
//   hex16  the lower 16 bits of that, without sign.
// A present, readable field 1 that differs from the class's message type
// rejects the sentence (0); a missing or unreadable one does not.
//
// The ranges follow the AIS encodings: rate of turn as a signed byte with
// -128 "not available", true heading below 360, time stamp second below 60,
// positions in 1/10000 minute, names filled to 20 and call signs to 7
// characters with '@'.

#include <cstdint>
#include <string>

#include "foundation/bytes/ByteArray.h"
#include "nmea/NmeaBase.h"

// Message type 0x01, a position report.
class CNmeaAIS0x01 : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaAIS0x01)
public:
    enum : std::uint32_t {
        kField2 = 0x1,
        kField3 = 0x2,
        kField4 = 0x4,
        kField5 = 0x8,
        kField6 = 0x10,
        kField7 = 0x20,
        kField8 = 0x40,
        kField9 = 0x80,
        kField10 = 0x100,
        kField11 = 0x200,
        kField12 = 0x400,
        kField13 = 0x800,
        kField14 = 0x1000,
    };

    CNmeaAIS0x01() = default;
    ~CNmeaAIS0x01() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetField2(std::int32_t& value) const;
    // The rate of turn code, -127 to 127.
    bool GetField3(double& value) const;
    bool GetField4(std::int32_t& value) const;
    // The two positions in degrees.
    bool GetField5(double& degrees) const;
    bool GetField6(double& degrees) const;
    bool GetField7(double& value) const;
    bool GetField8(double& value) const;
    // True heading in degrees, below 360.
    bool GetField9(double& degrees) const;
    // Time stamp second, below 60.
    bool GetField10(std::int32_t& second) const;
    bool GetField11(std::int32_t& value) const;
    bool GetField12(std::int32_t& value) const;
    bool GetField13(std::int32_t& value) const;
    bool GetField14(char& value) const;

private:
    std::int32_t m_field2 = 0;
    std::int32_t m_rateOfTurn = 0;
    std::int32_t m_field4 = 0;
    double m_position1 = 0.0;
    double m_position2 = 0.0;
    double m_field7 = 0.0;
    double m_field8 = 0.0;
    double m_trueHeading = 0.0;
    std::int32_t m_timeStamp = 0;
    std::int32_t m_field11 = 0;
    std::int32_t m_field12 = 0;
    std::int32_t m_field13 = 0;
    char m_field14 = 0;
};

// Message type 0x09: a number, two characters around the message's data
// bytes (the characters of field 4) and a decimal number.
class CNmeaAIS0x09 : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaAIS0x09)
public:
    enum : std::uint32_t {
        kField2 = 0x1,
        kField3 = 0x2,
        kData = 0x4,
        kField5 = 0x8,
        kField6 = 0x10,
    };

    CNmeaAIS0x09() = default;
    ~CNmeaAIS0x09() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetField2(std::int32_t& value) const;
    bool GetField3(char& value) const;
    // data becomes a copy of the bytes.
    bool GetData(CByteArray& data) const;
    bool GetField5(char& value) const;
    bool GetField6(std::int32_t& value) const;

private:
    std::int32_t m_field2 = 0;
    char m_field3 = 0;
    CByteArray m_data;
    char m_field5 = 0;
    std::int32_t m_field6 = 0;
};

// Message type 0x0A: a date (yyyymmdd, none of the three 0) and a time
// (hhmmss, none of the three 99).
class CNmeaAIS0x0A : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaAIS0x0A)
public:
    enum : std::uint32_t {
        kDate = 0x1,
        kTime = 0x2,
    };

    CNmeaAIS0x0A() = default;
    ~CNmeaAIS0x0A() override = default;

    int Decode(CNmea0183& sentence) override;

    // False, writing nothing, without a date. With a date it writes the date
    // and then answers whether there is a time, writing it when there is.
    bool GetDateTime(std::int32_t& year, std::int32_t& month, std::int32_t& day, std::int32_t& hours,
                     std::int32_t& minutes, std::int32_t& seconds) const;

private:
    std::int32_t m_year = 0;
    std::int32_t m_month = 0;
    std::int32_t m_day = 0;
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    std::int32_t m_seconds = 0;
};

// Message type 0x0B: two numbers below 255, four hex16 / 10 values and a number.
class CNmeaAIS0x0B : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaAIS0x0B)
public:
    enum : std::uint32_t {
        kField2 = 0x1,
        kField3 = 0x2,
        kField4 = 0x4,
        kField5 = 0x8,
        kField6 = 0x10,
        kField7 = 0x20,
        kField8 = 0x40,
    };

    CNmeaAIS0x0B() = default;
    ~CNmeaAIS0x0B() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetField2(std::int32_t& value) const;
    bool GetField3(std::int32_t& value) const;
    bool GetField4(float& value) const;
    bool GetField5(float& value) const;
    bool GetField6(float& value) const;
    bool GetField7(float& value) const;
    bool GetField8(std::int32_t& value) const;

private:
    std::int32_t m_field2 = 0;
    std::int32_t m_field3 = 0;
    float m_field4 = 0.0f;
    float m_field5 = 0.0f;
    float m_field6 = 0.0f;
    float m_field7 = 0.0f;
    std::int32_t m_field8 = 0;
};

// Message type 0x0C: a character and three numbers.
class CNmeaAIS0x0C : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaAIS0x0C)
public:
    enum : std::uint32_t {
        kField2 = 0x1,
        kField3 = 0x2,
        kField4 = 0x4,
        kField5 = 0x8,
    };

    CNmeaAIS0x0C() = default;
    ~CNmeaAIS0x0C() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetField2(char& value) const;
    bool GetField3(std::int32_t& value) const;
    bool GetField4(std::int32_t& value) const;
    bool GetField5(std::int32_t& value) const;

private:
    char m_field2 = 0;
    std::int32_t m_field3 = 0;
    std::int32_t m_field4 = 0;
    std::int32_t m_field5 = 0;
};

// Message type 0x0E: a number, the name and the call sign, two numbers and
// a character. A name or call sign of fill characters only is stored but
// does not count: its bit stays clear. Fields 5 and 6 are hexadecimal like
// the other numbers of the sentence. Bit 0x8 is unused.
class CNmeaAIS0x0E : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaAIS0x0E)
public:
    enum : std::uint32_t {
        kField2 = 0x1,
        kName = 0x2,
        kCallSign = 0x4,
        kField5 = 0x10,
        kField6 = 0x20,
        kField7 = 0x40,
    };

    CNmeaAIS0x0E() = default;
    ~CNmeaAIS0x0E() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetField2(std::int32_t& value) const;
    bool GetName(std::string& name) const;
    bool GetCallSign(std::string& callSign) const;
    bool GetField5(std::int32_t& value) const;
    bool GetField6(std::int32_t& value) const;
    bool GetField7(char& value) const;

private:
    std::int32_t m_field2 = 0;
    std::string m_name;
    std::string m_callSign;
    std::int32_t m_field5 = 0;
    std::int32_t m_field6 = 0;
    char m_field7 = 0;
};
