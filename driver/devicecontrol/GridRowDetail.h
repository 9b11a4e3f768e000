#pragma once
// Helpers shared by the grid rows, their container and the XML document:
// numbers in the classic locale, saturating conversions and a bounded reader
// of the packed form. Not for use outside driver/devicecontrol.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/bytes/ByteArray.h"

namespace Orv::DeviceCtrl::detail {

// printf into a text with '.' as decimal point whatever the process locale.
std::string FormatClassic(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The C library's atoi, saturating at the int32 limits.
std::int32_t ParseInt(const std::string& text);
// The C library's atof in the classic locale (1e400 gives infinity).
double ParseDouble(const std::string& text);
// Truncated towards zero and saturated; NaN gives 0.
std::int32_t SaturateToInt32(double value);
std::uint32_t SaturateToUInt32(double value);

inline void AppendInt32(CByteArray& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
inline void AppendDouble(CByteArray& out, double value) {
    std::uint64_t u = 0;
    std::memcpy(&u, &value, sizeof u);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
inline void AppendText(CByteArray& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Reads little-endian fields; every read fails, and keeps failing, once a
// field would pass the end of the bytes.
class PackedReader {
public:
    PackedReader(const std::uint8_t* bytes, std::size_t length) : p_(bytes), left_(bytes ? length : 0) {}

    bool Int32(std::int32_t& value) {
        if (!Take(4)) return false;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p_[i - 4]) << (8 * i);
        value = static_cast<std::int32_t>(u);
        return true;
    }
    bool Double(double& value) {
        if (!Take(8)) return false;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(p_[i - 8]) << (8 * i);
        std::memcpy(&value, &u, sizeof value);
        return true;
    }
    bool Bool(bool& value) {
        if (!Take(1)) return false;
        value = p_[-1] != 0;
        return true;
    }
    // A text whose zero lies inside the bytes.
    bool Text(std::string& value) {
        if (failed_ || left_ == 0) return Fail();
        const void* zero = std::memchr(p_, 0, left_);
        if (zero == nullptr) return Fail();
        const auto n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p_);
        value.assign(reinterpret_cast<const char*>(p_), n);
        Take(n + 1);
        return true;
    }
    std::size_t Remaining() const { return left_; }
    const std::uint8_t* Position() const { return p_; }
    bool Skip(std::size_t n) { return Take(n); }
    bool Failed() const { return failed_; }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }
    bool Take(std::size_t n) {
        if (failed_ || n > left_) return Fail();
        p_ += n;
        left_ -= n;
        return true;
    }

    const std::uint8_t* p_;
    std::size_t left_;
    bool failed_ = false;
};

}  // namespace Orv::DeviceCtrl::detail
