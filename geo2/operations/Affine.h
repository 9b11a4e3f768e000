#pragma once
// The seven-parameter similarity transform (Helmert) as an affine transform.
// It keeps the parameters it was made from; the composition of translation,
// rotation and scale by the convention code comes with the rotation
// matrices, and until then an applied affine gives no result (geo_error).

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

struct helmert_parameters {
    vertex<double> translation;  // metres
    vertex<double> rotation;     // radians
    double scale_difference = 0.0;  // the scale factor is 1 + this
    std::int32_t convention = 0;    // 0, 1 or 2: the order of composition
};

class affine : public transform {
public:
    affine() = default;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::int32_t method_code() const override { return 9624; }
    std::string method_name() const override { return "Affine Parametric"; }
    std::uint32_t tag() const override { return make_tag('a', 'f', 'f', 'p'); }

    const helmert_parameters& parameters() const { return parameters_; }

private:
    friend void make_helmert_affine(affine&, double, double, double, double, double, double, double, std::int32_t);
    helmert_parameters parameters_;
};

void make_helmert_affine(affine& target, double tx, double ty, double tz, double rx, double ry, double rz,
                         double scale_difference, std::int32_t convention);

}  // namespace Orv::geo2
