#include "geo2/grids/TinShift.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "cad/areas/Areas.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/GridShiftOperation.h"
#include "platform/delaunay/Delaunay.h"

namespace Orv::geo2 {

namespace {

constexpr double degrees_per_radian = 57.29577951308232;
// Share of the model's rectangle taken as covered when it has no outlines,
// and the bounds of the share the outlines give.
constexpr double default_coverage = 0.75;
constexpr double min_coverage = 0.1;
constexpr double max_coverage = 1.0;
// Triangles per search cell aimed at.
constexpr double triangles_per_cell = 10.0;
// A plane this close to vertical gives no height.
constexpr double min_normal_z = 1e-12;

bool finite(const vertex<double>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Removes the entry at i by moving the last one into its place.
template <class Keep>
void filter_in_place(std::vector<cg::triangle>& triangles, Keep&& keep) {
    std::size_t i = 0;
    while (i < triangles.size()) {
        if (keep(triangles[i])) {
            ++i;
        } else {
            triangles[i] = triangles.back();
            triangles.pop_back();
        }
    }
}

}  // namespace

double tin_tolerance(std::uint16_t kind) {
    if (kind & kind_bit_radians) return 1.5696105811844188e-11;
    if (kind & kind_bit_degrees) return 8.993206178094346e-10;
    return 1e-4;
}

bool point_in_triangle(const vertex<double>& p, const vertex<double>& a, const vertex<double>& b,
                       const vertex<double>& c, double t) {
    const auto length = [](const vertex<double>& u, const vertex<double>& v) {
        return std::sqrt((v.x - u.x) * (v.x - u.x) + (v.y - u.y) * (v.y - u.y) + (v.z - u.z) * (v.z - u.z));
    };
    const double s1 = ((p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x)) / length(a, b);
    const double s2 = ((p.y - b.y) * (c.x - b.x) - (c.y - b.y) * (p.x - b.x)) / length(b, c);
    const double s3 = ((p.y - c.y) * (a.x - c.x) - (a.y - c.y) * (p.x - c.x)) / length(c, a);
    return (s1 >= -t && s2 >= -t && s3 >= -t) || (s1 <= t && s2 <= t && s3 <= t);
}

// ---- tin_shift ----------------------------------------------------------

tin_shift::tin_shift(const tin_shift& other)
    : bounded_shift(other), points(other.points), triangles(other.triangles), areas(other.areas) {
    build_search_grid();
}

tin_shift::~tin_shift() = default;

vertex<double>& tin_shift::apply(vertex<double>& out, const vertex<double>& in) const {
    const point& a = current_triangle[0];
    const point& b = current_triangle[1];
    const point& c = current_triangle[2];
    const point u{b.x - a.x, b.y - a.y, b.z - a.z};
    const point v{c.x - a.x, c.y - a.y, c.z - a.z};
    point n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A degenerate or vertical triangle has no height over x and y.
    if (!(length > 0.0) || !std::isfinite(length)) throw undefined_result(in);
    n = {n.x / length, n.y / length, n.z / length};
    if (!(std::fabs(n.z) >= min_normal_z)) throw undefined_result(in);
    const double plane = (n.x * a.x + n.y * a.y + n.z * a.z - n.x * in.x - n.y * in.y) / n.z;
    out = {in.x, in.y, in.z - plane};
    return out;
}

void tin_shift::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<tin_shift>(*this); }

void tin_shift::negate_heights() {
    for (point& p : points) p.z = -p.z;
    build_search_grid();
}

void tin_shift::inverse(std::unique_ptr<transform>& out) const {
    auto r = std::make_unique<reverse_tin_shift>(*this);
    r->negate_heights();
    out = std::move(r);
}

void reverse_tin_shift::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_tin_shift>(*this);
}

void reverse_tin_shift::inverse(std::unique_ptr<transform>& out) const {
    auto f = std::make_unique<reverse_tin_shift>(*this);
    f->negate_heights();
    out = std::make_unique<tin_shift>(static_cast<const tin_shift&>(*f));
}

bool tin_shift::prepare(vertex<double>& p) { return has_triangles() && contains(p) && select_triangle(p); }

bool tin_shift::contains(const vertex<double>& p) const {
    if (!bounded_shift::contains(p)) return false;
    if (areas.empty()) return true;
    const vertex2d<double> q{p.x, p.y};
    return std::any_of(areas.begin(), areas.end(), [&](const cg::area& a) { return cg::area_contains(q, a, false, false); });
}

bool tin_shift::strictly_inside(const vertex<double>& p) const {
    if (!bounded_shift::strictly_inside(p)) return false;
    if (areas.empty()) return true;
    const vertex2d<double> q{p.x, p.y};
    return std::any_of(areas.begin(), areas.end(), [&](const cg::area& a) { return cg::area_contains(q, a, true, true); });
}

void tin_shift::set_model(const tin_mesh& mesh, const tin_areas& outlines) {
    points.clear();
    points.reserve(mesh.vertices.size());
    for (const auto& v : mesh.vertices) points.push_back({v.x, v.y, v.z});
    // The loaders pass the file's indices as they are.
    triangles.clear();
    triangles.reserve(mesh.triangles.size());
    const std::size_t n = points.size();
    for (const cg::triangle& t : mesh.triangles) {
        if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
        if (!finite(points[t[0]]) || !finite(points[t[1]]) || !finite(points[t[2]])) continue;
        triangles.push_back(t);
    }
    areas = outlines;
    build_search_grid();
}

void tin_shift::prepare_model(bool filter) {
    triangulate();
    if (filter && !triangles.empty()) {
        const double d = settings::double_value("tin_link_distance_m", tin_link_distance_m);
        if (d > 0.0) drop_long_edges(d * d);
        if (triangles.empty()) triangulate();
        const double a = settings::double_value("tin_link_angle_deg", tin_link_angle_deg);
        if (a > 0.0 && a < 180.0) drop_wide_angles(std::cos(a / degrees_per_radian));
    }
    areas.clear();
    build_search_grid();
}

void tin_shift::triangulate() {
    if (points.size() < 3) return;
    triangles.clear();
    std::vector<double> coords;
    coords.reserve(2 * points.size());
    for (const point& p : points) {
        coords.push_back(p.x);
        coords.push_back(p.y);
    }
    std::vector<std::size_t> indices;
    try {
        indices = Platform::triangulate_2d(coords);
    } catch (const std::exception&) {
        // Coincident or collinear points: a model without triangles, every
        // point outside it.
        return;
    }
    triangles.reserve(indices.size() / 3);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        triangles.push_back({std::uint32_t(indices[i]), std::uint32_t(indices[i + 1]), std::uint32_t(indices[i + 2])});
    }
}

void tin_shift::drop_long_edges(double limit) {
    const auto longer = [&](std::uint32_t i, std::uint32_t j) {
        const double dx = points[i].x - points[j].x, dy = points[i].y - points[j].y;
        return dx * dx + dy * dy > limit;
    };
    filter_in_place(triangles, [&](const cg::triangle& t) {
        return !(longer(t[0], t[1]) || longer(t[1], t[2]) || longer(t[2], t[0]));
    });
}

void tin_shift::drop_wide_angles(double c) {
    const auto unit = [](const point& from, const point& to) {
        const double dx = from.x - to.x, dy = from.y - to.y;
        const double l = std::sqrt(dx * dx + dy * dy);
        return vertex2d<double>{dx / l, dy / l};
    };
    const auto dot = [](const vertex2d<double>& a, const vertex2d<double>& b) { return a.x * b.x + a.y * b.y; };
    filter_in_place(triangles, [&](const cg::triangle& t) {
        const point& p0 = points[t[0]];
        const point& p1 = points[t[1]];
        const point& p2 = points[t[2]];
        const auto u = unit(p0, p1), v = unit(p1, p2), w = unit(p2, p0);
        return !(c >= -dot(u, v) || c >= -dot(w, v) || c >= -dot(w, u));
    });
}

void tin_shift::make_current(std::size_t index) {
    const cg::triangle& t = triangles[index];
    current_index = static_cast<std::int32_t>(index);
    current_triangle = {points[t[0]], points[t[1]], points[t[2]]};
}

void tin_shift::compute_bounds() {
    area = shift_area{};
    if (triangles.empty()) {
        current_index = -1;
        current_triangle = {};
        return;
    }
    make_current(0);
    // Points that are not finite are in no triangle and take no part.
    bool first = true;
    for (const point& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (first) {
            area = {p.x, p.y, p.x, p.y};
            first = false;
            continue;
        }
        area.x_min = std::min(area.x_min, p.x);
        area.y_min = std::min(area.y_min, p.y);
        area.x_max = std::max(area.x_max, p.x);
        area.y_max = std::max(area.y_max, p.y);
    }
}

void tin_shift::build_search_grid() {
    compute_bounds();
    search_grid.reset();
    const std::size_t count = triangles.size();
    if (count == 0) return;
    double coverage = default_coverage;
    if (!areas.empty()) {
        double surface = 0.0;
        for (const cg::area& a : areas) surface += cg::area_measure(a);
        // Outlines wound either way; never a grid of more cells than
        // triangles.
        coverage = std::fabs(surface) / ((area.y_max - area.y_min) * (area.x_max - area.x_min));
        coverage = std::isfinite(coverage) ? std::clamp(coverage, min_coverage, max_coverage) : default_coverage;
    }
    const auto n = static_cast<std::uint32_t>(std::sqrt(double(count) / (coverage * triangles_per_cell)));
    try {
        search_grid = std::make_unique<search_index>(search_index::mesh_ref{&points, &triangles}, area.x_min - 1.0,
                                                     area.y_min - 1.0, area.x_max + 1.0, area.y_max + 1.0, n + 1,
                                                     n + 1);
    } catch (const std::invalid_argument&) {
        // Coordinates so large that the widened rectangle has no width:
        // the search goes over every triangle.
    }
}

bool tin_shift::select_triangle(const vertex<double>& p) {
    if (triangles.empty()) return false;
    const double t = tolerance();
    if (current_index >= 0 &&
        point_in_triangle(p, current_triangle[0], current_triangle[1], current_triangle[2], t)) {
        return true;
    }
    const auto holds = [&](std::size_t i) {
        make_current(i);
        return point_in_triangle(p, current_triangle[0], current_triangle[1], current_triangle[2], t);
    };
    if (search_grid) {
        for (std::uint32_t i : search_grid->candidates(p.x, p.y)) {
            if (holds(i)) return true;
        }
    } else {
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            if (holds(i)) return true;
        }
    }
    make_current(0);
    return false;
}

// ---- definitions --------------------------------------------------------

shift_tin::shift_tin() : shift("TIN shift", 1) {
    component_mask = 0xF0;
    coordinate_kind = kind_projected;
}

std::int32_t shift_tin::operation_type() const { return component_mask == 0xF0 ? tin_height_operation_type : 0; }

void shift_tin::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out.reset();
    if (component_mask != 0xF0) return;
    out = std::make_unique<tin_height_operation>(coordinate_kind, file_format_to_name(file_format), unit_factors,
                                                 data_mask, file_name);
}

bool shift_tin::equals_files(const shift& other) const {
    const auto* tin = dynamic_cast<const shift_tin*>(&other);
    return tin != nullptr && equals(other) && tin->file_name == file_name;
}

shift_kgf::shift_kgf() {
    file_format = 20;
    interpolation = 2;
}

shift_pro::shift_pro() {
    file_format = 19;
    interpolation = 2;
}

// ---- operations ---------------------------------------------------------

namespace {

std::uint16_t tin_side_kind(std::uint16_t kind) {
    return (kind & kind_bit_degrees) ? static_cast<std::uint16_t>((kind & ~kind_bit_degrees) | kind_bit_radians)
                                     : kind;
}

}  // namespace

tin_shift_operation::tin_shift_operation(std::uint16_t kind, std::int32_t type, const std::string& format,
                                         const std::array<double, 3>& factors, double mask)
    : operation(tin_side_kind(kind), tin_side_kind(kind), std::string(), std::string(), type),
      format_name(format),
      unit_word(kind),
      unit_factors(factors),
      data_mask(mask) {}

tin_shift_operation::tin_shift_operation(const tin_shift_operation& other)
    : operation(other),
      format_name(other.format_name),
      unit_word(other.unit_word),
      unit_factors(other.unit_factors),
      data_mask(other.data_mask) {}

tin_shift_operation::~tin_shift_operation() = default;

void tin_shift_operation::load_model(const std::string& file) {
    loader.reset();
    const geo2::loader* prototype = grid_loader_registry::find_model_loader(format_name);
    if (prototype == nullptr) return;
    std::unique_ptr<geo2::loader> copy = prototype->clone_loader();
    auto* tin = dynamic_cast<tin_loader*>(copy.get());
    if (tin == nullptr) return;
    copy.release();
    loader.reset(tin);
    loader->set_file_name(file);
    if (loader->loaded) return;
    tin_mesh mesh;
    tin_areas outlines;
    if (!loader->load(mesh, outlines)) return;
    std::erase_if(outlines, [](const cg::area& a) { return a.empty(); });
    model.set_model(mesh, outlines);
    if (!model.has_triangles()) model.prepare_model(true);
}

void tin_shift_operation::shift_point(position_item& side, const vertex<double>& in, bool forward) {
    vertex<double> p = in;
    if (model.prepare(p)) {
        try {
            vertex<double> shifted;
            model.apply(shifted, p);
            store_point(side, forward ? shifted : vertex<double>{in.x, in.y, in.z + (in.z - shifted.z)});
            return;
        } catch (const std::exception&) {
            // No plane here: outside, as below.
        }
    }
    // Marked before the policy runs, so that a policy that throws leaves no
    // result to be reused.
    side.point = in;
    side.set_mask = static_cast<std::uint16_t>((side.set_mask & ~mask_marks) | mask_height_not_shifted | mask_point);
    vertex<double> outcome;
    apply_failure_policy(outcome, in, true);
    side.point = outcome;
}

position_item& tin_shift_operation::forward(const position_item& p) {
    if (!source_.matches(p)) return refuse_input(p, target_);
    if (!forward_needed(p.point)) return target_;
    store_point(source_, p.point);
    shift_point(target_, p.point, true);
    return target_;
}

position_item& tin_shift_operation::reverse(const position_item& p) {
    if (!target_.matches(p)) return refuse_input(p, source_);
    if (!reverse_needed(p.point)) return source_;
    store_point(target_, p.point);
    shift_point(source_, p.point, false);
    return source_;
}

tin_height_operation::tin_height_operation(std::uint16_t kind, const std::string& format,
                                           const std::array<double, 3>& factors, double mask,
                                           const std::string& file)
    : tin_shift_operation(kind, tin_height_operation_type, format, factors, mask) {
    unit_word = static_cast<std::uint16_t>((unit_word & 0xFFF0) | 0xF0);
    load_model(file);
}

tin_height_operation::tin_height_operation(const tin_height_operation& other) : tin_shift_operation(other) {
    if (other.loader) load_model(other.loader->file_name());
}

}  // namespace Orv::geo2
