/*
 * Translates between the keywords, numeric codes and display texts of the geoid catalogue, and
 * sorts the codes into groups. Reading scans a table for the keyword and returns its code or a
 * fallback; writing scans for the code and returns the row's keyword or text, with the first row
 * as fallback. Calculation methods and file formats use separate tables for reading and writing,
 * because several keywords may share one code while a code is written in one way. The tables are
 * constant, so the functions share no changing state and need no order of calls.
 */
#include "legacy_geodesy/geoid/GeoidVocabulary.h"

#include "foundation/files/FileHelpers.h"
#include "legacy_geodesy/shifts/FileLookup.h"

#include <cctype>
#include <cstddef>

namespace {

// A reading entry. Codes may repeat, which is how synonyms are made.
struct Word {
    int code;
    const char* keyword;
};

// A writing entry. The first row of each table doubles as the answer for codes without a row, so
// its position matters.
struct Row {
    int code;
    const char* keyword;  // written
    const char* text;
};

constexpr const char* kManualText = "manual geoid height value";

// Serves both directions. Its first row is "fixed", a poor answer for an unknown code, so the
// status writers replace such codes before the lookup.
const Row kStatusRows[] = {
    {0, "fixed", "Fixed"},
    {1, "enabled", "Enabled"},
    {2, "disabled", "Disabled"},
    {3, "invalid", "Invalid"},
};

// "manual" is left out because the fallback of ParseCalcOption is 0 already. Synonyms are not
// kept: "kgf" reads as 32, which is written back as "tin" and reads as 32 again.
const Word kCalcWords[] = {
    {1, "dll"},   {10, "bilinear"}, {11, "spline"}, {12, "potent"}, {13, "clenqt"},
    {30, "line"}, {31, "pro"},      {32, "kgf"},    {32, "tin"},    {32, "kgfvom"},
};

const Row kCalcRows[] = {
    {0, "manual", kManualText},
    {1, "dll", "(internal or external) DLL"},
    {10, "bilinear", "linear interpolation in grid"},
    {11, "spline", "spline interpolation in grid"},
    {12, "potent", "potential coefficient model"},
    {13, "clenqt", "potential coefficient function"},
    {30, "line", "linear interpolation lines"},
    {31, "pro", "RazedErero project support"},
    {32, "tin", "triangulated irregular network"},
};

// Code 41 has no keyword of its own to read: it writes "pro", which reads
// as that keyword does.
const Word kFormatWords[] = {
    {1, "dll"},      {1, "geodll"},  {2, "griddll"}, {3, "linedll"}, {10, "lldlld"}, {11, "lllldd"},
    {12, "ife"},     {13, "ngs"},    {14, "llh"},    {15, "ausgeoid"}, {16, "nga"},  {17, "nrcan"},
    {18, "ign"},     {19, "dsbb"},   {20, "eednnd"}, {21, "eenndd"}, {22, "enh"},    {23, "OSTN02"},
    {24, "OSGM02"},  {25, "xxdyyd"}, {26, "xxyydd"}, {27, "nvt2"},   {28, "gtx"},    {30, "line"},
    {31, "pro"},     {32, "orv"},    {33, "simrad"}, {34, "sz"},     {35, "csv"},    {40, "tin"},
    {42, "kgf"},     {42, "kgfvom"},
};

// One row per code, so synonyms settle on one spelling: "dll" reads as 1 and is written as
// "geodll", "kgf" reads as 42 and is written as "kgfvom". Codes 31 and 41 both write "pro", so the
// keyword alone does not tell them apart.
const Row kFormatRows[] = {
    {0, "manual", kManualText},
    {1, "geodll", "(internal or external) DLL based on geographicals"},
    {2, "griddll", "(internal or external) DLL based on grid coordinates"},
    {3, "linedll", "(internal or external) DLL based on grid coordinates"},
    {10, "lldlld", "min lat, max lat, del lat, min lon, max lon, del lon"},
    {11, "lllldd", "min lat, max lat, min lon, max lon, del lat, del lon"},
    {12, "ife", "binary (Institut fuer Erdmessung, Hannover, Germany)"},
    {13, "ngs", "binary (National Geodetic Survey, Silver Spring, MD, USA)"},
    {14, "llh", "ASCII lat lon height per line without min max information"},
    {15, "ausgeoid", "ASCII height lat lon (AUSGeoid format, Geoscience Australia)"},
    {16, "nga", "binary (National Geospatial-Intelligence Agency (GEOINT), USA)"},
    {17, "nrcan", "binary (Natural Resources Canada, Ottawa, Ontario, Canada)"},
    {18, "ign", "ASCII height precision with min max information (IGN, France)"},
    {19, "dsbb", "binary Surfer grid file (Golden Software, Golden, CO, USA)"},
    {20, "eednnd", "min east, max east, del east, min north, max north, del north"},
    {21, "eenndd", "min east, max east, min north, max north, del east, del north"},
    {22, "enh", "ASCII east north height per line without min max information"},
    {23, "OSTN02", "ASCII east north height (OSTNO2 format, Ordnance Survey UK)"},
    {24, "OSGM02", "ASCII east north height (OSGMO2 format, Ordnance Survey UK)"},
    {25, "xxdyyd", "min x, max x, del x, min y, max y, del y (local grid)"},
    {26, "xxyydd", "min x, max x, min y, max y, del x, del y (local grid)"},
    {27, "nvt2", "binary (Natural Resources Canada, Ottawa, Ontario, Canada)"},
    {28, "gtx", "binary GTX grid (National Geodetic Survey, USA)"},
    {30, "line", "survey line coordinates from ASCII east north height"},
    {31, "pro", "survey line coordinates from RazedErero project file"},
    {32, "orv", "survey line coordinates from serialized archive file"},
    {33, "simrad", "survey line coordinates (Kongsberg Simrad, Germany)"},
    {34, "sz", "survey line coordinates (SZ Dateien, Germany)"},
    {35, "csv", "survey line coordinates (BMVIT, Austria, Profil2000)"},
    {40, "tin", "TIN triangle mesh from ASCII east north height"},
    {41, "pro", "TIN triangle mesh from RazedErero project file"},
    {42, "kgfvom", "TIN triangle mesh from ORV Kavex graphics file"},
};

const Row kUnitRows[] = {
    {0, "degrees", "latitude longitude in degrees"},
    {1, "seconds", "latitude longitude in seconds"},
    {2, "meters", "eastings northings in meters"},
    {3, "units", "eastings northings in units"},
};

// True only for equal length. "kgfvom" against "kgf" stops at the terminator of b, before reading
// past it; "kgf" against "kgfvom" leaves the loop with 'v' still to come and fails at the last
// test.
bool SameNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0') return false;
        // The casts matter: tolower is undefined for negative values, which plain char can give
        // for non-ASCII bytes.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return b[i] == '\0';
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The first match wins. Taking the array by reference lets N follow the table, so a new entry
// needs no count changed.
template <std::size_t N>
int CodeOf(const Word (&words)[N], const std::string& keyword, int fallback) {
    for (const Word& w : words)
        if (SameNoCase(keyword, w.keyword)) return w.code;
    return fallback;
}

// The returned reference points into a table of static lifetime, so callers may read it after the
// call.
template <std::size_t N>
const Row& RowOf(const Row (&rows)[N], int code) {
    for (const Row& r : rows)
        if (r.code == code) return r;
    return rows[0];
}

// The old keyword "pro" stands for the project geoid file extension: its
// first three characters take its place before the tables are consulted.
std::string WithProjectExtension(const std::string& keyword) {
    if (!SameNoCase(keyword, "pro")) return keyword;
    // substr accepts an extension shorter than three characters and returns what there is. With
    // "kgfvom" the result is "kgf", giving calculation method 32 or format 42; an extension that
    // matches no entry ends in the callers' fallback 0.
    return GetProjectGeoidFileExt().substr(0, 3);
}

}  // namespace

int ParseModelStatus(const std::string& keyword) {
    for (const Row& r : kStatusRows)
        if (SameNoCase(keyword, r.keyword)) return r.code;
    return kGeoidStatusInvalid;
}

std::string ModelStatusKeyword(int status) {
    // Without the check a code such as 7 would fall to the first row and be written as "fixed";
    // here it becomes "invalid". Code 3 fails the check as well and arrives at the same row.
    return RowOf(kStatusRows, IsValidStatus(status) ? status : kGeoidStatusInvalid).keyword;
}

std::string ModelStatusText(int status) {
    return RowOf(kStatusRows, IsValidStatus(status) ? status : kGeoidStatusInvalid).text;
}

// Code 31 can come out only when the project extension itself begins with "pro", since the keyword
// is replaced before the lookup.
int ParseCalcOption(const std::string& keyword) { return CodeOf(kCalcWords, WithProjectExtension(keyword), 0); }
std::string CalcOptionKeyword(int option) { return RowOf(kCalcRows, option).keyword; }
std::string CalcOptionText(int option) { return RowOf(kCalcRows, option).text; }

int ParseFileOption(const std::string& keyword) { return CodeOf(kFormatWords, WithProjectExtension(keyword), 0); }
std::string FileOptionKeyword(int format) { return RowOf(kFormatRows, format).keyword; }
std::string FileOptionText(int format) { return RowOf(kFormatRows, format).text; }

int ParseFileUnit(const std::string& keyword) {
    for (const Row& r : kUnitRows)
        if (SameNoCase(keyword, r.keyword)) return r.code;
    return 0;
}
std::string FileUnitKeyword(int unit) { return RowOf(kUnitRows, unit).keyword; }
std::string FileUnitText(int unit) { return RowOf(kUnitRows, unit).text; }

int ParseFileType(const std::string& keyword) { return SameNoCase(keyword, "binary") ? kGeoidFileBinary : kGeoidFileText; }
// Compares the whole value and not a bit, so a type with further bits set beside 0x8000 is written
// as text.
std::string FileTypeKeyword(int type) { return type == kGeoidFileBinary ? "binary" : "text"; }
std::string FileTypeText(int type) { return type == kGeoidFileBinary ? "Binary Data" : "ASCII Text"; }

int ParseFileDatum(const std::string& keyword) {
    const std::string upper = Upper(keyword);
    // The bare "ITRF" must be tested before the prefix test below, which would also accept it.
    // "itrf2014" passes this line and becomes GRS80 there.
    if (upper == "WGS84" || upper == "ITRF") return kGeoidFileDatumWgs84;
    if (upper == "GRS80" || upper == "NAD83" || upper == "ETRS89" || upper.rfind("ITRF", 0) == 0)
        return kGeoidFileDatumGrs80;
    return kGeoidFileDatumSurvey;
}

// Keywords are not preserved: "NAD83" reads as -3 and is written as "GRS80". The empty string for
// other codes reads back as the survey datum.
std::string FileDatumKeyword(int datum) {
    if (datum == kGeoidFileDatumWgs84) return "WGS84";
    if (datum == kGeoidFileDatumGrs80) return "GRS80";
    return {};
}

std::string FileDatumText(int datum) {
    if (datum == kGeoidFileDatumWgs84) return "WGS84 Datum";
    if (datum == kGeoidFileDatumGrs80) return "GRS80 Datum";
    return "Survey Datum";
}

// The geographic, projected, line and TIN groups do not overlap, and manual format 0 counts as
// geographic. The DLL group cuts across them: 1 is geographic, 2 projected and 3 a line format.
bool IsGeographicGridFormat(int format) {
    return format == 0 || format == 1 || (format >= 10 && format <= 19) || format == 27 || format == 28;
}
bool IsProjectedGridFormat(int format) { return format == 2 || (format >= 20 && format <= 26); }
bool IsLineFormat(int format) { return format == 3 || (format >= 30 && format <= 35); }
bool IsTinFormat(int format) { return format >= 40 && format <= 42; }
bool IsDllFormat(int format) { return format >= 1 && format <= 3; }

bool IsDllCalcOption(int option) { return option == 1; }
bool IsManualBilinearOrLineCalcOption(int option) { return option == 0 || option == 10 || option == 30; }
bool IsDllOrSplineCalcOption(int option) { return option == 1 || option == 11; }
bool IsLineCalcOption(int option) { return option == 30 || option == 31; }
bool IsTinCalcOption(int option) { return option == 32; }
// Overlaps the line and TIN groups on purpose of use: CheckModelPart takes a caller's path only
// for these methods.
bool IsProjectFileCalcOption(int option) { return option == 31 || option == 32; }

// Defined as the complement, so an unknown unit is angular, in line with the fallback to degrees
// in the table.
bool IsAngularFileUnit(int unit) { return !IsLinearFileUnit(unit); }
bool IsLinearFileUnit(int unit) { return unit == 2 || unit == 3; }

bool IsFixedStatus(int status) { return status == kGeoidStatusFixed; }
bool IsUsableStatus(int status) { return status == kGeoidStatusFixed || status == kGeoidStatusEnabled; }
// Valid is wider than usable: disabled (2) is a valid status but not a usable one. Codes outside 0
// to 3 give false in all five status predicates.
bool IsValidStatus(int status) { return status >= kGeoidStatusFixed && status <= kGeoidStatusDisabled; }
bool IsUnusableStatus(int status) { return status == kGeoidStatusDisabled || status == kGeoidStatusInvalid; }
bool IsInvalidStatus(int status) { return status == kGeoidStatusInvalid; }

bool IsWgs84FileDatum(int datum, int strict) {
    // Strict 0 lets the two datums stand for each other; any other value demands the exact code.
    // The survey datum matches neither way.
    return datum == kGeoidFileDatumWgs84 || (strict == 0 && datum == kGeoidFileDatumGrs80);
}
bool IsGrs80FileDatum(int datum, int strict) {
    return datum == kGeoidFileDatumGrs80 || (strict == 0 && datum == kGeoidFileDatumWgs84);
}

bool IsModelFileExtension(const std::string& path) {
    if (path.empty()) return false;
    // "tin" is not accepted here, although the format table knows it.
    const std::string extension = ExtractExtension(path);
    return SameNoCase(extension, "kgfvom") || SameNoCase(extension, "kgf") || SameNoCase(extension, "pro");
}

bool IsProjectFileExtension(const std::string& path) { return SameNoCase(ExtractExtension(path), "pro"); }
