#pragma once
// Typed amplitude containers of a sidescan channel: channels whose sonar
// delivers amplitudes wider than 16 bits keep them here, and every sample
// operation of the channel goes to the container. The container also writes
// its part of the channel record: one type byte (1 = uint32, 2 = float32) and
// the samples as little-endian 4-byte values.
//
// Range rule of GetMax, GetMaxWithIndex, GetMin and GetMean(first, second):
// with hi the larger and lo the smaller index, a hi that is not 0 and lies
// inside the container selects [lo, hi) (or the one sample lo when lo == hi);
// otherwise the range runs from lo to the end.
//
// The 32-bit unsigned kind is declared but not available: creating one throws
// std::logic_error("NOT IMPLEMENTED").

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Orv::Sidescan {

inline constexpr std::uint8_t kAmplitudeTypeUInt16 = 0;
inline constexpr std::uint8_t kAmplitudeTypeUInt32 = 1;
inline constexpr std::uint8_t kAmplitudeTypeFloat = 2;

}  // namespace Orv::Sidescan

class SamplesContainer {
public:
    virtual ~SamplesContainer() = default;

    // New elements are 0.
    virtual void Resize(std::size_t count) = 0;
    virtual std::size_t GetSize() const = 0;
    virtual void ResizeZeroed(std::size_t count) = 0;
    virtual void Fill(double value) = 0;
    // An index at or past GetSize is ignored.
    virtual void SetValue(std::size_t index, double value) = 0;
    // 0 for an index at or past GetSize.
    virtual double GetValue(std::size_t index) const = 0;
    // The largest of 0 and the samples of the range.
    virtual double GetMax(std::size_t first, std::size_t second) const = 0;
    // As GetMax; `index` receives the index of the first occurrence of the
    // largest sample, and is left alone when no sample of the range exceeds 0.
    virtual double GetMaxWithIndex(std::size_t& index, std::size_t first, std::size_t second) const = 0;
    // The smallest sample; the type's largest value for an empty range.
    virtual double GetMin(std::size_t first, std::size_t second) const = 0;
    // 0 for an empty range.
    virtual double GetMean(std::size_t first, std::size_t second) const = 0;
    // Multiply / add, saturating at the type's largest value.
    virtual void Scale(double factor) = 0;
    virtual void Offset(double value) = 0;
    virtual void Reverse() = 0;
    virtual std::unique_ptr<SamplesContainer> Clone() const = 0;
    // Writes the type byte and the samples; the bytes written, or 0 when the
    // destination is shorter than GetSerializedSize.
    virtual std::size_t WriteTo(std::span<std::uint8_t> destination) const = 0;
    virtual void InsertAtFront(double value, std::size_t count) = 0;
    virtual std::size_t GetSerializedSize() const = 0;
    virtual int GetTypeCode() const = 0;
    virtual int GetBytesPerSample() const = 0;
    // The samples as they lie in memory (little endian), 4 bytes each.
    virtual std::span<const std::uint8_t> GetRawData() const = 0;
    virtual void Resample(std::size_t count) = 0;
};

// The generic container over 4-byte samples (float or uint32).
template <typename T>
class C6041SidescanAmplitude : public SamplesContainer {
public:
    static_assert(sizeof(T) == 4, "amplitude samples are 4 bytes");

    void Resize(std::size_t count) override { samples_.resize(count); }
    std::size_t GetSize() const override { return samples_.size(); }
    void ResizeZeroed(std::size_t count) override { samples_.resize(count, T{}); }
    void Fill(double value) override;
    void SetValue(std::size_t index, double value) override;
    double GetValue(std::size_t index) const override;
    double GetMax(std::size_t first, std::size_t second) const override;
    double GetMaxWithIndex(std::size_t& index, std::size_t first, std::size_t second) const override;
    double GetMin(std::size_t first, std::size_t second) const override;
    double GetMean(std::size_t first, std::size_t second) const override;
    void Scale(double factor) override;
    void Offset(double value) override;
    void Reverse() override;
    std::size_t WriteTo(std::span<std::uint8_t> destination) const override;
    void InsertAtFront(double value, std::size_t count) override;
    std::size_t GetSerializedSize() const override { return 4 * samples_.size() + 1; }
    int GetBytesPerSample() const override { return 4; }
    std::span<const std::uint8_t> GetRawData() const override;
    void Resample(std::size_t count) override;

    const std::vector<T>& Samples() const { return samples_; }

protected:
    C6041SidescanAmplitude() = default;
    C6041SidescanAmplitude(const T* first, const T* last) : samples_(first, last) {}

    std::vector<T> samples_;
};

class C6041SidescanAmplitudeFloat final : public C6041SidescanAmplitude<float> {
public:
    C6041SidescanAmplitudeFloat() = default;
    C6041SidescanAmplitudeFloat(const float* first, const float* last) : C6041SidescanAmplitude(first, last) {}
    std::unique_ptr<SamplesContainer> Clone() const override;
    int GetTypeCode() const override { return Orv::Sidescan::kAmplitudeTypeFloat; }
};

// Not available: every constructor throws std::logic_error("NOT IMPLEMENTED").
class C6041SidescanAmplitudeInt32 final : public C6041SidescanAmplitude<std::uint32_t> {
public:
    C6041SidescanAmplitudeInt32(const std::uint32_t* first, const std::uint32_t* last);
    std::unique_ptr<SamplesContainer> Clone() const override;
    int GetTypeCode() const override { return Orv::Sidescan::kAmplitudeTypeUInt32; }
};

// A container from a serialised payload (type byte, then n 4-byte values):
// type 2 gives a float container; type 1 throws "NOT IMPLEMENTED"; any other
// type, or a payload shorter than 1 + 4n, gives null.
std::unique_ptr<SamplesContainer> CreateSamplesContainer(std::span<const std::uint8_t> payload, std::size_t n);

// `values` resampled to `count` values by linear interpolation at evenly
// spaced positions (the first and the last value are kept).
template <typename T>
std::vector<T> ResampleValues(const std::vector<T>& values, std::size_t count);
