// The shift definition file "SHIFTS.DAT": the definitions of the list when
// the source setting selects the file instead of the built-in table and
// geo2's registry.

#include "foundation/logging/KLog.h"
#include "foundation/text/StringUtils.h"
#include "legacy_geodesy/GeodeticHelpers.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "legacy_geodesy/shifts/ShiftList.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <limits>
#include <string>

namespace {

// Leading blanks, a sign and decimal digits up to the first other
// character; no digits, or a number beyond 32 bits, read as 0.
std::int32_t LeadingInteger(const std::string& text) {
    std::int64_t value = 0;
    const char* first = text.data();
    if (Orv::read_decimal_integer(first, first + text.size(), value) == nullptr) return 0;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(value);
}

// The same with a decimal point and an exponent; hex forms, "inf" and "nan"
// are no numbers.
double LeadingReal(const std::string& text) {
    double value = 0.0;
    const char* first = text.data();
    return Orv::read_decimal(first, first + text.size(), value) != nullptr ? value : 0.0;
}

// The fields of a record line one after the other; past the last one every
// field is empty.
class RecordFields {
public:
    explicit RecordFields(const std::string& line) : line_(line) {}

    std::string Next() {
        if (next_ > line_.size()) return {};
        const std::size_t comma = line_.find(',', next_);
        const std::size_t end = comma == std::string::npos ? line_.size() : comma;
        std::string field = line_.substr(next_, end - next_);
        next_ = end + 1;
        return field;
    }

private:
    const std::string& line_;
    std::size_t next_ = 0;
};

int SourceOfLetter(const std::string& field) {
    if (field == "A") return 1;  // parameters
    if (field == "F") return 2;  // grid file
    return 0;
}

}  // namespace

bool CShiftInfo::Parse(const std::string& line, int version) {
    Reset();
    if (version >= 0) {
        RecordFields fields(line);
        code_ = LeadingInteger(fields.Next());
        source_ = SourceOfLetter(fields.Next());
        if (version >= 1) type_ = LeadingInteger(fields.Next());
        localSpheroid_ = LeadingInteger(fields.Next());
        const std::int32_t fifth = LeadingInteger(fields.Next());
        const bool projected = IsProjectedGridShiftType(type_);
        gridProjection_ = projected ? fifth : 0;
        globalSpheroid_ = projected ? 0 : fifth;
        file_ = fields.Next();
        description_ = fields.Next();
        accuracy_ = LeadingReal(fields.Next());
    }
    if (IsPrimeMeridianCode(code_)) {
        accuracy_ = DmsPackedToDegrees(accuracy_);
        parameterCount_ = 1;
    } else {
        parameterCount_ = GetShiftTypeParameterCount(type_);
    }
    return true;
}

std::string FindShiftDefinitionFile() {
    const std::string found = FindShiftFile(kShiftDefinitionFileName);
    if (!found.empty()) return found;
    return FindFileInFolder("", kShiftDefinitionFileName);
}

bool CShiftList::LoadFromFile() {
    const std::string path = FindShiftDefinitionFile();
    if (path.empty()) {
        RemoveAll();
        return false;
    }
    return LoadFromFile(path);
}

bool CShiftList::LoadFromFile(const std::string& path) {
    RemoveAll();
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;
    return LoadFromFile(in);
}

bool CShiftList::LoadFromFile(std::istream& in) {
    RemoveAll();
    std::string line;
    const auto next = [&in, &line] {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    // Leading comments, then the header line (the empty text at the end of
    // a file of comments only), which is never a record.
    bool more = next();
    while (more && !line.empty() && line.front() == '#') more = next();
    const int version = more && !line.empty() && line.front() == 'V' ? LeadingInteger(line.substr(1)) : 0;
    while (more && next()) {
        if (line.empty() || line.front() == '#') continue;
        auto entry = std::make_unique<CShiftInfo>();
        entry->Parse(line, version);
        entries_.push_back(std::move(entry));
    }
    if (in.bad()) {
        KLog::LogEx(1, KLog::Error, "%s", "Error reading the shift definition file \"SHIFTS.DAT\".");
        return false;
    }
    return true;
}
