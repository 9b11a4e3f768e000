#pragma once
// Latitudes and longitudes as text in one of fifteen display formats and
// back, the format names for a drop-down list, degree-minute-second records
// with carry, and range checks.
//
// A format is a type 0..14, latitude (two-digit degrees) or longitude (three
// digits), and normal or high precision. Type 3 and types 12 to 14 are
// written only; ParseDegrees reads the others back. Texts are ANSI; the
// numbers follow the classic locale ('.' as decimal point).

#include "platform/ui/ComboBox.h"

#include <cstdint>
#include <string>

// {int32 degrees, int32 minutes, float seconds, char hemisphere}: the record
// inside the project's and the tide station's header records. 'S' and 'W' in
// either case make the value negative.
struct sDmsAngle {
    std::int32_t degrees = 0;
    std::int32_t minutes = 0;
    float seconds = 0.0F;
    char hemisphere = 'N';
    char reserved[3] = {};
};
static_assert(sizeof(sDmsAngle) == 16, "degree-minute-second record is 16 bytes");

struct sDateRecord {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};
static_assert(sizeof(sDateRecord) == 12, "date record is 12 bytes");

inline constexpr int kDmsFormatCount = 15;
inline constexpr double kDegreesToRadians = 0.017453292519943295;
// The seconds limit of ParseDms and of the records the set-up texts write.
inline constexpr float kDmsRecordCarryLimit = 59.999996F;

// ---- format descriptions (empty for a type outside 0..14) ----------------------
void GetDmsFormatLabel(std::string& text, int type, bool latitude, bool high);
void GetDmsFormatMask(std::string& text, int type, bool latitude, bool high);
void GetDmsFormatPrintf(std::string& text, int type, bool latitude, bool high);
// Mode 0: types 0, 1, 2; otherwise 5, 0, 6, 1, 7, 2, with the high-precision
// labels for mode > 1. Each entry shows the longitude label and carries its
// type as item data.
void FillDmsFormatCombo(Orv::Platform::IComboBox& combo, int mode);

// ---- to text -------------------------------------------------------------------
void FormatDms(std::string& text, int type, const sDmsAngle& angle, bool latitude, bool high);
// Latitude when the hemisphere is 'N' or 'S' in either case.
void FormatDmsAuto(std::string& text, int type, const sDmsAngle& angle, bool high);
// Splits with the carry limit of the format, then FormatDms.
void FormatDegrees(std::string& text, int type, double degrees, bool latitude, bool high);

// ---- from text -------------------------------------------------------------------
// Decimal degrees, "deg;min" or "deg;min;sec", an optional leading '-' and a
// trailing N, S, E or W ('S' and 'W' toggle the sign). 1 on success; 0 with
// degrees 0 otherwise. The letter is not checked against the kind.
int ParseDegrees(const std::string& text, double& degrees);
// ParseDegrees into a record (hemisphere by the sign) with the limit
// kDmsRecordCarryLimit; the record is cleared ('N' or 'E') on failure.
int ParseDms(const std::string& text, sDmsAngle& angle, bool latitude);
// Free text: up to three numbers from the first digit on, the sign from the
// first of "nNeEsSwW+-" in the text. 0 when there is no digit.
double ParseDmsTextToDegrees(const char* text);
double ParseDmsTextToRadians(const char* text);

// ---- records ----------------------------------------------------------------------
// Whole degrees, whole minutes and seconds of |degrees|, no carry; the
// hemisphere by the sign (>= 0 gives 'N' or 'E') is returned.
char SplitDms(double degrees, bool latitude, int& deg, int& min, float& sec, char& hemisphere);
// SplitDms into the record, then seconds >= limit carry into the minutes and
// 60 minutes into the degrees.
char DegreesToDms(double degrees, bool latitude, sDmsAngle& angle, float limit);
double DmsToDegrees(const sDmsAngle& angle);
double DmsToSignedDegrees(const sDmsAngle& angle);
double DmsToRadians(const sDmsAngle& angle);
double DmsPartsToDegrees(int deg, int min, float sec, char hemisphere);
// Negative for a sign of '-', 'S', 'W', 's' or 'w'.
double DmsPartsToRadians(double deg, double min, double sec, char sign);

// ---- checks ---------------------------------------------------------------------------
int IsValidLatitudeDms(const sDmsAngle& angle);
int IsValidLongitudeDms(const sDmsAngle& angle);
int IsLatitudeInRange(double degrees);
int IsLongitudeInRange(double degrees);
// Day 1..31, month 1..12, year 1980 or later.
int IsValidDateRecord(const sDateRecord& date);
