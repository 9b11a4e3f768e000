/*
 * Writes angle pairs as text through boost::format and converts between decimal degrees and packed
 * numbers whose digit groups are degrees, minutes and seconds. The text functions all end in
 * format_dms_pair, which feeds both angles to a positional format. Unpacking splits the number by
 * its digits or by truncation; packing rounds the split angle first, then puts the parts together
 * as magnitudes and applies the sign last.
 */
#include "geo2/items/AngleText.h"

#include <boost/format.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "foundation/text/Utf.h"

namespace Orv::geo2 {

namespace {

// "\xC2\xB0" is the degree sign in UTF-8.
const char* const kLatLonFormat =
    "%1$3d\xC2\xB0%3$02d'%6$06.3f\"%7$s %8$3d\xC2\xB0%10$02d'%13$06.3f\"%14$s";
// The argument numbers stay latitude first; this format only prints 8 to 14 ahead of 1 to 7.
const char* const kLonLatFormat =
    "%8$3d\xC2\xB0%10$02d'%13$06.3f\"%14$s %1$3d\xC2\xB0%3$02d'%6$06.3f\"%7$s";

// The order here fixes the argument numbers: the latitude takes 1 to 7 and the longitude 8 to 14,
// so decimal seconds are 6 and 13. Changing it breaks every format string.
void feed(boost::format& f, const dms_angle& a, const std::string& letter) {
    f % a.degrees % a.decimal_degrees % a.minutes % a.decimal_minutes % a.seconds % a.decimal_seconds % letter;
}

}  // namespace

std::string format_dms_pair(const dms_pair& pair, const std::string& format, const std::string& east,
                            const std::string& west, const std::string& north, const std::string& south) {
    boost::format f(format);
    // The built-in formats use eight of the fourteen arguments, so the argument count must not
    // throw. A malformed format still does, while the constructor parses it.
    f.exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
    feed(f, pair.latitude, pair.latitude.negative ? south : north);
    feed(f, pair.longitude, pair.longitude.negative ? west : east);
    return f.str();
}

std::u16string format_dms_pair_w(const dms_pair& pair, const std::string& format, const std::string& east,
                                 const std::string& west, const std::string& north, const std::string& south) {
    return utf8_to_utf16(format_dms_pair(pair, format, east, west, north, south));
}

std::string format_lat_lon_dms(const dms_pair& pair) { return format_dms_pair(pair, kLatLonFormat, "E", "W", "N", "S"); }
std::string format_lon_lat_dms(const dms_pair& pair) { return format_dms_pair(pair, kLonLatFormat, "E", "W", "N", "S"); }
std::u16string format_lat_lon_dms_w(const dms_pair& pair) {
    return format_dms_pair_w(pair, kLatLonFormat, "E", "W", "N", "S");
}
std::u16string format_lon_lat_dms_w(const dms_pair& pair) {
    return format_dms_pair_w(pair, kLonLatFormat, "E", "W", "N", "S");
}

// Example: 12.304515 has the fraction 304515, so 30 minutes and 45.15 seconds, giving 12 + 30/60 +
// 45.15/3600 = 12.51254. Infinity and NaN come back as they are.
double sexagesimal_dms_to_degrees(double packed) {
    if (!std::isfinite(packed)) return packed;
    // The digits as written: the shortest fixed text that reads back as the
    // same double, so -17.4 is 40 minutes, not the 39.99... of x * 100.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(packed), std::chars_format::fixed);
    if (written.ec != std::errc()) return packed;
    const std::string digits(text, written.ptr);
    const auto point = digits.find('.');
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // Four digits are needed for minutes and whole seconds: the 4 of 17.4 becomes 4000, so 40
    // minutes and 00 seconds. Digits past the fourth are decimals of the seconds.
    if (fraction.size() < 4) fraction.resize(4, '0');
    const double minutes = (fraction[0] - '0') * 10 + (fraction[1] - '0');
    const std::string seconds_text = fraction.substr(2, 2) + "." + fraction.substr(4);
    const double seconds = std::strtod(seconds_text.c_str(), nullptr);
    const double degrees = std::trunc(std::fabs(packed)) + minutes / 60.0 + seconds / 3600.0;
    return packed < 0.0 ? -degrees : degrees;
}

double packed_dms_to_degrees(double packed) {
    const double d = std::trunc(packed / 10000.0);
    const double m = std::trunc(packed / 100.0) - d * 100.0;
    return (packed - (m * 100.0 + d * 10000.0)) / 3600.0 + m / 60.0 + d;
}

// Example: 12.3045 is 12 degrees and 1230.45 - 1200 = 30.45 minutes, so 12.5075.
double sexagesimal_dm_to_degrees(double packed) {
    const double d = std::trunc(packed);
    return (packed * 100.0 - d * 100.0) / 60.0 + d;
}

// The same with the point two digits further right: 1230.45 gives 12.5075.
double packed_dm_to_degrees(double packed) {
    const double d = std::trunc(packed / 100.0);
    return (packed - d * 100.0) / 60.0 + d;
}

namespace {

// The callers pass form 3 when the last packed part is seconds and form 2 when it is minutes.
dms_angle rounded(double angle, int decimals, int form) {
    dms_angle a = dms_angle::from_degrees(angle);
    dms_angle::round_parts(a, decimals, form);
    return a;
}

// The sign comes from the flag because whole degrees cannot carry it: they are 0 for -0.5.
double signed_as(const dms_angle& a, double v) { return a.negative ? -v : v; }

}  // namespace

// Example: 12 degrees, 30 minutes, 45 seconds give 12 + 0.30 + 0.0045 = 12.3045; the packed form
// below gives 123045.
double degrees_to_sexagesimal_dms(double angle, int decimals) {
    const dms_angle a = rounded(angle, decimals, 3);
    return signed_as(a, a.degrees + a.minutes / 100.0 + a.decimal_seconds / 10000.0);
}

double degrees_to_packed_dms(double angle, int decimals) {
    const dms_angle a = rounded(angle, decimals, 3);
    return signed_as(a, (a.degrees + a.minutes / 100.0 + a.decimal_seconds / 10000.0) * 10000.0);
}

// Example: 12 degrees and 30.45 minutes give 12.3045, and 1230.45 in the packed form below.
double degrees_to_sexagesimal_dm(double angle, int decimals) {
    const dms_angle a = rounded(angle, decimals, 2);
    return signed_as(a, a.degrees + a.decimal_minutes / 100.0);
}

double degrees_to_packed_dm(double angle, int decimals) {
    const dms_angle a = rounded(angle, decimals, 2);
    return signed_as(a, (a.degrees + a.decimal_minutes / 100.0) * 100.0);
}

}  // namespace Orv::geo2
