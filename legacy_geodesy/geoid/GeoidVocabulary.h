#pragma once
// The vocabulary of the geoid model catalogue: keyword <-> code tables of the
// model status, calculation method, file format, unit, value type and datum,
// their display texts, and the predicates that classify the codes.
//
// Keywords are compared without regard to case. A keyword that a table does
// not hold (empty included) gives the table's fallback code; a code without
// a row writes and describes as the table's fallback row.

#include <string>

// Model status codes.
inline constexpr int kGeoidStatusFixed = 0;
inline constexpr int kGeoidStatusEnabled = 1;
inline constexpr int kGeoidStatusDisabled = 2;
inline constexpr int kGeoidStatusInvalid = 3;

// File value types.
inline constexpr int kGeoidFileBinary = 0x8000;
inline constexpr int kGeoidFileText = 0x4000;

// File datums.
inline constexpr int kGeoidFileDatumSurvey = 0;
inline constexpr int kGeoidFileDatumWgs84 = -2;
inline constexpr int kGeoidFileDatumGrs80 = -3;

// "fixed" 0, "enabled" 1, "disabled" 2; anything else 3 (invalid).
int ParseModelStatus(const std::string& keyword);
std::string ModelStatusKeyword(int status);
std::string ModelStatusText(int status);

// Calculation methods: 0 manual, 1 dll, 10 bilinear, 11 spline, 12 potent,
// 13 clenqt, 30 line, 31 pro, 32 tin ("kgf" and "kgfvom" read as "tin").
// "pro" first becomes the first three characters of the project geoid file
// extension, so that with the default extension it reads as "kgf".
int ParseCalcOption(const std::string& keyword);
std::string CalcOptionKeyword(int option);
std::string CalcOptionText(int option);

// File formats 0..42, for the model file and the source data file alike.
int ParseFileOption(const std::string& keyword);
std::string FileOptionKeyword(int format);
std::string FileOptionText(int format);

// "degrees" 0, "seconds" 1, "meters" 2, "units" 3; anything else 0.
int ParseFileUnit(const std::string& keyword);
std::string FileUnitKeyword(int unit);
std::string FileUnitText(int unit);

// "binary" 0x8000, anything else 0x4000 (text).
int ParseFileType(const std::string& keyword);
std::string FileTypeKeyword(int type);
std::string FileTypeText(int type);

// "WGS84" and "ITRF" -2; "GRS80", "NAD83", "ETRS89" and the realisations
// "ITRF..." -3; anything else 0 (the survey datum, written as "").
int ParseFileDatum(const std::string& keyword);
std::string FileDatumKeyword(int datum);
std::string FileDatumText(int datum);

bool IsGeographicGridFormat(int format);  // 0, 1, 10..19, 27, 28
bool IsProjectedGridFormat(int format);   // 2, 20..26
bool IsLineFormat(int format);            // 3, 30..35
bool IsTinFormat(int format);             // 40..42
bool IsDllFormat(int format);             // 1..3

bool IsDllCalcOption(int option);                   // 1
bool IsManualBilinearOrLineCalcOption(int option);  // 0, 10, 30
bool IsDllOrSplineCalcOption(int option);           // 1, 11
bool IsLineCalcOption(int option);                  // 30, 31
bool IsTinCalcOption(int option);                   // 32
bool IsProjectFileCalcOption(int option);           // 31, 32

bool IsAngularFileUnit(int unit);  // every unit but 2 and 3
bool IsLinearFileUnit(int unit);   // 2, 3

bool IsFixedStatus(int status);     // 0
bool IsUsableStatus(int status);    // 0, 1
bool IsValidStatus(int status);     // 0, 1, 2
bool IsUnusableStatus(int status);  // 2, 3
bool IsInvalidStatus(int status);   // 3

// -2; with strict 0 also -3 (and the other way round).
bool IsWgs84FileDatum(int datum, int strict);
bool IsGrs80FileDatum(int datum, int strict);

// The extension is "kgfvom", "kgf" or "pro" (any case); false for "".
bool IsModelFileExtension(const std::string& path);
// The extension is "pro" (any case).
bool IsProjectFileExtension(const std::string& path);
