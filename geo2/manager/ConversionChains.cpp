// How a coordinate manager runs a conversion: the searches its operations
// make through it, the source and result positions that cache the last
// conversion, the path walk between datums, and the geometry at a point
// (convergence, scales, geodesics) on the current datum.

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/projections/TransverseMercator.h"

namespace Orv::geo2 {

namespace {

constexpr double degrees_per_radian = 57.29577951308232;
constexpr double half_turn = 3.14159265358979323846;
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// The convergence cache answers for points this many source tolerances away.
constexpr double convergence_reach = 1.0e6;

bool is_transformation_type(std::int32_t type) {
    return type == operation_null || (type >= operation_transformation_matrix && type <= operation_transformation_geo) ||
           type == operation_norway_offshore;
}

// The operation's own sides, not those of its parts.
bool has_side(const operation& op, std::int32_t datum, std::uint16_t kind) {
    return op.source().matches(datum, kind) || op.target().matches(datum, kind);
}

bool holds_datum(const operation& op, std::int32_t datum) {
    const std::int32_t own = op.source().crs_id >= 0 ? op.source().crs_id : op.target().crs_id;
    return own == datum;
}

template <class Test>
operation* first_of(const std::vector<operation*>& ops, Test&& test) {
    for (operation* op : ops)
        if (op != nullptr && test(*op)) return op;
    return nullptr;
}

// Into [-pi, pi).
double normalized_angle(double a) {
    if (a >= -half_turn && a < half_turn) return a;
    const double shifted = a + half_turn;
    return shifted - 2.0 * half_turn * std::floor(shifted / (2.0 * half_turn)) - half_turn;
}

bool is_number(double v) { return !std::isnan(v); }

}  // namespace

// ---- operation_owner -----------------------------------------------------------

template <class Test>
operation* coordinate_manager::find_in_lists(std::int32_t type, std::int32_t datum_index, Test&& test) const {
    if (datum_index < 0) return nullptr;
    if (is_transformation_type(type)) return first_of(transformation_operations_, test);
    if (type == operation_geodetic_datum) return first_of(datum_operations_, test);
    const datum_conversion* c = datum_conversions_.conversion(datum_index);
    return c == nullptr ? nullptr : first_of(c->operations(), test);
}

operation* coordinate_manager::find_operation(std::int32_t type, std::uint16_t kind, std::int32_t datum_index) {
    return find_in_lists(type, datum_index, [&](const operation& op) {
        return op.type() == type && has_side(op, datum_index, kind);
    });
}

operation* coordinate_manager::find_operation(std::int32_t type, std::uint16_t kind, const std::string& datum_name) {
    return find_operation(type, kind, datum_index(datum_name));
}

operation* coordinate_manager::find_operation(std::uint16_t kind, std::int32_t datum) {
    if (datum < 0) return nullptr;
    const auto test = [&](const operation& op) { return has_side(op, datum, kind); };
    if (operation* op = first_of(datum_operations_, test)) return op;
    if (operation* op = first_of(transformation_operations_, test)) return op;
    const datum_conversion* c = datum_conversions_.conversion(datum);
    return c == nullptr ? nullptr : first_of(c->operations(), test);
}

operation* coordinate_manager::find_operation(std::uint16_t kind, const std::string& datum_name) {
    return find_operation(kind, datum_index(datum_name));
}

operation* coordinate_manager::find_operation_of_type(std::int32_t type, std::int32_t datum) {
    return find_in_lists(type, datum,
                         [&](const operation& op) { return op.type() == type && holds_datum(op, datum); });
}

operation* coordinate_manager::find_operation_of_type(std::int32_t type, const std::string& datum_name) {
    return find_operation_of_type(type, datum_index(datum_name));
}

bool coordinate_manager::apply_datum_path(position_item& p, std::int32_t datum, std::uint16_t kind) {
    const bool leaves_datum = p.crs_id != datum;
    const bool leaves_kind = ((p.kind ^ kind) & 0x0F) != 0 && (p.kind & (kind_bit_geocentric | kind_bit_geographic));
    if (!leaves_datum && !leaves_kind) return false;
    datum_transformation* path = datum_paths_.find(p.crs_id, datum);
    if (path == nullptr) return false;
    path->run(p, datum, kind);
    return true;
}

bool coordinate_manager::convert_to(position_item& p, std::int32_t datum, std::uint16_t kind) {
    if (datum < 0) return false;
    try {
        datum_conversions_.convert_to_kind(p, p.crs_id == datum ? kind : kind_geographic);
        const std::uint16_t carried = p.set_mask & mask_marks;
        apply_datum_path(p, datum, kind);
        const std::uint16_t marks = carried | (p.set_mask & mask_marks);
        datum_conversions_.convert_to_kind(p, kind);
        p.set_mask |= marks;
    } catch (const geo_error&) {
        // A point the chain cannot take: reported by its state, not thrown.
        p.set_mask |= mask_doubtful;
    }
    // Still in its own datum: the point is not a result in the datum asked.
    if (p.crs_id != datum) p.set_mask |= mask_doubtful;
    return p.crs_id == datum && p.holds_point();
}

bool coordinate_manager::convert_to(position_item& p, const std::string& datum_name, std::uint16_t kind) {
    return convert_to(p, datum_index(datum_name), kind);
}

// ---- conversions through the source and result positions ---------------------

void coordinate_manager::set_internal_source(const vertex<double>& point, std::int32_t datum, std::uint16_t kind) {
    build_if_needed();
    if (source_position_.holds_point() && source_position_.is_near(point) && source_position_.matches(datum, kind))
        return;
    const position_item p(std::string(), datum, kind, point);
    for (const std::vector<operation*>* list : {&datum_operations_, &transformation_operations_})
        for (operation* op : *list)
            if (op != nullptr) {
                op->clear_points();
                op->set_position(p);
            }
    datum_conversions_.set_position(p);
    source_position_ = p;
    result_position_.clear();
    invalidate_convergence();
}

void coordinate_manager::set_source(const vertex<double>& point, std::int32_t datum, std::uint16_t kind) {
    vertex<double> internal = point;
    const std::uint16_t k = to_internal_units(adjust_kind(datum, kind), internal);
    set_internal_source(internal, datum, k);
}

void coordinate_manager::set_source(const vertex<double>& point, const std::string& datum_name, std::uint16_t kind) {
    set_source(point, datum_index(datum_name), kind);
}

void coordinate_manager::set_source_position(const position_item& p) {
    set_source(p.point, p.crs_id >= 0 ? p.crs_id : datum_index(p.crs_name), p.kind);
}

void coordinate_manager::compute_result(std::int32_t datum, std::uint16_t kind) {
    if (result_position_.holds_point() && result_position_.matches(datum, kind)) return;
    result_position_ = source_position_;
    convert_to(result_position_, datum, kind);
}

void coordinate_manager::convert_within_datum(const vertex<double>& point, std::int32_t datum, std::uint16_t kind_in,
                                              std::uint16_t kind_out) {
    if (datum < 0) return;
    set_source(point, datum, kind_in);
    compute_result(datum, internal_unit_kind(adjust_kind(datum, kind_out)));
}

bool coordinate_manager::get_result(vertex<double>& out, std::int32_t datum, std::uint16_t kind,
                                    std::uint16_t& state) {
    compute_result(datum, internal_unit_kind(adjust_kind(datum, kind)));
    state = result_position_.set_mask;
    out = result_position_.point;
    from_internal_units(kind, out);
    return result_position_.holds_point();
}

bool coordinate_manager::get_result(vertex<double>& out, std::int32_t datum, std::uint16_t kind) {
    std::uint16_t state = 0;
    return get_result(out, datum, kind, state);
}

bool coordinate_manager::get_result(vertex<double>& out, const std::string& datum_name, std::uint16_t kind) {
    return get_result(out, datum_index(datum_name), kind);
}

bool coordinate_manager::get_result_into(position_item& p) {
    std::uint16_t state = 0;
    const bool valid = get_result(p.point, p.crs_id >= 0 ? p.crs_id : datum_index(p.crs_name), p.kind, state);
    p.set_mask |= state;
    return valid;
}

bool coordinate_manager::prepare_conversion(const std::string& source_name, std::int32_t source_datum,
                                            std::uint16_t source_kind, const std::string& target_name,
                                            std::int32_t target_datum, std::uint16_t target_kind,
                                            conversion_request& request) const {
    request.source = position_item();
    request.target = position_item();
    request.source_units = request.target_units = 0;
    if (source_datum < 0 || target_datum < 0) return false;
    request.source_units = kind_unit_bits(source_kind);
    request.target_units = kind_unit_bits(target_kind);
    std::uint16_t c = internal_unit_kind(adjust_kind(source_datum, source_kind));
    std::uint16_t d = internal_unit_kind(adjust_kind(target_datum, target_kind));
    // Gravity heights within one datum need no height model on the way.
    if (source_datum == target_datum && (c & kind_bit_height) && (d & kind_bit_height)) {
        c &= static_cast<std::uint16_t>(~kind_bit_height);
        d &= static_cast<std::uint16_t>(~kind_bit_height);
    }
    request.source.set(source_name, source_datum, c);
    request.target.set(target_name, target_datum, d);
    return true;
}

bool coordinate_manager::prepare_conversion(const std::string& source_name, std::uint16_t source_kind,
                                            const std::string& target_name, std::uint16_t target_kind,
                                            conversion_request& request) const {
    return prepare_conversion(source_name, datum_index(source_name), source_kind, target_name,
                              datum_index(target_name), target_kind, request);
}

bool coordinate_manager::prepare_conversion(std::int32_t source_code, std::uint16_t source_kind,
                                            std::int32_t target_code, std::uint16_t target_kind,
                                            conversion_request& request) const {
    const std::int32_t s = resolve_datum_index(source_code);
    const std::int32_t t = resolve_datum_index(target_code);
    return prepare_conversion(datum_name(s), s, source_kind, datum_name(t), t, target_kind, request);
}

bool coordinate_manager::convert(vertex<double>& out, const vertex<double>& point, const conversion_request& request) {
    vertex<double> internal = point;
    to_internal_units(static_cast<std::uint16_t>(request.source.kind | request.source_units), internal);
    set_internal_source(internal, request.source.crs_id, request.source.kind);
    compute_result(request.target.crs_id, request.target.kind);
    out = result_position_.point;
    from_internal_units(static_cast<std::uint16_t>((request.target.kind & 0xFF) | request.target_units), out);
    return result_position_.holds_point();
}

// ---- geometry at a point -------------------------------------------------------

bool coordinate_manager::convergence_cache_hit(const vertex<double>& point, std::uint16_t kind) {
    vertex<double> internal = point;
    const std::uint16_t k = to_internal_units(kind, internal);
    return source_position_.holds_point() && source_position_.is_near(internal, convergence_reach) &&
           source_position_.matches(current_datum_index(), k);
}

bool coordinate_manager::refresh_convergence(const vertex<double>& point, std::uint16_t kind) {
    convert_within_datum(point, current_datum_index(), kind, kind_geographic);
    if (!result_position_.holds_point()) return false;
    const vertex<double> g = result_position_.point;
    const auto [k, h] = scale_pair(g);
    convergence_cache_ = {grid_convergence(g), k, h};
    return true;
}

double coordinate_manager::convergence(const vertex<double>& point, std::uint16_t kind) {
    if (is_number(convergence_cache_[0]) && convergence_cache_hit(point, kind)) return convergence_cache_[0];
    if (!refresh_convergence(point, kind) || !is_number(convergence_cache_[0])) {
        invalidate_convergence();
        return 0.0;
    }
    return convergence_cache_[0];
}

std::pair<double, double> coordinate_manager::scale_factors(const vertex<double>& point, std::uint16_t kind) {
    const bool cached = is_number(convergence_cache_[1]) || is_number(convergence_cache_[2]);
    if (cached && convergence_cache_hit(point, kind)) return {convergence_cache_[1], convergence_cache_[2]};
    if (!refresh_convergence(point, kind) || (!is_number(convergence_cache_[1]) && !is_number(convergence_cache_[2])))
        return {1.0, 1.0};
    return {convergence_cache_[1], convergence_cache_[2]};
}

double coordinate_manager::cached_convergence() const {
    return is_number(convergence_cache_[0]) ? convergence_cache_[0] : 0.0;
}

std::pair<double, double> coordinate_manager::cached_scale_factors() const {
    if (!is_number(convergence_cache_[1]) && !is_number(convergence_cache_[2])) return {1.0, 1.0};
    return {convergence_cache_[1], convergence_cache_[2]};
}

double coordinate_manager::grid_convergence(const vertex<double>& geographic) const {
    const map_projection* map = projection_.get_map_projection();
    if (map == nullptr) return 0.0;
    double c = map->convergence(geographic);
    if (const local_grid_base* grid = engineering_.local_grid()) c = normalized_angle(c + grid->rotation());
    return c;
}

double coordinate_manager::grid_convergence(const vertex<double>& a, const vertex<double>& b) const {
    const map_projection* map = projection_.get_map_projection();
    if (map == nullptr) return 0.0;
    double c = map->line_convergence(a, b);
    if (const local_grid_base* grid = engineering_.local_grid()) c = normalized_angle(c + grid->rotation());
    return c;
}

std::pair<double, double> coordinate_manager::scale_pair(const vertex<double>& geographic) const {
    const map_projection* map = projection_.get_map_projection();
    if (map == nullptr) return {1.0, 1.0};
    auto [k, h] = map->scale_factors(geographic);
    if (const local_grid_base* grid = engineering_.local_grid()) {
        const vertex<double> s = grid->scale();
        k *= s.x;
        h *= s.y;
    }
    return {k, h};
}

double coordinate_manager::point_scale(const vertex<double>& a, const vertex<double>& b) const {
    const map_projection* map = projection_.get_map_projection();
    if (map == nullptr) return 1.0;
    const double s = map->line_scale(a, b);
    const local_grid_base* grid = engineering_.local_grid();
    return grid != nullptr ? s * grid->scale_factor() : s;
}

geodesic_point coordinate_manager::geodesic_direct(const vertex<double>& point, std::uint16_t kind, double distance,
                                                   double azimuth) {
    if (current_datum() == nullptr) return {not_a_number, not_a_number};
    convert_within_datum(point, current_datum_index(), kind, kind_geographic);
    if (!result_position_.holds_point()) return {not_a_number, not_a_number};
    return geodesic_direct(result_position_.point, distance, azimuth);
}

geodesic_point coordinate_manager::geodesic_direct(const vertex<double>& geographic, double distance,
                                                   double azimuth) const {
    const geodetic_datum* d = current_datum();
    if (d == nullptr) return {not_a_number, not_a_number};
    return geo2::geodesic_direct(d->ellipsoid(), {geographic.x, geographic.y}, distance, azimuth);
}

geodesic_line coordinate_manager::geodesic_inverse(const vertex<double>& a, const vertex<double>& b,
                                                   std::uint16_t kind) {
    if (current_datum() == nullptr) return {not_a_number, not_a_number};
    const std::int32_t c = current_datum_index();
    convert_within_datum(a, c, kind, kind_geographic);
    if (!result_position_.holds_point()) return {not_a_number, not_a_number};
    const vertex<double> first = result_position_.point;
    convert_within_datum(b, c, kind, kind_geographic);
    if (!result_position_.holds_point()) return {not_a_number, not_a_number};
    return geodesic_inverse(first, result_position_.point);
}

geodesic_line coordinate_manager::geodesic_inverse(const vertex<double>& a, const vertex<double>& b) const {
    const geodetic_datum* d = current_datum();
    if (d == nullptr) return {not_a_number, not_a_number};
    return geo2::geodesic_inverse(d->ellipsoid(), {a.x, a.y}, {b.x, b.y});
}

geodesic_line coordinate_manager::geodesic_inverse(const vertex<double>& a, const vertex<double>& b,
                                                   std::int32_t datum) const {
    const geodetic_datum* d = datum >= 0 ? get_datum(datum) : nullptr;
    if (d == nullptr) return {not_a_number, not_a_number};
    return geo2::geodesic_inverse(d->ellipsoid(), {a.x, a.y}, {b.x, b.y});
}

vertex<double> coordinate_manager::origin(std::uint16_t kind) const {
    const map_projection* map = projection_.get_map_projection();
    vertex<double> o{};
    if ((kind & 0xF000) != 0) {
        const local_grid_base* grid = engineering_.local_grid();
        if ((kind & kind_bit_projected) == 0 && grid != nullptr) {
            const vertex<double> l = grid->local_origin();
            o = {l.x, l.y, 0.0};
        } else if (map != nullptr) {
            o = {map->false_origin().easting, map->false_origin().northing, 0.0};
        }
        const double f = linear_unit_factor(kind);
        return {o.x / f, o.y / f, 0.0};
    }
    if ((kind & 0x0F00) != 0) {
        if (map != nullptr) {
            o = {map->origin().longitude, map->origin().latitude, 0.0};
        } else if (const geodetic_datum* d = current_datum()) {
            o = {d->meridian().longitude(), 0.0, 0.0};
        }
        const double f = angular_unit_factor(kind);
        return {o.x / f, o.y / f, 0.0};
    }
    return o;
}

const map_projection* coordinate_manager::set_utm_zone(std::int32_t zone, bool north) {
    if (!ensure_current_datum()) return projection_.get_map_projection();
    const geodetic_datum* d = current_datum();
    if (d == nullptr) return projection_.get_map_projection();
    const double central_meridian = zone >= 1 && zone <= 60 ? (zone - 1) * 6.0 - 177.0 : 0.0;
    auto tm = std::make_unique<transverse_mercator>(
        d->ellipsoid(), geographic_origin{central_meridian / degrees_per_radian, 0.0 / degrees_per_radian},
        grid_origin{500000.0, north ? 0.0 : 10000000.0}, 0.9996);
    tm->set_linear_unit(unit_of_measure::meter());
    tm->set_angular_unit(unit_of_measure::degree());
    tm->set_scale_unit(unit_of_measure::unity());
    char name[40];
    std::snprintf(name, sizeof name, "UTM zone %d%s", zone, north ? "N" : "S");
    tm->set_name(name);
    tm->set_authority(geo2::authority("EPSG", (north ? 16000 : 16100) + zone));
    set_projection(std::move(tm));
    // Built chains hold the operation of the projection that went.
    rebuild_if_built();
    return projection_.get_map_projection();
}

}  // namespace Orv::geo2
