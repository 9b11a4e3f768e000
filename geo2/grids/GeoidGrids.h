#pragma once
// The concrete geoids: grids read bilinear or by spline, whose shift is a
// height grid shift, and TIN models, whose shift is a TIN shift.

#include <cstdint>
#include <memory>

#include "geo2/grids/VerticalModels.h"

namespace Orv::geo2 {

class geoid_grid : public geoid {
public:
    geoid_grid() = default;
    // The definition (or another geoid's) copied; no shift.
    explicit geoid_grid(const grid_model_item& definition) : geoid(definition) {}

    std::unique_ptr<geoid> clone() const override { return std::make_unique<geoid_grid>(*this); }
    // A default grid shift.
    std::unique_ptr<geo2::shift> make_shift() const override;
    // A fresh operation, whose height grids then load through windows of
    // that half-edge in nodes.
    void set_cell_edge(std::int32_t cells);

protected:
    // A height shift of the model file in its format, with the model's own
    // no-data value.
    void configure(geo2::shift& s) const override;
};

class geoid_grid_bilinear : public geoid_grid {
public:
    geoid_grid_bilinear() = default;
    explicit geoid_grid_bilinear(const grid_model_item& definition) : geoid_grid(definition) {}
    std::unique_ptr<geoid> clone() const override { return std::make_unique<geoid_grid_bilinear>(*this); }

protected:
    void configure(geo2::shift& s) const override;
};

class geoid_grid_spline : public geoid_grid {
public:
    geoid_grid_spline() = default;
    explicit geoid_grid_spline(const grid_model_item& definition) : geoid_grid(definition) {}
    std::unique_ptr<geoid> clone() const override { return std::make_unique<geoid_grid_spline>(*this); }

protected:
    void configure(geo2::shift& s) const override;
};

class geoid_tin : public geoid {
public:
    geoid_tin() = default;
    explicit geoid_tin(const grid_model_item& definition) : geoid(definition) {}

    std::unique_ptr<geoid> clone() const override { return std::make_unique<geoid_tin>(*this); }
    // A default TIN shift.
    std::unique_ptr<geo2::shift> make_shift() const override;

protected:
    void configure(geo2::shift& s) const override;
};

}  // namespace Orv::geo2
