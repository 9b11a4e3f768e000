#pragma once
// TXT, text message: two numbers (the count of messages and this message's
// number) and the text of field 3.
//
// No sentence id: the caller picks this class by the code.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

class CNmeaTXT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaTXT)
public:
    enum : std::uint32_t {
        kMessageCount = 0x1,
        kMessageNumber = 0x2,
        kMessageText = 0x4,
    };

    CNmeaTXT() = default;
    ~CNmeaTXT() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetMessageCount(std::int32_t& count) const;
    bool GetMessageNumber(std::int32_t& number) const;
    bool GetMessageText(std::string& text) const;

private:
    std::int32_t m_messageCount = 0;
    std::int32_t m_messageNumber = 0;
    std::string m_messageText;
};
