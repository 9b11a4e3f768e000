#include "geo2/operations/DatumOperations.h"

#include <algorithm>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

namespace {

// Marks a height that a model left unchanged.
constexpr std::uint16_t mask_height_unshifted = 0x0200;

std::vector<operation_builder*> builders_of(const vertical_datum& datum) {
    std::vector<operation_builder*> builders;
    builders.reserve(datum.models().size());
    for (const auto& m : datum.models()) builders.push_back(m.get());
    return builders;
}

// A side takes p's point, extra and flags and the kind, with the tolerance
// of its units; it keeps its own CRS name and id, since p may be known by
// only one of them.
void take_values(position_item& side, const position_item& p, std::uint16_t kind) {
    side.kind = kind;
    side.point = p.point;
    side.extra = p.extra;
    side.set_mask = p.set_mask;
    side.tolerance = position_item::default_tolerance(kind);
}

void set_kind(position_item& side, std::uint16_t kind) {
    side.kind = kind;
    side.tolerance = position_item::default_tolerance(kind);
}

// The result stands while p, of the kind stored, lies within the tolerance
// of the input stored.
bool is_cached(const position_item& in, const position_item& out, const position_item& p) {
    return out.holds_point() && in.holds_point() && in.kind == p.kind && in.is_near(p.point);
}

}  // namespace

geodetic_datum_operation::geodetic_datum_operation(const std::string& name, const ellipsoid& e,
                                                   double meridian_longitude)
    : operation(kind_geographic, kind_geocentric, name, name, 1),
      forward_conversion_(e),
      reverse_conversion_(e),
      from_greenwich_(-meridian_longitude),
      to_greenwich_(meridian_longitude),
      rotate_(meridian_longitude != 0.0) {}

geodetic_datum_operation::geodetic_datum_operation(const datum_ellipsoid& e, const prime_meridian& meridian)
    : geodetic_datum_operation(e.name(), e, meridian.longitude()) {}

geodetic_datum_operation::geodetic_datum_operation(const geodetic_datum& datum)
    : geodetic_datum_operation(datum.name(), datum.ellipsoid(), datum.meridian().longitude()) {}

geodetic_datum_operation::geodetic_datum_operation(const std::string& datum_name, double semi_major_axis, double e2,
                                                   double meridian_longitude)
    : geodetic_datum_operation(datum_name, ellipsoid::from_eccentricity_squared(semi_major_axis, e2),
                               meridian_longitude) {}

geodetic_datum_operation::geodetic_datum_operation(const geodetic_datum_operation& other)
    : operation(other),
      forward_conversion_(other.forward_conversion_),
      reverse_conversion_(other.reverse_conversion_),
      from_greenwich_(other.from_greenwich_),
      to_greenwich_(other.to_greenwich_),
      rotate_(other.to_greenwich_.rotates()) {}

void geodetic_datum_operation::clone(std::unique_ptr<operation>& out) const {
    out = std::make_unique<geodetic_datum_operation>(*this);
}

position_item& geodetic_datum_operation::forward(const position_item& p) {
    return step(p, true, [this](vertex<double>& out, const vertex<double>& in) {
        vertex<double> point = in;
        if (rotate_) to_greenwich_.apply(point, point);
        forward_conversion_.apply(out, point);
    });
}

position_item& geodetic_datum_operation::reverse(const position_item& p) {
    return step(p, false, [this](vertex<double>& out, const vertex<double>& in) {
        reverse_conversion_.apply(out, in);
        if (rotate_) from_greenwich_.apply(out, out);
    });
}

vertical_datum_operation::vertical_datum_operation(const std::vector<operation_builder*>& models)
    : operation(kind_projected, kind_height, std::string(), std::string(), operation_vertical_datum) {
    for (operation_builder* model : models) {
        if (model == nullptr) continue;
        if (geo2::operation* op = model->operation()) operations_.push_back(op);
    }
}

vertical_datum_operation::vertical_datum_operation(const vertical_datum& datum)
    : vertical_datum_operation(builders_of(datum)) {}

void vertical_datum_operation::clone(std::unique_ptr<operation>& out) const {
    out = std::make_unique<vertical_datum_operation>(*this);
}

void vertical_datum_operation::set_owner(operation_owner* owner) {
    owner_ = owner;
    for (geo2::operation* op : operations_)
        if (op != nullptr) op->set_owner(owner);
}

operation* vertical_datum_operation::find(std::int32_t type, std::uint16_t, std::int32_t crs_id) {
    return type == type_ && source_.crs_id == crs_id ? this : nullptr;
}

operation* vertical_datum_operation::find(std::int32_t type, std::uint16_t, const std::string& name) {
    return type == type_ && source_.crs_name == name ? this : nullptr;
}

operation* vertical_datum_operation::find_crs(std::int32_t type, std::int32_t crs_id) {
    return type == type_ && source_.crs_id == crs_id ? this : nullptr;
}

std::int32_t vertical_datum_operation::assign_nodes(std::int32_t first) {
    source_node_ = first;
    std::int32_t next = first + 1;
    for (geo2::operation* op : operations_)
        if (op != nullptr) next = op->assign_nodes(next);
    target_node_ = next;
    return next + 1;
}

const position_item& vertical_datum_operation::convert(const position_item& p) {
    if (matches_source(p)) return forward(p);
    if (matches_target(p)) return reverse(p);
    return p;
}

bool vertical_datum_operation::matches_source(const position_item& p) const {
    return (p.kind & kind_bit_height) == 0 && source_.same_crs(p);
}

bool vertical_datum_operation::matches_target(const position_item& p) const {
    return (p.kind & kind_bit_height) != 0 && target_.same_crs(p);
}

position_item& vertical_datum_operation::forward(const position_item& p) {
    if (!matches_source(p)) return refuse_input(p, target_);
    if (is_cached(source_, target_, p)) return target_;
    take_values(source_, p, p.kind);
    take_values(target_, p, static_cast<std::uint16_t>((p.kind & ~kind_bit_horizontal) | kind_bit_height));
    const position_item s = sum_model_heights(p, true);
    if (s.holds_point()) target_.point.z = s.point.z;
    target_.set_mask = s.set_mask;
    return target_;
}

position_item& vertical_datum_operation::reverse(const position_item& p) {
    if (!matches_target(p)) return refuse_input(p, source_);
    if (is_cached(target_, source_, p)) return source_;
    take_values(target_, p, p.kind);
    take_values(source_, p, static_cast<std::uint16_t>((p.kind & ~kind_bit_height) | kind_bit_horizontal));
    const position_item s = sum_model_heights(p, false);
    if (s.holds_point()) source_.point.z = s.point.z;
    source_.set_mask = s.set_mask;
    return source_;
}

position_item vertical_datum_operation::sum_model_heights(const position_item& p, bool add) {
    position_item s = p;
    for (geo2::operation* model : operations_) {
        if (model == nullptr) continue;
        const position_item r = run_model(p, *model);
        if (!r.holds_point()) {
            s.point.z = p.point.z;
            s.set_mask = r.set_mask;
            break;
        }
        const double d = r.point.z - p.point.z;
        s.point.z += add ? d : -d;
    }
    return s;
}

position_item vertical_datum_operation::run_model(const position_item& p, geo2::operation& model) {
    position_item r = p;
    try {
        if (!model.matches_source(r)) {
            // As an ellipsoidal height of this operation's source, so that
            // the owner does not bring it back through this operation.
            r.kind = source_.kind;
            r.tolerance = position_item::default_tolerance(r.kind);
            const position_item& wanted = model.source();
            if (owner_ != nullptr) {
                if (wanted.crs_id >= 0)
                    owner_->convert_to(r, wanted.crs_id, wanted.kind);
                else
                    owner_->convert_to(r, wanted.crs_name, wanted.kind);
            }
        }
        if (r.holds_point()) r = model.forward(r);
    } catch (...) {
        // A model that cannot run leaves the height unchanged and marked.
        r.set_mask |= mask_height_unshifted;
    }
    return r;
}

void vertical_datum_operation::clear_points() {
    operation::clear_points();
    for (geo2::operation* op : operations_)
        if (op != nullptr) op->clear_points();
}

void vertical_datum_operation::add_operation(geo2::operation* op) {
    if (op == nullptr) return;
    operations_.push_back(op);
    op->set_owner(owner_);
}

void vertical_datum_operation::remove_operation(geo2::operation* op) {
    if (op == nullptr) return;
    std::erase(operations_, op);
    operations_.shrink_to_fit();
}

void vertical_datum_operation::clear_operations() {
    operations_.clear();
    operations_.shrink_to_fit();
}

engineering_datum_operation::engineering_datum_operation(const transform* grid)
    : operation(kind_projected, kind_local_grid, std::string(), std::string(), operation_engineering_datum) {
    set_grid(grid);
}

engineering_datum_operation::engineering_datum_operation(const engineering_datum_operation& other)
    : operation(other) {
    set_grid(other.grid_.get());
}

void engineering_datum_operation::clone(std::unique_ptr<operation>& out) const {
    out = std::make_unique<engineering_datum_operation>(*this);
}

const position_item& engineering_datum_operation::convert(const position_item& p) {
    if (matches_source(p)) return forward(p);
    if (matches_target(p)) return reverse(p);
    return p;
}

bool engineering_datum_operation::matches_source(const position_item& p) const {
    return (p.kind & kind_bit_projected) != 0 && (p.kind & kind_bit_local) == 0 && source_.same_crs(p);
}

bool engineering_datum_operation::matches_target(const position_item& p) const {
    return (p.kind & kind_bit_local) != 0 && target_.same_crs(p);
}

position_item& engineering_datum_operation::forward(const position_item& p) {
    if (!grid_) {
        store_point(target_, p.point);
    } else {
        if (!matches_source(p)) return refuse_input(p, target_);
        if (forward_needed(p.point)) {
            vertex<double> result;
            grid_->apply(result, p.point);
            store_point(source_, p.point);
            store_point(target_, result);
        }
    }
    set_kind(source_, p.kind);
    set_kind(target_, static_cast<std::uint16_t>(p.kind | kind_bit_local));
    return target_;
}

position_item& engineering_datum_operation::reverse(const position_item& p) {
    if (!inverse_) {
        store_point(source_, p.point);
    } else {
        if (!matches_target(p)) return refuse_input(p, source_);
        if (reverse_needed(p.point)) {
            vertex<double> result;
            inverse_->apply(result, p.point);
            store_point(target_, p.point);
            store_point(source_, result);
        }
    }
    set_kind(target_, p.kind);
    set_kind(source_, static_cast<std::uint16_t>(p.kind & ~kind_bit_local));
    return source_;
}

void engineering_datum_operation::release() {
    grid_.reset();
    inverse_.reset();
}

void engineering_datum_operation::set_grid(const transform* grid) {
    if (grid != nullptr && grid == grid_.get()) return;
    std::unique_ptr<transform> copy;
    std::unique_ptr<transform> inverse;
    if (grid != nullptr) {
        grid->clone(copy);
        grid->inverse(inverse);
    }
    inverse_ = std::move(inverse);
    grid_ = std::move(copy);
}

void engineering_datum_operation::set_height_bits(std::uint16_t height) {
    for (position_item* side : {&source_, &target_}) {
        side->kind = static_cast<std::uint16_t>((side->kind & ~0xF0u) | (height & 0xF0u));
        side->tolerance = position_item::default_tolerance(side->kind);
    }
}

}  // namespace Orv::geo2
