#include "nmea/decoders/TSSxAuto.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/StringUtils.h"

#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t kColonLength = 27;  // ':', 24 characters, CR, LF

// A decimal number with optional leading blanks and sign; reading stops at
// the first other character. No exponents, no hexadecimal form, no "inf" or
// "nan": a sensor line must not smuggle those into a value.
bool ReadDecimal(std::string_view text, double& value)
{
    return Orv::read_decimal(text.data(), text.data() + text.size(), value, false) != nullptr;
}

// Five characters from `at`, in hundredths; a field without a number is 0.
double Field(const std::string& line, std::size_t at)
{
    double value = 0.0;
    return ReadDecimal(std::string_view(line).substr(at, 5), value) ? value * 0.01 : 0.0;
}

}  // namespace

void CTSSxAuto::Reset()
{
    CBaseDecoder::Reset();
    m_format = None;
    m_heading = 0.0;
    m_heave = 0.0;
    m_firstStatus = 0;
    m_roll = 0.0;
    m_pitch = 0.0;
    m_secondStatus = 0;
}

int CTSSxAuto::AutoDetectFormat(const std::string& line)
{
    if (line.empty() || (line.front() != '$' && line.front() != ':')) {
        TraceMessage("E: Invalid message, not starting with : or $\n");
        return None;
    }
    if (static_cast<std::uint8_t>(line.back()) != GetTerminator()) {
        TraceMessage("E: No <LF> found at end of data, abort decoding\n");
        return None;
    }
    if (line.front() == '$') {
        if (line.size() >= 6 && line.compare(3, 3, "HDT") == 0) return Hdt;
        TraceMessage("other NMEA message, not what we need\n");
        return None;
    }
    if (line.size() < kColonLength) {
        TraceMessage("E: Incorrect Length, shold be %d but is %d\n", static_cast<int>(kColonLength),
                     static_cast<int>(line.size()));
        return None;
    }
    return line[6] == ' ' ? HeadingString : Tss1;
}

bool CTSSxAuto::Decode(SYSTEMTIME& time, bool /*useMessageTime: no format carries a time*/)
{
    m_decoded = false;
    const std::string line(m_buffer.begin(), m_buffer.end());
    m_format = AutoDetectFormat(line);
    m_time = time;

    bool result = false;
    switch (m_format) {
    case Tss1:
        m_heading = 0.0;
        m_heave = Field(line, 8);
        m_roll = Field(line, 14);
        m_pitch = Field(line, 20);
        m_firstStatus = (line[13] == 'F' || line[13] == ' ') ? 1 : 0;
        result = true;
        break;
    case HeadingString:
        m_heading = Field(line, 1);
        m_heave = Field(line, 7);
        m_roll = Field(line, 13);
        m_pitch = Field(line, 19);
        m_firstStatus = line[12] == 'F' ? 1 : 0;
        m_secondStatus = line[24] == 'F' ? 1 : 0;
        TraceMessage("Hdg: %.2lf, R: %.2lf, P: %.2lf, H: %.2lf, Status: %c %c\n", m_heading, m_roll, m_pitch, m_heave,
                     line[12], line[24]);
        // Five digits of hundredths reach 999.99: more than a heading can be.
        result = IsPossibleAngle(m_heading);
        break;
    case Hdt: {
        m_heading = 0.0;
        const std::size_t first = line.find(',');
        const std::size_t second = first == std::string::npos ? std::string::npos : line.find(',', first + 1);
        // A heading that is no number, or only begins with one ("1e307" is
        // not 1), is refused, not taken as 0; exponents are read as the HDT
        // sentence class reads them.
        double heading = 0.0;
        const std::string_view field =
            second == std::string::npos ? std::string_view() : std::string_view(line).substr(first + 1, second - first - 1);
        if (second != std::string::npos &&
            Orv::read_decimal(field.data(), field.data() + field.size(), heading, true) == field.data() + field.size() &&
            IsPossibleAngle(heading)) {
            m_heading = heading;
            result = true;
        }
        m_heave = 0.0;
        m_roll = 0.0;
        m_pitch = 0.0;
        m_secondStatus = 0;
        break;
    }
    default: TraceMessage("E: Unsupported format found, abort decoding\n"); break;
    }
    m_decoded = result;
    return result;
}
