/*
 * Turns a double into the text of a WKT number. format_wkt_number asks a precision policy for
 * digits and notation, prints the value with them and, in fixed notation, cuts trailing zeros. The
 * balanced policy picks its digits by magnitude; the unit-based one derives them from the unit and
 * falls back to the balanced digits when the unit gives no usable step.
 */
#include "geo2/wkt/WktNumberFormat.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Orv::geo2::wkt {

namespace {

int balanced_digits(double m) {
    // Tested first, since values above 1e8 would otherwise stop at the 4 digits of the next line.
    // The bounds are exclusive: exactly 1 gets 12 digits, 6378137 gets 4.
    if (m > 1e-16 && (m < 1e-5 || m > 1e8)) return 9;
    if (m > 100000) return 4;
    if (m > 1000) return 6;
    if (m > 1) return 10;
    return 12;
}

bool is_unset_type(std::int32_t type) { return type == 0 || type == 10; }

// The smallest step worth writing, in the base unit of the type.
double target_step(std::int32_t type) {
    switch (type) {
    case 1:
    case 11: return 1e-4;  // metres
    case 4:
    case 14: return 5e-7;  // seconds
    default: return 1.5696105811844188e-11;  // radians, 0.1 mm on the Earth; scales alike
    }
}

// Correctly rounded as the classic-locale stream is, without building one.
std::string format_number(double x, int digits, int notation) {
    const auto format = notation == Orv::kNotationScientific ? std::chars_format::scientific : std::chars_format::fixed;
    std::string text(static_cast<std::size_t>(digits < 0 ? 0 : digits) + 40, '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), x, format, digits);
    if (result.ec != std::errc()) return Orv::double_to_string_notation(x, digits, notation);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

}  // namespace

number_format precision::format_of(double x) const {
    const double m = std::fabs(x);
    if (m <= 1e-16) return {0, Orv::kNotationFixed};
    const int notation = (m < 1e-5 || m > 1e8) ? Orv::kNotationScientific : Orv::kNotationFixed;
    return {digits(m), notation};
}

int balanced_precision::digits(double magnitude) const { return balanced_digits(magnitude) + extra_decimals_; }

int unit_based_precision::digits(double magnitude) const {
    // A factor that is not a positive number says as little as an unset type.
    if (is_unset_type(type_) || !(factor_ > 0.0) || !std::isfinite(factor_))
        return balanced_digits(magnitude) + extra_decimals_;
    // The decimals that resolve one step: metres with factor 1 give ceil(-0.022 + 4) = 4, with
    // factor 1000 they give 7.
    const double steps = std::ceil(std::log10(0.95) - std::log10(target_step(type_) / factor_));
    // A tiny factor can overflow the quotient to infinity, for which lround has no defined result.
    if (!std::isfinite(steps)) return balanced_digits(magnitude) + extra_decimals_;
    return static_cast<int>(std::lround(steps)) + extra_decimals_;
}

std::string format_wkt_number(double x, const precision& policy) {
    if (std::fabs(x) <= std::numeric_limits<double>::epsilon()) return "0";
    const number_format format = policy.format_of(x);
    std::string text = format_number(x, format.digits, format.notation);
    // Without a point the zeros belong to the integer, and 100 would shrink to 1. With one,
    // 2.0000000000 becomes "2." and then "2".
    if (format.notation == Orv::kNotationFixed && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        text.erase(text.find_last_not_of('.') + 1);
    }
    return text;
}

std::string format_wkt_number(double x, int fixed_decimals, int extra_decimals) {
    if (fixed_decimals >= 0) return format_wkt_number(x, fixed_precision(fixed_decimals));
    return format_wkt_number(x, balanced_precision(extra_decimals));
}

}  // namespace Orv::geo2::wkt
