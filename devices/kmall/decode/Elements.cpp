/*
 * Holds the out-of-line parts of the element views: time conversion, the shared failure path, the
 * sizing of a water column beam and the two sensor texts. The texts are views into the datagram's
 * bytes, not copies.
 */
#include "devices/kmall/decode/Elements.h"

namespace Orv::Decode::Kongsberg::KMALL {

CORVTime MakeUnixTime(std::uint32_t seconds, std::uint32_t nanoseconds)
{
    // Day and seconds of day apart, so that the nanoseconds keep their
    // precision next to a large count of seconds.
    MjdTime record;
    record.day = static_cast<std::int32_t>(seconds / 86400u) + CORVTime::kUnixEpochMjd;
    record.seconds = static_cast<double>(seconds % 86400u) + static_cast<double>(nanoseconds) / 1e9;
    CORVTime time(record);
    // Nanoseconds of 1e9 or more can reach the next day: 86399 s with 1000000000 ns gives 86400.
    if (time.GetSeconds() >= CORVTime::kSecondsPerDay) time.Normalise();
    return time;
}

void Element::Insufficient(const char* name)
{
    throw ParseError(std::string("Insufficient data to parse ") + name + " object");
}

WaterColumnRxBeamData::WaterColumnRxBeamData(const std::uint8_t* datagram, std::size_t length, std::size_t offset,
                                             std::uint8_t bytesPerBeamEntry, std::uint8_t phaseFlag)
    : Element(datagram, length, offset, kSize, "WaterColumnRxBeamData")
{
    const std::size_t samples = GetNumSamples();
    m_size = BytesPerSample(phaseFlag) * samples + bytesPerBeamEntry;
    // The base constructor has checked 16 bytes only; this covers the samples too.
    if (m_available < m_size)
        throw ParseError("Insufficient data to parse all (" + std::to_string(samples) +
                         ") samples in WaterColumnRxBeamData object. Size of data is " +
                         std::to_string(m_available) + " bytes");
}

std::string_view SensorPositionData::GetPositionText() const
{
    // The constructor accepts 42 bytes, so without this test the subtraction below could wrap.
    // With 50 bytes available the text has 6 characters.
    if (m_available < 44) return {};
    return std::string_view(reinterpret_cast<const char*>(m_data) + 40, m_available - 44);
}

std::string_view SCLSensorData::GetClockText() const
{
    if (m_available < 8) return {};
    return std::string_view(reinterpret_cast<const char*>(m_data) + 8, m_available - 8);
}

}  // namespace Orv::Decode::Kongsberg::KMALL
