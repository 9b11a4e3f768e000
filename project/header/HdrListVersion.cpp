// Small services of the header list: integrity report, version stamp,
// survey unit name and the meta-data version number.

#include "foundation/text/StringUtils.h"
#include "foundation/text/TextFields.h"
#include "platform/units/UnitLibrary.h"
#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/common/ProjectLog.h"
#include "project/header/HdrList.h"
#include "project/header/HdrScan.h"
#include "project/header/RecordDictionary.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

using Orv::Project::LoadLE;
using Orv::Project::StoreLE;
using namespace Orv::Project::HdrScan;

namespace {

constexpr std::int32_t kVersion = 151;
constexpr std::int32_t kMetaData = 233;

constexpr std::int32_t kCurrentVersion = 700;
constexpr std::int32_t kCurrentBuild = 21;
// Files of the older encoding carry no build.
constexpr std::int32_t kOldEncodingBuild = 2;

constexpr std::size_t kSurveyUnitName = 0;
constexpr std::size_t kSurveyUnitNameField = 40;  // the factor follows at +40
constexpr std::size_t kMetaDataVersionText = 608;

struct Version {
    std::int32_t number;
    std::int32_t build;
};

Version Decode(const sHdrEntry& record) {
    const auto first = LoadLE<std::int32_t>(record.data.get());
    const auto second = LoadLE<std::int32_t>(record.data.get() + 4);
    // Unsigned: a negative first word is of the newer encoding.
    if (static_cast<std::uint32_t>(first) < 100u) {
        // Wraps like the stored words rather than overflow on a hostile minor.
        const std::uint32_t number = static_cast<std::uint32_t>(first) * 100u + static_cast<std::uint32_t>(second);
        return {static_cast<std::int32_t>(number), kOldEncodingBuild};
    }
    return {first, second};
}

Version VersionOf(const CHdrList& list) {
    if (const sHdrEntry* record = FirstOfType(list, kVersion)) return Decode(*record);
    if (list.IsEmpty()) return {kCurrentVersion, kCurrentBuild};
    return {0, 0};
}

// "%.2f.%04d" of number / 100 in single precision, with '.' whatever the
// process locale.
std::string FormatVersion(std::int32_t number, std::int32_t build) {
    const float major = static_cast<float>(number) / 100.0f;
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(major), std::chars_format::fixed, 2);
    char tail[16];
    std::snprintf(tail, sizeof tail, ".%04d", build);  // no decimal point in it: any locale is the same
    return std::string(text, end.ptr) + tail;
}

// Writes the pair into the first Version record or appends one; false when
// the record already holds it.
bool StampVersion(CHdrList& list, std::int32_t number, std::int32_t build, bool overwrite) {
    if (sHdrEntry* record = FirstOfType(list, kVersion)) {
        if (!overwrite) return false;
        std::uint8_t* p = record->data.get();
        if (LoadLE<std::int32_t>(p) == number && LoadLE<std::int32_t>(p + 4) == build) return false;
        StoreLE(p, number);
        StoreLE(p + 4, build);
        return true;
    }
    std::uint8_t payload[8];
    StoreLE(payload, number);
    StoreLE(payload + 4, build);
    list.AddRecord(kVersion, sizeof payload, payload, -1);
    return true;
}

// std::stod in the classic locale, with its exceptions.
double ParseDecimal(const std::string& text) {
    const char* end = nullptr;
    bool outOfRange = false;
    const double value = Orv::classic_strtod(text.c_str(), &end, &outOfRange);
    if (outOfRange) throw std::out_of_range("stod argument out of range");
    if (end == text.c_str()) throw std::invalid_argument("invalid stod argument");
    return value;
}

}  // namespace

bool CHdrList::CheckIntegrity(const std::string& path) const {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        Orv::Project::LogWarning("Header list integrity report: cannot create '" + path + "'");
        return false;
    }
    bool good = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const sHdrEntry& e = *entries_[i];
        if (e.type > 0 && e.size != 0) continue;
        good = false;
        std::fprintf(file, "pHdrEntry %d Size %d RecId %d \n", static_cast<int>(i), e.size, e.type);
    }
    if (std::fclose(file) != 0) {
        Orv::Project::LogWarning("Header list integrity report: cannot write '" + path + "'");
        return false;
    }
    return good;
}

std::int32_t CHdrList::GetVersionNumber() const { return VersionOf(*this).number; }

std::int32_t CHdrList::GetVersionBuild() const { return VersionOf(*this).build; }

std::string CHdrList::GetVersionText() const {
    // Files written before version records existed.
    if (!FirstOfType(*this, kVersion) && !IsEmpty()) return "< 6.20.0000";
    const Version v = VersionOf(*this);
    return FormatVersion(v.number, v.build);
}

bool CHdrList::SetCurrentVersion(bool force) { return StampVersion(*this, kCurrentVersion, kCurrentBuild, force); }

bool CHdrList::SetVersion(std::int32_t number, std::int32_t build) { return StampVersion(*this, number, build, true); }

std::string CHdrList::GetSurveyUnitName() const {
    if (const sHdrEntry* unit = FirstOfType(*this, kHdrTypeSurveyUnit))
        return std::string(Orv::Project::BoundedText(unit->PayloadAt(kSurveyUnitName, kSurveyUnitNameField),
                                                     kSurveyUnitNameField));
    return Orv::Platform::Units::GetUnitName(Orv::Platform::Units::kMetre);
}

double CHdrList::GetMetaDataVersion() const {
    std::string text;
    if (const sHdrEntry* meta = FirstOfType(*this, kMetaData)) text = meta->TextAt(kMetaDataVersionText);
    const Orv::StringList parts = Orv::split(text, '.');
    if (parts.size() < 2) return 0.0;
    return ParseDecimal(parts[0] + "." + parts[1]);
}
