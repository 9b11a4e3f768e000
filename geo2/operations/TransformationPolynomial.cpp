#include "geo2/operations/TransformationPolynomial.h"

#include <algorithm>

namespace Orv::geo2 {

namespace {

constexpr std::int32_t polynomial_class_kind = 0x0212;  // geographic, degrees

// The largest r with r * r <= n (n >= 0).
std::int64_t integer_sqrt(std::int64_t n) {
    std::int64_t r = 0;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

}  // namespace

std::int32_t polynomial_degree(std::int32_t variant, std::int32_t count) {
    if (count < 0) return 0;
    switch (variant) {
        case 0:
        case 1: return static_cast<std::int32_t>((integer_sqrt(8 * static_cast<std::int64_t>(count) + 1) - 3) / 2);
        case 2: return count / 2;
        case 3: return 1;
        case 1041: return static_cast<std::int32_t>(integer_sqrt(count) - 1);
        default: return 0;
    }
}

transformation_polynomial::transformation_polynomial(std::int32_t variant, const std::vector<double>& a,
                                                     const std::vector<double>& b, double x0, double y0,
                                                     double z0, double src_factor, double tgt_factor,
                                                     const area_of_use<double>& area,
                                                     std::unique_ptr<transformation_matrix> helmert)
    : transformation(polynomial_class_kind),
      origin_{x0, y0, z0},
      src_factor_(src_factor),
      tgt_factor_(tgt_factor),
      area_of_use_(area),
      helmert_(std::move(helmert)) {
    set_variant(variant, false);
    set_coefficients(a, b);
}

transformation_polynomial::transformation_polynomial(const transformation_polynomial& other)
    : transformation(other),
      degree_(other.degree_),
      a_coefficients_(other.a_coefficients_),
      b_coefficients_(other.b_coefficients_),
      origin_(other.origin_),
      src_factor_(other.src_factor_),
      tgt_factor_(other.tgt_factor_),
      area_of_use_(other.area_of_use_) {
    if (other.helmert_) helmert_ = std::make_unique<transformation_matrix>(*other.helmert_);
}

void transformation_polynomial::set_coefficients(const std::vector<double>& a, const std::vector<double>& b) {
    degree_ = polynomial_degree(variant(), static_cast<std::int32_t>(std::min<std::size_t>(a.size(), INT32_MAX)));
    const std::size_t n = std::min(a.size(), b.size());
    a_coefficients_.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
    b_coefficients_.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

void transformation_polynomial::new_operation(std::unique_ptr<geo2::operation>&) const {
    throw_not_computed("polynomial transformation");
}

void transformation_polynomial::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_polynomial>(*this);
}

void transformation_polynomial::make_transform(std::unique_ptr<transform>&) const {
    throw_not_computed("polynomial transformation");
}

bool transformation_polynomial::is_null() const {
    return a_coefficients_.empty() || a_coefficients_.size() != b_coefficients_.size();
}

}  // namespace Orv::geo2
