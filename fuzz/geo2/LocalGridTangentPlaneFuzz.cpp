// Local grid parameters as the WKT reader and the catalogue hand them over
// (any id, any text, any double: NaN, infinities, huge values), set one at a
// time with and without notification on the engineering grid pair, then a
// point through both; and tangent plane parameters and points both ways.
// Each call returns or refuses with a geo_error, never crashes or hangs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/GeoError.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/projections/TangentPlane.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::geo2;
    using OrvFuzz::take;
    engineering_grid grid;
    for (int step = 0; step < 12 && size > 0; ++step) {
        const auto id = local_grid_parameter_id_t(static_cast<std::int8_t>(take<std::uint8_t>(data, size)));
        const std::uint8_t how = take<std::uint8_t>(data, size);
        if (how & 1) {
            const std::size_t length = std::min<std::size_t>(take<std::uint8_t>(data, size) % 24, size);
            const std::string text(reinterpret_cast<const char*>(data), length);
            data += length;
            size -= length;
            grid.set_text(id, text, how & 2);
        } else {
            grid.set_value(id, take<double>(data, size), how & 2);
        }
        (void)grid.text(id);
        if (how & 4) grid.calculate(how >> 4);
    }
    const Orv::vertex<double> p{take<double>(data, size), take<double>(data, size), take<double>(data, size)};
    std::unique_ptr<transform> reverse;
    grid.inverse(reverse);
    Orv::vertex<double> local{}, back{};
    grid.apply(local, p);
    reverse->apply(back, local);

    const datum_ellipsoid e("fuzz", 6378137.0, take<double>(data, size));
    const geographic_origin o{take<double>(data, size), take<double>(data, size)};
    const grid_origin f{take<double>(data, size), take<double>(data, size)};
    const double k = take<double>(data, size);
    const double h0 = take<double>(data, size);
    const double gamma = take<double>(data, size);
    try {
        const tangent_plane t(e, o, f, k, h0, gamma);
        Orv::vertex<double> out{};
        t.apply(out, p);
        const reverse_tangent_plane r(t);
        r.apply(out, p);
        (void)t.convergence(p);
        (void)t.scale_factors(p);
    } catch (const geo_error&) {
        // A singular chain step (k = 0) has no inverse.
    }
    return 0;
}
