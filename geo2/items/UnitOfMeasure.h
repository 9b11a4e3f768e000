#pragma once
// The unit every length, angle, scale and time value of the geodesy library
// carries: a named catalogue item with a kind (type) and the factor to the
// base unit of that kind (metre, radian, unity, second), so that converting
// a value is v * from.factor() / to.factor().
//
// Types: 0 unset, 1 length, 2 angle, 3 scale, 4 time; 10 + kind is a second
// set of the same kinds, kept and compared but never created here.

#include <cstdint>
#include <string>

#include "geo2/items/NamedItems.h"

namespace Orv::geo2 {

// The smallest meaningful factor, and the tolerance factors are compared with
// (also the library's angle tolerance in radians).
inline constexpr double factor_tolerance = 1.5696105811844188e-11;

class unit_of_measure : public authorized_alias_item {
public:
    // No name, no authority; a factor at or below the tolerance gives 1.0.
    explicit unit_of_measure(double factor = 1.0, std::int32_t type = 0);
    unit_of_measure(const unit_of_measure&) = default;
    unit_of_measure(unit_of_measure&& other) noexcept;
    // Between distinct objects only; the type is taken only when the source's
    // is not 0, so a unit of unset kind keeps the target's kind.
    unit_of_measure& operator=(const unit_of_measure& other);
    // Moves the strings and takes the type even when it is 0.
    unit_of_measure& operator=(unit_of_measure&& other) noexcept;

    std::int32_t type() const { return type_; }
    double factor() const { return factor_; }
    // Store as given; the items' checks decide whether the unit is usable.
    void set_type(std::int32_t type) { type_ = type; }
    void set_factor(double factor) { factor_ = factor; }

    bool is_valid() const;
    // Factors within the tolerance, unless both types are known (neither 0
    // nor 10) and differ. Names and authorities play no part.
    bool equals(const unit_of_measure& other, double tolerance) const;

    // The predefined units.
    static unit_of_measure meter();
    static unit_of_measure millimeter();
    static unit_of_measure foot();
    static unit_of_measure us_survey_foot();
    static unit_of_measure nautical_mile();
    static unit_of_measure unknown();
    static unit_of_measure fathom();
    static unit_of_measure yard();
    static unit_of_measure link();
    static unit_of_measure radian();
    static unit_of_measure microradian();
    static unit_of_measure degree();
    static unit_of_measure arcminute();
    static unit_of_measure arcsecond();
    static unit_of_measure milliarcsecond();
    static unit_of_measure grad();
    // Converts like the degree; the packing of DDD.MMSSsss values is undone
    // by the packed sexagesimal conversion, not by the factor.
    static unit_of_measure sexagesimal_dms();
    static unit_of_measure unity();
    static unit_of_measure part_per_million();
    static unit_of_measure part_per_billion();
    static unit_of_measure second();
    static unit_of_measure year();

    // The predefined unit of the kind whose factor is u's (the same double;
    // the US survey foot within 1e-13), else a copy of u. The kind, not u's
    // type, picks the list: k and 10 + k alike.
    static unit_of_measure find_predefined(const unit_of_measure& u, std::int32_t kind);
    // The unit a reader or writer keeps for u: u when it has a full
    // identity, else its predefined equivalent, else u when named, else an
    // unnamed "user defined" unit of u's factor.
    static unit_of_measure resolve(const unit_of_measure& u, std::int32_t kind);

private:
    static unit_of_measure predefined(const char* name, const char* alias, double factor, std::int32_t type,
                                      std::int32_t code);

    std::int32_t type_ = 0;
    double factor_ = 1.0;
};

// The unit of values in survey units: "survey unit", factor 1, length,
// authority "ORV" 9000.
unit_of_measure make_survey_unit();

}  // namespace Orv::geo2
