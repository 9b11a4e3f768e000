// A Helmert definition as the readers of WKT and of the coordinate database
// fill it: a record of raw doubles, then any parameter text and unit by
// name and factor, then its transform, operation, copy and reversal.
// Nothing crashes; a null definition gives the identity; a copy prints the
// same texts; reversal exchanges the heights; the method code stays in its
// table.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationMatrixOperation.h"

namespace {

constexpr const char* kTarget = "fuzz_geo2_helmert_parameters";

std::string take_text(const std::uint8_t*& data, std::size_t& size) {
    const std::size_t length = OrvFuzz::take<std::uint8_t>(data, size) % 40;
    const std::size_t n = length < size ? length : size;
    std::string text(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return text;
}

std::unique_ptr<Orv::geo2::transformation_matrix> make_record(const std::uint8_t*& data, std::size_t& size) {
    using namespace Orv::geo2;
    const int level = OrvFuzz::take<std::uint8_t>(data, size) % 4;
    double v[10];
    for (double& x : v) x = OrvFuzz::take<double>(data, size);
    const std::uint8_t forms = OrvFuzz::take<std::uint8_t>(data, size);
    const std::int32_t convention = forms & 1, form = (forms >> 1) % 3;
    const unit_of_measure m = unit_of_measure::meter(), a = unit_of_measure::arcsecond(),
                          s = unit_of_measure::part_per_million();
    switch (level) {
        case 0: return std::make_unique<transformation_matrix>();
        case 1: return std::make_unique<transformation_matrix>(v[0], v[1], v[2], m);
        case 2:
            return std::make_unique<transformation_matrix>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], m, a, s,
                                                           convention, form);
        default:
            return std::make_unique<transformation_matrix>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                                           v[9], m, a, s, convention, form);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::geo2;
    using Orv::vertex;
    auto helmert = make_record(data, size);
    while (size > 0) {
        const std::uint8_t what = OrvFuzz::take<std::uint8_t>(data, size);
        const std::string text = take_text(data, size);
        switch (what % 5) {
            case 0: helmert->set_linear_unit(text, OrvFuzz::take<double>(data, size)); break;
            case 1: helmert->set_angular_unit(text, OrvFuzz::take<double>(data, size)); break;
            case 2: helmert->set_scale_unit(text, OrvFuzz::take<double>(data, size)); break;
            case 3: {
                const double source = OrvFuzz::take<double>(data, size);
                helmert->set_heights(source, OrvFuzz::take<double>(data, size));
                break;
            }
            default: helmert->set_text(transformation_parameter_id_t(static_cast<std::int8_t>(what) / 5), text, 1);
        }
    }

    std::unique_ptr<transform> t;
    helmert->make_transform(t);
    if (!t) OrvFuzz::fail(kTarget, "make_transform");
    if (helmert->is_null() && !dynamic_cast<identity*>(t.get())) OrvFuzz::fail(kTarget, "null is the identity");
    vertex<double> out{};
    t->apply(out, vertex<double>{3657660.66, 255768.55, 5201382.11});

    const std::int32_t code = helmert->method_code();
    if (code != 0 && code != 1031 && code != 1032 && code != 1033 && code != 1034 && code != 1061 && code != -1)
        OrvFuzz::fail(kTarget, "method code");

    std::unique_ptr<transformation> copy;
    helmert->clone(copy);
    for (std::int32_t id = -1; id <= 26; ++id)
        if (copy->text(transformation_parameter_id_t(id)) != helmert->text(transformation_parameter_id_t(id)))
            OrvFuzz::fail(kTarget, "copy texts");

    try {
        std::unique_ptr<operation> op;
        helmert->new_operation(op);
        position_item p(std::string(), kind_geocentric, vertex<double>{6378137.0, 0.0, 0.0});
        (void)op->forward(p);
        (void)op->reverse(p);
    } catch (const undefined_result&) {
        // With heights, or a transform without an inverse.
    }

    double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    const bool had = helmert->heights(s0, t0);
    helmert->swap_direction();
    if (helmert->heights(s1, t1) != had) OrvFuzz::fail(kTarget, "heights kept");
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (!same(s1, t0) || !same(t1, s0)) OrvFuzz::fail(kTarget, "heights exchanged");
    helmert->reset();
    if (helmert->variant() != 0 || helmert->heights_set()) OrvFuzz::fail(kTarget, "reset");
    return 0;
}
