#include "geo2/operations/NorwayOffshore.h"

#include "geo2/datums/StaticObjects.h"
#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

reverse_norway_offshore_1991::reverse_norway_offshore_1991()
    : norway_offshore_base({helmert_set_a(), helmert_set_d()}) {}

reverse_norway_offshore_2001::reverse_norway_offshore_2001()
    : norway_offshore_base({helmert_set_d(), helmert_set_b(), helmert_set_c()}) {}

vertex<double>& norway_offshore_base::apply(vertex<double>&, const vertex<double>&) const {
    throw geo_error("geo2::error: the Norway offshore transformation is not available");
}

void norway_offshore_base::inverse(std::unique_ptr<transform>&) const {
    throw geo_error("geo2::error: the Norway offshore transformation has no inverse yet");
}

namespace {
constexpr std::int32_t offshore_operation_type = 14;  // "operation_norway_offshore"
}

norway_offshore_operation_base::norway_offshore_operation_base(std::int32_t variant)
    : transformation_operation(offshore_operation_type, kind_geocentric, std::string(), std::string()),
      variant_(variant) {}

position_item& norway_offshore_operation_base::forward(const position_item& p) { throw undefined_result(p.point); }
position_item& norway_offshore_operation_base::reverse(const position_item& p) { throw undefined_result(p.point); }

void norway_offshore_operation::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<norway_offshore_operation>(*this);
}

void norway_offshore_operation_2001::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<norway_offshore_operation_2001>(*this);
}

}  // namespace Orv::geo2
