#include "geo2/wkt/WktParameter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/wkt/WktNumberFormat.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktUnits.h"

namespace Orv::geo2 {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

// std::stod's reading (leading white space, the longest numeric prefix) in
// the classic locale, with its two failures.
double strict_text_to_double(const std::string& text) {
    std::string_view t(text);
    while (!t.empty() && (t.front() == ' ' || (t.front() >= '\t' && t.front() <= '\r'))) t.remove_prefix(1);
    if (t.size() > 1 && t[0] == '+' && t[1] != '-' && t[1] != '+') t.remove_prefix(1);
    double x = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    if (ec == std::errc::invalid_argument) throw std::invalid_argument("invalid stod argument");
    if (ec == std::errc::result_out_of_range) throw std::out_of_range("stod argument out of range");
    return x;
}

}  // namespace

wkt_parameter::wkt_parameter(const wkt::const_wkt_object_interface& node, bool lower_case) {
    if (node.value_count() > 0) {
        name = node.value_string(0);
        if (lower_case) {
            name = Orv::to_lower(name);
            std::replace(name.begin(), name.end(), ' ', '_');
        }
        if (node.value_count() > 1) value = node.value_string(1);
    }
    if (const wkt::const_wkt_object_interface* u = node.child(kw::unit)) {
        // Read over a zero factor, so that a UNIT whose own factor is unusable
        // gives no valid unit instead of a named unit of factor 1.
        unit_of_measure read(1.0, 0);
        read.set_factor(0.0);
        if (wkt::wkt_read_unit(*u, read)) unit = std::move(read);
    }
}

double wkt_parameter::value_in(const unit_of_measure& target, const unit_of_measure& default_unit) const {
    const double v = Orv::string_to_double(value, 0.0);
    if (unit.is_valid()) return v * unit.factor() / target.factor();
    if (default_unit.is_valid()) return v * default_unit.factor() / target.factor();
    return v;
}

bool wkt_parameter::is_usable() const { return !name.empty() && (!value.empty() || unit.is_valid()); }

void wkt_parameter::fix_zero_scale_factor() {
    if (name != "scale_factor" || !unit.is_valid() || !unit.equals(unit_of_measure::unity(), factor_tolerance)) return;
    if (std::fabs(strict_text_to_double(value)) <= 2.220446049250313e-16) value = wkt::format_wkt_number(1.0, -1, 0);
}

wkt_parameter_list::const_iterator wkt_parameter_list::find(const std::string& name) const {
    const std::string key = Orv::to_lower(name);
    return std::find_if(begin(), end(), [&key](const wkt_parameter& p) { return p.name == key; });
}

wkt_parameter wkt_parameter_list::get(const std::string& name) const {
    const auto it = find(name);
    return it == end() ? wkt_parameter() : *it;
}

bool wkt_parameter_list::try_get(const std::string& name, wkt_parameter& out) const {
    const auto it = find(name);
    if (it == end()) return false;
    out = *it;
    return true;
}

void wkt_parameter_list::add(const wkt::const_wkt_object_interface& node) {
    if (!node.keyword_is(kw::parameter)) return;
    wkt_parameter p(node, true);
    if (!p.is_usable()) return;
    try {
        p.fix_zero_scale_factor();
    } catch (const std::invalid_argument&) {
        // Bad data never escapes a builder: the value stays as written.
    } catch (const std::out_of_range&) {
    }
    push_back(std::move(p));
}

}  // namespace Orv::geo2
