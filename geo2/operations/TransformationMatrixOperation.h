#pragma once
// The chain node of a Helmert transformation: geocentric points through an
// affine transform and its inverse, optionally evaluated at fixed ellipsoidal
// heights of the two sides so that a point's own height does not disturb
// the horizontal result.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/DatumOperationCache.h"
#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

class transformation_matrix;

// The inverse of t, or none when t is null or has no inverse (geo_error).
std::unique_ptr<transform> inverse_or_none(const transform* t);

class transformation_matrix_operation : public datum_cached_operation {
public:
    // No transforms and no fixed heights; geocentric on both sides.
    transformation_matrix_operation(std::int32_t type, const std::string& source_name, const std::string& target_name);
    // Type 4; set_transform(t).
    explicit transformation_matrix_operation(std::unique_ptr<transform> t);
    // With the fixed ellipsoidal heights (metres) of the source and target.
    transformation_matrix_operation(std::unique_ptr<transform> t, double source_height, double target_height);
    // The definition's transform, and its fixed heights when it has them.
    explicit transformation_matrix_operation(const transformation_matrix& definition);
    // Clones the transforms; the datum operations are loaded afresh.
    transformation_matrix_operation(const transformation_matrix_operation& other);
    // Copy and swap; the datum operations held are dropped.
    transformation_matrix_operation& operator=(const transformation_matrix_operation& other);
    ~transformation_matrix_operation() override;

    // Bases, heights, flag and transforms; the datum operations stay.
    void swap(transformation_matrix_operation& other) noexcept;
    friend void swap(transformation_matrix_operation& a, transformation_matrix_operation& b) noexcept { a.swap(b); }

    // Replaces both transforms: t forward and its inverse in reverse; a
    // singular t leaves the reverse direction missing.
    void set_transform(std::unique_ptr<transform> t);
    void set_fixed_heights(double source_height, double target_height);
    void clear_fixed_heights();

    // Drops the transforms, the datum operations and the fixed heights.
    void release() override;
    void clone(std::unique_ptr<geo2::operation>& out) const override;
    // With fixed heights the point's height above the fixed height of its
    // side is set aside, the transform evaluated at that height through the
    // geographic forms of both datums, and the height carried over onto the
    // result. A direction without its transform, or fixed heights whose
    // datums cannot be reached, throws invalid_transformation with the input
    // point and changes no side.
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

    bool has_heights() const { return heights_set_; }
    double source_height() const { return source_height_; }
    double target_height() const { return target_height_; }
    const transform* forward_transform() const { return forward_.get(); }
    const transform* reverse_transform() const { return reverse_.get(); }

private:
    position_item& run(const position_item& p, bool forward);
    position_item& run_fixed_height(const position_item& p, bool forward);

    std::unique_ptr<transform> forward_;
    std::unique_ptr<transform> reverse_;
    double source_height_ = 0.0;
    double target_height_ = 0.0;
    bool heights_set_ = false;
};

}  // namespace Orv::geo2
