#include "geo2/operations/TransformationPolyOperation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace Orv::geo2 {

namespace {
constexpr std::int32_t poly_operation_type = 5;  // "operation_transformation_poly"
constexpr double factor_epsilon = 2.220446049250313e-16;
}  // namespace

transformation_poly_operation::transformation_poly_operation(std::unique_ptr<transform> polynomial,
                                                             std::unique_ptr<transform> offset, double src_factor,
                                                             double tgt_factor, const area_of_use<double>& area,
                                                             std::unique_ptr<transformation_matrix_operation> matrix)
    : transformation_operation(poly_operation_type, kind_geocentric, std::string(), std::string()),
      polynomial_(std::move(polynomial)),
      offset_(std::move(offset)),
      src_factor_(src_factor),
      tgt_factor_(tgt_factor),
      tolerance_(position_item::default_tolerance(kind_geographic)),
      area_(area),
      matrix_(std::move(matrix)) {
    if (matrix_) matrix_->set_owner(owner_);
}

transformation_poly_operation::transformation_poly_operation(const transformation_poly_operation& other)
    : transformation_operation(other),
      kind_flags_(other.kind_flags_),
      src_factor_(other.src_factor_),
      tgt_factor_(other.tgt_factor_),
      tolerance_(other.tolerance_),
      area_(other.area_) {
    if (other.polynomial_) other.polynomial_->clone(polynomial_);
    if (other.offset_) other.offset_->clone(offset_);
    if (other.matrix_) matrix_ = std::make_unique<transformation_matrix_operation>(*other.matrix_);
}

transformation_poly_operation::~transformation_poly_operation() = default;

void transformation_poly_operation::release() {
    polynomial_.reset();
    offset_.reset();
    matrix_.reset();
}

void transformation_poly_operation::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<transformation_poly_operation>(*this);
}

void transformation_poly_operation::set_kind_flags(std::uint16_t kind) {
    kind_flags_ = kind;
    tolerance_ = position_item::default_tolerance(kind);
    source_.kind = kind;
    target_.kind = kind;
    source_.tolerance = target_.tolerance = position_item::default_tolerance(kind);
}

bool transformation_poly_operation::area_in_force() const {
    return !area_.name().empty() && area_.west() <= area_.east() && area_.south() <= area_.north();
}

bool transformation_poly_operation::outside_area(const vertex<double>& p) const {
    return area_in_force() && !area_.contains(p.x, p.y);
}

vertex<double> transformation_poly_operation::apply_shift(const vertex<double>& p) const {
    vertex<double> e = p;
    if (area_in_force()) {
        e.x = std::clamp(e.x, area_.west(), area_.east());
        e.y = std::clamp(e.y, area_.south(), area_.north());
    }
    if (offset_) offset_->apply(e, vertex<double>(e));
    if (std::fabs(src_factor_) > factor_epsilon) {
        e.x *= src_factor_;
        e.y *= src_factor_;
    }
    if (!polynomial_) throw invalid_transformation(p);
    vertex<double> r;
    double dx = 0.0, dy = 0.0;
    if (kind_flags_ & kind_bit_geographic) {
        polynomial_->apply(r, vertex<double>{e.y, e.x, e.z});
        dx = r.y;
        dy = r.x;
    } else {
        polynomial_->apply(r, e);
        dx = r.x;
        dy = r.y;
    }
    if (std::fabs(tgt_factor_) > factor_epsilon) {
        dx /= tgt_factor_;
        dy /= tgt_factor_;
    }
    return {p.x + dx, p.y + dy, r.z};
}

vertex<double> transformation_poly_operation::reverse_point(const vertex<double>& t, int* rounds) const {
    vertex<double> f = apply_shift(t);
    vertex<double> d{f.x - t.x, f.y - t.y, f.z - t.z};
    vertex<double> s = t;
    int n = 0;
    while (n < max_reverse_rounds) {
        s = {s.x - d.x, s.y - d.y, s.z - d.z};
        f = apply_shift(s);
        d = {f.x - t.x, f.y - t.y, f.z - t.z};
        ++n;
        if (std::fabs(d.x) < tolerance_ && std::fabs(d.y) < tolerance_) break;
    }
    if (rounds) *rounds = n;
    return s;
}

void transformation_poly_operation::mark(position_item& result) const {
    result.set_mask = static_cast<std::uint16_t>(result.set_mask & ~mask_outside_area);
    if (outside_area(result.point)) result.set_mask = static_cast<std::uint16_t>(result.set_mask | mask_outside_area);
}

bool transformation_poly_operation::helmert_height(const vertex<double>& point, const position_item& from,
                                                   const position_item& to, bool forward, double& height) {
    if (!matrix_) return false;
    try {
        position_item p(from.crs_name, from.crs_id, kind_flags_, point);
        p.set_mask = mask_point;
        if (!p.convert_angle_unit(kind_geographic)) return false;
        if (!to_geocentric(p, position_item(from.crs_name, from.crs_id, kind_geocentric))) return false;
        position_item h = forward ? matrix_->forward(p) : matrix_->reverse(p);
        h.crs_name = to.crs_name;
        h.crs_id = to.crs_id;
        if (!to_geographic(h, position_item(to.crs_name, to.crs_id, kind_geographic))) return false;
        height = h.point.z;
        return true;
    } catch (const geo_error&) {
        return false;
    }
}

position_item& transformation_poly_operation::run(const position_item& p, bool forward) {
    const position_item& from = forward ? source_ : target_;
    const position_item& to = forward ? target_ : source_;
    position_item& r = step(p, forward, [&](vertex<double>& out, const vertex<double>& in) {
        out = forward ? forward_point(in) : reverse_point(in);
        double h = 0.0;
        if (helmert_height(in, from, to, forward, h)) out.z = h;
    });
    if (!(r.set_mask & mask_doubtful)) mark(r);
    return r;
}

position_item& transformation_poly_operation::forward(const position_item& p) { return run(p, true); }
position_item& transformation_poly_operation::reverse(const position_item& p) { return run(p, false); }

void transformation_poly_operation::set_owner(operation_owner* owner) {
    operation::set_owner(owner);
    if (matrix_) matrix_->set_owner(owner);
}

void transformation_poly_operation::set_crs_names(const std::string& source, const std::string& target, bool swap) {
    operation::set_crs_names(source, target, swap);
    if (matrix_) matrix_->set_crs_names(source, target, false);
}

void transformation_poly_operation::set_crs_ids(std::int32_t source, std::int32_t target, bool swap) {
    operation::set_crs_ids(source, target, swap);
    if (matrix_) matrix_->set_crs_ids(source, target, false);
}

}  // namespace Orv::geo2
