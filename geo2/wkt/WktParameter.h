#pragma once
// One PARAMETER node as the WKT builder reads it: the name, the value as
// written and the node's unit.

#include <string>
#include <utility>

#include "geo2/items/UnitOfMeasure.h"

namespace Orv::geo2 {

struct wkt_parameter {
    std::string name;
    std::string value;
    unit_of_measure unit;  // (1.0, 0) when the node has none

    wkt_parameter() = default;
    wkt_parameter(std::string parameterName, std::string valueText, unit_of_measure valueUnit)
        : name(std::move(parameterName)), value(std::move(valueText)), unit(std::move(valueUnit)) {}

    // The value converted into the target unit; a parameter without a usable
    // unit is taken to be in the target unit already. Text that is no
    // number reads as 0.
    double value_in(const unit_of_measure& target) const;
};

}  // namespace Orv::geo2
