#include "geo2/operations/NorwayOffshore.h"

#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

vertex<double>& norway_offshore_base::apply(vertex<double>&, const vertex<double>&) const {
    throw geo_error("geo2::error: the Norway offshore transformation is not available");
}

void norway_offshore_base::inverse(std::unique_ptr<transform>&) const {
    throw geo_error("geo2::error: the Norway offshore transformation has no inverse yet");
}

}  // namespace Orv::geo2
