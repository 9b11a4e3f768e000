/*
 * Reads the spheroid table "SPHEROID.DAT" and finds its entries by number or code, by name, or by
 * axis and inverse flattening. Loading runs from the file search to the opened stream to one
 * record a line, split at '*', and drops the earlier entries first. The finders scan in file order
 * and return pointers into the list, which end with it or with the next load. The free functions
 * at the end read the file anew at each call and return a copied name or a number, so nothing they
 * give depends on their temporary list.
 */
#include "legacy_geodesy/shifts/SpheroidList.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/logging/KLog.h"
#include "foundation/text/StringUtils.h"
#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/shifts/FileLookup.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <utility>

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A whole field as a decimal integer; anything else reads as 0.
std::int32_t FieldInteger(const std::string& field) {
    const std::string text = Trimmed(field);
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // The reader must stop exactly at the end of the text, so "12x" gives 0 and not 12.
    if (Orv::read_decimal_integer(first, last, value) != last) return 0;
    // Reading into 64 bits first lets a value such as 3000000000 be seen as out of range and
    // become 0 instead of wrapping.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(value);
}

// A whole field as a decimal real; anything else reads as 0.
double FieldReal(const std::string& field) {
    double value = 0.0;
    return Orv::read_decimal_text(Trimmed(field), value) ? value : 0.0;
}

// Empty fields are kept, so positions hold: "a**b" gives "a", "" and "b". Even an empty line gives
// one field, which is why Load may read fields[0] unchecked.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t star = line.find('*', start);
        fields.push_back(line.substr(start, star == std::string::npos ? std::string::npos : star - start));
        if (star == std::string::npos) return fields;
        start = star + 1;
    }
}

const std::string& FieldAt(const std::vector<std::string>& fields, std::size_t index) {
    // Static because a reference to it is returned. Through it a short record reads as an empty
    // name and zero values.
    static const std::string kMissing;
    return index < fields.size() ? fields[index] : kMissing;
}

// The spheroid file was missed and not found since: the warning is given.
bool g_missingReported = false;

}  // namespace

CSpheroidInfo::CSpheroidInfo(int number, std::string name, double a, double inverseFlattening, int code)
    : number_(number), name_(std::move(name)), a_(a), b_(SemiMinorAxis(a, inverseFlattening)),
      inverseFlattening_(inverseFlattening), code_(code) {}

bool CSpheroidInfo::Matches(double a, double inverseFlattening, double factor) const {
    // Both tolerances are relative. For an axis of 6378137 the first allows about 0.0006; for an
    // inverse flattening of 298.257 the second allows about 0.0000009, less than the 0.0000015
    // between GRS 80 and WGS 84, so the two stay apart. An entry with inverse flattening 0 matches
    // just an exact 0.
    const double axis = a * factor / unitFactor_;
    return std::fabs(axis - a_) <= 1e-10 * a_ &&
           std::fabs(inverseFlattening - inverseFlattening_) <= 3e-9 * inverseFlattening_;
}

bool CSpheroidList::Load(const std::string& path) {
    entries_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;
    return Load(in);
}

bool CSpheroidList::Load(std::istream& in) {
    entries_.clear();
    std::string line;
    bool header = true;
    std::int32_t version = 0;
    std::int32_t position = 0;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a Windows line end is still
        // there and would stick to the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (header) {
            header = false;
            if (!line.empty() && line.front() == 'V') {
                const double stated = FieldReal(line.substr(1));
                // The range is checked before the cast, as converting a double too large for the
                // integer is undefined. "V1.5" gives 1; an unreadable or too small number gives 0.
                version = stated >= 1.0 && stated < 1e6 ? static_cast<std::int32_t>(stated) : 0;
                continue;
            }
            continue;  // no header: the first line is not a record either
        }
        if (line.empty() || line.front() == '#') continue;
        // Counts record lines alone, so comments and empty lines do not shift the numbers of a
        // version 0 file.
        ++position;
        const std::vector<std::string> fields = Fields(line);
        // Version 0 has no number field: the others move one place left.
        const std::size_t shift = version >= 1 ? 1 : 0;
        // In version 1, "7*Name*6378137*298.25" is number 7 with its name in field 1; in version
        // 0, "Name*6378137*298.25" as the third record is number 3 with its name in field 0.
        const std::int32_t number = version >= 1 ? FieldInteger(fields[0]) : position;
        const std::string name = FieldAt(fields, shift);
        const double a = FieldReal(FieldAt(fields, shift + 1));
        double inverseFlattening = FieldReal(FieldAt(fields, shift + 2));
        if (inverseFlattening > 1000.0) inverseFlattening = 0.0;
        // An absent code is -1 and an unreadable one 0; FindById ignores both, as it compares
        // codes above 0.
        const std::int32_t code = fields.size() > shift + 3 ? FieldInteger(fields[shift + 3]) : -1;
        entries_.push_back(std::make_unique<CSpheroidInfo>(number, name, a, inverseFlattening, code));
    }
    // The normal end of the file sets the eof and fail bits but not bad, so this catches real read
    // errors.
    if (in.bad()) {
        KLog::LogEx(1, KLog::Error, "%s", "Error reading the spheroid file \"SPHEROID.DAT\".");
        return false;
    }
    return true;
}

bool CSpheroidList::Load() {
    const std::string path = FindSpheroidFile();
    if (path.empty()) {
        entries_.clear();
        if (!g_missingReported) {
            g_missingReported = true;
            KLog::LogEx(1, KLog::Warning, "%s",
                        "Spheroid file \"SPHEROID.DAT\" was not found in the Kavex search paths: ellipsoids are "
                        "not known by number.");
        }
        return false;
    }
    // Once the file is found the warning is armed again, so a later loss is logged anew.
    g_missingReported = false;
    return Load(path);
}

const CSpheroidInfo* CSpheroidList::FindById(int key) const {
    // Number and code are tested together on each entry, so an earlier entry with this code comes
    // before a later one with this number.
    for (const auto& entry : entries_)
        if (entry->GetNumber() == key || (entry->GetCode() > 0 && entry->GetCode() == key)) return entry.get();
    return nullptr;
}

const CSpheroidInfo* CSpheroidList::FindByName(const std::string& name) const {
    const std::string wanted = Trimmed(name);
    for (const auto& entry : entries_)
        if (EqualNoCase(Trimmed(entry->GetName()), wanted)) return entry.get();
    return nullptr;
}

const CSpheroidInfo* CSpheroidList::FindByParameters(double a, double inverseFlattening) const {
    for (const auto& entry : entries_)
        if (entry->Matches(a, inverseFlattening, 1.0)) return entry.get();
    return nullptr;
}

std::string FindSpheroidFile() {
    const std::string found = FindShiftFile(kSpheroidFileName);
    if (!found.empty()) return found;
    return FindFileInFolder("", kSpheroidFileName);
}

bool SpheroidFileExists() { return !FindSpheroidFile().empty(); }

std::string GetSpheroidName(int key) {
    CSpheroidList list;
    // The result can be ignored: without a file the list is empty and the name comes back empty,
    // as for an unknown key.
    list.Load();
    const CSpheroidInfo* entry = list.FindById(key);
    return entry != nullptr ? entry->GetName() : std::string();
}

int SpheroidIdForEllipsoid(const Orv::geo2::datum_ellipsoid& ellipsoid) {
    CSpheroidList list;
    list.Load();
    const CSpheroidInfo* entry = list.FindById(ellipsoid.authority_code());
    if (entry == nullptr) {
        const double f = ellipsoid.f();
        // A flattening of 0 is passed on as 0, the form Load also gives to inverse flattenings
        // above 1000, which avoids a division by zero.
        entry = list.FindByParameters(ellipsoid.a(), f == 0.0 ? 0.0 : 1.0 / f);
    }
    return entry != nullptr ? entry->GetNumber() : -1;
}
