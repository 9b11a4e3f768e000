#pragma once
// Free helpers of the geodetic header records: the survey unit handed to the
// unit library, and the titles and unit names shown with coordinates.

#include <cstdint>
#include <string>

// With a Survey Unit payload (48 bytes: name at +0, metres per unit at +40)
// makes that unit current, passing `flags` to the library; without one the
// metre. The degree becomes the angular unit in both cases. True for a payload.
bool ApplySurveyUnitRecord(const void* payload, int flags);

// The long coordinate-type text, with " Coordinates" after it on request.
std::string GetCoordinateTypeTitle(std::int32_t coordinateType, bool withSuffix);

// The unit library's name (longName) or abbreviation of the unit a unit-type
// code stands for.
std::string GetUnitNameOfUnitType(int unitType, bool longName);
