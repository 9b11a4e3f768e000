// The boolean operations, buffer and clean on areas from the input (areas
// come from drawings): any contours, NaN, infinite, huge and coincident
// coordinates included. Each call gives a result or the malformed-input
// error, and the results keep what the operations promise.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "cad/areas/AreaBoolean.h"
#include "cad/areas/Areas.h"
#include "fuzz/cad/FuzzNumbers.h"
#include "fuzz/cad/SameArea.h"

namespace {

using namespace Orv::cg;
using OrvFuzz::same;

constexpr const char* kMalformed = "malformed area given as input to area binary operation";

area read_area(OrvFuzz::numbers& in) {
    area a;
    const int contours = in.byte() % 4;
    for (int c = 0; c < contours; ++c) {
        contour r;
        const int points = in.byte() % 16;
        r.hole = (in.byte() & 1) != 0;
        for (int i = 0; i < points; ++i) r.points.emplace_back(in.number(), in.number());
        a.push_back(std::move(r));
    }
    return a;
}

bool tame(const area& a) {
    for (const contour& c : a)
        for (const auto& v : c.points)
            if (!(std::fabs(v.x) <= 1e100 && std::fabs(v.y) <= 1e100)) return false;
    return true;
}

// Runs f; true when it finished, false on the malformed-input error.
template <class F>
bool result_or_malformed(F&& f) {
    try {
        f();
        return true;
    } catch (const std::runtime_error& e) {
        check(std::strcmp(e.what(), kMalformed) == 0);
        return false;
    }
}

void check_result(const area& r) {
    for (const contour& c : r) check(c.points.size() >= 3);
    if (!tame(r)) return;
    for (const contour& c : r) {
        // A sliver's sign is rounding noise: reversing it need not flip it.
        const std::size_t n = c.points.size();
        double noise = 0;
        for (std::size_t i = 0; i < n; ++i)
            noise += std::fabs(c.points[i].x) * (std::fabs(c.points[(i + 1) % n].y) + std::fabs(c.points[(i + n - 1) % n].y));
        const double s = signed_ring_area(c);
        check(std::fabs(s) <= 1e-9 * noise || (c.hole ? s >= 0 : s <= 0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OrvFuzz::numbers in(data, size);
    const auto op = static_cast<area_operation>(in.byte() % 4);
    const area subject = read_area(in);
    const area clip = read_area(in);
    const double distance = in.number();
    const double tolerance = in.number();

    area fresh;
    const bool done = result_or_malformed([&] { area_binary_operation(op, subject, clip, fresh); });
    if (done) check_result(fresh);

    // Into one of its inputs: the same outcome, or the input left as it was.
    area into = subject;
    const bool done_into = result_or_malformed([&] { area_binary_operation(op, into, clip, into); });
    check(done_into == done);
    check(same(into, done ? fresh : subject));

    area buffered = subject;
    if (result_or_malformed([&] { area_buffer(buffered, distance); })) check_result(buffered);

    area cleaned = clip;
    if (result_or_malformed([&] { area_clean(cleaned, tolerance); })) check_result(cleaned);
    return 0;
}
