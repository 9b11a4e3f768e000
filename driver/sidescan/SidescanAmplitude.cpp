/*
 * Holds sidescan amplitudes as 4-byte samples, with one template body for float and uint32. Sample
 * values given as double pass through ToSample before they are stored, and the range queries first
 * turn their two indices into a half-open range with MakeRange. WriteTo and CreateSamplesContainer
 * are the two ends of one byte format, a type byte followed by little-endian values. Resampling
 * fills an interpolate_map keyed by sample index and reads it at even steps.
 */
#include "driver/sidescan/SidescanAmplitude.h"

#include "driver/sidescan/InterpolateMap.h"
#include "driver/sidescan/SidescanBytes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

template <typename T>
constexpr double kSampleMax = static_cast<double>(std::numeric_limits<T>::max());

// A double argument as a sample: floats are rounded (finite values past the
// float range saturate instead of becoming infinite), unsigned values are
// truncated and saturate at both ends.
template <typename T>
T ToSample(double v) {
    if constexpr (std::is_floating_point_v<T>) {
        // Casting a finite double beyond the float range is undefined, so it is caught first;
        // infinities and NaN skip this branch and stay what they are.
        if (std::isfinite(v) && std::fabs(v) > kSampleMax<T>) return v > 0 ? std::numeric_limits<T>::max()
                                                                             : std::numeric_limits<T>::lowest();
        return static_cast<T>(v);
    } else {
        if (!(v > 0.0)) return 0;
        if (v >= kSampleMax<T>) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

struct SampleRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool single = false;
};

// With 10 samples, (5, 2) gives [2, 5), (4, 4) gives sample 4 alone, (0, 0) gives all ten and (3,
// 10) gives [3, 10). Since (3, 9) leaves out the last sample, a caller that wants the tail passes
// the size.
SampleRange MakeRange(std::size_t first, std::size_t second, std::size_t size) {
    const std::size_t hi = std::max(first, second);
    const std::size_t lo = std::min(first, second);
    SampleRange r;
    if (hi != 0 && hi < size) {
        if (lo == hi) {
            r.begin = lo;
            r.end = lo + 1;
            r.single = true;
            return r;
        }
        r.begin = lo;
        r.end = hi;
    } else {
        r.begin = lo;
        r.end = size;
    }
    // Indices past the end, such as (12, 15) of 10, become the empty range [10, 10), so end -
    // begin cannot wrap.
    if (r.begin > r.end) r.begin = r.end;
    return r;
}

}  // namespace

template <typename T>
void C6041SidescanAmplitude<T>::Fill(double value) {
    std::fill(samples_.begin(), samples_.end(), ToSample<T>(value));
}

template <typename T>
void C6041SidescanAmplitude<T>::SetValue(std::size_t index, double value) {
    if (index < samples_.size()) samples_[index] = ToSample<T>(value);
}

template <typename T>
double C6041SidescanAmplitude<T>::GetValue(std::size_t index) const {
    return index < samples_.size() ? static_cast<double>(samples_[index]) : 0.0;
}

template <typename T>
double C6041SidescanAmplitude<T>::GetMax(std::size_t first, std::size_t second) const {
    std::size_t ignored = 0;
    return GetMaxWithIndex(ignored, first, second);
}

template <typename T>
double C6041SidescanAmplitude<T>::GetMaxWithIndex(std::size_t& index, std::size_t first, std::size_t second) const {
    const SampleRange r = MakeRange(first, second, samples_.size());
    // A one-sample range returns that sample even when it is negative and sets index in any case,
    // unlike the scan below, which starts from 0.
    if (r.single) {
        index = r.begin;
        return static_cast<double>(samples_[r.begin]);
    }
    // Starting at 0 with a strict comparison keeps the first of equal peaks, so {3, 8, 8} gives 8
    // at index 1, and passes over negative and NaN samples.
    T best{};
    for (std::size_t i = r.begin; i < r.end; ++i) {
        if (samples_[i] > best) {
            best = samples_[i];
            index = i;
        }
    }
    return static_cast<double>(best);
}

template <typename T>
double C6041SidescanAmplitude<T>::GetMin(std::size_t first, std::size_t second) const {
    const SampleRange r = MakeRange(first, second, samples_.size());
    T least = std::numeric_limits<T>::max();
    for (std::size_t i = r.begin; i < r.end; ++i) least = std::min(least, samples_[i]);
    return static_cast<double>(least);
}

template <typename T>
double C6041SidescanAmplitude<T>::GetMean(std::size_t first, std::size_t second) const {
    const SampleRange r = MakeRange(first, second, samples_.size());
    if (r.begin >= r.end) return 0.0;
    T sum{};  // in the sample type: float for floats, wrapping 32 bits for unsigned
    for (std::size_t i = r.begin; i < r.end; ++i) sum += samples_[i];
    return static_cast<double>(sum) / static_cast<double>(r.end - r.begin);
}

template <typename T>
void C6041SidescanAmplitude<T>::Scale(double factor) {
    // Comparing with the limit before multiplying caps the result: for uint32 and a factor of 2
    // the limit is 2147483647.5, so 2147483648 becomes 4294967295 while 2147483647 becomes
    // 4294967294.
    const double limit = kSampleMax<T> / factor;
    for (T& v : samples_) {
        v = static_cast<double>(v) > limit ? std::numeric_limits<T>::max() : ToSample<T>(static_cast<double>(v) * factor);
    }
}

template <typename T>
void C6041SidescanAmplitude<T>::Offset(double value) {
    // A negative value puts the limit above the type's maximum; then ToSample guards the lower
    // end, turning 5 - 8 into 0 for uint32 and -3 for float.
    const double limit = kSampleMax<T> - value;
    for (T& v : samples_) {
        v = static_cast<double>(v) > limit ? std::numeric_limits<T>::max() : ToSample<T>(static_cast<double>(v) + value);
    }
}

template <typename T>
void C6041SidescanAmplitude<T>::Reverse() {
    std::reverse(samples_.begin(), samples_.end());
}

template <typename T>
std::size_t C6041SidescanAmplitude<T>::WriteTo(std::span<std::uint8_t> destination) const {
    const std::size_t size = GetSerializedSize();
    if (destination.size() < size) return 0;
    destination[0] = static_cast<std::uint8_t>(GetTypeCode());
    std::uint8_t* p = destination.data() + 1;
    for (const T v : samples_) {
        Orv::Sidescan::Bytes::StoreU32LE(p, std::bit_cast<std::uint32_t>(v));
        p += 4;
    }
    return size;
}

template <typename T>
void C6041SidescanAmplitude<T>::InsertAtFront(double value, std::size_t count) {
    samples_.insert(samples_.begin(), count, ToSample<T>(value));
}

// The span points into the vector's own storage and carries no type byte; it must not be used
// after a call that resizes, inserts or resamples.
template <typename T>
std::span<const std::uint8_t> C6041SidescanAmplitude<T>::GetRawData() const {
    return {reinterpret_cast<const std::uint8_t*>(samples_.data()), samples_.size() * sizeof(T)};
}

template <typename T>
void C6041SidescanAmplitude<T>::Resample(std::size_t count) {
    samples_ = ResampleValues(samples_, count);
}

// The member bodies live in this source file, so other files can link only against the types
// instantiated here.
template class C6041SidescanAmplitude<float>;
template class C6041SidescanAmplitude<std::uint32_t>;

std::unique_ptr<SamplesContainer> C6041SidescanAmplitudeFloat::Clone() const {
    return std::make_unique<C6041SidescanAmplitudeFloat>(samples_.data(), samples_.data() + samples_.size());
}

C6041SidescanAmplitudeInt32::C6041SidescanAmplitudeInt32(const std::uint32_t* first, const std::uint32_t* last)
    : C6041SidescanAmplitude(first, last) {
    throw std::logic_error("NOT IMPLEMENTED");
}

std::unique_ptr<SamplesContainer> C6041SidescanAmplitudeInt32::Clone() const {
    return std::make_unique<C6041SidescanAmplitudeInt32>(samples_.data(), samples_.data() + samples_.size());
}

std::unique_ptr<SamplesContainer> CreateSamplesContainer(std::span<const std::uint8_t> payload, std::size_t n) {
    if (payload.empty()) return nullptr;
    const std::uint8_t type = payload[0];
    if (type != Orv::Sidescan::kAmplitudeTypeUInt32 && type != Orv::Sidescan::kAmplitudeTypeFloat) return nullptr;
    // Dividing the payload size instead of multiplying n avoids overflow: 13 bytes hold 12 / 4 = 3
    // values, 12 bytes only 11 / 4 = 2. Passing this check also bounds n before the vector is
    // allocated.
    if ((payload.size() - 1) / 4 < n) return nullptr;
    const std::uint8_t* p = payload.data() + 1;
    if (type == Orv::Sidescan::kAmplitudeTypeUInt32) {
        std::vector<std::uint32_t> values(n);
        for (std::size_t i = 0; i < n; ++i) values[i] = Orv::Sidescan::Bytes::LoadU32LE(p + 4 * i);
        return std::make_unique<C6041SidescanAmplitudeInt32>(values.data(), values.data() + n);
    }
    std::vector<float> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = Orv::Sidescan::Bytes::LoadF32LE(p + 4 * i);
    return std::make_unique<C6041SidescanAmplitudeFloat>(values.data(), values.data() + n);
}

template <typename T>
std::vector<T> ResampleValues(const std::vector<T>& values, std::size_t count) {
    if (values.empty() || count == values.size()) return values;
    if (count == 0) return {};
    // A count of 1 would divide by zero in the step below, so it is answered here with the first
    // value.
    if (count == 1) return {values.front()};
    if (count == 2) return {values.front(), values.back()};
    Orv::interpolate_map<T> map;
    for (std::size_t i = 0; i < values.size(); ++i) map.insert(static_cast<float>(i), values[i]);
    // The step spans first to last index: {10, 20, 40} to 5 values gives 2 / 4 = 0.5, and
    // positions 0, 0.5, 1, 1.5, 2 yield 10, 15, 20, 30, 40.
    const float step = static_cast<float>(values.size() - 1) / static_cast<float>(count - 1);
    std::vector<T> out;
    out.reserve(count);
    float x = 0.0f;
    for (std::size_t k = 0; k < count; ++k) {
        // If the repeated additions round x past the last key, query returns the last value.
        out.push_back(map.query(x));
        x += step;
    }
    return out;
}

template std::vector<float> ResampleValues(const std::vector<float>&, std::size_t);
template std::vector<std::uint32_t> ResampleValues(const std::vector<std::uint32_t>&, std::size_t);
