/*
 * Assembles KMALL datagrams as byte vectors from structs that describe their parts. The Build
 * overload for a struct appends block after block to a body, through Slot areas sized by the
 * lengths the struct states, and hands the body to Build(header, body), which adds the header and
 * the length at both ends. The Make functions supply filled lists for those structs. The split
 * functions and Corrupt take finished datagrams and rely on fixed offsets in them: length at 0,
 * type at 4, version at 8. Multi-byte values are copied in the host's byte order.
 */
#include "tools/kmall_builder/KmallBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace Orv::Tools::KmallBuilder {

namespace {

// A zeroed area of a stated size at the end of a body; a field that does not
// fit into it is left out.
class Slot {
public:
    // The initialisers run in member order, so m_start takes the old end of the body before the
    // resize adds the zeroed area. A size of 0 is allowed; every write into such a slot is then
    // dropped.
    Slot(Bytes& out, std::size_t size) : m_out(out), m_start(out.size()), m_size(size) { out.resize(m_start + size); }

    template <class T>
    void Put(std::size_t at, T value)
    {
        // A field that would cross the end of the slot is dropped whole, never cut: a float at 100
        // needs a size of at least 104. memcpy is used because offsets need not suit the type's
        // alignment, such as the double at 12 in #SPO.
        if (at + sizeof value <= m_size) std::memcpy(m_out.data() + m_start + at, &value, sizeof value);
    }

    void PutBytes(std::size_t at, const void* data, std::size_t n)
    {
        // Without this return, m_size - at below would wrap to a huge value for an offset past the
        // end. Unlike Put, this method writes as much of the data as fits and cuts the remainder.
        if (at >= m_size) return;
        std::memcpy(m_out.data() + m_start + at, data, std::min(n, m_size - at));
    }

private:
    // The slot keeps the vector and an index, not a pointer, so it stays usable after later
    // appends have moved the vector's storage. The vector must outlive the slot.
    Bytes& m_out;
    std::size_t m_start;
    std::size_t m_size;
};

// Grows the vector by exactly n bytes, with no stated size to respect; Slot is for areas whose
// length the datagram states.
void Append(Bytes& out, const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

// Writes the start that #MRZ and #MWC share. The partition information has a fixed size of 4
// bytes, while the common part takes the size it states: with a length of 8, the four fields from
// offset 8 on are left out.
void WritePartitionAndCommon(Bytes& body, const PartitionInfo& partition, const Common& common)
{
    Slot p(body, 4);
    p.Put<std::uint16_t>(0, partition.numberOfPartitions);
    p.Put<std::uint16_t>(2, partition.partitionNumber);

    Slot c(body, common.length);
    c.Put<std::uint16_t>(0, common.length);
    c.Put<std::uint16_t>(2, common.pingCounter);
    c.Put<std::uint8_t>(4, common.rxFansPerPing);
    c.Put<std::uint8_t>(5, common.rxFanIndex);
    c.Put<std::uint8_t>(6, common.swathsPerPing);
    c.Put<std::uint8_t>(7, common.swathAlongPosition);
    c.Put<std::uint8_t>(8, common.txTransducerIndex);
    c.Put<std::uint8_t>(9, common.rxTransducerIndex);
    c.Put<std::uint8_t>(10, common.numRxTransducers);
    c.Put<std::uint8_t>(11, common.algorithmType);
}

// An override replaces only the number written; the blocks that follow still come from the list.
// Without one the size is reduced to 16 bits, so 65536 entries would be stated as 0.
std::uint16_t Count(std::optional<std::uint16_t> stated, std::size_t actual)
{
    return stated ? *stated : static_cast<std::uint16_t>(actual);
}

// Bytes for one water column sample: one amplitude byte plus the phase bytes, none for flag 0, one
// for flag 1 and two for flag 2. Other flags count as no phase, so the result is at least 1.
std::size_t SampleBytes(std::uint8_t phaseFlag) { return phaseFlag == 1 ? 2 : phaseFlag == 2 ? 3 : 1; }

}  // namespace

// The other Build overloads end here. The 20 bytes before the body are length 4, type 4, version
// 1, system 1, sounder id 2, seconds 4 and nanoseconds 4; an empty body therefore gives a datagram
// of 24 bytes.
Bytes Build(const Header& header, const Bytes& body)
{
    const auto length = static_cast<std::uint32_t>(20 + body.size() + 4);
    Bytes out;
    out.reserve(length);
    Append(out, &length, 4);
    char type[4] = {0, 0, 0, 0};
    // A type shorter than four characters is padded with zeros and a longer one is cut, so the
    // fields after it keep their offsets.
    std::memcpy(type, header.type.data(), std::min<std::size_t>(4, header.type.size()));
    Append(out, type, 4);
    out.push_back(header.version);
    out.push_back(header.systemId);
    Append(out, &header.echoSounderId, 2);
    Append(out, &header.seconds, 4);
    Append(out, &header.nanoseconds, 4);
    out.insert(out.end(), body.begin(), body.end());
    // The same variable is written at both ends, so the two lengths agree until a caller patches
    // one of them.
    Append(out, &length, 4);
    return out;
}

// ---- #MRZ ---------------------------------------------------------------------------------

Bytes Build(const Mrz& mrz)
{
    Bytes body;
    WritePartitionAndCommon(body, mrz.partition, mrz.common);

    // With the default length of 104 the float at 100 just fits, ending at 104. A shorter length
    // drops it and moves the sectors forward, as a reader that follows the stated length expects.
    Slot ping(body, mrz.pingInfoLength);
    ping.Put<std::uint16_t>(0, mrz.pingInfoLength);
    ping.Put<std::uint16_t>(92, Count(mrz.numTxSectors, mrz.sectors.size()));
    ping.Put<std::uint16_t>(94, mrz.bytesPerTxSector);
    ping.Put<float>(100, mrz.soundSpeedAtTxDepth);

    // One block for each entry in the list, whatever count numTxSectors states. The stride is the
    // stated bytesPerTxSector, so a larger value leaves zeros after the known fields.
    for (const MrzSector& sector : mrz.sectors) {
        Slot s(body, mrz.bytesPerTxSector);
        s.Put<std::uint8_t>(0, sector.txSectorNumber);
        s.Put<std::uint8_t>(1, sector.txArrayNumber);
        s.Put<std::uint8_t>(2, sector.txSubArray);
        s.Put<float>(4, sector.sectorTransmitDelay);
        s.Put<float>(8, sector.tiltAngleReTx);
    }

    // The limit keeps the subtraction below from wrapping. With 10 soundings and 12 stated extras,
    // extra is 10 and mainCount 0, while the field at 26 still states 12.
    const std::size_t extra = std::min<std::size_t>(mrz.numExtraDetections, mrz.soundings.size());
    const std::size_t mainCount = mrz.soundings.size() - extra;
    Slot rx(body, mrz.rxInfoLength);
    rx.Put<std::uint16_t>(0, mrz.rxInfoLength);
    // Only the maximum at offset 2 can be overridden. The count at offset 4 is always the number
    // of main soundings really in the list.
    rx.Put<std::uint16_t>(2, Count(mrz.maxNumMainSoundings, mainCount));
    rx.Put<std::uint16_t>(4, static_cast<std::uint16_t>(mainCount));
    rx.Put<std::uint16_t>(6, mrz.bytesPerSounding);
    rx.Put<float>(12, mrz.seabedImageSampleRate);
    rx.Put<std::uint16_t>(26, mrz.numExtraDetections);
    rx.Put<std::uint16_t>(28, mrz.numExtraDetectionClasses);
    rx.Put<std::uint16_t>(30, mrz.bytesPerClass);

    // The class blocks lie between the receiver information and the soundings and hold only zeros;
    // 2 classes of 16 bytes add 32. The cast makes the product a size_t, since two 16-bit factors
    // would be multiplied as int and could overflow.
    body.resize(body.size() + static_cast<std::size_t>(mrz.numExtraDetectionClasses) * mrz.bytesPerClass);

    // Main and extra soundings share this loop and layout, so the list must already hold the
    // extras at its end. The last field ends at 84; the default stride of 120 leaves 36 zero bytes
    // after it.
    for (const MrzSounding& s : mrz.soundings) {
        Slot slot(body, mrz.bytesPerSounding);
        slot.Put<std::uint16_t>(0, s.soundingIndex);
        slot.Put<std::uint8_t>(2, s.txSectorNumber);
        slot.Put<std::uint8_t>(3, s.detectionType);
        slot.Put<std::uint8_t>(8, s.detectionClass);
        slot.Put<float>(16, s.qualityFactor);
        slot.Put<float>(48, s.reflectivity1);
        slot.Put<float>(72, s.beamAngleReRx);
        slot.Put<float>(80, s.twoWayTravelTime);
    }
    // The image bytes go in as given, directly after the last sounding, and no field written here
    // states their number.
    body.insert(body.end(), mrz.seabedImage.begin(), mrz.seabedImage.end());
    return Build(mrz.header, body);
}

// Returns only the list: the caller has to set numExtraDetections to the same `extra`, or the
// counts in the datagram will not match the detection types.
std::vector<MrzSounding> MakeSoundings(std::size_t count, std::size_t extra, std::size_t sectors)
{
    std::vector<MrzSounding> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        MrzSounding& s = out[i];
        s.soundingIndex = static_cast<std::uint16_t>(i);
        // Sectors are dealt out in turn: with 3 sectors the soundings get 0, 1, 2, 0 and so on.
        // The test for 0 avoids a division by zero.
        s.txSectorNumber = static_cast<std::uint8_t>(sectors ? i % sectors : 0);
        // Adding instead of computing count - extra avoids a wrap when extra exceeds count; all
        // soundings are then extras. With count 10 and extra 2, the soundings 8 and 9 are extras.
        const bool isExtra = i + extra >= count;
        s.detectionType = isExtra ? 1 : 0;
        s.detectionClass = isExtra ? 3 : 0;
        s.qualityFactor = 0.01f * static_cast<float>(i % 100);
        s.reflectivity1 = -20.0f - 0.01f * static_cast<float>(i);
        // The fan starts at -60 degrees and stops one step short of +60: four soundings get -60,
        // -30, 0 and 30.
        s.beamAngleReRx = -60.0f + 120.0f * static_cast<float>(i) / static_cast<float>(count);
        s.twoWayTravelTime = 0.01f + 1e-5f * static_cast<float>(i);
    }
    return out;
}

// ---- #MWC ---------------------------------------------------------------------------------

Bytes Build(const Mwc& mwc)
{
    Bytes body;
    WritePartitionAndCommon(body, mwc.partition, mwc.common);

    // The three fields end at 6, so the default length of 12 leaves zeros at the end. The sector
    // blocks follow directly, at the stride stated at offset 4.
    Slot tx(body, mwc.txInfoLength);
    tx.Put<std::uint16_t>(0, mwc.txInfoLength);
    tx.Put<std::uint16_t>(2, Count(mwc.numTxSectors, mwc.txSectors.size()));
    tx.Put<std::uint16_t>(4, mwc.bytesPerTxSector);

    for (const MwcTxSector& sector : mwc.txSectors) {
        Slot s(body, mwc.bytesPerTxSector);
        s.Put<float>(0, sector.tiltAngleReTx);
        s.Put<float>(4, sector.centreFrequency);
        s.Put<float>(8, sector.txBeamWidthAlong);
        s.Put<std::uint16_t>(12, sector.txSectorNumber);
    }

    Slot rx(body, mwc.rxInfoLength);
    rx.Put<std::uint16_t>(0, mwc.rxInfoLength);
    rx.Put<std::uint16_t>(2, Count(mwc.numBeams, mwc.beams.size()));
    rx.Put<std::uint8_t>(4, mwc.bytesPerBeamEntry);
    rx.Put<std::uint8_t>(5, mwc.phaseFlag);
    rx.Put<float>(8, mwc.sampleFrequency);
    rx.Put<float>(12, mwc.soundVelocity);

    // The amplitude byte is taken off because amplitudes are written separately. SampleBytes
    // returns at least 1, so this cannot wrap.
    const std::size_t phasePerSample = SampleBytes(mwc.phaseFlag) - 1;
    // Beams vary in size, so a reader finds the next one only by adding up the entry, the
    // amplitudes and the phase. A numSamples override changes the count in the entry but not the
    // bytes written after it.
    for (const MwcBeam& beam : mwc.beams) {
        Slot entry(body, mwc.bytesPerBeamEntry);
        entry.Put<float>(0, beam.beamPointAngleReVertical);
        entry.Put<std::uint16_t>(4, beam.startRangeSampleNum);
        entry.Put<std::uint16_t>(6, beam.detectedRangeInSamples);
        entry.Put<std::uint16_t>(8, beam.beamTxSectorNum);
        entry.Put<std::uint16_t>(10, Count(beam.numSamples, beam.amplitude.size()));
        Append(body, beam.amplitude.data(), beam.amplitude.size());
        Bytes phase = beam.phase;
        // The phase is fitted to the real number of amplitudes, not the stated one: 100 amplitudes
        // with flag 2 give 200 bytes, with flag 0 none. It works on a copy because the beam is
        // const.
        phase.resize(phasePerSample * beam.amplitude.size());
        body.insert(body.end(), phase.begin(), phase.end());
    }
    return Build(mwc.header, body);
}

// Amplitudes run from -128 to 127 and start again, and each beam begins one step later than the
// one before: beam 0 with -128, beam 1 with -127. That makes a mix-up of neighbouring beams
// visible.
std::vector<MwcBeam> MakeBeams(std::size_t count, std::size_t samples)
{
    std::vector<MwcBeam> out(count);
    for (std::size_t b = 0; b < count; ++b) {
        MwcBeam& beam = out[b];
        beam.beamPointAngleReVertical = -60.0f + 120.0f * static_cast<float>(b) / static_cast<float>(count);
        beam.detectedRangeInSamples = static_cast<std::uint16_t>(samples / 2);
        beam.amplitude.resize(samples);
        for (std::size_t s = 0; s < samples; ++s)
            beam.amplitude[s] = static_cast<std::int8_t>(static_cast<int>((b + s) % 256) - 128);
    }
    return out;
}

// ---- sensor datagrams ---------------------------------------------------------------------

Bytes Build(const Spo& spo)
{
    Bytes body;
    // The common part has a stated length and may lose fields, but the data after it has fixed
    // offsets, counted from wherever the common part ends.
    Slot common(body, spo.sensorCommonLength);
    common.Put<std::uint16_t>(0, spo.sensorCommonLength);
    common.Put<std::uint8_t>(2, spo.sensorSystem);
    common.Put<std::uint8_t>(3, spo.sensorStatus);

    // The fixed fields end at 40 and the text fills the remainder of the body. Its size is not
    // written anywhere; it follows from the datagram length.
    Slot data(body, 40 + spo.positionText.size());
    data.Put<std::uint32_t>(0, spo.timeFromSensorSeconds);
    data.Put<std::uint32_t>(4, spo.timeFromSensorNanoseconds);
    data.Put<float>(8, spo.posFixQuality);
    data.Put<double>(12, spo.latitude);
    data.Put<double>(20, spo.longitude);
    data.Put<float>(28, spo.speedOverGround);
    data.Put<float>(32, spo.courseOverGround);
    data.Put<float>(36, spo.ellipsoidHeightReRefPoint);
    data.PutBytes(40, spo.positionText.data(), spo.positionText.size());
    return Build(spo.header, body);
}

Bytes Build(const Skm& skm)
{
    Bytes body;
    Slot info(body, skm.infoLength);
    info.Put<std::uint16_t>(0, skm.infoLength);
    info.Put<std::uint8_t>(2, skm.sensorSystem);
    info.Put<std::uint8_t>(3, skm.sensorStatus);
    info.Put<std::uint16_t>(4, skm.sensorInputFormat);
    info.Put<std::uint16_t>(6, Count(skm.numSamples, skm.samples.size()));
    info.Put<std::uint16_t>(8, skm.bytesPerSample);

    for (const SkmSample& s : skm.samples) {
        Slot slot(body, skm.bytesPerSample);
        // Each sample starts with its own marker and two fixed numbers, which stay the same
        // whatever bytesPerSample says. Offsets 80 to 91 are not filled and remain zero.
        slot.PutBytes(0, "#KMB", 4);
        slot.Put<std::uint16_t>(4, 120);
        slot.Put<std::uint16_t>(6, 1);
        slot.Put<std::uint32_t>(8, s.seconds);
        slot.Put<std::uint32_t>(12, s.nanoseconds);
        slot.Put<std::uint32_t>(16, s.status);
        slot.Put<double>(20, s.latitude);
        slot.Put<double>(28, s.longitude);
        slot.Put<float>(36, s.ellipsoidHeight);
        slot.Put<float>(40, s.roll);
        slot.Put<float>(44, s.pitch);
        slot.Put<float>(48, s.heading);
        slot.Put<float>(52, s.heave);
        slot.Put<float>(56, s.rollRate);
        slot.Put<float>(60, s.pitchRate);
        slot.Put<float>(64, s.yawRate);
        slot.Put<float>(68, s.velocityNorth);
        slot.Put<float>(72, s.velocityEast);
        slot.Put<float>(76, s.velocityDown);
        slot.Put<float>(92, s.rollError);
        slot.Put<float>(96, s.pitchError);
        slot.Put<float>(100, s.headingError);
        slot.Put<float>(104, s.heaveError);
        slot.Put<float>(108, s.accelerationNorth);
        slot.Put<float>(112, s.accelerationEast);
        slot.Put<float>(116, s.accelerationDown);
        // These last three fields end at 132, the default stride. A bytesPerSample of 120 leaves
        // out exactly these and keeps everything before them.
        slot.Put<std::uint32_t>(120, s.delayedHeaveSeconds);
        slot.Put<std::uint32_t>(124, s.delayedHeaveNanoseconds);
        slot.Put<float>(128, s.delayedHeave);
    }
    return Build(skm.header, body);
}

std::vector<SkmSample> MakeSamples(std::size_t count, std::uint32_t seconds)
{
    std::vector<SkmSample> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        SkmSample& s = out[i];
        // Counted in 64 bits, since 32 would overflow from sample 430 on. Sample 100 is at
        // 1,000,000,000 ns, which becomes one more second and 0 ns.
        const std::uint64_t ns = static_cast<std::uint64_t>(i) * 10'000'000u;
        s.seconds = seconds + static_cast<std::uint32_t>(ns / 1'000'000'000u);
        s.nanoseconds = static_cast<std::uint32_t>(ns % 1'000'000'000u);
        const float f = static_cast<float>(i);
        s.roll = 0.1f * f;
        s.pitch = -0.1f * f;
        s.heading = 90.0f + f;
        s.heave = 0.01f * f;
        s.rollRate = 0.5f;
        s.pitchRate = -0.5f;
        s.yawRate = 0.25f;
        s.velocityNorth = 2.0f;
        s.velocityEast = 1.0f;
        s.velocityDown = 0.1f;
        s.rollError = 0.01f;
        s.pitchError = 0.02f;
        s.headingError = 0.03f;
        s.heaveError = 0.05f;
        s.accelerationNorth = 0.1f;
        s.accelerationEast = 0.2f;
        s.accelerationDown = 9.8f;
        // The delayed heave belongs to a time 3 s before the sample, so the two times can be told
        // apart. Start times below 3 would wrap.
        s.delayedHeaveSeconds = s.seconds - 3;
        s.delayedHeaveNanoseconds = s.nanoseconds;
        s.delayedHeave = 0.02f * f;
    }
    return out;
}

Bytes Build(const Scl& scl)
{
    Bytes body;
    Slot common(body, scl.sensorCommonLength);
    common.Put<std::uint16_t>(0, scl.sensorCommonLength);
    common.Put<std::uint8_t>(2, scl.sensorSystem);
    common.Put<std::uint8_t>(3, scl.sensorStatus);

    // clockTextBytes can only lengthen the text, never cut it: a text of 5 bytes with a value of 8
    // gets 3 zeros, with a value of 2 it stays at 5.
    const std::size_t textBytes = std::max(scl.clockTextBytes, scl.clockText.size());
    Slot data(body, 8 + textBytes);
    data.Put<float>(0, scl.offset);
    data.Put<std::int32_t>(4, scl.clockDeviationPu);
    data.PutBytes(8, scl.clockText.data(), scl.clockText.size());
    return Build(scl.header, body);
}

// ---- partitions ---------------------------------------------------------------------------

std::size_t PartitionHeaderSize(const Bytes& datagram)
{
    // The version is the byte at offset 8, so at least 9 bytes are needed before the type and
    // version can be read.
    if (datagram.size() < 9) return 24;
    const std::uint8_t version = datagram[8];
    // The size is 20 bytes of header and 4 of partition information, plus 12 of common part in the
    // versions that repeat it.
    if (std::memcmp(datagram.data() + 4, "#MRZ", 4) == 0) return version >= 3 ? 36 : 24;
    if (std::memcmp(datagram.data() + 4, "#MWC", 4) == 0) return version >= 2 ? 36 : 24;
    return 24;
}

std::vector<Bytes> SplitIntoPartitions(const Bytes& datagram, std::size_t count)
{
    const std::size_t header = PartitionHeaderSize(datagram);
    // The size check makes the subtraction below and the copies from fixed offsets valid. A
    // datagram with nothing after its header part passes and gives empty pieces.
    if (count == 0 || datagram.size() < header + 4) throw std::invalid_argument("SplitIntoPartitions: no datagram");
    const std::size_t bodyBytes = datagram.size() - header - 4;
    const std::size_t base = bodyBytes / count;
    // The first `rest` partitions take one byte more: 10 bytes in 3 partitions become 4, 3 and 3.
    const std::size_t rest = bodyBytes % count;

    std::vector<Bytes> out;
    out.reserve(count);
    std::size_t from = header;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t piece = base + (k < rest ? 1 : 0);
        // Copies the header with the old length still in it, which is patched once the size is
        // known. The source's own partition information at 20 to 23 is replaced by the new slot.
        Bytes part(datagram.begin(), datagram.begin() + 20);
        Slot info(part, 4);
        info.Put<std::uint16_t>(0, static_cast<std::uint16_t>(count));
        info.Put<std::uint16_t>(2, static_cast<std::uint16_t>(k + 1));
        // For the versions with a 24-byte header part this is skipped, and the common part is
        // split along with the other body bytes.
        if (header == 36) part.insert(part.end(), datagram.begin() + 24, datagram.begin() + 36);
        part.insert(part.end(), datagram.begin() + static_cast<std::ptrdiff_t>(from),
                    datagram.begin() + static_cast<std::ptrdiff_t>(from + piece));
        from += piece;
        const auto length = static_cast<std::uint32_t>(part.size() + 4);
        Append(part, &length, 4);
        PatchU32(part, 0, length);
        out.push_back(std::move(part));
    }
    return out;
}

std::vector<Bytes> SplitBySize(const Bytes& datagram, std::size_t maxLength)
{
    const std::size_t header = PartitionHeaderSize(datagram);
    if (maxLength <= header + 4) throw std::invalid_argument("SplitBySize: partitions too small");
    // At least 1 after the check above, so the division below is valid.
    const std::size_t capacity = maxLength - header - 4;
    const std::size_t bodyBytes = datagram.size() - header - 4;
    // Rounds up, and an empty body still gives one partition. With maxLength 1000 and a 36-byte
    // header part the capacity is 960, so 2000 body bytes need 3 partitions. The even split keeps
    // each piece within the capacity.
    const std::size_t count = std::max<std::size_t>(1, (bodyBytes + capacity - 1) / capacity);
    return SplitIntoPartitions(datagram, count);
}

// ---- corruption ---------------------------------------------------------------------------

void PatchU8(Bytes& bytes, std::size_t offset, std::uint8_t value) { bytes.at(offset) = value; }

// Uses the host's byte order like Slot and Append, so patched values match the built ones. The
// range is checked before the copy, so a failed call changes nothing.
void PatchU16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    if (offset + 2 > bytes.size()) throw std::out_of_range("PatchU16");
    std::memcpy(bytes.data() + offset, &value, 2);
}

void PatchU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    if (offset + 4 > bytes.size()) throw std::out_of_range("PatchU32");
    std::memcpy(bytes.data() + offset, &value, 4);
}

std::uint16_t ReadU16(const Bytes& bytes, std::size_t offset)
{
    if (offset + 2 > bytes.size()) throw std::out_of_range("ReadU16");
    std::uint16_t v;
    std::memcpy(&v, bytes.data() + offset, 2);
    return v;
}

std::uint32_t ReadU32(const Bytes& bytes, std::size_t offset)
{
    if (offset + 4 > bytes.size()) throw std::out_of_range("ReadU32");
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Works on its own copy, so a test can derive several faults from one good datagram. The faults
// that use at() or the Patch functions throw std::out_of_range when the datagram is too short.
Bytes Corrupt(Bytes datagram, Fault fault)
{
    switch (fault) {
    case Fault::BadStart: datagram.at(4) = 'X'; break;
    case Fault::LowerCaseType:
        datagram.at(5) = static_cast<std::uint8_t>(std::tolower(datagram.at(5)));
        datagram.at(6) = static_cast<std::uint8_t>(std::tolower(datagram.at(6)));
        break;
    // The new tail is taken from the length at the start, not from the old tail, so the two differ
    // by one whatever the tail held.
    case Fault::BadTail: PatchU32(datagram, datagram.size() - 4, ReadU32(datagram, 0) + 1); break;
    case Fault::Truncated:
        if (!datagram.empty()) datagram.pop_back();
        break;
    }
    return datagram;
}

// Puts nothing between the parts, so a reader must find the borders from the lengths in the
// datagrams. An empty list gives an empty result.
Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace Orv::Tools::KmallBuilder
