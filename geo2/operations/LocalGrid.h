#pragma once
// The local grid transforms: a plane similarity with separate x and y
// scales, plus a vertical scale and offset, between a global map grid
// (projected) and a local grid, as its local_grid_item defines it. A global
// point p maps to L + S * R(theta) * (p - G), R turning counter-clockwise by
// theta, so a local bearing is the global bearing minus theta. The sine and
// cosine of theta are cached whenever the definition changes (update), so
// apply costs a few multiplications and allocates nothing.
//
// local_grid and engineering_grid convert global to local, their reverse
// twins local to global; the pairs differ only in name and tag. The
// engineering pair is what the engineering datum and the WKT reader build.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "geo2/items/LocalGridItem.h"
#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

class local_grid_base : public transform, public local_grid_item {
public:
    // The identity until a definition is given.
    local_grid_base() = default;
    // The definition and the cached sine and cosine.
    local_grid_base(const local_grid_base&) = default;
    // The definition, whose assignment then refreshes the caches.
    local_grid_base& operator=(const local_grid_base& other) {
        if (this == &other) return *this;
        transform::operator=(other);
        local_grid_item::operator=(other);
        return *this;
    }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override = 0;
    void clone(std::unique_ptr<transform>& out) const override = 0;
    void inverse(std::unique_ptr<transform>& out) const override = 0;
    const std::type_info& type_info() const override = 0;
    // Empty here: each class names its method.
    std::string method_name() const override { return std::string(); }

    // The definitions; points in the grid's linear unit, angles in radians.
    // Method 2 from two points known in both grids.
    virtual void set_two_points(const vertex<double>& local_from, const vertex<double>& local_to,
                                const vertex<double>& global_from, const vertex<double>& global_to);
    // Method 1: origins, scales (zero rule) and the combined azimuths.
    virtual void set_origin_scale_azimuth(const vertex<double>& local_origin, const vertex<double>& global_origin,
                                          const vertex<double>& local_scale, const vertex<double>& global_scale,
                                          double local_azimuth, double global_azimuth);
    // The derived scale given directly, the rotation from the global azimuth
    // against the stored local azimuths; the local origin and the method
    // stay.
    virtual void set_origin_scales_azimuth(const vertex<double>& global_origin, const vertex<double>& scale,
                                           double global_azimuth);
    // Scale (s, s, 1) and rotation given directly; the local origin and the
    // method stay.
    virtual void set_origin_scale_rotation(const vertex<double>& global_origin, double scale, double rotation);

    // The zero rule on the derived scale, then the sine and cosine of the
    // rotation (the smaller component).
    void update() override;

    double sin_rotation() const { return sin_rotation_; }
    double cos_rotation() const { return cos_rotation_; }

protected:
    // Global to local and local to global.
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    double sin_rotation_ = 0.0;
    double cos_rotation_ = 1.0;
};

// Global (0x1014) to local (0x1018), 9621 "Local Grid", 'floc'.
class local_grid : public local_grid_base {
public:
    local_grid();
    // Any member of the family; the caches are refreshed.
    explicit local_grid(const local_grid_base& other);
    local_grid(const local_grid& other) : local_grid(static_cast<const local_grid_base&>(other)) {}
    local_grid& operator=(const local_grid&) = default;
    local_grid(const vertex<double>& global_origin, double scale, double rotation);
    local_grid(const vertex<double>& global_origin, const vertex<double>& scale, double global_azimuth);

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    // A reverse_local_grid.
    void inverse(std::unique_ptr<transform>& out) const override;
    const std::type_info& type_info() const override { return typeid(*this); }
    std::uint16_t source_kind() const override { return kind_projected; }
    std::uint16_t target_kind() const override { return kind_local_grid; }
    std::int32_t method_code() const override { return 9621; }
    std::string method_name() const override { return "Local Grid"; }
    std::uint32_t tag() const override { return make_tag('f', 'l', 'o', 'c'); }
};

// Local (0x1018) to global (0x1014), -9621 "Local Grid", 'rloc'.
class reverse_local_grid : public local_grid_base {
public:
    reverse_local_grid();
    explicit reverse_local_grid(const local_grid_base& other);
    reverse_local_grid(const reverse_local_grid& other)
        : reverse_local_grid(static_cast<const local_grid_base&>(other)) {}
    reverse_local_grid& operator=(const reverse_local_grid&) = default;
    reverse_local_grid(const vertex<double>& global_origin, double scale, double rotation);
    reverse_local_grid(const vertex<double>& global_origin, const vertex<double>& scale, double global_azimuth);

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return reverse_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    // A local_grid.
    void inverse(std::unique_ptr<transform>& out) const override;
    const std::type_info& type_info() const override { return typeid(*this); }
    std::uint16_t source_kind() const override { return kind_local_grid; }
    std::uint16_t target_kind() const override { return kind_projected; }
    std::int32_t method_code() const override { return -9621; }
    std::string method_name() const override { return "Local Grid"; }
    std::uint32_t tag() const override { return make_tag('r', 'l', 'o', 'c'); }
};

// Global (0x1014) to local (0x1018), 9621 "Engineering Grid", 'feng'.
class engineering_grid : public local_grid_base {
public:
    engineering_grid();
    explicit engineering_grid(const local_grid_base& other);
    engineering_grid(const engineering_grid& other) : engineering_grid(static_cast<const local_grid_base&>(other)) {}
    engineering_grid& operator=(const engineering_grid&) = default;
    engineering_grid(const vertex<double>& local_origin, const vertex<double>& global_origin,
                     const vertex<double>& local_scale, const vertex<double>& global_scale, double local_azimuth,
                     double global_azimuth);
    engineering_grid(const vertex<double>& local_from, const vertex<double>& local_to,
                     const vertex<double>& global_from, const vertex<double>& global_to);

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    // A reverse_engineering_grid.
    void inverse(std::unique_ptr<transform>& out) const override;
    const std::type_info& type_info() const override { return typeid(*this); }
    std::uint16_t source_kind() const override { return kind_projected; }
    std::uint16_t target_kind() const override { return kind_local_grid; }
    std::int32_t method_code() const override { return 9621; }
    std::string method_name() const override { return "Engineering Grid"; }
    std::uint32_t tag() const override { return make_tag('f', 'e', 'n', 'g'); }
};

// Local (0x1018) to global (0x1014), -9621 "Engineering Grid", 'reng'.
class reverse_engineering_grid : public local_grid_base {
public:
    reverse_engineering_grid();
    explicit reverse_engineering_grid(const local_grid_base& other);
    reverse_engineering_grid(const reverse_engineering_grid& other)
        : reverse_engineering_grid(static_cast<const local_grid_base&>(other)) {}
    reverse_engineering_grid& operator=(const reverse_engineering_grid&) = default;
    // The same definition as engineering_grid of the same arguments (the
    // scales as given), so that this object is that one's inverse.
    reverse_engineering_grid(const vertex<double>& local_origin, const vertex<double>& global_origin,
                             const vertex<double>& local_scale, const vertex<double>& global_scale,
                             double local_azimuth, double global_azimuth);
    reverse_engineering_grid(const vertex<double>& local_from, const vertex<double>& local_to,
                             const vertex<double>& global_from, const vertex<double>& global_to);

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return reverse_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    // An engineering_grid.
    void inverse(std::unique_ptr<transform>& out) const override;
    const std::type_info& type_info() const override { return typeid(*this); }
    std::uint16_t source_kind() const override { return kind_local_grid; }
    std::uint16_t target_kind() const override { return kind_projected; }
    std::int32_t method_code() const override { return -9621; }
    std::string method_name() const override { return "Engineering Grid"; }
    std::uint32_t tag() const override { return make_tag('r', 'e', 'n', 'g'); }
};

}  // namespace Orv::geo2
