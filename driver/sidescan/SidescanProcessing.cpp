// Sample processing of sidescan channels and lines, and their construction
// from multibeam beam images.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "driver/sidescan/BeamImage.h"
#include "driver/sidescan/SidescanLine.h"

namespace {

// The largest value a 16-bit sample count can hold; the last usable index is therefore 65534.
constexpr std::size_t kMaxSamples = 65535;
constexpr double kDegToRad = 0.017453292519943295;

std::uint16_t ClipWord(double v) {
    // Written as a negated comparison so that NaN also gives 0. The cast below truncates, so
    // callers that want rounding add 0.5 first.
    if (!(v > 0.0)) return 0;
    return v >= 65535.0 ? 65535 : static_cast<std::uint16_t>(v);
}

// A microsecond value into its uint32 field: negative and NaN give 0.
std::uint32_t ClampMicroseconds(double v) {
    if (!(v > 0.0)) return 0;
    return v >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(v);
}

// The limits are tested before the cast because converting an out-of-range double to int is
// undefined. NaN gives 0.
int ClampInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::size_t ClampCount(int count) {
    if (count <= 0) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(count), kMaxSamples);
}

// The accumulation arrays of one stacking method, allocated on first use and
// only cleared afterwards; one pair per thread, so conversions may run on
// several threads at once.
struct Accumulator {
    std::vector<std::uint32_t> sums;
    std::vector<std::uint32_t> counts;
    void Clear() {
        // Both arrays are sized together, so testing one is enough. Their size matches the index
        // limit in Stack, which writes without a further bounds check.
        if (sums.empty()) {
            sums.assign(kMaxSamples, 0);
            counts.assign(kMaxSamples, 0);
        } else {
            std::fill(sums.begin(), sums.end(), 0u);
            std::fill(counts.begin(), counts.end(), 0u);
        }
    }
};

// The reference belongs to the calling thread and still holds the previous conversion's totals
// until Clear is called.
Accumulator& SlantAccumulator() {
    thread_local Accumulator accumulator;
    return accumulator;
}

Accumulator& GroundAccumulator() {
    thread_local Accumulator accumulator;
    return accumulator;
}

std::size_t UsableSamples(const CBeamImage& beam) {
    // The count field may promise more than the array holds.
    if (beam.sampleCount <= 0) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(beam.sampleCount), beam.samples.size());
}

// Step 7 of every conversion: the channel's header from the image.
void FinishFromImage(C6041SideScanChannelData& channel, int side, const CMBEImage& image) {
    // The storage must already have its final size, since count, duration and slant range all
    // derive from it. With 1000 samples, a rate of 50000 and a sound velocity of 1500, duration
    // becomes 20000 and slantRange 1000 / 50000 * 750 = 15.
    const std::size_t n = channel.GetStoredSampleCount();
    channel.channelNumber = static_cast<std::uint16_t>(side);
    channel.sampleCount = static_cast<std::uint16_t>(std::min(n, kMaxSamples));
    channel.startDelay = 0;
    const float rate = static_cast<float>(image.sampleRate);
    channel.duration = rate > 0.0f ? ClampMicroseconds(std::trunc(static_cast<double>(n) * 1000000.0 / rate)) : 0;
    channel.valueA = 0.0f;
    channel.valueB = 0.0f;
    channel.slantRange =
        image.sampleRate > 0.0 ? static_cast<float>(static_cast<double>(n) / image.sampleRate * (image.soundVelocity * 0.5))
                               : 0.0f;
}

// Sets the storage to n zero samples (container or array; the secondary
// array likewise).
void ResetStorage(C6041SideScanChannelData& channel, std::size_t n) {
    if (channel.container) {
        // Going through size 0 drops the old samples before the container takes its new size.
        channel.container->Resize(0);
        channel.container->Resize(n);
    } else {
        channel.samples.assign(n, 0);
    }
    channel.secondarySamples.assign(n, 0);
}

// Averages the samples of all beams of one side that fall on the same output index. Slant mode
// places a sample by its two-way position; ground range mode also multiplies by the sine of the
// beam angle. Sums are collected first, because the channel's length is known only after the last
// beam.
void Stack(C6041SideScanChannelData& channel, int side, const CMBEImage& image, bool groundRange) {
    Accumulator& acc = groundRange ? GroundAccumulator() : SlantAccumulator();
    acc.Clear();
    // These start values mean "nothing hit yet". If no sample lands, the channel becomes a single
    // zero sample and the averaging loop does not run.
    std::size_t lowest = kMaxSamples, highest = 0;
    const std::size_t half = image.beams.size() / 2;
    const bool angles = image.HasBeamAngles();
    for (std::size_t b = 0; b < image.beams.size(); ++b) {
        const CBeamImage& beam = *image.beams[b];
        // A beam without a positive detection position has no place on the output axis; NaN is
        // skipped too.
        if (!(beam.detectionPosition > 0.0f)) continue;
        bool used = false;
        // Ground range splits the beams at angle 0, so none counts for both sides. Slant mode lets
        // the sides overlap: beams from -5 to 5 degrees go to both, or without angles the middle
        // beam does. With 5 beams, half is 2, so side 0 takes beams 0 to 2 and side 1 takes 2 to
        // 4.
        if (groundRange) used = side == 0 ? beam.beamAngle <= 0.0f : beam.beamAngle > 0.0f;
        else if (angles) used = side == 0 ? beam.beamAngle <= 5.0f : beam.beamAngle >= -5.0f;
        else used = side == 0 ? b <= half : b >= half;
        if (!used) continue;
        const double position = beam.detectionPosition;
        const double sinAngle = std::fabs(std::sin(beam.beamAngle * kDegToRad));
        const std::size_t n = UsableSamples(beam);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint16_t value = beam.samples[k];
            // In ground range a zero counts as no data, so it does not pull the mean down. In
            // slant mode zeros are averaged in.
            if (groundRange && value == 0) continue;
            const double o = beam.reversed ? static_cast<double>(beam.referenceSample) - static_cast<double>(k)
                                           : static_cast<double>(k) - static_cast<double>(beam.referenceSample);
            // In double, so that indices outside the channel are skipped before any conversion.
            const double index = groundRange ? std::trunc((o + 2.0 * position) * sinAngle + 0.5)
                                             : std::trunc(2.0 * position + 0.5) + o;
            // The negated test rejects NaN as well as both ends; 65534 is the last slot of the
            // accumulator.
            if (!(index >= 0.0 && index <= 65534.0)) continue;
            const auto i = static_cast<std::size_t>(index);
            acc.sums[i] += value;
            ++acc.counts[i];
            lowest = std::min(lowest, i);
            highest = std::max(highest, i);
        }
    }
    ResetStorage(channel, highest + 1);
    for (std::size_t i = lowest; i <= highest && i < kMaxSamples; ++i) {
        // Indices no beam reached keep the zero from ResetStorage, and skipping them avoids a
        // division by zero.
        if (acc.counts[i] == 0) continue;
        // The division is done in integers, so a sum of 7 over 2 hits gives 3.
        const double value = static_cast<double>(acc.sums[i] / acc.counts[i]);
        if (channel.container) channel.container->SetValue(i, value);
        else channel.samples[i] = static_cast<std::uint16_t>(value);
    }
    FinishFromImage(channel, side, image);
}

}  // namespace

// A header count of 0 means "use what is stored". A nonzero count wins even when it exceeds the
// storage, so loops over the plain array must also limit themselves to samples.size().
std::size_t C6041SideScanChannelData::ProcessingCount() const {
    return sampleCount != 0 ? sampleCount : GetStoredSampleCount();
}

// Works on the whole storage, not just the first ProcessingCount() samples.
void C6041SideScanChannelData::FillSamples(std::uint16_t value) {
    if (container) container->Fill(value);
    else std::fill(samples.begin(), samples.end(), value);
}

std::size_t C6041SideScanChannelData::ScaleSamples(double factor) {
    const std::size_t n = ProcessingCount();
    if (container) {
        container->Scale(factor);
        return n;
    }
    // Rounds to nearest and saturates: 101 * 0.5 = 50.5 becomes 51, and results above 65535 stay
    // at 65535.
    for (std::size_t i = 0; i < std::min(n, samples.size()); ++i) samples[i] = ClipWord(std::floor(samples[i] * factor + 0.5));
    return n;
}

std::size_t C6041SideScanChannelData::OffsetSamples(std::int32_t value) {
    const std::size_t n = ProcessingCount();
    if (container) {
        container->Offset(value);
        return n;
    }
    for (std::size_t i = 0; i < std::min(n, samples.size()); ++i)
        samples[i] = ClipWord(static_cast<double>(samples[i]) + value);
    return n;
}

double C6041SideScanChannelData::GetSampleRate() const {
    if (duration == 0) return 0.0;
    return static_cast<double>(ProcessingCount()) / (duration / 1000000.0);
}

int C6041SideScanChannelData::GetDelaySampleCount() const {
    if (startDelay == 0 || duration == 0) return 0;
    // Sample rate times delay, rounded. 1000 samples in 20000 microseconds with a delay of 2000
    // give 50000 * 0.002 = 100 samples.
    return ClampInt(static_cast<double>(ProcessingCount()) / (duration / 1000000.0) * (startDelay / 1000000.0) + 0.5);
}

double C6041SideScanChannelData::GetSampleRange(int index) const {
    const double m = static_cast<double>(ProcessingCount());
    if (index >= m) return 0.0;
    const double d = GetDelaySampleCount();
    // slantRange is the range of the last sample, counted from transmission, so the delay samples
    // belong in both terms. With m = 1000, d = 100 and slantRange 15, index 499 gives 600 / 1100 *
    // 15, about 8.18, and index 999 gives 15. Negative indices are read as 0.
    return (std::max(index, 0) + d + 1.0) / (d + m) * slantRange;
}

// Converts a range to an index over m samples, where the caller chooses m. With m = 1000, d = 100
// and slantRange 15, range 7.5 gives trunc(550.5) - 100 = 450.
int C6041SideScanChannelData::SampleIndexFor(double range, double m) const {
    // Besides the division by zero, this rules out m below 1, for which the clamp further down
    // would have its upper bound under its lower one.
    if (slantRange == 0.0f || m < 1.0) return 0;
    const double d = GetDelaySampleCount();
    const double i = std::trunc((m + d) * range / slantRange + 0.5) - d;
    // NaN is replaced before the clamp, which would pass it through. Ranges inside the delay end
    // at index 0 and ranges beyond the swath at the last sample.
    return ClampInt(std::clamp(std::isnan(i) ? 0.0 : i, 0.0, m - 1.0));
}

int C6041SideScanChannelData::GetSampleIndex(double range) const {
    return SampleIndexFor(range, static_cast<double>(ProcessingCount()));
}

double C6041SideScanChannelData::GetHorizontalRange(int index, double height) const {
    if (index >= static_cast<double>(ProcessingCount())) return 0.0;
    const double r = GetSampleRange(index);
    // Pythagoras over a flat bottom: slant range 10 at height 6 gives 8. A sample nearer than the
    // height has no horizontal range and gives 0.
    const double squared = r * r - height * height;
    return squared > 0.0 ? std::sqrt(squared) : 0.0;
}

double C6041SideScanChannelData::GetMaxHorizontalRange(double height) const {
    return GetHorizontalRange(static_cast<int>(ProcessingCount()) - 1, height);
}

double C6041SideScanChannelData::GetHorizontalRangeAtFraction(double fraction, double height) const {
    // The sign of the fraction is ignored. Half of 1000 samples gives 500 and so index 499;
    // fraction 0 gives -1, which GetSampleRange reads as 0.
    const int i = ClampInt(std::trunc(std::fabs(fraction) * static_cast<double>(ProcessingCount()) + 0.5)) - 1;
    return GetHorizontalRange(i, height);
}

double C6041SideScanChannelData::FindFirstReturnRange(int first, int last) const {
    const int n = static_cast<int>(ProcessingCount());
    if (first < 0 || last < 0) return 0.0;
    // A last of 0 means "to the end of the channel"; the line's search relies on this.
    if (last == 0 || last >= n) last = n - 1;
    if (first >= last) return 0.0;
    double peak = 0.0;
    if (container) {
        std::size_t index = 0;
        peak = container->GetMaxWithIndex(index, 0, static_cast<std::size_t>(last));
    } else {
        for (int i = first; i <= last; ++i) peak = std::max(peak, GetSample(i));
    }
    // The first sample above 40 percent of the peak counts as the return: with a peak of 1000, the
    // first one over 400. The comparison is strict, so an all-zero channel finds nothing and gives
    // 0.
    const double threshold = 0.4 * peak;
    for (int i = first; i <= last; ++i)
        if (GetSample(i) > threshold) return GetSampleRange(i);
    return 0.0;
}

double C6041SideScanChannelData::GetMaxSample(int first, int last) const {
    int index = 0;
    if (container) {
        std::size_t at = 0;
        return container->GetMaxWithIndex(at, 0, static_cast<std::size_t>(std::max(last, 0)));
    }
    return GetMaxSampleWithIndex(index, first, last);
}

double C6041SideScanChannelData::GetMaxSampleWithIndex(int& index, int first, int last) const {
    if (container) {
        std::size_t at = static_cast<std::size_t>(std::max(index, 0));
        const double v = container->GetMaxWithIndex(at, static_cast<std::size_t>(std::max(first, 0)),
                                                    static_cast<std::size_t>(std::max(last, 0)));
        index = ClampInt(static_cast<double>(at));
        return v;
    }
    const int n = static_cast<int>(ProcessingCount());
    if (last == 0 || last >= n) last = n - 1;
    double largest = 0.0;
    for (int i = std::max(first, 0); i <= last; ++i) {
        const double v = GetSample(i);
        // Strictly greater, so the earliest of equal peaks wins. If no sample is above 0, index
        // keeps the caller's value.
        if (v > largest) {
            largest = v;
            index = i;
        }
    }
    return largest;
}

double C6041SideScanChannelData::GetMinSample(int a, int b) const {
    if (container) return container->GetMin(static_cast<std::size_t>(std::max(a, 0)), static_cast<std::size_t>(std::max(b, 0)));
    const int n = static_cast<int>(ProcessingCount());
    // The bounds may come in either order, and an upper bound of 0 means the last sample. If no
    // index remains, the result is the start value 65535.
    int lo = std::max(std::min(a, b), 0), hi = std::max(a, b);
    if (hi == 0 || hi >= n) hi = n - 1;
    double smallest = 65535.0;
    for (int i = lo; i <= hi; ++i) smallest = std::min(smallest, GetSample(i));
    return smallest;
}

double C6041SideScanChannelData::GetMeanSample(int a, int b) const {
    if (container) return container->GetMean(static_cast<std::size_t>(std::max(a, 0)), static_cast<std::size_t>(std::max(b, 0)));
    const int n = static_cast<int>(ProcessingCount());
    int lo = std::max(std::min(a, b), 0), hi = std::max(a, b);
    if (hi == 0 || hi >= n) hi = n - 1;
    const int divisor = hi - lo + 1;
    if (divisor <= 0) return 0.0;
    std::uint32_t sum = 0;
    for (int i = lo; i <= hi; ++i) sum += static_cast<std::uint32_t>(GetSample(i));
    // The mean is truncated to a whole number: samples 3 and 4 give 3.
    return static_cast<std::uint16_t>(sum / static_cast<std::uint32_t>(divisor));
}

int C6041SideScanChannelData::Reverse() {
    if (container) {
        container->Reverse();
        return 1;
    }
    // Reverses just the counted samples; stored ones beyond the count stay where they are.
    const std::size_t m = std::min(ProcessingCount(), samples.size());
    std::reverse(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(m));
    if (hasSecondary) {
        const std::size_t s = std::min(ProcessingCount(), secondarySamples.size());
        std::reverse(secondarySamples.begin(), secondarySamples.begin() + static_cast<std::ptrdiff_t>(s));
    }
    reversed = !reversed;
    return 1;
}

// Changes the number of samples over the same time span, so duration and slantRange stay as they
// are. It returns 0 only for a refused count; an unchanged count is a success.
int C6041SideScanChannelData::Resample(int count) {
    // A count the 16-bit field cannot hold is refused for a container as well.
    if (count <= 0 || count > static_cast<int>(kMaxSamples)) return 0;
    const auto target = static_cast<std::size_t>(count);
    if (container) {
        container->Resample(target);
        sampleCount = static_cast<std::uint16_t>(target);
        return 1;
    }
    // Cutting first keeps n within the 16-bit range when the count is taken from the storage.
    if (samples.size() > kMaxSamples) samples.resize(kMaxSamples);
    const std::size_t n = std::min(ProcessingCount(), samples.size());
    if (target == n) return 1;
    std::vector<std::uint16_t> out;
    out.reserve(target);
    if (n > 0) {
        // 16.16 fixed-point steps of the input and output positions.
        std::int64_t stepIn = 0xFFFF, stepOut = 0xFFFF;
        if (target > n) stepOut = static_cast<std::int64_t>(n) * 65536 / static_cast<std::int64_t>(target);
        else stepIn = static_cast<std::int64_t>(target) * 65536 / static_cast<std::int64_t>(n);
        std::int64_t posIn = 0, posOut = 0;
        for (std::size_t j = 0; j < n && out.size() < target; ++j) {
            if (j == 0) {
                out.push_back(samples[0]);
                posOut += stepOut;
            } else {
                const std::int64_t x = samples[j], previous = samples[j - 1];
                while (posOut < posIn && out.size() < target) {
                    // Interpolates back from the current sample towards the previous one. Halfway
                    // between 60 and 100 this is 100 - 40 / 2 = 80. Signed 64-bit values are
                    // needed because x - previous may be negative.
                    out.push_back(static_cast<std::uint16_t>(x - (x - previous) * (posIn - posOut) / stepIn));
                    posOut += stepOut;
                }
            }
            posIn += stepIn;
        }
        // Outputs the walk does not reach take the last input sample, not a dark 0.
        while (out.size() < target) out.push_back(samples[n - 1]);
    } else {
        out.assign(target, 0);
    }
    samples = std::move(out);
    if (secondarySamples.size() > target) secondarySamples.resize(target);
    sampleCount = static_cast<std::uint16_t>(target);
    return 1;
}

// Cuts the end or pads it with zeros, and scales duration and slantRange alike so that each
// remaining sample keeps its time and range. From 1000 to 1500 samples q is 1.5, so duration 20000
// becomes 30000 and slantRange 15 becomes 22.5. Returns 0 when the count already fits.
int C6041SideScanChannelData::SetSampleCountKeepInterval(int count) {
    const std::size_t c = ProcessingCount();
    const std::size_t target = ClampCount(count);
    if (c == target) return 0;
    const double q = c == 0 ? 1.0 : static_cast<double>(target) / static_cast<double>(c);
    if (container) container->ResizeZeroed(target);
    else samples.resize(target, 0);
    duration = ClampMicroseconds(std::trunc(duration * q + 0.5));
    slantRange = static_cast<float>(slantRange * q);
    sampleCount = static_cast<std::uint16_t>(target);
    return 1;
}

std::uint16_t C6041SideScanChannelData::SetTiming(int count, double sampleRate, double startDelaySeconds,
                                                   std::uint16_t soundVelocity) {
    const std::size_t target = ClampCount(count);
    if (container) container->Resize(target);
    else samples.resize(target);
    sampleCount = static_cast<std::uint16_t>(target);
    startDelay = ClampMicroseconds(std::trunc(startDelaySeconds * 1000000.0));
    duration = sampleRate > 0.0 ? ClampMicroseconds(std::trunc(static_cast<double>(target) * 1000000.0 / sampleRate)) : 0;
    // Uses the two fields just set, so it must follow them. 1000 samples at rate 50000 with a
    // delay of 0.002 s and velocity 1500 give 22000 * 0.000001 * 750 = 16.5. The delay is
    // included, as GetSampleRange expects.
    slantRange = static_cast<float>((static_cast<double>(duration) + startDelay) * 0.000001 * soundVelocity * 0.5);
    return soundVelocity;
}

// The return value is 0 whether or not the channel was built, so it says nothing about success;
// the same holds for the two builders below.
int C6041SideScanChannelData::BuildSlantFromImage(int side, const CMBEImage* image) {
    if (image == nullptr || (side != 0 && side != 1)) return 0;
    Stack(*this, side, *image, false);
    return 0;
}

int C6041SideScanChannelData::BuildGroundRangeFromImage(int side, const CMBEImage* image) {
    if (image == nullptr || (side != 0 && side != 1)) return 0;
    Stack(*this, side, *image, true);
    return 0;
}

// Strings the samples of whole beams together from the middle beam outwards, without using angles
// or detections. With 5 beams, side 0 takes beams 2, 1, 0 and side 1 takes 2, 3, 4, so the middle
// beam appears in both.
int C6041SideScanChannelData::BuildFromBeamSequence(int side, const CMBEImage* image) {
    if (image == nullptr || (side != 0 && side != 1)) return 0;
    std::vector<std::uint16_t> sequence;
    sequence.reserve(kMaxSamples);
    const std::size_t count = image->beams.size();
    if (count > 0) {
        const std::size_t half = count / 2;
        const auto append = [&](const CBeamImage& beam) {
            const std::size_t n = UsableSamples(beam);
            sequence.insert(sequence.end(), beam.samples.begin(), beam.samples.begin() + static_cast<std::ptrdiff_t>(n));
        };
        if (side == 0) {
            // The test decrements an unsigned index, so the body runs from half down to 0 and
            // stops before wrapping.
            for (std::size_t b = half + 1; b-- > 0;) append(*image->beams[b]);
        } else {
            for (std::size_t b = half; b < count; ++b) append(*image->beams[b]);
        }
    }
    // The 16-bit count holds no more.
    if (sequence.size() > kMaxSamples) sequence.resize(kMaxSamples);
    ResetStorage(*this, sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (container) container->SetValue(i, sequence[i]);
        else samples[i] = sequence[i];
    }
    samples.shrink_to_fit();
    FinishFromImage(*this, side, *image);
    return 0;
}

// ---------------------------------------------------------------- the line

std::size_t C6041SideScanLine::GetTotalSampleCount() const {
    std::size_t total = 0;
    for (const auto& c : channels_) total += c->ProcessingCount();
    return total;
}

std::size_t C6041SideScanLine::GetMaxSampleCount() const {
    std::size_t largest = 0;
    for (const auto& c : channels_) largest = std::max(largest, c->ProcessingCount());
    return largest;
}

// Brings shorter channels up to the longest by adding zeros at the end, so their sample interval
// is unchanged. Returns 0 if there are no channels or no samples.
int C6041SideScanLine::EqualiseSampleCounts() {
    const std::size_t largest = GetMaxSampleCount();
    if (channels_.empty() || largest < 1) return 0;
    for (const auto& c : channels_)
        if (c->ProcessingCount() != largest) c->SetSampleCountKeepInterval(static_cast<int>(largest));
    return 1;
}

int C6041SideScanLine::SetAllSampleCounts(int count) {
    if (count < 1) return 0;
    for (const auto& c : channels_)
        if (c->ProcessingCount() != static_cast<std::size_t>(count)) c->SetSampleCountKeepInterval(count);
    return 1;
}

int C6041SideScanLine::ResampleChannels(int count) {
    // Resample refuses on the count alone, so a refusal comes at the first channel, before any has
    // been changed.
    for (const auto& c : channels_)
        if (!c->Resample(count)) return 0;
    return 1;
}

// Turns each start delay into real zero samples at the front. With 1000 samples and a delay of
// 100, old sample 0 moves to index 100 and its range is still 101 / 1100 of slantRange.
void C6041SideScanLine::ExpandDelays() {
    for (const auto& c : channels_) {
        if (c->startDelay == 0) continue;
        // Must be read while startDelay and sampleCount still have their old values, since it
        // derives from both.
        const int k = c->GetDelaySampleCount();
        if (k > 0) {
            const std::size_t n = c->ProcessingCount();
            // Limits the insertion so that the new total still fits the 16-bit count; a longer
            // delay is only partly expanded.
            const std::size_t room = kMaxSamples > n ? kMaxSamples - n : 0;
            const std::size_t inserted = std::min<std::size_t>(static_cast<std::size_t>(k), room);
            c->InsertSamplesAtFront(0.0, inserted);
            if (c->hasSecondary) c->secondarySamples.insert(c->secondarySamples.begin(), inserted, 0);
            c->sampleCount = static_cast<std::uint16_t>(n + inserted);
            c->TrimToSampleCount();
        }
        // Cleared even when the delay rounds to no samples. After an insertion, a remaining delay
        // would be counted twice in the ranges.
        c->startDelay = 0;
    }
}

double C6041SideScanLine::FindFirstReturnRange(bool allChannels, double startRange) const {
    if (channels_.empty() || GetTotalSampleCount() == 0) return 0.0;
    if (!allChannels) {
        const auto& c = *channels_.front();
        return c.FindFirstReturnRange(c.GetSampleIndex(startRange), 0);
    }
    double sum = 0.0;
    for (const auto& c : channels_) {
        const int start = c->SampleIndexFor(startRange, static_cast<double>(c->GetStoredSampleCount()));
        sum += c->FindFirstReturnRange(start, 0);
    }
    // A channel without a return adds 0 but still counts in the divisor, so 10 and 0 give 5.
    return sum / static_cast<double>(channels_.size());
}

// Interpolates across runs of samples at or below the threshold that are shorter than maxGap, so
// maxGap 4 fills up to 3. A run that reaches the end of the channel has no right neighbour and
// stays as it is.
int C6041SideScanLine::FillGaps(int maxGap, double threshold) {
    if (maxGap < 1) return 0;
    for (const auto& c : channels_) {
        // The header count may exceed the storage, so the smaller of the two limits the scan.
        const int n = static_cast<int>(std::min(c->ProcessingCount(), c->GetStoredSampleCount()));
        bool open = false;
        int start = 0;
        double before = 0.0;
        for (int j = 0; j < n; ++j) {
            const double v = c->GetSample(j);
            if (v <= threshold) {
                if (!open) {
                    open = true;
                    start = j;
                    before = j > 0 ? c->GetSample(j - 1) : 0.0;
                }
                continue;
            }
            if (!open) continue;
            const int length = j - start;
            if (length < maxGap) {
                const double after = v;
                // Applies to a run at the very start, which has no left neighbour: it is filled
                // evenly with the value after it.
                const double b = before <= threshold ? after : before;
                for (int k = start; k < j; ++k)
                    c->SetSample(k, b + std::trunc(static_cast<double>(k - start + 1) / (length + 1) * (after - b)));
            }
            open = false;
        }
    }
    return 1;
}

void C6041SideScanLine::ScaleRanges(double factor) {
    // The stored velocity is rounded to a whole number, while the ranges below use the exact
    // factor. Times stay unchanged.
    soundVelocity = ClipWord(std::floor(soundVelocity * factor + 0.5));
    for (const auto& c : channels_) c->slantRange *= static_cast<float>(factor);
}

int C6041SideScanLine::BuildFromImage(const CMBEImage* image, int method) {
    if (image == nullptr) return 0;
    timeOfDay = 0;
    systemId = 0;
    pingNumber = static_cast<std::uint32_t>(image->pingNumber);
    lineNumber = 0;
    reserved2 = 0;
    flags = (method == 1 || method == 2) ? Orv::Sidescan::kLineFlagFromBeamImage : 0;
    soundVelocity = ClipWord(std::trunc(image->soundVelocity + 0.5));
    // A line that already has two channels keeps them, so their storage can be reused from one
    // image to the next.
    if (channels_.size() != 2) SetChannelCount(2, 0);
    for (std::size_t i = 0; i < 2; ++i) {
        C6041SideScanChannelData& c = *channels_[i];
        c.hasSecondary = 0;
        const int side = static_cast<int>(i);
        // Method 0 stacks by slant range, 1 by ground range and 2 joins the beams end to end. Any
        // other method leaves the channels' samples alone, yet the line header is set and 1 is
        // returned.
        if (method == 0) c.BuildSlantFromImage(side, image);
        else if (method == 1) c.BuildGroundRangeFromImage(side, image);
        else if (method == 2) c.BuildFromBeamSequence(side, image);
    }
    return 1;
}
