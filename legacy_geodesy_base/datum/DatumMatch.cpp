/*
 * Grades how well a datum entry fits WGS 84, GRS 80 or an ITRF realisation. The tests run from
 * geometry to ellipsoid name to datum name, and the first one that fails fixes the grade, so a
 * higher grade implies that the earlier tests passed. Name tests are case-sensitive and read the
 * fixed-size fields through Field, which stops at the field's end. MatchDatumDescriptions applies
 * the same tolerances to two free descriptions instead of a known family.
 */
#include "legacy_geodesy_base/datum/DatumMatch.h"

#include "foundation/text/StringUtils.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr double kGlobalAxis = 6378137.0;
constexpr double kWgs84InverseFlattening = 298.257223563;
constexpr double kGrs80InverseFlattening = 298.257222101;
constexpr double kAxisTolerance = 1e-4;
// The two inverse flattenings differ by only 0.000001462, so this tolerance still tells the exact
// values apart; at 2e-6 each would pass as the other. A value between them, such as 298.2572228,
// fits both, and then the ellipsoid name decides.
constexpr double kFlatteningTolerance = 1e-6;

struct Family {
    double inverseFlattening;
    std::string_view prefix;  // the ellipsoid name begins with it
    std::string_view number;  // and contains it
};
constexpr Family kWgs84{kWgs84InverseFlattening, "WGS", "84"};
constexpr Family kGrs80{kGrs80InverseFlattening, "GRS", "80"};

// Fields of a record that came from a file or the host need not hold a NUL.
template <std::size_t N>
std::string_view Field(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

bool SameGeometry(const DatumEntry& e, const Family& f) {
    // The axis is compared in metres, hence the unit factor; an axis stored in feet matches only
    // with its proper factor.
    return std::fabs(e.semiMajorAxis * e.unitFactor - kGlobalAxis) <= kAxisTolerance &&
           std::fabs(e.inverseFlattening - f.inverseFlattening) <= kFlatteningTolerance;
}

bool NamesEllipsoid(const DatumEntry& e, const Family& f) {
    const std::string_view name = Field(e.ellipsoidName);
    // Prefix and number are tested apart so that "WGS 84", "WGS84" and "WGS 1984" all qualify.
    return name.starts_with(f.prefix) && name.find(f.number) != std::string_view::npos;
}

bool DatumBegins(const DatumEntry& e, std::string_view prefix) { return Field(e.datumName).starts_with(prefix); }

// The common steps of the two mode-driven matches: `family` names the datum
// of a full match in mode 1, `other` the one mode 2 accepts as well.
int MatchFamily(const DatumEntry* e, int mode, const Family& f, std::string_view family, std::string_view other) {
    if (!e) return kDatumMatchNone;
    if (!SameGeometry(*e, f)) return kDatumMatchOtherEllipsoid;
    if (!NamesEllipsoid(*e, f)) return kDatumMatchSameEllipsoid;
    // Modes 0 and 3 are settled before the datum name is read. For a WGS 84 ellipsoid with datum
    // "ITRF2014", MatchWgs84Datum gives 4 in mode 0, 3 in mode 1, 4 in mode 2 and 3 in mode 3.
    // Other mode values act like mode 1.
    if (mode == 0) return kDatumMatchFull;
    if (mode == 3) return kDatumMatchSameEllipsoid;
    if (DatumBegins(*e, family)) return kDatumMatchFull;
    if (mode == 2 && DatumBegins(*e, other)) return kDatumMatchFull;
    return kDatumMatchSameEllipsoid;
}

}  // namespace

int MatchWgs84Datum(const DatumEntry* entry, int mode) { return MatchFamily(entry, mode, kWgs84, "WGS", "ITRF"); }

int MatchGrs80ItrfDatum(const DatumEntry* entry, int mode) {
    return MatchFamily(entry, mode, kGrs80, "ITRF", "WGS");
}

int MatchGrs80Datum(const DatumEntry* entry, int excludeGlobal) {
    if (!entry) return kDatumMatchNone;
    if (!SameGeometry(*entry, kGrs80)) return kDatumMatchOtherEllipsoid;
    if (!NamesEllipsoid(*entry, kGrs80)) return kDatumMatchSameEllipsoid;
    if (excludeGlobal == 0) return kDatumMatchFull;
    return DatumBegins(*entry, "ITRF") || DatumBegins(*entry, "WGS") ? kDatumMatchSameEllipsoid : kDatumMatchFull;
}

int MatchItrfRealization(const DatumEntry* entry, const std::string& realisation) {
    if (!entry) return kDatumMatchNone;
    // A datum not named "ITRF..." grades as another ellipsoid here, even when its geometry is GRS
    // 80.
    if (!SameGeometry(*entry, kGrs80) || !DatumBegins(*entry, "ITRF")) return kDatumMatchOtherEllipsoid;
    const std::string tail = Orv::right(realisation, 2);
    const std::string_view datum = Field(entry->datumName);
    // Compare with the year that follows "ITRF" where the name has one: a plain
    // search would find the "20" of ITRF2020 inside "ITRF2008".
    std::size_t end = 4;
    while (end < datum.size() && datum[end] >= '0' && datum[end] <= '9') ++end;
    // With "20" as the tail, "ITRF2008" yields the digits "2008" and grade 3, while "ITRF2020"
    // yields 4. Two-digit years work too: "ITRF08" ends with "08".
    if (end > 4) return datum.substr(4, end - 4).ends_with(tail) ? kDatumMatchFull : kDatumMatchSameEllipsoid;
    // Reached when no digit follows "ITRF" directly, as in "ITRF 2014".
    return datum.find(tail) != std::string_view::npos ? kDatumMatchFull : kDatumMatchSameEllipsoid;
}

int MatchDatumDescriptions(DatumDescription first, DatumDescription second) {
    // Zero counts as not given, so a sphere, stored with inverse flattening 0, cannot be compared.
    if (first.semiMajorAxis == 0.0 || first.inverseFlattening == 0.0 || second.semiMajorAxis == 0.0 ||
        second.inverseFlattening == 0.0)
        return kDatumMatchNone;
    if (std::fabs(first.semiMajorAxis - second.semiMajorAxis) > kAxisTolerance ||
        std::fabs(first.inverseFlattening - second.inverseFlattening) > kFlatteningTolerance)
        return kDatumMatchOtherEllipsoid;
    // The order of the arguments matters: "WGS 84 (G1762)" against "WGS 84" passes, the reverse
    // gives grade 3.
    if (first.name.compare(0, second.name.size(), second.name) != 0) return kDatumMatchSameEllipsoid;
    return first.secondName.find(second.secondName) != std::string::npos ? kDatumMatchFull : kDatumMatchSameEllipsoid;
}
