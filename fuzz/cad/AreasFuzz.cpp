// The plain area operations on areas and points from the input (areas come
// from drawings and engine projects): any coordinates, NaN, infinite and
// coincident ones included. Every operation gives a result, and the results
// keep what the operations promise.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cad/areas/Areas.h"
#include "fuzz/cad/FuzzNumbers.h"
#include "fuzz/cad/SameArea.h"

namespace {

using namespace Orv::cg;
using OrvFuzz::same;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OrvFuzz::numbers in(data, size);
    area a;
    const int contours = in.byte() % 6;
    for (int c = 0; c < contours; ++c) {
        contour r;
        const int points = in.byte() % 24;
        r.hole = (in.byte() & 1) != 0;
        for (int i = 0; i < points; ++i) r.points.emplace_back(in.number(), in.number());
        a.push_back(std::move(r));
    }
    const double distance = in.number();
    const double tolerance = in.number();

    // Where no product overflows, the strict test and the boundary test
    // never both hold.
    const auto tame = [](double v) { return std::fabs(v) <= 1e100; };
    bool tame_area = true;
    for (const contour& c : a)
        for (const auto& v : c.points) tame_area = tame_area && tame(v.x) && tame(v.y);

    const double measure = area_measure(a);
    for (int k = 0; k < 16 && !in.empty(); ++k) {
        const Orv::vertex2d<double> p(in.number(), in.number());
        const std::uint8_t flags = in.byte();
        const bool exclude_outer = (flags & 1) != 0, include_hole = (flags & 2) != 0;
        const bool parity = area_parity_contains(p, a, exclude_outer, include_hole);
        const bool contained = area_contains(p, a, exclude_outer, include_hole);
        check(a.empty() ? !contained : contained == (measure >= 0.0 ? parity : !parity));
        if (tame_area && tame(p.x) && tame(p.y)) {
            for (const contour& c : a) check(!(ring_contains(p, c) && ring_on_boundary(p, c)));
        }
    }

    const area complement = area_complement(a);
    area twice = complement;
    area_complement_in_place(twice);
    check(same(twice, a));

    std::size_t outers = 0;
    for (const contour& c : a) outers += is_outer(c) ? 1 : 0;
    std::size_t split_contours = 0;
    for (const area& e : area_split(a)) {
        check(!e.empty() && is_outer(e.front()));
        split_contours += e.size();
    }
    check(split_contours == (outers == 0 ? 0 : a.size()));

    area oriented = a;
    area_orient(oriented);
    check(oriented.size() == a.size());

    for (contour c : a) {
        const std::size_t n = c.points.size();
        ring_offset(c, distance);
        check(c.points.size() == n);
    }

    area snapped = a;
    area_snap_vertices(snapped, tolerance);
    for (std::size_t i = 0; i < a.size(); ++i) check(snapped[i].points.size() >= a[i].points.size());
    return 0;
}
