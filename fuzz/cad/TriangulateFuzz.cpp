// The triangulation on points from the input (TIN vertices come from
// drawings and engine projects): NaN, infinite and coincident coordinates
// among them. It answers with triangles or one of its four errors; no
// triangle uses a non-finite point, and of coincident points at most one.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/cad/FuzzNumbers.h"
#include "platform/delaunay/Delaunay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OrvFuzz::numbers in(data, size);
    std::vector<double> coords;
    while (!in.empty() && coords.size() < 1024) coords.push_back(in.number());
    std::vector<std::size_t> t;
    try {
        t = Orv::Platform::triangulate_2d(coords);
    } catch (const std::runtime_error& e) {
        const std::string m = e.what();
        if (m != "could not find first point" && m != "could not find second point" && m != "not triangulation" &&
            m != "Cannot link edge")
            std::abort();
        return 0;
    }
    if (t.size() % 3 != 0) std::abort();
    std::map<std::pair<double, double>, std::set<std::size_t>> used;
    for (std::size_t i : t) {
        if (i >= coords.size() / 2) std::abort();
        const double x = coords[2 * i], y = coords[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) std::abort();
        // +0 and -0 are one point.
        used[{x == 0 ? 0.0 : x, y == 0 ? 0.0 : y}].insert(i);
    }
    for (const auto& [p, indices] : used) {
        if (indices.size() != 1) std::abort();
    }
    return 0;
}
