#pragma once
// The computational interface: one point at a time from a source coordinate
// kind to a target kind. Kind codes: 0x0112 geographic (radians), 0x1014
// projected, 0x1018 local grid, 0x1011 geocentric; 0 declares none.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

// Four ASCII characters, the first most significant.
constexpr std::uint32_t make_tag(char a, char b, char c, char d) {
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

class transform {
public:
    virtual ~transform() = default;

    virtual vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const = 0;
    virtual void clone(std::unique_ptr<transform>& out) const = 0;
    virtual void inverse(std::unique_ptr<transform>& out) const = 0;
    virtual std::uint16_t source_kind() const { return 0; }
    virtual std::uint16_t target_kind() const { return 0; }
    virtual const std::type_info& type_info() const = 0;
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
