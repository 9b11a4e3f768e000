// FRAME-STANDIN: until the writer frame lands.
#include "geo2/wkt/WktNumberFormat.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::wkt {

wkt_object make_parameter_node(const std::string& name, double value, const precision& policy) {
    wkt_object node;
    node.set_keyword("PARAMETER");
    node.add_string(name);
    node.add_number(format_wkt_number(value, policy));
    return node;
}

void wkt_writer::add_rate_parameter(const std::string& name, double value, const unit_of_measure& unit,
                                    wkt_object& parent) const {
    wkt_object node = make_parameter_node(name, value, unit_based_precision(unit, precision_level() + 3));
    add_unit(unit, node);
    parent.add_child(node);
}

void wkt_writer::add_parameter_with_optional_unit(const std::string& name, double value, const unit_of_measure& unit,
                                                  wkt_object& parent) const {
    wkt_object node = make_parameter_node(name, value, unit_based_precision(unit, precision_level()));
    if (option() == 1) add_unit(unit, node);
    parent.add_child(node);
}

}  // namespace Orv::geo2::wkt
