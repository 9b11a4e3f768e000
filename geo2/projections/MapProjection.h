#pragma once
// A map projection as the projection factory makes it: the ellipsoid, the
// method and the parameters it was defined with, its units, name and
// authority. The projection classes, which compute with these, come with
// the projection library; until then a projection holds its definition and
// the name of the class that the factory chose for it.

#include <memory>
#include <string>
#include <utility>

#include "geo2/grids/ShiftGrid.h"
#include "geo2/items/Ellipsoid.h"
#include "geo2/items/NamedItems.h"
#include "geo2/items/UnitItems.h"
#include "geo2/operations/Transform.h"
#include "geo2/wkt/WktParameter.h"

namespace Orv::geo2 {

class map_projection : public authorized_alias_item, public method_units_item {
public:
    map_projection(const ellipsoid& e, std::string method_name, wkt_parameter_list parameters,
                   std::string class_name)
        : ellipsoid_(e),
          method_name_(std::move(method_name)),
          parameters_(std::move(parameters)),
          class_name_(std::move(class_name)) {}
    virtual ~map_projection() = default;
    virtual std::unique_ptr<map_projection> clone() const { return std::make_unique<map_projection>(*this); }

    const ellipsoid& projection_ellipsoid() const { return ellipsoid_; }
    void set_ellipsoid(const ellipsoid& e) { ellipsoid_ = e; }
    const std::string& method_name() const { return method_name_; }
    const wkt_parameter_list& parameters() const { return parameters_; }
    // The class the factory chose: "transverse_mercator", "pseudo_mercator", ...
    const std::string& class_name() const { return class_name_; }

    // Numeric convergence and scales of any geographic-to-grid transform
    // (geo2/operations/ProjectionSupport.cpp). The geodesic azimuth minus
    // the grid bearing of the line p to r in [−π, π), the point convergence
    // at p == r.
    static double numeric_convergence(const transform& projection, const vertex<double>& p,
                                      const vertex<double>& r, const ellipsoid& e);
    // 200 m grid steps mapped back through the reverse: (k, h); both the
    // meridian value when conformal or at the pole limit.
    static std::pair<double, double> numeric_scale_factors(const transform& forward, const transform& reverse,
                                                           const vertex<double>& p, const ellipsoid& e,
                                                           bool conformal);

    void set_default_units() override {
        reset_linear_unit();
        reset_angular_unit();
        reset_scale_unit();
    }

private:
    ellipsoid ellipsoid_;
    std::string method_name_;
    wkt_parameter_list parameters_;
    std::string class_name_;
};

// The projection of a coordinate system: a map projection, none for a
// geographic system, and the grid shift that corrects it, when any.
class projection : public named_item, public authorized_item {
public:
    projection() = default;
    projection(const projection& other);
    projection& operator=(const projection& other);
    projection(projection&&) noexcept = default;
    projection& operator=(projection&&) noexcept = default;

    const map_projection* get_map_projection() const { return map_.get(); }
    map_projection* get_map_projection() { return map_.get(); }
    void set_map_projection(std::unique_ptr<map_projection> p) { map_ = std::move(p); }
    const shift_grid* grid_shift() const { return shift_.get(); }
    void set_grid_shift(std::unique_ptr<shift_grid> s) { shift_ = std::move(s); }
    void reset();

private:
    std::unique_ptr<map_projection> map_;
    std::unique_ptr<shift_grid> shift_;
};

}  // namespace Orv::geo2
