/*
 * Converts a sidescan ping between channel objects and the little-endian line record, and imports
 * the big-endian 'H' record. The line handles its own 32-byte header and gives each channel the
 * rest of the buffer; the channel returns the bytes it used, which moves the line on to the next
 * one. Amplitudes sit in the container when there is one and otherwise in the 16-bit samples,
 * while the sample count is kept apart from both lengths. Whether secondary samples follow is
 * known only from the line's flags, so the line sets that on its channels before they read or
 * write. Reading measures the whole record first and changes the line afterwards.
 */
#include "driver/sidescan/SidescanLine.h"

#include "driver/sidescan/SidescanBytes.h"
#include "driver/sidescan/SidescanDevice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

using namespace Orv::Sidescan;
using namespace Orv::Sidescan::Bytes;

namespace {

// A value truncated to an integer and kept in 16 bits.
std::uint16_t TruncToWord(double v) {
    // std::clamp passes NaN through, and converting NaN to an integer is undefined.
    if (!(v == v)) return 0;  // NaN
    // Beyond the int32 limits the value is clamped, but within them only the low 16 bits are kept:
    // 70000 becomes 4464 and -1 becomes 65535. TruncSaturated would give 65535 and 0.
    const double t = std::trunc(std::clamp(v, -2147483648.0, 2147483647.0));
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(t));
}

// A non-negative value truncated and saturated to the unsigned range.
template <typename U>
U TruncSaturated(double v) {
    // Written as a negated comparison so that NaN gives 0 as well.
    if (!(v > 0.0)) return 0;
    // Tested before the cast, because converting an out-of-range double to an integer is
    // undefined. For 16 bits, 70000.0 gives 65535.
    if (v >= static_cast<double>(std::numeric_limits<U>::max())) return std::numeric_limits<U>::max();
    return static_cast<U>(v);
}

bool IsHRecord(std::span<const std::uint8_t> r) { return r.size() >= 2 && r[0] == 0x02 && r[1] == 0x48; }

// The fields of an 'H' record header read by the import.
struct HRecordHeader {
    std::uint32_t pingNumber = 0;
    std::uint16_t totalSamples = 0;
    std::int16_t soundVelocity = 0;
    std::uint16_t sampleRate = 0;
    std::uint16_t valueA = 0;
    std::uint16_t range = 0;
    std::uint16_t valueB = 0;
    // The total covers both sides, and an odd one loses its last sample: 2049 gives 1024 per side.
    std::size_t perSide() const { return totalSamples / 2u; }
};

bool ReadHHeader(std::span<const std::uint8_t> r, HRecordHeader& h) {
    // The 44 bytes asked for here cover every field loaded below, the last of which ends at byte
    // 32. On failure h is left as it was.
    if (!IsHRecord(r) || r.size() < kHRecordSamplesOffset) return false;
    h.pingNumber = LoadU32BE(&r[4]);
    h.totalSamples = LoadU16BE(&r[16]);
    // Taken as signed, so values from 0x8000 up turn negative and HDuration ignores them.
    h.soundVelocity = static_cast<std::int16_t>(LoadU16BE(&r[20]));
    h.sampleRate = LoadU16BE(&r[22]);
    h.valueA = LoadU16BE(&r[24]);
    h.range = LoadU16BE(&r[26]);
    h.valueB = LoadU16BE(&r[30]);
    return true;
}

// Duration of the samples from the sample rate; for 1024 samples the
// two-way travel time of the range replaces it when they disagree by more
// than 100 us. A rate or sound velocity of 0 (or below) gives no value.
std::uint32_t HDuration(const HRecordHeader& h) {
    const std::size_t n = h.perSide();
    std::uint32_t d = 0;
    // Adding 0.5 before the truncation rounds to the nearest microsecond. 1024 samples at 10000 Hz
    // give 102400 us.
    if (h.sampleRate > 0) d = TruncSaturated<std::uint32_t>(static_cast<double>(n) / h.sampleRate * 1000000.0 + 0.5);
    // Carrying on that example, a range of 75 at a sound velocity of 1500 gives 2 * 75 / 1500 s =
    // 100000 us. That is 2400 us away from 102400, so the range's value is returned. With a sample
    // rate of 0, d is still 0 here and the range can supply the duration alone.
    if (n == 1024 && h.soundVelocity > 0) {
        const std::uint32_t byRange =
            TruncSaturated<std::uint32_t>(2.0 * h.range / h.soundVelocity * 1000000.0 + 0.5);
        // Widened to signed 64 bits because an unsigned difference would wrap when byRange is the
        // smaller.
        const std::int64_t diff = static_cast<std::int64_t>(byRange) - static_cast<std::int64_t>(d);
        if (diff > 100 || diff < -100) d = byRange;
    }
    return d;
}

}  // namespace

// ---- channel data ----

void C6041SideScanChannelData::SetSampleCount(std::uint16_t count) {
    // Only the storage in use is resized; with a container the 16-bit array keeps its old length
    // and content.
    if (container) {
        container->Resize(count);
    } else {
        samples.resize(count);
    }
    // Done whatever hasSecondary says, so the array matches the count if the flag is set later.
    secondarySamples.resize(count);
    sampleCount = count;
}

// Only shrinks. When fewer amplitudes are stored than the count says, they stay as they are and
// WriteRecord fills the gap.
void C6041SideScanChannelData::TrimToSampleCount() {
    if (sampleCount < samples.size()) samples.resize(sampleCount);
    if (container && container->GetSize() > sampleCount) container->Resize(sampleCount);
}

std::size_t C6041SideScanChannelData::GetStoredSampleCount() const {
    return container ? container->GetSize() : samples.size();
}

double C6041SideScanChannelData::GetSample(int index) const {
    // With a container a negative index reads as 0 instead of throwing, and the upper bound is
    // left to the container.
    if (container) return index < 0 ? 0.0 : container->GetValue(static_cast<std::size_t>(index));
    if (index < 0) throw std::invalid_argument("sidescan sample index out of range");
    const auto i = static_cast<std::size_t>(index);
    return i < samples.size() ? samples[i] : 0.0;
}

void C6041SideScanChannelData::SetSample(int index, double value) {
    if (container) {
        // A negative index is ignored here, while the 16-bit array below throws for it.
        if (index >= 0) container->SetValue(static_cast<std::size_t>(index), value);
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= samples.size())
        throw std::invalid_argument("sidescan sample index out of range");
    samples[static_cast<std::size_t>(index)] = TruncToWord(value);
}

// Existing samples move towards the far end. With 100 stored and a count of 100, inserting 10
// leaves 110 stored, and a TrimToSampleCount after that drops the 10 farthest ones.
void C6041SideScanChannelData::InsertSamplesAtFront(double value, std::size_t count) {
    if (container) {
        container->InsertAtFront(value, count);
    } else {
        samples.insert(samples.begin(), count, TruncToWord(value));
    }
}

void C6041SideScanChannelData::SetAmplitudesUInt32(std::span<const std::uint32_t> values) {
    if (!container) {
        container = std::make_unique<C6041SidescanAmplitudeInt32>(values.data(), values.data() + values.size());
        return;
    }
    // Grows but does not shrink: 60 values put into a container of 100 leave entries 60 to 99 as
    // they were. The sample count is not updated, so the caller has to set it.
    if (container->GetSize() < values.size()) container->ResizeZeroed(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) container->SetValue(i, values[i]);
}

void C6041SideScanChannelData::SetAmplitudesFloat(std::span<const float> values) {
    if (!container) {
        container = std::make_unique<C6041SidescanAmplitudeFloat>(values.data(), values.data() + values.size());
        return;
    }
    // Any difference in size leads to a resize, so afterwards no older values remain beyond the
    // new ones. An existing container is kept along with its amplitude type, and the sample count
    // is again left to the caller.
    if (container->GetSize() != values.size()) container->ResizeZeroed(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) container->SetValue(i, values[i]);
}

std::size_t C6041SideScanChannelData::GetRecordSize(int version) const {
    return GetRecordSize(version, hasSecondary != 0);
}

// Must agree byte for byte with WriteRecord and MeasureRecord. For 1000 samples, version 2 with a
// container takes 24 + 1 + 4000 = 4025 bytes, and 6025 with secondary samples. Version 1 has 2
// bytes per sample even with a container.
std::size_t C6041SideScanChannelData::GetRecordSize(int version, bool withSecondary) const {
    const std::size_t n = sampleCount;
    std::size_t size = 0;
    if (version == 1) {
        size = kChannelRecordHeaderSize + 2 * n;
    } else if (version == 2) {
        size = kChannelRecordHeaderSize + 1 + (container ? 4 * n : 2 * n);
    } else {
        return 0;
    }
    return withSecondary ? size + 2 * n : size;
}

// ReadHeader has to mirror these offsets. The channel id and the reversed state are not part of
// the record, so reading one leaves them alone.
void C6041SideScanChannelData::WriteHeader(std::uint8_t* p) const {
    StoreU16LE(p + 0, channelNumber);
    StoreU16LE(p + 2, sampleCount);
    StoreU32LE(p + 4, startDelay);
    StoreU32LE(p + 8, duration);
    StoreF32LE(p + 12, valueA);
    StoreF32LE(p + 16, slantRange);
    StoreF32LE(p + 20, valueB);
}

void C6041SideScanChannelData::ReadHeader(const std::uint8_t* p) {
    channelNumber = LoadU16LE(p + 0);
    sampleCount = LoadU16LE(p + 2);
    startDelay = LoadU32LE(p + 4);
    duration = LoadU32LE(p + 8);
    valueA = LoadF32LE(p + 12);
    slantRange = LoadF32LE(p + 16);
    valueB = LoadF32LE(p + 20);
}

std::size_t C6041SideScanChannelData::WriteRecord(std::span<std::uint8_t> destination, int version) const {
    const std::size_t size = GetRecordSize(version);
    // One check for the whole record, so the stores below need no bounds tests of their own.
    if (size == 0 || destination.size() < size) return 0;
    std::uint8_t* p = destination.data();
    WriteHeader(p);
    p += kChannelRecordHeaderSize;
    const std::size_t n = sampleCount;
    if (version == 2 && container) {
        const int type = container->GetTypeCode();
        *p++ = static_cast<std::uint8_t>(type);
        // Runs to the sample count and not to the container's size, because the header already
        // promises n amplitudes.
        for (std::size_t i = 0; i < n; ++i, p += 4) {
            const double v = container->GetValue(i);
            // Float containers keep their bit pattern; values of other containers are truncated
            // and saturated to 32 bits.
            StoreU32LE(p, type == kAmplitudeTypeFloat ? std::bit_cast<std::uint32_t>(static_cast<float>(v))
                                                      : TruncSaturated<std::uint32_t>(v));
        }
    } else {
        // Version 1 has no type byte and also comes here with a container, whose values are then
        // narrowed to 16 bits: 70000 is written as 65535.
        if (version == 2) *p++ = kAmplitudeTypeUInt16;
        for (std::size_t i = 0; i < n; ++i, p += 2) {
            std::uint16_t v = 0;
            if (container) {
                v = TruncSaturated<std::uint16_t>(container->GetValue(i));
            } else if (i < samples.size()) {
                v = samples[i];
            }
            StoreU16LE(p, v);
        }
    }
    if (hasSecondary != 0) {
        for (std::size_t i = 0; i < n; ++i, p += 2) {
            // Entries missing from the array are written as 0, so the length stays what
            // GetRecordSize announced.
            StoreU16LE(p, i < secondarySamples.size() ? static_cast<std::uint16_t>(secondarySamples[i]) : 0);
        }
    }
    return static_cast<std::size_t>(p - destination.data());
}

// Looks only at the count and the type byte, and checks that each lies within the source before
// loading it. A version 2 float record of 500 samples with secondary samples measures 24 + 1 +
// 2000 + 1000 = 3025 bytes. The 16-bit count limits the sum to 393235, so it cannot overflow.
std::size_t C6041SideScanChannelData::MeasureRecord(std::span<const std::uint8_t> source, int version,
                                                    bool withSecondary, std::uint8_t* amplitudeType) {
    if (version != 1 && version != 2) return 0;
    if (source.size() < kChannelRecordHeaderSize) return 0;
    const std::size_t n = LoadU16LE(&source[2]);
    std::size_t size = kChannelRecordHeaderSize;
    std::uint8_t type = kAmplitudeTypeUInt16;
    if (version == 2) {
        if (source.size() < kChannelRecordHeaderSize + 1) return 0;
        type = source[kChannelRecordHeaderSize];
        if (type == kAmplitudeTypeUInt16) {
            size += 1 + 2 * n;
        } else if (type == kAmplitudeTypeUInt32 || type == kAmplitudeTypeFloat) {
            size += 1 + 4 * n;
        } else {
            // Without a known sample width neither the end of this record nor the start of the
            // next can be found.
            return 0;
        }
    } else {
        size += 2 * n;
    }
    if (withSecondary) size += 2 * n;
    if (source.size() < size) return 0;
    if (amplitudeType != nullptr) *amplitudeType = type;
    return size;
}

// Call it after ReadHeader, which sets the count, with p just past the amplitudes. The 2n bytes it
// loads were covered by MeasureRecord.
void C6041SideScanChannelData::ReadSecondary(const std::uint8_t* p) {
    if (hasSecondary != 0) {
        secondarySamples.assign(sampleCount, 0);
        for (std::size_t i = 0; i < sampleCount; ++i) secondarySamples[i] = static_cast<std::int16_t>(LoadU16LE(p + 2 * i));
    } else {
        secondarySamples.clear();
        // Clearing alone would keep the capacity; this asks the vector to give the memory back.
        secondarySamples.shrink_to_fit();
    }
}

// The caller sets hasSecondary beforehand, since nothing in a channel record tells whether
// secondary samples follow.
std::size_t C6041SideScanChannelData::ReadRecord(std::span<const std::uint8_t> source, int version) {
    std::uint8_t type = 0;
    const std::size_t size = MeasureRecord(source, version, hasSecondary != 0, &type);
    if (size == 0) return 0;
    const std::uint8_t* p = source.data();
    const std::size_t n = LoadU16LE(p + 2);
    if (version == 2 && type != kAmplitudeTypeUInt16) {
        // Throws for the unavailable uint32 kind before anything changes.
        std::unique_ptr<SamplesContainer> made =
            CreateSamplesContainer(source.subspan(kChannelRecordHeaderSize), n);
        if (!made) return 0;
        ReadHeader(p);
        container = std::move(made);
        // The container was made from the type byte onwards, so its serialized size has to include
        // that byte for p to land on the secondary samples.
        p += kChannelRecordHeaderSize + container->GetSerializedSize();
    } else {
        ReadHeader(p);
        // 16-bit amplitudes: a container left from before would hide them.
        container.reset();
        p += kChannelRecordHeaderSize + (version == 2 ? 1 : 0);
        samples.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) samples[i] = LoadU16LE(p + 2 * i);
        p += 2 * n;
    }
    ReadSecondary(p);
    return size;
}

void C6041SideScanChannelData::CopyFrom(const C6041SideScanChannelData& other) {
    // Without this test, a channel copied onto itself with no container would assign its vectors
    // to themselves for nothing.
    if (this == &other) return;
    channelNumber = other.channelNumber;
    startDelay = other.startDelay;
    duration = other.duration;
    valueA = other.valueA;
    slantRange = other.slantRange;
    valueB = other.valueB;
    sampleCount = other.sampleCount;
    hasSecondary = other.hasSecondary;
    reversed = other.reversed;
    if (other.container) {
        // Cloned so that each channel owns its own amplitudes. Our 16-bit samples stay behind
        // unused, as the container takes precedence.
        container = other.container->Clone();
    } else {
        // The source's 16-bit samples; a container of ours would hide them.
        container.reset();
        samples = other.samples;
    }
    secondarySamples = other.secondarySamples;
}

std::size_t C6041SideScanChannelData::ImportHRecord(int side, std::span<const std::uint8_t> record, int version) {
    if ((side != 0 && side != 1) || (version != 1 && version != 2)) return 0;
    HRecordHeader h;
    if (!ReadHHeader(record, h)) return 0;
    // With a total of 2048, n is 1024: port fills bytes 44 to 2091 and starboard 2092 to 4139.
    // Port therefore needs only 2092 bytes of record, starboard 4140.
    const std::size_t n = h.perSide();
    // Port samples end at 44 + 2n, starboard samples at 44 + 4n.
    const std::size_t end = kHRecordSamplesOffset + (side == 0 ? 2 * n : 4 * n);
    if (record.size() < end) return 0;

    channelNumber = static_cast<std::uint16_t>(side);
    startDelay = 0;
    duration = HDuration(h);
    // Stored in thousandths, so 1500 becomes 1.5.
    valueA = static_cast<float>(h.valueA / 1000.0);
    slantRange = h.range;
    // Only the low six bits are taken, giving 0 to 63.
    valueB = static_cast<float>(h.valueB & 0x3F);
    sampleCount = static_cast<std::uint16_t>(n);
    // A container left in place would take precedence over the samples filled in below.
    container.reset();
    samples.assign(n, 0);
    if (hasSecondary != 0) {
        secondarySamples.assign(n, 0);
    } else {
        secondarySamples.clear();
        secondarySamples.shrink_to_fit();
    }
    const std::uint8_t* port = record.data() + kHRecordSamplesOffset;
    const std::uint8_t* starboard = port + 2 * n;
    for (std::size_t i = 0; i < n; ++i) {
        // Reversing port puts the nearest sample at index 0 on both sides. With n = 1024 the first
        // stored port sample goes to index 1023.
        if (side == 0) {
            samples[n - 1 - i] = LoadU16BE(port + 2 * i);  // stored farthest first
        } else {
            samples[i] = LoadU16BE(starboard + 2 * i);
        }
    }
    return end;
}

// ---- line ----

C6041SideScanLine::C6041SideScanLine(const C6041SideScanLine& other) { CopyFrom(other); }

C6041SideScanLine& C6041SideScanLine::operator=(const C6041SideScanLine& other) {
    CopyFrom(other);
    return *this;
}

void C6041SideScanLine::Reset() {
    recordType = kLineRecordType;
    version = kLineRecordVersion;
    timeOfDay = 0;
    reserved = 0;
    systemId = 0;
    pingNumber = 0;
    lineNumber = 0;
    reserved2 = 0;
    flags = 0;
    soundVelocity = 0;
    DeleteChannels();
}

void C6041SideScanLine::SetChannelCount(std::uint16_t count, std::uint16_t samplesPerChannel) {
    // Built aside and moved in at the end, so an exception while allocating leaves the old
    // channels in place. Pointers obtained earlier from GetChannel or the Find methods are invalid
    // after the move.
    std::vector<std::unique_ptr<C6041SideScanChannelData>> made;
    made.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        auto channel = std::make_unique<C6041SideScanChannelData>();
        channel->channelNumber = i;
        channel->SetSampleCount(samplesPerChannel);
        made.push_back(std::move(channel));
    }
    channels_ = std::move(made);
}

void C6041SideScanLine::InitChannelsFromDevice(const C6041SideScanDevice* device, std::uint16_t samplesPerChannel) {
    if (device == nullptr) return;
    const std::int32_t wanted = device->GetHeader().channelCount;
    // Limited to what the record's 16-bit channel count can hold: a negative count gives no
    // channels, and 70000 gives 65535.
    const auto count = static_cast<std::uint16_t>(std::clamp<std::int32_t>(wanted, 0, 0xFFFF));
    SetChannelCount(count, samplesPerChannel);
    const auto& descriptors = device->GetChannels();
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        channels_[i]->channelId = i < descriptors.size() ? static_cast<std::uint16_t>(descriptors[i].channelId) : 0;
    }
}

// The number, system id and sound velocity are set before the channel checks, so a 0 from those
// checks still leaves these three updated.
int C6041SideScanLine::ApplyDevice(const C6041SideScanDevice* device, int number) {
    if (device == nullptr || number < 0) return 0;
    lineNumber = static_cast<std::uint16_t>(number);
    systemId = static_cast<std::uint32_t>(device->GetSystemId());
    // Rounds to the nearest integer: 1499.6 becomes 1500. Negative results and NaN become 0.
    soundVelocity = TruncSaturated<std::uint16_t>(static_cast<double>(device->GetSoundVelocity()) + 0.5);
    const std::int32_t count = device->GetHeader().channelCount;
    if (count < 0 || channels_.size() != static_cast<std::size_t>(count)) return 0;
    const auto& descriptors = device->GetChannels();
    if (descriptors.size() < channels_.size()) return 0;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        channels_[i]->channelNumber = static_cast<std::uint16_t>(descriptors[i].channelNumber);
    }
    return 1;
}

C6041SideScanChannelData* C6041SideScanLine::FindChannelByNumber(std::int16_t number) const {
    // The cast lets a signed argument reach numbers above 32767: -1 finds channel 65535. When
    // numbers repeat, the first channel in order is returned.
    const auto key = static_cast<std::uint16_t>(number);
    for (const auto& c : channels_) {
        if (c->channelNumber == key) return c.get();
    }
    return nullptr;
}

C6041SideScanChannelData* C6041SideScanLine::FindChannelById(std::int16_t id) const {
    const auto key = static_cast<std::uint16_t>(id);
    // Channels that were given no id all have 0, so looking for 0 returns the first of them.
    for (const auto& c : channels_) {
        if (c->channelId == key) return c.get();
    }
    return nullptr;
}

std::size_t C6041SideScanLine::GetRecordSize() const {
    if (version != 1 && version != 2) return 0;
    std::size_t size = kLineRecordHeaderSize;
    // Goes by the line's flag and not by each channel's hasSecondary, so the size is right even
    // before WriteRecord has passed the flag on.
    for (const auto& c : channels_) size += c->GetRecordSize(version, HasSecondarySamples());
    return size;
}

std::size_t C6041SideScanLine::WriteRecord(std::span<std::uint8_t> destination) {
    if (destination.empty()) return 0;
    // Comes first because the channels size and write themselves by hasSecondary; an outdated
    // value would make their lengths differ from the total checked below. The flag is passed on
    // even when the destination then proves too short.
    for (const auto& c : channels_) c->hasSecondary = HasSecondarySamples() ? 1 : 0;
    const std::size_t size = GetRecordSize();
    if (size == 0 || destination.size() < size) return 0;
    std::uint8_t* p = destination.data();
    StoreU16LE(p + 0, recordType);
    StoreU16LE(p + 2, version);
    StoreU32LE(p + 4, timeOfDay);
    StoreU32LE(p + 8, reserved);
    StoreU32LE(p + 12, systemId);
    StoreU32LE(p + 16, pingNumber);
    StoreU16LE(p + 20, lineNumber);
    StoreU16LE(p + 22, reserved2);
    StoreU32LE(p + 24, flags);
    StoreU16LE(p + 28, soundVelocity);
    StoreU16LE(p + 30, static_cast<std::uint16_t>(channels_.size()));
    std::size_t pos = kLineRecordHeaderSize;
    // The total was checked above, so every channel finds enough room in what remains.
    for (const auto& c : channels_) pos += c->WriteRecord(destination.subspan(pos), version);
    return pos;
}

int C6041SideScanLine::ReadRecord(std::span<const std::uint8_t> source) {
    if (source.size() < 4) return 0;
    const std::uint16_t readType = LoadU16LE(&source[0]);
    const std::uint16_t readVersion = LoadU16LE(&source[2]);
    // For an unknown version four bytes are enough and the result is 1: type and version are taken
    // over and the channels dropped, while the other header fields keep their earlier values.
    if (readVersion != 1 && readVersion != 2) {
        recordType = readType;
        version = readVersion;
        DeleteChannels();
        return 1;
    }
    if (source.size() < kLineRecordHeaderSize) return 0;
    // Needed ahead of the other fields because the length of every channel record depends on the
    // secondary flag.
    const std::uint32_t readFlags = LoadU32LE(&source[24]);
    const bool withSecondary = (readFlags & kLineFlagSecondary) != 0;
    const std::uint16_t count = LoadU16LE(&source[30]);

    // Every channel record must be complete before the line is touched.
    std::size_t pos = kLineRecordHeaderSize;
    // Each measured size fits in what remains, so pos cannot pass the end of the source. A count
    // that is too high fails once the bytes run out, before any channel is allocated.
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t type = 0;
        const std::size_t size =
            C6041SideScanChannelData::MeasureRecord(source.subspan(pos), readVersion, withSecondary, &type);
        if (size == 0) return 0;
        // Thrown during this pass, while the line is still unchanged; in the loop further down it
        // would leave some channels read and others not.
        if (type == kAmplitudeTypeUInt32) throw std::logic_error("NOT IMPLEMENTED");
        pos += size;
    }

    recordType = readType;
    version = readVersion;
    timeOfDay = LoadU32LE(&source[4]);
    reserved = LoadU32LE(&source[8]);
    systemId = LoadU32LE(&source[12]);
    pingNumber = LoadU32LE(&source[16]);
    lineNumber = LoadU16LE(&source[20]);
    reserved2 = LoadU16LE(&source[22]);
    flags = readFlags;
    soundVelocity = LoadU16LE(&source[28]);
    if (count == 0) {
        DeleteChannels();
        return 1;
    }
    // With an equal count the channel objects are reused and keep their ids and reversed state.
    // New channels start with id 0, and ReadRecord sizes their arrays.
    if (count != channels_.size()) SetChannelCount(count, 0);
    pos = kLineRecordHeaderSize;
    for (const auto& c : channels_) {
        // Has to be set before ReadRecord, which measures the record by it.
        c->hasSecondary = withSecondary ? 1 : 0;
        pos += c->ReadRecord(source.subspan(pos), version);
    }
    return 1;
}

void C6041SideScanLine::CopyFrom(const C6041SideScanLine& other) {
    // Has to come before Reset, which would otherwise delete the very channels about to be copied.
    if (this == &other) return;
    Reset();
    recordType = other.recordType;
    version = other.version;
    timeOfDay = other.timeOfDay;
    reserved = other.reserved;
    systemId = other.systemId;
    pingNumber = other.pingNumber;
    lineNumber = other.lineNumber;
    reserved2 = other.reserved2;
    flags = other.flags;
    soundVelocity = other.soundVelocity;
    std::uint16_t most = 0;
    // The largest count is only a starting size, as each channel's CopyFrom then replaces count
    // and arrays. Ids are not part of that copy, so the new channels keep id 0.
    for (const auto& c : other.channels_) most = std::max(most, c->sampleCount);
    SetChannelCount(static_cast<std::uint16_t>(other.channels_.size()), most);
    for (std::size_t i = 0; i < channels_.size(); ++i) channels_[i]->CopyFrom(*other.channels_[i]);
}

int C6041SideScanLine::ImportHRecord(std::span<const std::uint8_t> record) {
    HRecordHeader h;
    if (!ReadHHeader(record, h)) return 0;
    // Checked for both sides at once, so that a truncated record is refused before port has been
    // imported.
    if (record.size() < kHRecordSamplesOffset + 4 * h.perSide()) return 0;
    // The header is filled only for the versions that the channels' ImportHRecord accepts.
    if (version == 1 || version == 2) {
        timeOfDay = 0;
        systemId = 0;
        pingNumber = h.pingNumber;
        lineNumber = 1;
        reserved2 = 0;
        flags = 0;
        soundVelocity = static_cast<std::uint16_t>(h.soundVelocity);
    }
    if (channels_.size() != 2) SetChannelCount(2, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        // Cleared before the import so that the channel drops its secondary array, since none is
        // read from an 'H' record.
        channels_[i]->hasSecondary = 0;
        channels_[i]->ImportHRecord(static_cast<int>(i), record, version);
    }
    return 1;
}

int C6041SideScanLine::SetRecordPingNumber(std::span<std::uint8_t> record, std::uint32_t ping) const {
    // The ping number occupies bytes 16 to 19, hence the 20. The version tested is this line's
    // own, not the one stored in the record.
    if (record.size() < 20 || (version != 1 && version != 2)) return 0;
    StoreU32LE(&record[16], ping);
    return 1;
}

std::uint16_t GetLineRecordVersion(std::span<const std::uint8_t> record) {
    return record.size() < 4 ? 0xFFFF : LoadU16LE(&record[2]);
}

bool GetLineRecordFlag0(std::span<const std::uint8_t> record) {
    // The flags end at byte 28, so a shorter record counts as having the bit clear.
    return record.size() >= 28 && (LoadU32LE(&record[24]) & kLineFlag0) != 0;
}

std::uint32_t GetHRecordDuration(std::span<const std::uint8_t> record) {
    HRecordHeader h;
    // Only the 44 header bytes are needed, so a record whose samples are cut off still yields a
    // duration although ImportHRecord refuses it.
    return ReadHHeader(record, h) ? HDuration(h) : 0;
}
