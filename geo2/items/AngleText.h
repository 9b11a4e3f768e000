#pragma once
// Angle texts: a split latitude and longitude pair written as degrees,
// minutes and seconds with hemisphere letters, and the packed sexagesimal
// numbers of the geodetic tables (DDD.MMSSsss, DDDMMSS.sss, DDD.MMmmm,
// DDDMM.mmm) to and from decimal degrees.

#include <string>

#include "geo2/grids/DmsAngle.h"

namespace Orv::geo2 {

// Fills a positional format with fourteen arguments, latitude first (whole
// and decimal degrees, minutes, seconds, then the hemisphere letter), then
// the same of the longitude. Missing or surplus arguments are not errors.
std::string format_dms_pair(const dms_pair& pair, const std::string& format, const std::string& east,
                            const std::string& west, const std::string& north, const std::string& south);
// The wide form formats the UTF-8 text and converts it.
std::u16string format_dms_pair_w(const dms_pair& pair, const std::string& format, const std::string& east,
                                 const std::string& west, const std::string& north, const std::string& south);

// The angles as split: round them first for rounded text.
std::string format_lat_lon_dms(const dms_pair& pair);
std::string format_lon_lat_dms(const dms_pair& pair);
std::u16string format_lat_lon_dms_w(const dms_pair& pair);
std::u16string format_lon_lat_dms_w(const dms_pair& pair);

// Packed to decimal degrees; the sign of the input is kept.
double sexagesimal_dms_to_degrees(double packed);
double packed_dms_to_degrees(double packed);
double sexagesimal_dm_to_degrees(double packed);
double packed_dm_to_degrees(double packed);

// Decimal degrees to packed, rounded to the decimals of the last part.
double degrees_to_sexagesimal_dms(double angle, int decimals);
double degrees_to_packed_dms(double angle, int decimals);
double degrees_to_sexagesimal_dm(double angle, int decimals);
double degrees_to_packed_dm(double angle, int decimals);

}  // namespace Orv::geo2
