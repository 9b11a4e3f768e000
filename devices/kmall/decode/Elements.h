#pragma once
// Views over the elements of a KMALL datagram. An element keeps where its
// bytes start inside the datagram and how many bytes are available from
// there to the end of the datagram (its final length copy included); nothing
// is copied, so the datagram's bytes must outlive every view over them.
//
// Each element checks on construction that the bytes it reads are available
// and throws ParseError "Insufficient data to parse <name> object" otherwise.
// Offsets are from the element's start; all numbers are little-endian.

#include "devices/kmall/decode/ByteOrder.h"
#include "devices/kmall/decode/ParseError.h"
#include "foundation/time/OrvTime.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orv::Decode::Kongsberg::KMALL {

// A KMALL time: seconds since 1970-01-01 plus nanoseconds.
CORVTime MakeUnixTime(std::uint32_t seconds, std::uint32_t nanoseconds);

class Element {
public:
    const std::uint8_t* GetData() const { return m_data; }
    // Offset of the element's first byte inside its datagram.
    std::size_t GetOffset() const { return m_offset; }
    // Bytes from the element's start to the end of the datagram.
    std::size_t GetAvailable() const { return m_available; }

protected:
    Element() = default;
    // An offset at or beyond the end leaves no bytes available. Throws
    // ParseError when fewer than `required` bytes are available.
    // Inline: a ping builds an element per beam and sector it reads.
    Element(const std::uint8_t* datagram, std::size_t length, std::size_t offset, std::size_t required,
            const char* name)
        : m_data(datagram + (offset < length ? offset : length)),
          m_offset(offset),
          m_available(offset < length ? length - offset : 0)
    {
        if (m_available < required) Insufficient(name);
    }
    [[noreturn]] static void Insufficient(const char* name);

    std::uint8_t U8(std::size_t at) const { return LittleEndian::U8(m_data + at); }
    std::uint16_t U16(std::size_t at) const { return LittleEndian::U16(m_data + at); }
    std::uint32_t U32(std::size_t at) const { return LittleEndian::U32(m_data + at); }
    float F32(std::size_t at) const { return LittleEndian::F32(m_data + at); }
    double F64(std::size_t at) const { return LittleEndian::F64(m_data + at); }

    const std::uint8_t* m_data = nullptr;
    std::size_t m_offset = 0;
    std::size_t m_available = 0;
};

// ---- every datagram ---------------------------------------------------------------------

class EMdgmHeader : public Element {
public:
    static constexpr std::size_t kSize = 20;
    EMdgmHeader() = default;
    EMdgmHeader(const std::uint8_t* datagram, std::size_t length, std::size_t offset = 0)
        : Element(datagram, length, offset, kSize, "EMdgmHeader") {}

    std::uint32_t GetLength() const { return U32(0); }
    // The four type characters, such as "#MRZ".
    std::string GetType() const { return std::string(reinterpret_cast<const char*>(m_data) + 4, 4); }
    std::uint8_t GetVersion() const { return U8(8); }
    std::uint8_t GetSystemId() const { return U8(9); }
    std::uint16_t GetEchoSounderId() const { return U16(10); }
    std::uint32_t GetTimeSeconds() const { return U32(12); }
    std::uint32_t GetTimeNanoseconds() const { return U32(16); }
    CORVTime GetTime() const { return MakeUnixTime(GetTimeSeconds(), GetTimeNanoseconds()); }
};

// ---- #MRZ and #MWC ------------------------------------------------------------------------

class Partition : public Element {
public:
    static constexpr std::size_t kSize = 4;
    Partition() = default;
    Partition(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "Partition") {}

    std::uint16_t GetNumberOfPartitions() const { return U16(0); }
    std::uint16_t GetPartitionNumber() const { return U16(2); }
};

// The common part of #MRZ and #MWC.
class MultibeamBody : public Element {
public:
    static constexpr std::size_t kSize = 12;
    MultibeamBody() = default;
    MultibeamBody(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "MultibeamBody") {}

    std::uint16_t GetLength() const { return U16(0); }
    std::uint16_t GetPingCounter() const { return U16(2); }
    std::uint8_t GetRxFansPerPing() const { return U8(4); }
    std::uint8_t GetRxFanIndex() const { return U8(5); }
    std::uint8_t GetSwathsPerPing() const { return U8(6); }
    std::uint8_t GetSwathAlongPosition() const { return U8(7); }
    std::uint8_t GetTxTransducerIndex() const { return U8(8); }
    std::uint8_t GetRxTransducerIndex() const { return U8(9); }
};

// ---- #MRZ ---------------------------------------------------------------------------------

class PingInfo : public Element {
public:
    static constexpr std::size_t kSize = 104;  // through the sound speed at 100
    PingInfo() = default;
    PingInfo(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "PingInfo") {}

    std::uint16_t GetLength() const { return U16(0); }
    std::uint16_t GetNumTxSectors() const { return U16(92); }
    std::uint16_t GetBytesPerTxSector() const { return U16(94); }
    // m/s
    float GetSoundSpeedAtTxDepth() const { return F32(100); }
};

class SectorInfo : public Element {
public:
    static constexpr std::size_t kSize = 36;
    SectorInfo() = default;
    SectorInfo(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "SectorInfo") {}

    std::uint8_t GetTxSubArray() const { return U8(2); }
    // seconds
    float GetSectorTransmitDelay() const { return F32(4); }
    // degrees
    float GetTiltAngleReTx() const { return F32(8); }
};

class RxInfo : public Element {
public:
    static constexpr std::size_t kSize = 32;  // through the bytes per class at 30
    RxInfo() = default;
    RxInfo(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "RxInfo") {}

    std::uint16_t GetLength() const { return U16(0); }
    std::uint16_t GetMaxNumMainSoundings() const { return U16(2); }
    std::uint16_t GetBytesPerSounding() const { return U16(6); }
    // Hz
    float GetSeabedImageSampleRate() const { return F32(12); }
    std::uint16_t GetNumExtraDetections() const { return U16(26); }
    std::uint16_t GetNumExtraDetectionClasses() const { return U16(28); }
    std::uint16_t GetBytesPerClass() const { return U16(30); }
};

// None of its fields is read; it must fit its stated stride.
class ExtraDetClassInfo : public Element {
public:
    ExtraDetClassInfo() = default;
    ExtraDetClassInfo(const std::uint8_t* datagram, std::size_t length, std::size_t offset, std::size_t size)
        : Element(datagram, length, offset, size, "ExtraDetClassInfo") {}
};

class SoundingDefinition : public Element {
public:
    static constexpr std::size_t kSize = 120;
    SoundingDefinition() = default;
    SoundingDefinition(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "SoundingDefinition") {}

    std::uint16_t GetSoundingIndex() const { return U16(0); }
    std::uint8_t GetTxSectorNumber() const { return U8(2); }
    // 0 normal, 1 extra detection, 2 rejected
    std::uint8_t GetDetectionType() const { return U8(3); }
    std::uint8_t GetDetectionClass() const { return U8(8); }
    float GetQualityFactor() const { return F32(16); }
    // dB
    float GetReflectivity1() const { return F32(48); }
    // degrees
    float GetBeamAngleReRx() const { return F32(72); }
    // seconds
    float GetTwoWayTravelTime() const { return F32(80); }
};

// ---- #MWC ---------------------------------------------------------------------------------

class WaterColumnTxInfo : public Element {
public:
    static constexpr std::size_t kSize = 12;
    WaterColumnTxInfo() = default;
    WaterColumnTxInfo(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "WaterColumnTxInfo") {}

    std::uint16_t GetLength() const { return U16(0); }
    std::uint16_t GetNumTxSectors() const { return U16(2); }
    std::uint16_t GetBytesPerTxSector() const { return U16(4); }
};

class WaterColumnTxSectorData : public Element {
public:
    static constexpr std::size_t kSize = 16;
    WaterColumnTxSectorData() = default;
    WaterColumnTxSectorData(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "WaterColumnTxSectorData") {}
};

class WaterColumnRxInfo : public Element {
public:
    static constexpr std::size_t kSize = 16;
    WaterColumnRxInfo() = default;
    WaterColumnRxInfo(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "WaterColumnRxInfo") {}

    std::uint16_t GetLength() const { return U16(0); }
    std::uint16_t GetNumBeams() const { return U16(2); }
    std::uint8_t GetBytesPerBeamEntry() const { return U8(4); }
    std::uint8_t GetPhaseFlag() const { return U8(5); }
    // Hz
    float GetSampleFrequency() const { return F32(8); }
    // m/s
    float GetSoundVelocity() const { return F32(12); }
};

// One beam entry: bytesPerBeamEntry bytes, then the samples (amplitude, and
// phase as the phase flag says).
class WaterColumnRxBeamData : public Element {
public:
    static constexpr std::size_t kSize = 16;
    WaterColumnRxBeamData() = default;
    WaterColumnRxBeamData(const std::uint8_t* datagram, std::size_t length, std::size_t offset,
                          std::uint8_t bytesPerBeamEntry, std::uint8_t phaseFlag);

    std::uint16_t GetNumSamples() const { return U16(10); }
    // f x samples + bytes per beam entry; the next beam starts this far on.
    std::size_t GetSize() const { return m_size; }

    // Bytes per sample: 2 for phase flag 1, 3 for phase flag 2, else 1.
    static std::size_t BytesPerSample(std::uint8_t phaseFlag) { return phaseFlag == 1 ? 2 : phaseFlag == 2 ? 3 : 1; }

private:
    std::size_t m_size = 0;
};

// ---- sensor datagrams -------------------------------------------------------------------

class SensorCommon : public Element {
public:
    static constexpr std::size_t kSize = 8;
    SensorCommon() = default;
    SensorCommon(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "SensorCommon") {}

    std::uint16_t GetLength() const { return U16(0); }
};

class SensorPositionData : public Element {
public:
    static constexpr std::size_t kSize = 42;
    SensorPositionData() = default;
    SensorPositionData(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "SensorPositionData") {}

    // degrees
    double GetLatitude() const { return F64(12); }
    double GetLongitude() const { return F64(20); }
    // The sensor's text as it stands: from 40 to the datagram's final length
    // copy; empty when fewer than 44 bytes are available.
    std::string_view GetPositionText() const;
};

// #SCL sensor data: placed without a check of its own.
class SCLSensorData : public Element {
public:
    SCLSensorData() = default;
    SCLSensorData(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, 0, "SCLSensorData") {}

    // The sensor's clock text: from 8 to the end of the datagram; empty when
    // fewer than 8 bytes are available.
    std::string_view GetClockText() const;
};

class KMBinaryInfo : public Element {
public:
    static constexpr std::size_t kSize = 12;
    KMBinaryInfo() = default;
    KMBinaryInfo(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "KMBinaryInfo") {}

    std::uint16_t GetLength() const { return U16(0); }
    std::uint16_t GetNumSamples() const { return U16(6); }
    std::uint16_t GetBytesPerSample() const { return U16(8); }
};

// One attitude sample. Angles in degrees, rates in degrees per second,
// heave in metres, velocities in m/s, accelerations in m/s^2.
class KMBinaryData : public Element {
public:
    static constexpr std::size_t kSize = 120;
    KMBinaryData() = default;
    KMBinaryData(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "KMBinaryData") {}

    std::uint32_t GetTimeSeconds() const { return U32(8); }
    std::uint32_t GetTimeNanoseconds() const { return U32(12); }
    CORVTime GetTime() const { return MakeUnixTime(GetTimeSeconds(), GetTimeNanoseconds()); }
    std::uint32_t GetStatus() const { return U32(16); }
    float GetRoll() const { return F32(40); }
    float GetPitch() const { return F32(44); }
    float GetHeading() const { return F32(48); }
    float GetHeave() const { return F32(52); }
    float GetRollRate() const { return F32(56); }
    float GetPitchRate() const { return F32(60); }
    float GetYawRate() const { return F32(64); }
    float GetVelocityNorth() const { return F32(68); }
    float GetVelocityEast() const { return F32(72); }
    float GetVelocityDown() const { return F32(76); }
    float GetRollError() const { return F32(92); }
    float GetPitchError() const { return F32(96); }
    float GetHeadingError() const { return F32(100); }
    float GetHeaveError() const { return F32(104); }
    float GetAccelerationNorth() const { return F32(108); }
    float GetAccelerationEast() const { return F32(112); }
    float GetAccelerationDown() const { return F32(116); }
};

class KMBinaryDelayedHeave : public Element {
public:
    static constexpr std::size_t kSize = 12;
    KMBinaryDelayedHeave() = default;
    KMBinaryDelayedHeave(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : Element(datagram, length, offset, kSize, "KMBinaryDelayedHeave") {}

    std::uint32_t GetTimeSeconds() const { return U32(0); }
    std::uint32_t GetTimeNanoseconds() const { return U32(4); }
    CORVTime GetTime() const { return MakeUnixTime(GetTimeSeconds(), GetTimeNanoseconds()); }
    // metres
    float GetDelayedHeave() const { return F32(8); }
};

// One #SKM sample: the attitude data and, 120 bytes after it, the delayed heave.
struct SKMSample {
    KMBinaryData data;
    KMBinaryDelayedHeave delayedHeave;

    SKMSample() = default;
    SKMSample(const std::uint8_t* datagram, std::size_t length, std::size_t offset)
        : data(datagram, length, offset), delayedHeave(datagram, length, offset + KMBinaryData::kSize) {}
};

// ---- lists of equally spaced elements -----------------------------------------------------

// `count` elements, the first at `first`, each `stride` bytes after the one
// before. Construction builds (and so checks) every element in order; an
// element is built again, cheaply, on each access.
template <class T>
class ElementList {
public:
    ElementList() = default;
    ElementList(const std::uint8_t* datagram, std::size_t length, std::size_t first, std::size_t stride,
                std::size_t count, std::size_t entrySize = 0)
        : m_datagram(datagram), m_length(length), m_first(first), m_stride(stride), m_count(count),
          m_entrySize(entrySize)
    {
        for (std::size_t i = 0; i < count; ++i) (void)Make(i);
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    T operator[](std::size_t i) const { return Make(i); }
    T at(std::size_t i) const
    {
        if (i >= m_count) throw std::out_of_range("ElementList index out of range");
        return Make(i);
    }
    std::size_t GetFirstOffset() const { return m_first; }
    std::size_t GetStride() const { return m_stride; }
    // Where the element after the last one would start.
    std::size_t GetEndOffset() const { return m_first + m_count * m_stride; }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;

        const_iterator() = default;
        const_iterator(const ElementList* list, std::size_t index) : m_list(list), m_index(index) {}
        T operator*() const { return (*m_list)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_index;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const ElementList* m_list = nullptr;
        std::size_t m_index = 0;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_count); }

private:
    T Make(std::size_t i) const
    {
        const std::size_t offset = m_first + i * m_stride;
        if constexpr (std::is_constructible_v<T, const std::uint8_t*, std::size_t, std::size_t, std::size_t>)
            return T(m_datagram, m_length, offset, m_entrySize);
        else
            return T(m_datagram, m_length, offset);
    }

    const std::uint8_t* m_datagram = nullptr;
    std::size_t m_length = 0;
    std::size_t m_first = 0;
    std::size_t m_stride = 0;
    std::size_t m_count = 0;
    std::size_t m_entrySize = 0;
};

}  // namespace Orv::Decode::Kongsberg::KMALL
