#pragma once
// The chain node of a polynomial datum transformation. Forward: the point,
// clamped into the area of use when the area is in force, is moved by the
// origin offset and scaled; the polynomial's values, divided by the target
// factor, are added to the unclamped point. For geographic kinds the
// polynomial takes (latitude, longitude) and its first value corrects the
// latitude. Reverse: the forward iterated from the target point. A result
// outside the area carries mask_outside_area.
//
// The sides are in the kind the definition gives (set_kind_flags) until the
// datum steps join the chain; a Helmert operation, when given, supplies the
// height through the owner's datum operations of both systems.

#include <cstdint>
#include <memory>

#include "geo2/items/AreaOfUse.h"
#include "geo2/operations/Operation.h"
#include "geo2/operations/TransformationMatrixOperation.h"

namespace Orv::geo2 {

class transformation_poly_operation : public transformation_operation {
public:
    // Both transforms and the Helmert operation are taken over; the offset
    // and the Helmert operation may be null.
    transformation_poly_operation(std::unique_ptr<transform> polynomial, std::unique_ptr<transform> offset,
                                  double src_factor, double tgt_factor, const area_of_use<double>& area,
                                  std::unique_ptr<transformation_matrix_operation> matrix = nullptr);
    transformation_poly_operation(const transformation_poly_operation& other);
    ~transformation_poly_operation() override;

    void release() override;
    void clone(std::unique_ptr<geo2::operation>& out) const override;
    void set_owner(operation_owner* owner) override;
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;
    // Also to the Helmert operation, as passed in: it is reached by matching.
    void set_crs_names(const std::string& source, const std::string& target, bool swap) override;
    void set_crs_ids(std::int32_t source, std::int32_t target, bool swap) override;

    // The kind the polynomial is evaluated in, and the sides' kind; the
    // tolerance of the reverse follows from its unit bits (that of a position).
    void set_kind_flags(std::uint16_t kind);
    std::uint16_t kind_flags() const { return kind_flags_; }
    double tolerance() const { return tolerance_; }
    void set_tolerance(double t) { tolerance_ = t; }

    // One point through the polynomial, no caching; in the kind flags' unit.
    vertex<double> apply_shift(const vertex<double>& p) const;
    vertex<double> forward_point(const vertex<double>& p) const { return apply_shift(p); }
    // The source whose forward is t: at most 20 corrections; the last
    // estimate even when they did not converge. rounds, when given, gets
    // the number of corrections made.
    vertex<double> reverse_point(const vertex<double>& t, int* rounds = nullptr) const;
    // In force and (x, y) outside west..east or south..north.
    bool outside_area(const vertex<double>& p) const;
    bool area_in_force() const;

    const transform* polynomial_transform() const { return polynomial_.get(); }
    const transform* offset_transform() const { return offset_.get(); }
    double src_factor() const { return src_factor_; }
    double tgt_factor() const { return tgt_factor_; }
    const area_of_use<double>& area() const { return area_; }
    const transformation_matrix_operation* matrix_operation() const { return matrix_.get(); }

    static constexpr int max_reverse_rounds = 20;

private:
    position_item& run(const position_item& p, bool forward);
    void mark(position_item& result) const;
    // The Helmert result's height of point (in from's system) in the to
    // system; false without a Helmert operation or without the datum
    // operations to reach it.
    bool helmert_height(const vertex<double>& point, const position_item& from, const position_item& to,
                        bool forward, double& height);

    std::uint16_t kind_flags_ = kind_geographic;
    std::unique_ptr<transform> polynomial_;
    std::unique_ptr<transform> offset_;
    double src_factor_ = 0.0;
    double tgt_factor_ = 0.0;
    double tolerance_ = 0.0;
    area_of_use<double> area_;
    std::unique_ptr<transformation_matrix_operation> matrix_;
};

}  // namespace Orv::geo2
