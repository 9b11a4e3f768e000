#pragma once
// The chain node of a Helmert transformation: geocentric points through an
// affine transform and its inverse, optionally with the fixed ellipsoidal
// heights of the Bessel-based national grid.

#include <memory>

#include "geo2/operations/Operation.h"
#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

class transformation_matrix;

// A direction asked for whose transform does not exist.
class invalid_transformation : public undefined_result {
public:
    explicit invalid_transformation(const vertex<double>& point) : undefined_result(point) {}
};

// The inverse of t, or none when t is null or has no inverse (geo_error).
std::unique_ptr<transform> inverse_or_none(const transform* t);

class transformation_matrix_operation : public transformation_operation {
public:
    // The inverse is made now; a singular transform leaves the reverse
    // direction missing (it then throws invalid_transformation).
    explicit transformation_matrix_operation(std::unique_ptr<transform> t);
    // With the fixed ellipsoidal heights (metres) of the source and target.
    transformation_matrix_operation(std::unique_ptr<transform> t, double source_height, double target_height);
    explicit transformation_matrix_operation(const transformation_matrix& definition);
    transformation_matrix_operation(const transformation_matrix_operation& other);

    void release() override;
    void clone(std::unique_ptr<geo2::operation>& out) const override;
    // Throw undefined_result with heights: their procedure needs each point's
    // ellipsoidal height from the datum operations, not yet reached here.
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

    bool has_heights() const { return heights_set_; }
    double source_height() const { return source_height_; }
    double target_height() const { return target_height_; }

private:
    void make_inverse();
    position_item& run(const position_item& p, bool forward);

    std::unique_ptr<transform> forward_;
    std::unique_ptr<transform> reverse_;
    double source_height_ = 0.0;
    double target_height_ = 0.0;
    bool heights_set_ = false;
};

}  // namespace Orv::geo2
