#include "geo2/wkt/WktParameter.h"

#include "foundation/text/StringUtils.h"

namespace Orv::geo2 {

double wkt_parameter::value_in(const unit_of_measure& target) const {
    const double v = Orv::string_to_double(value, 0.0);
    if (!unit.is_valid()) return v;
    return v * unit.factor() / target.factor();
}

}  // namespace Orv::geo2
