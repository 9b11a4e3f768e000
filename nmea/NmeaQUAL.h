#pragma once
// QUAL, a quality sentence in two talker forms. The proprietary form ('$P'
// and its code) carries A, B, C in fields 2 to 4 and D in field 5; the "GQ"
// form carries D, E, A, B, C, F, G in fields 1 to 7. Any other talker reads
// nothing and still answers 1.
//
// No sentence id: the caller picks this class by the code.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaQUAL : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaQUAL)
public:
    enum : std::uint32_t {
        kValueA = 0x1,
        kValueB = 0x2,
        kValueC = 0x4,
        kValueD = 0x8,
        kValueE = 0x10,
        kValueF = 0x20,
        kValueG = 0x40,
    };

    CNmeaQUAL() = default;
    ~CNmeaQUAL() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetValueA(double& value) const;
    bool GetValueB(double& value) const;
    bool GetValueC(double& value) const;
    bool GetValueD(std::int32_t& value) const;
    bool GetValueE(double& value) const;
    bool GetValueF(std::int32_t& value) const;
    bool GetValueG(double& value) const;

private:
    double m_valueB = 0.0;
    double m_valueA = 0.0;
    double m_valueC = 0.0;
    std::int32_t m_valueD = 0;
    double m_valueE = 0.0;
    double m_valueG = 0.0;
    std::int32_t m_valueF = 0;
};
