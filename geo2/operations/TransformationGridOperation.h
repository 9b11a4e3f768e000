#pragma once
// The chain node of a grid transformation, geocentric on both sides: the
// grid shift operation and, for shifts in projected coordinates, the
// projection operations of both datums around it, with an optional Helmert
// operation that takes over outside the grid and gives the height inside
// it; all owned.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/operations/DatumOperationCache.h"
#include "geo2/operations/ProjectionOperation.h"
#include "geo2/operations/TransformationMatrixOperation.h"

namespace Orv::geo2 {

class transformation_grid_operation : public datum_cached_operation {
public:
    // A shift in geographic coordinates.
    transformation_grid_operation(std::unique_ptr<geo2::operation> shift,
                                  std::unique_ptr<transformation_matrix_operation> matrix);
    // A shift in projected coordinates between the two projections.
    transformation_grid_operation(std::unique_ptr<projection_operation> first, std::unique_ptr<geo2::operation> shift,
                                  std::unique_ptr<projection_operation> second,
                                  std::unique_ptr<transformation_matrix_operation> matrix);
    // The parts cloned (the projections only as a pair); the datum
    // operations are loaded afresh.
    transformation_grid_operation(const transformation_grid_operation& other);
    ~transformation_grid_operation() override;

    void set_shift_operation(std::unique_ptr<geo2::operation> shift);
    // Both given: they replace the pair and take the owner. Otherwise the
    // pair held is deleted and the one given discarded.
    void set_projection_operations(std::unique_ptr<projection_operation> first,
                                   std::unique_ptr<projection_operation> second);
    // Replaces or clears the Helmert part; it takes the owner.
    void set_matrix_operation(std::unique_ptr<transformation_matrix_operation> matrix);

    void release() override;
    void clone(std::unique_ptr<geo2::operation>& out) const override;
    // Own side, then every part's.
    bool set_position(const position_item& p) override;
    void set_owner(operation_owner* owner) override;
    // The searches answer for the operation first, then for the parts
    // (first projection, shift, second projection; not the Helmert part).
    operation* find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) override;
    operation* find(std::int32_t type, std::uint16_t kind, const std::string& name) override;
    operation* find(std::uint16_t kind, std::int32_t crs_id) override;
    operation* find(std::uint16_t kind, const std::string& name) override;
    operation* find_node(std::int32_t index) override;
    operation* find_crs(std::int32_t type, std::int32_t crs_id) override;
    // Source node first, then the parts and the Helmert part, then the target.
    std::int32_t assign_nodes(std::int32_t first) override;
    // Through the parts up to the node asked, for the intermediate results.
    bool convert_after(position_item& p, std::int32_t node, std::int32_t crs_id, std::uint16_t kind) override;
    bool convert_after(position_item& p, std::int32_t node, const std::string& name, std::uint16_t kind) override;
    bool convert_before(position_item& p, std::int32_t node, std::int32_t crs_id, std::uint16_t kind) override;
    bool convert_before(position_item& p, std::int32_t node, const std::string& name, std::uint16_t kind) override;
    // A point outside the grid keeps the shift's marks, unless the Helmert
    // part gives the whole result instead.
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;
    bool has_result(std::int32_t crs_id, std::uint16_t kind) const override;
    bool has_result(const std::string& name, std::uint16_t kind) const override;
    bool has_position(std::int32_t crs_id, std::uint16_t kind) const override;
    bool has_position(const std::string& name, std::uint16_t kind) const override;
    void clear_points() override;
    std::int32_t valid_nodes(std::vector<std::int32_t>& out) const override;
    // Own result, else the first part's; undefined_result when none has it.
    const position_item& valid_result(std::int32_t crs_id, std::uint16_t kind) const override;
    // The shift operation's answers; without one true and false.
    bool differs_from_datums(const geodetic_datum& source, const geodetic_datum& target) const override;
    bool fits_datums(const geodetic_datum& source, const geodetic_datum& target) const override;
    // Own (with swap); the first projection both sides the resulting
    // source, the shift the resulting pair, the second projection the
    // resulting target; the Helmert part as passed in, since it is reached
    // by matching.
    void set_crs_names(const std::string& source, const std::string& target, bool swap) override;
    void set_crs_ids(std::int32_t source, std::int32_t target, bool swap) override;

    const projection_operation* first_projection_operation() const { return first_.get(); }
    const geo2::operation* shift_operation() const { return shift_.get(); }
    const projection_operation* second_projection_operation() const { return second_.get(); }
    const transformation_matrix_operation* matrix_operation() const { return matrix_.get(); }

private:
    // The parts in chain order; null entries for those missing.
    std::array<geo2::operation*, 3> parts() const { return {first_.get(), shift_.get(), second_.get()}; }
    position_item& run(const position_item& p, bool forward);
    template <class Matches>
    bool step_after(position_item& p, std::int32_t node, Matches&& matches);
    template <class Matches>
    bool step_before(position_item& p, std::int32_t node, Matches&& matches);

    std::unique_ptr<projection_operation> first_;
    std::unique_ptr<geo2::operation> shift_;
    std::unique_ptr<projection_operation> second_;
    std::unique_ptr<transformation_matrix_operation> matrix_;
};

}  // namespace Orv::geo2
