#pragma once
// The computational interface: one point at a time from a source coordinate
// kind to a target kind. A kind is a word of the bits below; 0 declares none
// and 0xFFFF matches any kind when positions are compared.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

inline constexpr std::uint16_t kind_bit_geocentric = 0x0001;
inline constexpr std::uint16_t kind_bit_geographic = 0x0002;
inline constexpr std::uint16_t kind_bit_projected = 0x0004;
inline constexpr std::uint16_t kind_bit_local = 0x0008;
inline constexpr std::uint16_t kind_bit_horizontal = 0x0010;
inline constexpr std::uint16_t kind_bit_height = 0x0020;
inline constexpr std::uint16_t kind_bit_radians = 0x0100;
inline constexpr std::uint16_t kind_bit_degrees = 0x0200;
inline constexpr std::uint16_t kind_bit_grads = 0x0400;
inline constexpr std::uint16_t kind_bit_metre = 0x1000;
inline constexpr std::uint16_t kind_bit_foot = 0x2000;
inline constexpr std::uint16_t kind_bit_us_foot = 0x4000;
inline constexpr std::uint16_t kind_bit_survey_unit = 0x8000;

inline constexpr std::uint16_t kind_geocentric = 0x1011;
inline constexpr std::uint16_t kind_geographic = 0x0112;
inline constexpr std::uint16_t kind_projected = 0x1014;
inline constexpr std::uint16_t kind_local_grid = 0x1018;
inline constexpr std::uint16_t kind_height = 0x1024;
inline constexpr std::uint16_t kind_any = 0xFFFF;

// Four ASCII characters, the first most significant.
constexpr std::uint32_t make_tag(char a, char b, char c, char d) {
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

class transform {
public:
    virtual ~transform() = default;

    // The slots in order; every class answers all ten.
    virtual vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const = 0;
    virtual void clone(std::unique_ptr<transform>& out) const = 0;
    // Throws geo_error when the class has no inverse.
    virtual void inverse(std::unique_ptr<transform>& out) const = 0;
    virtual std::uint16_t source_kind() const { return 0; }
    virtual std::uint16_t target_kind() const { return 0; }
    // The dynamic class, to compare the classes of two transforms.
    virtual const std::type_info& type_info() const { return typeid(*this); }
    // The EPSG method code; 0 when there is none.
    virtual std::int32_t method_code() const { return 0; }
    virtual std::string method_name() const { return std::string(); }
    virtual std::uint32_t tag() const { return make_tag('n', 'u', 'l', 'l'); }

protected:
    transform() = default;
    transform(const transform&) = default;
    transform& operator=(const transform&) = default;
};

}  // namespace Orv::geo2
