// Projection parameters as a WKT reader hands them over (any id, any text)
// and the names it looks spheres up by, then the latitude functions on the
// values that came out: nothing crashes, every text reads back, and within
// the latitude range each auxiliary latitude inverts to 2e-11 rad.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/projections/ProjectionItem.h"
#include "geo2/projections/ProjectionMaths.h"
#include "geo2/projections/Sphere.h"

namespace {

class fuzz_item : public Orv::geo2::projection_item {
public:
    void update() override {}
};

void check_latitude(double phi, double e) {
    using namespace Orv::geo2;
    if (!(std::fabs(phi) <= 1.5)) return;
    const double back[] = {latitude_from_conformal(conformal_latitude(phi, e), e),
                           latitude_from_isometric(isometric_latitude(phi, e), e),
                           latitude_from_authalic(authalic_latitude(phi, e), e)};
    for (double b : back)
        if (!(std::fabs(b - phi) < 2e-11)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::geo2;
    fuzz_item item;
    const datum_ellipsoid& e = item.ellipsoid();
    while (size > 0) {
        const auto id = static_cast<projection_parameter_id_t>(OrvFuzz::take<std::int8_t>(data, size));
        const std::size_t length = OrvFuzz::take<std::uint8_t>(data, size) % 48;
        const std::size_t n = length < size ? length : size;
        const std::string text(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        item.set_text(id, text, 1);
        (void)item.text(id);
        (void)item.is_set(id);
        check_latitude(item.value(id), e.e());
        const datum_sphere s = datum_sphere::from_name(text);
        (void)s.parameter_text(id);
    }
    fuzz_item copy(item);
    for (std::int32_t id = -1; id <= projection_parameter_count; ++id)
        if (copy.text(projection_parameter_id_t(id)) != item.text(projection_parameter_id_t(id))) __builtin_trap();
    return 0;
}
