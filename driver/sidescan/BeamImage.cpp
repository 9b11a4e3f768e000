/*
 * Holds the beams of one ping and relates their sample positions, ranges, angles and amplitudes.
 * Geometry arrives either as separate arrays or as raw ping bytes; both ways turn it into
 * detection positions in samples at the image's sampleRate, pairing beams by order when the counts
 * agree and by beamNumber otherwise. A beam left without a match gets position and angle 0.
 * InterpolateMissingBeams takes position 0 as missing, so it belongs after the geometry has been
 * set.
 */
#include "driver/sidescan/BeamImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

constexpr std::size_t kPingSoundVelocity = 32;
constexpr std::size_t kPingSampleRate = 116;
constexpr std::size_t kPingNumber = 120;
constexpr std::size_t kPingBeamCount = 124;
// The header must reach the end of its last field read here: the beam count at 124 plus its 4
// bytes.
constexpr std::size_t kPingHeaderMinimum = 128;
constexpr std::size_t kBeamRecordSize = 48;

// Copies the bytes because a field may lie at an address not aligned for T. There is no bounds
// check, so the caller must have made sure that offset + sizeof(T) fits in the span.
template <typename T>
T ReadLe(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

}  // namespace

void CBeamImage::CopyFrom(const CBeamImage& other) {
    beamNumber = other.beamNumber;
    reversed = other.reversed;
    referenceSample = other.referenceSample;
    sampleCount = other.sampleCount;
    detectionPosition = other.detectionPosition;
    beamValue = other.beamValue;
    beamAngle = other.beamAngle;
    samples = other.samples;
}

int CBeamImage::SetSamples(int count, const std::uint16_t* values) {
    if (count < 0) return 0;
    // The zero fill comes first, so a null values pointer yields count zero samples, and values
    // must not point into this beam's own samples.
    samples.assign(static_cast<std::size_t>(count), 0);
    if (values != nullptr && count > 0) std::copy(values, values + count, samples.begin());
    return 1;
}

void CMBEImage::Reset() {
    while (!beams.empty()) beams.pop_back();
    amplitudeScale = 1.0;
    amplitudeOffset = 0.0;
    pingNumber = 0;
    sampleRate = 0.0;
    soundVelocity = 0.0;
    amplitudeMode = 0;
    reserved = 0;
}

void CMBEImage::CopyFrom(const CMBEImage& other) {
    if (&other == this) return;
    pingNumber = other.pingNumber;
    sampleRate = other.sampleRate;
    soundVelocity = other.soundVelocity;
    amplitudeScale = other.amplitudeScale;
    amplitudeOffset = other.amplitudeOffset;
    amplitudeMode = other.amplitudeMode;
    reserved = other.reserved;
    // Equalizing the counts first lets the loop index both lists. Each beam is copied by content,
    // so the two images share no beam objects.
    SetBeamCount(static_cast<int>(other.beams.size()));
    for (std::size_t i = 0; i < beams.size(); ++i) beams[i]->CopyFrom(*other.beams[i]);
}

void CMBEImage::AppendBeams(const CMBEImage& other) {
    // Keep the positions when a rate is unknown: a ratio with 0 means nothing.
    const bool rescale = sampleRate != other.sampleRate && sampleRate > 0.0 && other.sampleRate > 0.0;
    // Converts positions to this image's rate: with 3000 here and 1500 in the other image the
    // factor is 2, and position 100 becomes 200.
    const double factor = rescale ? sampleRate / other.sampleRate : 1.0;
    const std::size_t count = other.beams.size();  // the same image twice appends its beams once
    for (std::size_t i = 0; i < count; ++i) {
        auto beam = std::make_unique<CBeamImage>();
        beam->CopyFrom(*other.beams[i]);
        if (rescale) beam->detectionPosition = static_cast<float>(beam->detectionPosition * factor);
        beams.push_back(std::move(beam));
    }
}

int CMBEImage::SetBeamCount(int count) {
    if (count < 0) return 0;
    const auto n = static_cast<std::size_t>(count);
    while (beams.size() < n) beams.push_back(std::make_unique<CBeamImage>());
    while (beams.size() > n) beams.pop_back();
    return 1;
}

void CMBEImage::SetAmplitudeScale(double y1, double y2, double x1, double x2) {
    // Equal x values would divide by zero in the scale, and equal y values would make the scale 0
    // and divide by zero in the offset; both fall back to the identity mapping.
    if (x1 == x2 || y1 == y2) {
        amplitudeScale = 1.0;
        amplitudeOffset = 0.0;
        return;
    }
    amplitudeScale = (y2 - y1) / (x2 - x1);
    // The offset is added before scaling, so it is chosen to make (x1 + offset) x scale equal y1.
    // For y 10 to 110 over x 0 to 50 the scale is 2 and the offset 5: sample 0 gives 10 and sample
    // 50 gives 110.
    amplitudeOffset = y1 / amplitudeScale - x1;
}

double CMBEImage::GetAmplitude(std::uint16_t sample) const {
    double v = (sample + amplitudeOffset) * amplitudeScale;
    if (amplitudeMode == 1 || amplitudeMode == 2) {
        // The logarithm needs a positive argument, and the negated test also catches NaN. The
        // substitute 1.0 gives about -72.2 in mode 1 and -96.3 in mode 2, while full scale gives
        // 0.
        if (!(v > 0.0)) v = 1.0;
        return 20.0 * std::log10(v / (amplitudeMode == 1 ? 4095.0 : 65535.0));
    }
    return v;
}

void CMBEImage::GetBeamExtents(double& minPosition, double& maxPosition, double& minAngle, double& maxAngle) const {
    minPosition = maxPosition = minAngle = maxAngle = 0.0;
    bool first = true;
    for (const auto& b : beams) {
        // The first beam seeds the limits; starting from 0 would report positions 50 and 80 as 0
        // to 80. Without beams the four results stay 0.
        if (first) {
            minPosition = maxPosition = b->detectionPosition;
            minAngle = maxAngle = b->beamAngle;
            first = false;
            continue;
        }
        minPosition = std::min<double>(minPosition, b->detectionPosition);
        maxPosition = std::max<double>(maxPosition, b->detectionPosition);
        minAngle = std::min<double>(minAngle, b->beamAngle);
        maxAngle = std::max<double>(maxAngle, b->beamAngle);
    }
}

bool CMBEImage::HasBeamGeometry() const {
    double minPosition = 0, maxPosition = 0, minAngle = 0, maxAngle = 0;
    GetBeamExtents(minPosition, maxPosition, minAngle, maxAngle);
    // Minimum and maximum are both 0 just when every value is 0, so this asks for one nonzero
    // position and one nonzero angle, not necessarily in the same beam.
    return (minPosition != 0.0 || maxPosition != 0.0) && (minAngle != 0.0 || maxAngle != 0.0);
}

bool CMBEImage::HasBeamAngles() const {
    return std::any_of(beams.begin(), beams.end(), [](const auto& b) { return b->beamAngle != 0.0f; });
}

void CMBEImage::SetBeamGeometry(const float* angles, const float* ranges, const std::uint32_t* numbers, int count) {
    if (soundVelocity == 0.0 || count < 0 || (count > 0 && (angles == nullptr || ranges == nullptr))) return;
    if (sampleRate == 0.0) sampleRate = 1.0;
    // Samples per unit of range: rate 3000 and velocity 1500 give 2, so range 10 lands at position
    // 20. An unset rate has just become 1.0 and stays so in the image.
    const double f = sampleRate / soundVelocity;
    if (static_cast<std::size_t>(count) == beams.size()) {
        for (std::size_t i = 0; i < beams.size(); ++i) {
            beams[i]->beamAngle = angles[i];
            beams[i]->detectionPosition = static_cast<float>(ranges[i] * f);
        }
        return;
    }
    // With duplicate numbers the last entry wins. Without numbers the map stays empty, so a
    // differing count clears the geometry of all beams.
    std::unordered_map<std::uint32_t, int> index;
    if (numbers != nullptr)
        for (int i = 0; i < count; ++i) index[numbers[i]] = i;
    for (const auto& b : beams) {
        const auto it = index.find(static_cast<std::uint32_t>(b->beamNumber));
        if (it == index.end()) {
            b->beamAngle = 0.0f;
            b->detectionPosition = 0.0f;
        } else {
            b->beamAngle = angles[it->second];
            b->detectionPosition = static_cast<float>(ranges[it->second] * f);
        }
    }
}

bool CMBEImage::SetBeamGeometryFromPing(std::span<const std::uint8_t> ping, std::span<const std::uint8_t> beamRecords,
                                        double angleOffset) {
    if (ping.size() < kPingHeaderMinimum) return false;
    if (ReadLe<std::int32_t>(ping, kPingNumber) != pingNumber) return false;
    const std::uint32_t pingRate = ReadLe<std::uint32_t>(ping, kPingSampleRate);
    // The last refusal, also guarding the division below; up to here the image is unchanged.
    if (pingRate == 0) return false;
    soundVelocity = ReadLe<double>(ping, kPingSoundVelocity);
    if (sampleRate == 0.0) sampleRate = pingRate;
    const double f = sampleRate / pingRate;
    const std::uint32_t stated = ReadLe<std::uint32_t>(ping, kPingBeamCount);
    // Never past the records given, whatever the header says.
    const std::size_t usable = std::min<std::size_t>(stated, beamRecords.size() / kBeamRecordSize);
    const auto record = [&](std::size_t i) { return beamRecords.subspan(i * kBeamRecordSize, kBeamRecordSize); };
    // The offset is subtracted on both paths, so one ping gives one set of angles.
    const auto apply = [&](CBeamImage& beam, std::span<const std::uint8_t> r) {
        beam.beamAngle = static_cast<float>(ReadLe<double>(r, 24) - angleOffset);
        beam.detectionPosition = static_cast<float>(f * ReadLe<double>(r, 8));
        beam.beamValue = static_cast<float>(ReadLe<double>(r, 16));
    };
    // The stated count selects the pairing, not the usable one, so truncated records still pair by
    // order. With 256 beams stated and held but only 4800 bytes given, 100 records are usable and
    // beams 100 to 255 get zero geometry.
    if (stated == beams.size()) {
        for (std::size_t i = 0; i < beams.size(); ++i) {
            if (i < usable) {
                apply(*beams[i], record(i));
            } else {
                beams[i]->beamAngle = 0.0f;
                beams[i]->detectionPosition = 0.0f;
            }
        }
        return true;
    }
    std::unordered_map<std::uint32_t, std::size_t> index;
    for (std::size_t i = 0; i < usable; ++i) index[ReadLe<std::uint32_t>(record(i), 44)] = i;
    for (const auto& b : beams) {
        const auto it = index.find(static_cast<std::uint32_t>(b->beamNumber));
        if (it == index.end()) {
            b->beamAngle = 0.0f;
            b->detectionPosition = 0.0f;
        } else {
            apply(*b, record(it->second));
        }
    }
    return true;
}

void CMBEImage::InterpolateMissingBeams() {
    // Here i is the last beam with a position and j searches for the next one. Gaps before the
    // first or after the last such beam have only one neighbour and stay as they are.
    std::size_t i = 0;
    while (i < beams.size() && beams[i]->detectionPosition == 0.0f) ++i;
    if (i == beams.size()) return;
    for (std::size_t j = i + 1; j < beams.size(); ++j) {
        if (beams[j]->detectionPosition == 0.0f) continue;
        if (j - i > 1) {
            // Positions 100, 0, 0, 130 span 3 steps of 10, so the two missing beams become 110 and
            // 120; their angles are overwritten by the same linear rule.
            const double span = static_cast<double>(j - i);
            const double dp = (beams[j]->detectionPosition - beams[i]->detectionPosition) / span;
            const double da = (beams[j]->beamAngle - beams[i]->beamAngle) / span;
            for (std::size_t k = i + 1; k < j; ++k) {
                beams[k]->detectionPosition = static_cast<float>(dp * static_cast<double>(k - i) + beams[i]->detectionPosition);
                beams[k]->beamAngle = static_cast<float>(da * static_cast<double>(k - i) + beams[i]->beamAngle);
            }
        }
        i = j;
    }
}
