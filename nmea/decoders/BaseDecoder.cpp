/*
 * Keeps the state the decoders share: the message bytes, the decoded mark and the time stamp.
 */
#include "nmea/decoders/BaseDecoder.h"

#include "foundation/system/SystemInfo.h"

#include <limits>

void CBaseDecoder::Reset()
{
    // m_time is left alone, so the old stamp stays readable until a Decode replaces it.
    m_decoded = false;
    m_buffer.clear();
}

void CBaseDecoder::Dump()
{
    TraceMessage("CBaseDecoder: decoded %d, %zu bytes, %04u-%02u-%02u %02u:%02u:%02u.%03u\n", m_decoded ? 1 : 0,
                 m_buffer.size(), m_time.wYear, m_time.wMonth, m_time.wDay, m_time.wHour, m_time.wMinute,
                 m_time.wSecond, m_time.wMilliseconds);
}

int CBaseDecoder::AppendData(const void* data, int length)
{
    // The length is checked before the cast, since a negative int would become a huge size_t.
    // Calls add up: 5 bytes after 10 return 15, and a null pointer then returns 15 again.
    if (data != nullptr && length > 0) AppendToByteArray(m_buffer, data, static_cast<std::size_t>(length));
    // The buffer holds one message; a size beyond int is not one.
    return m_buffer.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(m_buffer.size());
}
