#include "geo2/grids/ErrorPolicy.h"

#include "geo2/grids/GeoError.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

void error_policy::set_mode(std::int32_t mode) {
    mode_ = mode;
    message_.clear();
}

void error_policy::set_invalid_input(const position_item& input, const position_item& expected,
                                     const operation& op) {
    message_ = "Invalid Input in operation: " + operation_type_name(op.type()) + ", input: " + input.to_string() +
               ", expected: " + expected.to_string();
}

vertex<double>& error_policy::apply(vertex<double>& out, const vertex<double>& in, bool height_only) const {
    out = in;
    if (mode_ == policy_null) {
        if (height_only) {
            out.z = null_point.z;
        } else {
            out = null_point;
        }
    } else if (mode_ == policy_throw) {
        throw geo_error(message_.empty() ? std::string("Unknown error") : message_);
    }
    return out;
}

}  // namespace Orv::geo2
