#pragma once
// The value types of drawings: 2-D and 3-D points and colours with 32-bit
// float channels. Header-only and below every library that draws: the CAD
// model and the survey-line project object both take them.
//
// The 2-D point is vertex2d: Orv::vertex is the geodesy library's point of
// three coordinates.

#include <cstdint>

namespace Orv {

template <class T>
struct vertex2d {
    T x{};
    T y{};

    constexpr vertex2d() = default;
    constexpr vertex2d(T x_, T y_) : x(x_), y(y_) {}

    friend bool operator==(const vertex2d&, const vertex2d&) = default;
};

template <class T, class Z>
struct vertex3d : vertex2d<T> {
    Z z{};

    constexpr vertex3d() = default;
    constexpr vertex3d(T x_, T y_, Z z_) : vertex2d<T>(x_, y_), z(z_) {}

    friend bool operator==(const vertex3d&, const vertex3d&) = default;
};

// Channels in 0..1.
struct color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    friend bool operator==(const color&, const color&) = default;
};

namespace detail {
constexpr float channel(std::uint32_t v, int shift) { return float((v >> shift) & 0xFFu) / 255.0f; }
}  // namespace detail

// 0xAARRGGBB.
constexpr color color_from_argb(std::uint32_t v) {
    return {detail::channel(v, 16), detail::channel(v, 8), detail::channel(v, 0), detail::channel(v, 24)};
}

// The bytes red, green, blue, alpha read as one little-endian value.
constexpr color color_from_rgba(std::uint32_t v) {
    return {detail::channel(v, 0), detail::channel(v, 8), detail::channel(v, 16), detail::channel(v, 24)};
}

}  // namespace Orv
