#pragma once
// The New Zealand Map Grid (EPSG 9811): a complex polynomial in the
// latitude and longitude differences from the origin, with the coefficients
// published for the method in EPSG Guidance Note 7-2. Latitude differences
// are in units of 10^5 arc-seconds; longitudes are never wrapped. The
// reverse makes exactly two Newton steps from the inverse series.

#include <array>
#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

// The coefficient tables of the method: A1..A10 and D1..D9 real, B1..B6 and
// C1..C6 complex as (real, imaginary), in index order.
struct nzmg_coefficients {
    static constexpr std::array<double, 10> a = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                                                 -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
    static constexpr std::array<std::array<double, 2>, 6> b = {{{0.7557853228, 0.0},
                                                               {0.249204646, 0.003371507},
                                                               {-0.001541739, 0.041058560},
                                                               {-0.10162907, 0.01727609},
                                                               {-0.26623489, -0.36249218},
                                                               {-0.6870983, -1.1651967}}};
    static constexpr std::array<std::array<double, 2>, 6> c = {{{1.3231270439, 0.0},
                                                               {-0.577245789, -0.007809598},
                                                               {0.508307513, -0.112208952},
                                                               {-0.15094762, 0.18200602},
                                                               {1.01418179, 1.64497696},
                                                               {1.9660549, 2.5127645}}};
    static constexpr std::array<double, 9> d = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                                                0.007317,     0.01220,      0.00394,     -0.0013};
};

// The defining values: 7 → −41 and 8 → 173 (degrees), 9 → 2510000,
// 10 → 6023150, 11 → 1, any other id 0.
double nzmg_parameter_default(std::int32_t id);

class new_zealand_map_grid : public map_projection {
public:
    new_zealand_map_grid() = default;
    // Marks ids 7 to 10, and 11 when k is not exactly 1.
    new_zealand_map_grid(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                         double k);
    new_zealand_map_grid(const new_zealand_map_grid&) = default;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9811; }
    std::string method_name() const override { return "New Zealand Map Grid"; }
    std::uint32_t tag() const override { return make_tag('f', 'n', 'z', 'm'); }
    bool is_conformal() const override { return true; }

    // The method derives nothing from its parameters.
    bool is_special(id_t) const override { return false; }
    void update() override {}

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;
};

using reverse_new_zealand_map_grid = reversed_projection<new_zealand_map_grid>;

}  // namespace Orv::geo2
