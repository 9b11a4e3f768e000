#pragma once
// RRT, a route report: a message kind, three texts of at most 30, 20 and 10
// characters and two states.
//
// Unlike the other sentence classes RRT keeps no presence bits (its flag word
// stays 0): a field that is empty leaves its member as it was, and the
// getters answer the members directly. Texts longer than their width, read
// or set, are cut to it.
//
// Message kind: 1 'A', 2 'Q', 0 any other (written 'M'). First state: 1 'A',
// 2 'E', 0 any other (written empty). Second state: 1 'A', 2 'V', 3 'P',
// 4 'N', 0 any other (written empty).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nmea/NmeaBase.h"

class CNmeaRRT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaRRT)
public:
    static constexpr std::size_t kFirstTextWidth = 30;
    static constexpr std::size_t kSecondTextWidth = 20;
    static constexpr std::size_t kThirdTextWidth = 10;

    CNmeaRRT() = default;
    ~CNmeaRRT() override = default;

    int Decode(CNmea0183& sentence) override;
    // "$<talker>RRT,k,text1,text2,text3,s1,s2" with its checksum and CR LF.
    virtual std::string Format(const std::string& talker) const;

    void SetFirstText(std::string_view text);
    void SetSecondText(std::string_view text);
    void SetThirdText(std::string_view text);
    void Set(std::int32_t messageKind, std::string_view firstText, std::string_view secondText,
             std::string_view thirdText, std::int32_t firstState, std::int32_t secondState);

    std::int32_t GetMessageKind() const { return m_messageKind; }
    const std::string& GetFirstText() const { return m_firstText; }
    const std::string& GetSecondText() const { return m_secondText; }
    const std::string& GetThirdText() const { return m_thirdText; }
    std::int32_t GetFirstState() const { return m_firstState; }
    std::int32_t GetSecondState() const { return m_secondState; }

private:
    std::int32_t m_messageKind = 0;
    std::string m_firstText;
    std::string m_secondText;
    std::string m_thirdText;
    std::int32_t m_firstState = 0;
    std::int32_t m_secondState = 0;
};
