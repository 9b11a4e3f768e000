#pragma once
// The definition of a local (site, construction, engineering) grid against a
// global map grid: either a common origin with scales and azimuths on both
// sides ("ONE POINT") or two points known in both grids ("TWO POINTS"). From
// them calculate derives what the local grid transforms apply: a rotation,
// a scale per axis and a vertical scale, with the two origins. Every value
// is also a numbered parameter, read and set one at a time as a number or
// as text by the WKT reader and writer and the catalogue code.
//
// Angles are radians, azimuths clockwise from grid north (the y axis);
// lengths are in the grid's linear unit. Pairs hold the x-axis value first.
// The refresh step (update) belongs to the transforms that cache the
// rotation's sine and cosine (geo2/operations/LocalGrid.h).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

// The ids of local_grid_item; 6 and 7 have no meaning.
namespace local_grid_parameter {
using id = local_grid_parameter_id_t;
inline constexpr id name{0}, status{1}, authority_name{2}, authority_code{3}, method_authority_name{4},
    method_authority_code{5};
inline constexpr id x_local{8}, y_local{9}, z_local{10}, x_local_to{11}, y_local_to{12}, z_local_to{13};
inline constexpr id x_local_scale{14}, y_local_scale{15}, local_scale_factor{16};
inline constexpr id x_local_azimuth{17}, y_local_azimuth{18}, azimuth_local{19};
inline constexpr id x_global{20}, y_global{21}, z_global{22}, x_global_to{23}, y_global_to{24}, z_global_to{25};
inline constexpr id x_global_scale{26}, y_global_scale{27}, global_scale_factor{28};
inline constexpr id x_global_azimuth{29}, y_global_azimuth{30}, azimuth_global{31};
inline constexpr id x_scale{32}, y_scale{33}, scale_factor{34};
inline constexpr id x_rotation{35}, y_rotation{36}, local_rotation{37};
inline constexpr id x_axis_factor{38}, y_axis_factor{39}, axis_factor{40};
inline constexpr id height_offset{41};
inline constexpr id linear_unit_name{42}, linear_unit_factor{43}, angular_unit_name{44}, angular_unit_factor{45},
    scale_unit_name{46}, scale_unit_factor{47};
inline constexpr id length_value{48}, calculation_method{49};
}  // namespace local_grid_parameter

// The calculation methods (id 49).
inline constexpr std::int32_t local_grid_one_point = 1;
inline constexpr std::int32_t local_grid_two_points = 2;
inline constexpr std::int32_t local_grid_p6_right = 11;
inline constexpr std::int32_t local_grid_p6_left = 12;

class local_grid_item : public geodetic_method_item, public parameter_item<local_grid_parameter_id_t> {
public:
    using id_t = local_grid_parameter_id_t;
    using axis_pair = std::pair<double, double>;

    // An empty name, metre, degree and unity, the world area; no bit given.
    local_grid_item();
    // Every value and bit; nothing is refreshed.
    local_grid_item(const local_grid_item&) = default;
    // The same, then update.
    local_grid_item& operator=(const local_grid_item& other);
    ~local_grid_item() override = default;

    // Identity, method, units, area, then every field exactly; the given
    // bits do not count.
    bool operator==(const local_grid_item& other) const;
    bool operator!=(const local_grid_item& other) const { return !(*this == other); }

    // Derives scale, rotations and height offset by the stored method after
    // storing a non-zero method; ends with update.
    virtual void calculate(std::int32_t method);

    // The generic interface. A non-zero flag notifies: once, with the
    // highest id of the group, when any id of it is an angle or a scale.
    double value(id_t id) const override;
    int set_value(id_t id, double value, int flag) override;
    // Numbers that do not parse give 0.0, 1.0 for scales and unit factors;
    // a unit factor at or below 1.5696105811844188e-11 is not stored.
    int set_text(id_t id, const std::string& text, int flag) override;
    // Ids 8, 9, 20 and 21 always; 2 to 5 and 42 to 47 from the authorities
    // and units; the others from their bits.
    bool is_set(id_t id) const override;
    std::string text(id_t id) const override;
    std::int32_t kind(id_t id) const override;
    bool is_special(id_t id) const override { return is_angle(id) || is_scale(id); }

    // Typed accessors; each sets the bits of its ids (comment).
    vertex<double> local_origin() const { return local_origin_; }
    void set_local_origin(const vertex<double>& v, bool notify = true);  // 8 9 10
    vertex<double> local_to() const { return local_to_; }
    void set_local_to(const vertex<double>& v, bool notify = true);  // 11 12 13
    vertex<double> global_origin() const { return global_origin_; }
    void set_global_origin(const vertex<double>& v, bool notify = true);  // 20 21 22
    vertex<double> global_to() const { return global_to_; }
    void set_global_to(const vertex<double>& v, bool notify = true);  // 23 24 25

    // The vertex setters store after the zero rule.
    vertex<double> local_scale() const { return local_scale_; }
    void set_local_scale(const vertex<double>& s, bool notify = true);  // 14 15
    double local_scale_factor() const;
    void set_local_scale(double s, bool notify = true);  // 16: (s, s, 1)
    vertex<double> global_scale() const { return global_scale_; }
    void set_global_scale(const vertex<double>& s, bool notify = true);  // 26 27
    double global_scale_factor() const;
    void set_global_scale(double s, bool notify = true);  // 28: (s, s, 1)
    // The derived scale, read with the zero rule. Setting it sets the local
    // scale to the same and the global scale to 1.
    vertex<double> scale() const;
    void set_scale(const vertex<double>& s, bool notify = true);  // 32 33
    double scale_factor() const;
    void set_scale(double s, bool notify = true);  // 34: (s, s, 1)

    axis_pair local_azimuths() const { return local_azimuths_; }
    void set_local_azimuths(const axis_pair& a, bool notify = true);  // 17 18
    // The smaller of the pair; setting a stores (a + pi/2, a).
    double local_azimuth() const;
    void set_local_azimuth(double a, bool notify = true);  // 19
    axis_pair global_azimuths() const { return global_azimuths_; }
    void set_global_azimuths(const axis_pair& a, bool notify = true);  // 29 30
    double global_azimuth() const;
    void set_global_azimuth(double a, bool notify = true);  // 31
    axis_pair rotations() const { return rotations_; }
    void set_rotations(const axis_pair& r, bool notify = true);  // 35 36
    // The smaller of the pair; setting r also sets the azimuths to
    // (pi/2, 0) locally and (r + pi/2, r) globally.
    double rotation() const;
    void set_rotation(double r, bool notify = true);  // 37

    axis_pair axis_factors() const { return axis_factors_; }
    void set_axis_factors(const axis_pair& f, bool notify = true);  // 38 39
    double axis_factor() const;
    void set_axis_factor(double f, bool notify = true);  // 40: (f, f)
    // Also z of the local origin = h and z of the global origin = 0.
    double height_offset() const { return height_offset_; }
    void set_height_offset(double h, bool notify = true);  // 10 22
    double length_value() const { return length_value_; }
    void set_length_value(double v, bool notify = true);  // 48
    // Nothing at all when the method is the stored one.
    std::int32_t calculation_method() const { return calculation_method_; }
    void set_calculation_method(std::int32_t method, bool notify = true);  // 49

    // "meter", "degree" and "unity".
    void set_default_units() override;
    // "World", EPSG 1262.
    void reset_area() override;

protected:
    // x 1 when zero, y the new x when zero, z 1 when zero.
    static vertex<double> zero_rule(const vertex<double>& s);
    // The stored derived scale, which the refresh step puts through the
    // zero rule in place.
    vertex<double>& stored_scale() { return derived_scale_; }
    const vertex<double>& stored_scale() const { return derived_scale_; }
    const vertex<double>& stored_local_origin() const { return local_origin_; }
    const vertex<double>& stored_global_origin() const { return global_origin_; }
    // Global minus local azimuth, the local one through the degree factor
    // and back, as the stored definitions were computed.
    static double azimuth_difference(double global, double local);
    // The derived values stored as they are, without given bits.
    void store_rotations(const axis_pair& r) { rotations_ = r; }
    void store_height_offset(double h) { height_offset_ = h; }

private:
    void given(std::initializer_list<int> ids, bool notify);

    vertex<double> local_origin_{0.0, 0.0, 0.0};
    vertex<double> local_to_{0.0, 0.0, 0.0};
    vertex<double> global_origin_{0.0, 0.0, 0.0};
    vertex<double> global_to_{0.0, 0.0, 0.0};
    vertex<double> local_scale_{1.0, 1.0, 1.0};
    vertex<double> global_scale_{1.0, 1.0, 1.0};
    vertex<double> derived_scale_{1.0, 1.0, 1.0};
    axis_pair local_azimuths_{0.0, 0.0};
    axis_pair global_azimuths_{0.0, 0.0};
    axis_pair rotations_{0.0, 0.0};
    axis_pair axis_factors_{0.0, 0.0};
    double height_offset_ = 0.0;
    double length_value_ = 0.0;
    std::int32_t calculation_method_ = 0;
};

}  // namespace Orv::geo2
