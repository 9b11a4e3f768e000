#pragma once
// One PARAMETER node as the WKT builder reads it: the name, the value as
// written and the node's unit; and the list of them that every builder reads
// its parameters from.

#include <string>
#include <utility>
#include <vector>

#include "geo2/items/UnitOfMeasure.h"

namespace Orv::geo2 {

namespace wkt {
class const_wkt_object_interface;
}

struct wkt_parameter {
    std::string name;
    std::string value;
    unit_of_measure unit;  // (1.0, 0) when the node has none

    wkt_parameter() = default;
    wkt_parameter(std::string parameterName, std::string valueText, unit_of_measure valueUnit)
        : name(std::move(parameterName)), value(std::move(valueText)), unit(std::move(valueUnit)) {}
    // Name from value 0 (lower-cased, blanks as "_" when asked), value text
    // from value 1, unit from the first UNIT child.
    wkt_parameter(const wkt::const_wkt_object_interface& node, bool lower_case);

    // The value converted into the target unit from its own unit, else from
    // the default unit (the CRS's unit of the parameter's kind); without a
    // usable unit of either it is taken to be in the target unit already.
    // Text that is no number reads as 0.
    double value_in(const unit_of_measure& target,
                    const unit_of_measure& default_unit = unit_of_measure(1.0, 0)) const;

    // A name, and a value or a valid unit.
    bool is_usable() const;

    // A "scale_factor" of 0 in unity reads as 1. Throws std::invalid_argument
    // "invalid stod argument" when the value is no number and
    // std::out_of_range "stod argument out of range" when it overflows.
    void fix_zero_scale_factor();
};

// The usable PARAMETER nodes of a node list, in order; other nodes are
// passed over. Names are lower case, so the look-ups lower-case their key.
class wkt_parameter_list : public std::vector<wkt_parameter> {
public:
    wkt_parameter_list() = default;
    // Any range of tree nodes (the children of a node, a vector of nodes).
    template <class Nodes>
    explicit wkt_parameter_list(const Nodes& nodes) {
        for (const auto& node : nodes) add(node);
    }

    const_iterator find(const std::string& name) const;
    // A copy, or an empty parameter (no texts, unit (1.0, 0)).
    wkt_parameter get(const std::string& name) const;
    // Copies into out when found (the unit's type only when not 0).
    bool try_get(const std::string& name, wkt_parameter& out) const;

    // Appends the node when it is a usable PARAMETER, its zero scale factor
    // repaired; one whose value cannot be read as a number stays as written.
    void add(const wkt::const_wkt_object_interface& node);
};

}  // namespace Orv::geo2
