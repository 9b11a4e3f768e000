#pragma once
// One sidescan ping: a line with a small header and one channel-data object
// per acoustic channel, and the line record through which the sidescan input
// channel publishes it to the host.
//
// Line record (little endian):
//   +0 u16 record type (4)   +2 u16 version (1 or 2)   +4 u32 time of day (ms)
//   +8 u32 reserved          +12 u32 system id         +16 u32 ping number
//   +20 u16 line number      +22 u16 reserved 2        +24 u32 flags
//   +28 u16 sound velocity   +30 u16 channel count     +32 channel records
// Channel record:
//   +0 u16 channel number    +2 u16 sample count n     +4 u32 start delay (us)
//   +8 u32 duration (us)     +12 f32 value A           +16 f32 slant range (m)
//   +20 f32 value B
//   version 2: +24 u8 amplitude type (0 uint16, 1 uint32, 2 float32), then n
//   amplitudes of 2 or 4 bytes; version 1: n uint16 samples at +24.
//   With flag bit 1 of the line, n int16 secondary samples follow.
// The sample count field is what the record carries: n amplitudes are written
// whatever the arrays hold (zeros past their end), so that a record always
// reads back as it says.
//
// The legacy 'H' record (big endian, read only) holds two channels: n port
// samples farthest first, then n starboard samples nearest first, from +44.
//
// Sources and destinations are bounded spans: a record shorter than it says
// is refused (0) and leaves the line unchanged.

#include "driver/sidescan/SidescanAmplitude.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class C6041SideScanDevice;
class CMBEImage;

namespace Orv::Sidescan {

inline constexpr std::uint16_t kLineRecordType = 4;
inline constexpr std::uint16_t kLineRecordVersion = 2;
inline constexpr std::size_t kLineRecordHeaderSize = 32;
inline constexpr std::size_t kChannelRecordHeaderSize = 24;
inline constexpr std::size_t kHRecordSamplesOffset = 44;

inline constexpr std::uint32_t kLineFlag0 = 0x1;
inline constexpr std::uint32_t kLineFlagSecondary = 0x2;
inline constexpr std::uint32_t kLineFlagFromBeamImage = 0x4;

}  // namespace Orv::Sidescan

class C6041SideScanChannelData {
public:
    C6041SideScanChannelData() = default;
    C6041SideScanChannelData(const C6041SideScanChannelData&) = delete;
    C6041SideScanChannelData& operator=(const C6041SideScanChannelData&) = delete;
    virtual ~C6041SideScanChannelData() = default;

    // Sizes the amplitude storage (the container when there is one) and the
    // secondary array to `count` and sets the sample count.
    void SetSampleCount(std::uint16_t count);
    // Cuts the sample array (or a larger container) down to the sample count.
    void TrimToSampleCount();
    std::size_t GetStoredSampleCount() const;
    // Without a container: 0 past the end; a negative index throws
    // std::invalid_argument.
    double GetSample(int index) const;
    // Without a container the value is truncated and stored in 16 bits; an
    // index outside the array throws std::invalid_argument.
    void SetSample(int index, double value);
    // The sample count field is not changed.
    void InsertSamplesAtFront(double value, std::size_t count);
    // Into the container when there is one (grown to the values when
    // smaller); without one a uint32 container is asked for, which throws
    // std::logic_error("NOT IMPLEMENTED").
    void SetAmplitudesUInt32(std::span<const std::uint32_t> values);
    // Into the container (resized to the values) or a new float container.
    void SetAmplitudesFloat(std::span<const float> values);

    // Record length of the version with the channel's has-secondary flag;
    // 0 for versions other than 1 and 2.
    std::size_t GetRecordSize(int version) const;
    std::size_t GetRecordSize(int version, bool withSecondary) const;
    // The bytes written, or 0 for another version or a short destination.
    std::size_t WriteRecord(std::span<std::uint8_t> destination, int version) const;
    // The bytes consumed, or 0 (nothing changed) for another version or a
    // record that is short or of an unknown amplitude type. A uint32 record
    // throws std::logic_error("NOT IMPLEMENTED").
    std::size_t ReadRecord(std::span<const std::uint8_t> source, int version);
    // The length of the record at the start of `source`, or 0 when it is
    // not a complete record; `amplitudeType` receives its type byte (0 for
    // version 1).
    static std::size_t MeasureRecord(std::span<const std::uint8_t> source, int version, bool withSecondary,
                                     std::uint8_t* amplitudeType = nullptr);
    // Everything but the channel id.
    void CopyFrom(const C6041SideScanChannelData& other);
    // Side 0 (port) or 1 (starboard) of an 'H' record; the end of the
    // side's samples (44 + 2n, 44 + 4n), or 0 when nothing was imported.
    std::size_t ImportHRecord(int side, std::span<const std::uint8_t> record, int version);

    // ---- sample processing. n is the sample count, or the stored count when
    // that is 0; with an amplitude container each sample operation goes to it.
    void FillSamples(std::uint16_t value);
    // Samples scaled (rounded) or offset, clipped to 0..65535; returns n.
    std::size_t ScaleSamples(double factor);
    std::size_t OffsetSamples(std::int32_t value);
    // Samples per second; the samples the start delay spans.
    double GetSampleRate() const;
    int GetDelaySampleCount() const;
    // Slant range of a sample (the last lies at the slant range), the sample
    // at a slant range (0 for a slant range of 0), and horizontal ranges.
    double GetSampleRange(int index) const;
    int GetSampleIndex(double slantRange) const;
    double GetHorizontalRange(int index, double height) const;
    double GetMaxHorizontalRange(double height) const;
    double GetHorizontalRangeAtFraction(double fraction, double height) const;
    // Slant range of the first sample above 0.4 of the peak; 0 for none.
    double FindFirstReturnRange(int first, int last) const;
    double GetMaxSample(int first, int last) const;
    double GetMaxSampleWithIndex(int& index, int first, int last) const;
    double GetMinSample(int a, int b) const;
    double GetMeanSample(int a, int b) const;
    int Reverse();
    // 1 when resampled to count (1 to 65535) by linear interpolation, else 0.
    int Resample(int count);
    // A new count with the same sample interval (at most 65535); 1 when changed.
    int SetSampleCountKeepInterval(int count);
    // Count, delay, duration and range from a sample rate (Hz), start delay
    // (s) and sound velocity; a rate of 0 or below gives a duration of 0.
    std::uint16_t SetTiming(int count, double sampleRate, double startDelaySeconds, std::uint16_t soundVelocity);
    // The channel as side 0 (port) or 1 (starboard) of a beam image, by
    // slant-range or ground-range stacking or by its beams in sequence.
    // Nothing changes for a null image or another side. Return 0.
    int BuildSlantFromImage(int side, const CMBEImage* image);
    int BuildGroundRangeFromImage(int side, const CMBEImage* image);
    int BuildFromBeamSequence(int side, const CMBEImage* image);
    // The sample count the processing uses.
    std::size_t ProcessingCount() const;
    int SampleIndexFor(double slantRange, double count) const;

    std::uint16_t channelNumber = 0;
    std::uint16_t channelId = 0;
    std::uint32_t startDelay = 0;  // us from transmission to the first sample
    std::uint32_t duration = 0;    // us covered by the samples
    float valueA = 0.0f;
    float slantRange = 0.0f;       // m to the end of the last sample
    float valueB = 0.0f;
    std::vector<std::int16_t> secondarySamples;
    std::uint16_t sampleCount = 0;
    std::int32_t hasSecondary = 0;  // set from the line's flag bit 1 before every write and read
    std::int32_t reversed = 0;      // toggled whenever the sample order is reversed
    std::vector<std::uint16_t> samples;             // the amplitudes when there is no container
    std::unique_ptr<SamplesContainer> container;    // when set, holds the amplitudes

private:
    void ReadHeader(const std::uint8_t* p);
    void WriteHeader(std::uint8_t* p) const;
    void ReadSecondary(const std::uint8_t* p);
};

class C6041SideScanLine {
public:
    C6041SideScanLine() = default;
    C6041SideScanLine(const C6041SideScanLine& other);
    C6041SideScanLine& operator=(const C6041SideScanLine& other);
    virtual ~C6041SideScanLine() = default;

    void DeleteChannels() { channels_.clear(); }
    // Record type 4, version 2, header fields 0, no channels.
    void Reset();
    // New channels numbered 0..count-1, each with SetSampleCount(samples).
    void SetChannelCount(std::uint16_t count, std::uint16_t samplesPerChannel);
    // One channel per channel of the device header (channel number i,
    // channel id of descriptor i, 0 without one). Nothing for null.
    void InitChannelsFromDevice(const C6041SideScanDevice* device, std::uint16_t samplesPerChannel);
    // Line number, system id and sound velocity from the device; then, when
    // the line has the device's channel count and the device a descriptor
    // for each, the descriptors' channel numbers. 1 when all was applied.
    int ApplyDevice(const C6041SideScanDevice* device, int lineNumber);

    C6041SideScanChannelData* FindChannelByNumber(std::int16_t number) const;
    C6041SideScanChannelData* FindChannelById(std::int16_t id) const;
    std::size_t GetChannelCount() const { return channels_.size(); }
    C6041SideScanChannelData* GetChannel(std::size_t index) const {
        return index < channels_.size() ? channels_[index].get() : nullptr;
    }

    // The record length of the line as WriteRecord writes it.
    std::size_t GetRecordSize() const;
    // The bytes written; 0 for an empty or too short destination.
    std::size_t WriteRecord(std::span<std::uint8_t> destination);
    // 1 when read; 0 (line unchanged) for an empty, short or malformed
    // record. A uint32 channel record throws std::logic_error.
    int ReadRecord(std::span<const std::uint8_t> source);
    void CopyFrom(const C6041SideScanLine& other);
    // 1 when the record is a complete 'H' record, else 0 (unchanged).
    int ImportHRecord(std::span<const std::uint8_t> record);
    // Writes the ping number into a serialised line record (lines of
    // version 1 or 2 only); 1 when written.
    int SetRecordPingNumber(std::span<std::uint8_t> record, std::uint32_t pingNumber) const;

    // ---- sample processing over the channels.
    std::size_t GetTotalSampleCount() const;
    std::size_t GetMaxSampleCount() const;
    // Every channel to the largest count, or to count, keeping the interval.
    int EqualiseSampleCounts();
    int SetAllSampleCounts(int count);
    int ResampleChannels(int count);
    // Start delays become leading zero samples (at most 65535 in all).
    void ExpandDelays();
    double FindFirstReturnRange(bool allChannels, double startRange) const;
    // Gaps of samples at or below threshold shorter than maxGap are filled
    // linearly; 0 for a maxGap below 1.
    int FillGaps(int maxGap, double threshold);
    void ScaleRanges(double factor);
    // A two-channel line from a beam image: method 0 slant, 1 ground range,
    // 2 beam sequence. 0 for a null image.
    int BuildFromImage(const CMBEImage* image, int method);

    bool HasSecondarySamples() const { return (flags & Orv::Sidescan::kLineFlagSecondary) != 0; }
    bool GetFlag2() const { return (flags & Orv::Sidescan::kLineFlagFromBeamImage) != 0; }
    bool GetFlag0() const { return (flags & Orv::Sidescan::kLineFlag0) != 0; }

    std::uint16_t version = Orv::Sidescan::kLineRecordVersion;
    std::uint32_t timeOfDay = 0;  // ms since midnight of the ping
    std::uint32_t reserved = 0;
    std::uint32_t systemId = 0;
    std::uint32_t pingNumber = 0;
    std::uint16_t lineNumber = 0;  // 1-based position in the channel's ring
    std::uint16_t reserved2 = 0;
    std::uint32_t flags = 0;
    std::uint16_t soundVelocity = 0;  // m/s, rounded
    std::uint16_t recordType = Orv::Sidescan::kLineRecordType;

private:
    std::vector<std::unique_ptr<C6041SideScanChannelData>> channels_;
};

// The version of a serialised line record; 0xFFFF when there is none.
std::uint16_t GetLineRecordVersion(std::span<const std::uint8_t> record);
// Flag bit 0 of a serialised line record; false when there is none.
bool GetLineRecordFlag0(std::span<const std::uint8_t> record);
// The duration (us) that ImportHRecord takes from an 'H' record; 0 for a
// record that is not one.
std::uint32_t GetHRecordDuration(std::span<const std::uint8_t> record);
