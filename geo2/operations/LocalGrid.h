#pragma once
// The local grid transforms: a local (site, construction, engineering) grid
// defined against a global map grid, either by a common origin with scales
// and azimuths on both sides (method 1) or by two points known in both
// (method 2). The definition is stored here; the recomputation of the grid
// from it and the conversions come with the local-grid computations, and
// until then an applied grid gives no result (geo_error).

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

struct local_grid_definition {
    std::int32_t calculation_method = 0;  // 0 undefined, 1 origin, scale and azimuth, 2 two points
    vertex<double> local_origin;
    vertex<double> global_origin;
    vertex<double> local_scale;
    vertex<double> global_scale;
    double local_azimuth = 0.0;
    double global_azimuth = 0.0;
    // Method 2: the second local and global points.
    vertex<double> local_to;
    vertex<double> global_to;
};

class local_grid_base : public transform, public local_grid_item {
public:
    explicit local_grid_base(const std::string& name) : local_grid_item(name) {}

    // Points in metres, azimuths in radians.
    void set_origin_scale_azimuth(const vertex<double>& local_origin, const vertex<double>& global_origin,
                                  const vertex<double>& local_scale, const vertex<double>& global_scale,
                                  double local_azimuth, double global_azimuth);
    void set_two_points(const vertex<double>& local_first, const vertex<double>& local_second,
                        const vertex<double>& global_first, const vertex<double>& global_second);
    const local_grid_definition& definition() const { return definition_; }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;

    // The parameter interface addresses the definition by id; not built yet.
    double value(local_grid_parameter_id_t) const override { return 0.0; }
    int set_value(local_grid_parameter_id_t, double, int) override { return -1; }
    int set_text(local_grid_parameter_id_t, const std::string&, int) override { return -1; }
    std::string text(local_grid_parameter_id_t) const override { return std::string(); }
    std::int32_t kind(local_grid_parameter_id_t) const override { return 0; }
    void update() override { recompute(); }
    bool is_special(local_grid_parameter_id_t) const override { return false; }

    void set_default_units() override;
    void reset_area() override;

protected:
    // Derives the grid's constants from its definition.
    virtual void recompute() {}

private:
    local_grid_definition definition_;
};

// The engineering local grid; undefined when built by default, its method
// "Engineering Grid".
class engineering_grid : public local_grid_base {
public:
    engineering_grid() : local_grid_base(std::string()) { set_method_name("Engineering Grid"); }

    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return 0x1014; }
    std::uint16_t target_kind() const override { return 0x1018; }
};

}  // namespace Orv::geo2
