#pragma once
// CBaseDecoder: the base of the decoders that turn one buffered device
// message into observations read through the driver core's decoder
// interfaces. Callers Reset, load exactly one message with AppendData, call
// Decode with the reception time, then read the results through the
// interfaces the concrete decoder implements, until the next Reset or Decode.
//
// CTerminatedDecoder narrows it to text messages that end in a terminator
// byte.

#include "foundation/bytes/ByteArray.h"
#include "platform/SystemTime.h"

#include <cstdint>

class CBaseDecoder {
public:
    CBaseDecoder() = default;
    virtual ~CBaseDecoder() = default;
    CBaseDecoder(const CBaseDecoder&) = delete;
    CBaseDecoder& operator=(const CBaseDecoder&) = delete;

    // Decoded false, buffer emptied. Decoders that keep values clear them too.
    virtual void Reset();
    // The decoder's state to the diagnostic trace.
    virtual void Dump();
    // Decodes the buffered message. Implementations copy `time` into m_time
    // before anything else, so the stamp stays even when decoding fails.
    // useMessageTime asks a decoder whose message carries a time of day to
    // put it into the stamp's hour to millisecond fields.
    virtual bool Decode(SYSTEMTIME& time, bool useMessageTime) = 0;
    // A yes/no query that no caller asks; every decoder answers false.
    virtual bool Query() = 0;

    // Appends the bytes and returns the new buffer size; null data or a
    // length of 0 or less appends nothing.
    int AppendData(const void* data, int length);

    const CByteArray& GetBuffer() const { return m_buffer; }
    bool IsDecoded() const { return m_decoded; }
    const SYSTEMTIME& GetTimeStamp() const { return m_time; }

protected:
    bool m_decoded = false;
    CByteArray m_buffer;
    SYSTEMTIME m_time{};
};

class CTerminatedDecoder : public CBaseDecoder {
public:
    // The byte that ends a message (line feed for every text decoder here).
    virtual std::uint8_t GetTerminator() = 0;
};
