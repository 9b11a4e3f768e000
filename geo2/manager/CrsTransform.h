#pragma once
// Converts coordinates from one CrsDefinition (the source) to another (the
// target). Either an EPSG pipeline assembled from geo2 transforms (the
// source's inverse map projection, a grid or datum shift chosen from the
// EPSG dataset, the target's map projection), or, when the CRSs are not
// plain enough for that, the coordinate-manager path: each end's coordinate
// manager carries the position to a common hub datum and back.
//
// Set-up and application never throw: failures show in status() (1
// "Initialization Failed", 3 "Transformation Failed") and grid_status().
// Every public application takes one process-wide, non-recursive lock, so
// only one point is in flight at a time in the whole process; the lock must
// not be held by the caller.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/manager/TransformEndpoint.h"
#include "geo2/operations/Transform.h"
#include "geo2/projections/TransformList.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {

class geoid_model_registry;
class grid_position_operation;
class grid_position_shift;
class transformation;

struct crs_point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
struct crs_point_2d {
    double x = 0.0;
    double y = 0.0;
};
using crs_polyline = std::vector<crs_point_2d>;
using crs_polylines = std::vector<crs_polyline>;

class CrsTransform {
public:
    enum : int {
        status_ok = 0,
        status_initialization_failed = 1,
        status_out_of_grid = 2,
        status_transformation_failed = 3,
        status_invalid_input = 4,
        status_bad_epsg_input = 5,
        status_other_error = -1
    };
    enum : int { grid_ok = 0, grid_failed = 2, grid_empty_crs = 4 };

    CrsTransform(epsg_database* database, const geoid_model_registry* registry);
    CrsTransform(epsg_database* database, const geoid_model_registry* registry, const CrsDefinition* source,
                 const CrsDefinition* target, int mode);
    // With an EPSG transformation code (negative: reversed) in the caller's direction.
    CrsTransform(epsg_database* database, const geoid_model_registry* registry, const CrsDefinition* source,
                 const CrsDefinition* target, std::int32_t code, bool forward, int mode);
    CrsTransform(const CrsTransform&) = delete;
    CrsTransform& operator=(const CrsTransform&) = delete;
    ~CrsTransform();

    // New ends from the same definitions, set up again in the same vertical mode.
    void rebuild();
    // Both ends, every transform and both WKT trees gone; status stays.
    void release();

    int status() const { return status_; }
    int grid_status() const { return grid_status_; }
    std::string status_text() const;
    std::string grid_status_text() const;
    void mark_failed(int, int, int) { status_ = status_transformation_failed; }
    void note_grid_flags(std::uint16_t flags) {
        if ((flags & 0x100) != 0) grid_status_ = grid_failed;
    }

    // Mode 1 ignores vertical datums, 0 takes them from the managers again,
    // 2 skips the grid shift; the new equivalence.
    bool set_vertical_mode(int mode);
    bool is_equivalent(bool by_code) const;
    bool needs_datum_shift() const;
    static bool manager_has_no_shift(const coordinate_manager* manager);
    double vertical_scale() const;
    std::size_t grid_file_count() const;
    std::string non_hub_wkt() const;
    std::string transformation_wkt_text() const;
    void set_datum_transformation_wkt(const std::string& text, bool forward);
    // dx, dy, dz (metres), rx, ry, rz (arc-seconds, signs reversed), ds (ppm).
    bool source_helmert(double out[7]) const;
    static bool helmert_parameters(const transformation* t, double out[7]);

    // ---- application ----------------------------------------------------------
    void transform_2d(double& x, double& y);
    void transform_3d(double& x, double& y, double& z);
    void transform_point(crs_point& p);
    void transform_position(crs_point& p);
    // The number of points whose transform failed; 0 when all succeeded
    // (and for a null array).
    int transform_arrays_2d(std::size_t count, double* xs, double* ys);
    int transform_arrays(std::size_t count, double* xs, double* ys, double* zs);
    void transform_polylines(crs_polylines& lines);
    bool check_antimeridian(double x_west, double x_east, double y);
    void set_epoch(double t);
    bool prime_at_centre();
    bool centre_point(crs_point& out);

    // The core steps without the lock.
    void apply_2d(double& x, double& y);
    void apply_3d(double& x, double& y, double& z);

    // ---- members -----------------------------------------------------------
    bool pipeline() const { return pipeline_; }
    bool three_d() const { return three_d_; }
    bool valid() const { return valid_; }
    bool equivalent() const { return equivalent_; }
    bool wrap_longitudes() const { return wrap_longitudes_; }
    bool time_dependent() const { return time_dependent_; }
    int identification() const { return identification_; }
    int vertical_mode() const { return vertical_mode_; }
    const transform* to_geographic() const { return to_geographic_.get(); }
    const transform* from_geographic() const { return from_geographic_.get(); }
    const combine* datum_shift() const { return datum_shift_.get(); }
    const grid_position_operation* grid_shift() const { return grid_shift_.get(); }
    std::int64_t pipeline_code() const { return pipeline_code_; }
    const TransformEndpoint* source() const { return source_.get(); }
    const TransformEndpoint* target() const { return target_.get(); }
    const wkt::wkt_object* transformation_wkt() const { return transformation_wkt_.get(); }
    std::int64_t secondary_code() const { return secondary_code_; }
    const wkt::wkt_object* secondary_wkt() const { return secondary_wkt_.get(); }

    // The set-up steps, public for the transform manager and the suites.
    bool setup_pipeline(std::int64_t code, int mode, bool forward);
    static bool supports_pipeline(const coordinate_manager* manager);
    bool setup_from_node(const wkt::wkt_object& node, TransformEndpoint& end, bool forward, bool& grid);
    bool build_datum_step(const transformation& t, const coordinate_manager& manager, bool forward,
                          double source_meridian, double target_meridian);
    void setup_secondary(std::int64_t code);
    bool set_up_managers();
    void finish_setup();

private:
    void make_ends(const CrsDefinition* source, const CrsDefinition* target);
    void set_up(std::int64_t code, int mode, bool forward);
    // 2 when both ends are identified, else 3.
    void compute_identification();
    // Equal ids of recognised CRSs: nothing to do.
    bool same_ids() const;
    // The stored transformation read into a fresh manager and built as the
    // datum step; skipped (false, skipped set) for a grid asked in reverse.
    bool build_from_code(std::int64_t code, bool forward, bool& grid, bool& skipped);
    // Reverse when the dataset stores the transformation towards the source's CRS.
    bool dataset_direction(std::int64_t code, bool given) const;
    void apply_pipeline_2d(double& x, double& y);
    void apply_managers(double& x, double& y, double& z, bool with_height);
    void set_epoch_of(TransformEndpoint& end, double t);

    epsg_database* database_ = nullptr;
    const geoid_model_registry* geoid_registry_ = nullptr;
    bool pipeline_ = false;
    bool three_d_ = false;
    bool valid_ = false;
    bool equivalent_ = false;
    bool wrap_longitudes_ = false;
    bool time_dependent_ = false;
    int identification_ = -1;
    int status_ = 0;
    int grid_status_ = 0;
    int vertical_mode_ = 0;
    std::unique_ptr<transform> to_geographic_;
    std::unique_ptr<transform> from_geographic_;
    std::unique_ptr<combine> datum_shift_;
    std::unique_ptr<grid_position_operation> grid_shift_;
    grid_position_shift* current_grid_ = nullptr;
    std::int64_t pipeline_code_ = 0;
    std::unique_ptr<TransformEndpoint> source_;
    std::unique_ptr<TransformEndpoint> target_;
    std::unique_ptr<wkt::wkt_object> transformation_wkt_;
    std::int64_t secondary_code_ = 0;
    std::unique_ptr<wkt::wkt_object> secondary_wkt_;
};

}  // namespace Orv::geo2
