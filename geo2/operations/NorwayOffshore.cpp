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

}  // namespace Orv::geo2
