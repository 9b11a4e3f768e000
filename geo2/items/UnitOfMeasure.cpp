#include "geo2/items/UnitOfMeasure.h"

#include <cmath>
#include <span>

namespace Orv::geo2 {

namespace {

// 0.304800609601219 (bits 3FD381DA6A827038), not 1200/3937: the factor the
// catalogue has always carried. Its look-up accepts 1200/3937 as well.
constexpr double kUsSurveyFoot = 0.304800609601219;
constexpr double kUsSurveyFootTolerance = 1e-13;
constexpr std::int32_t kUsSurveyFootCode = 9003;

constexpr double kPi = 3.141592653589793;

double usable_factor(double factor) { return std::fabs(factor) > factor_tolerance ? factor : 1.0; }

using factory = unit_of_measure (*)();

// The search lists, in look-up order.
constexpr factory kLengths[] = {&unit_of_measure::meter,          &unit_of_measure::millimeter,
                                &unit_of_measure::foot,           &unit_of_measure::us_survey_foot,
                                &unit_of_measure::nautical_mile,  &unit_of_measure::unknown,
                                &unit_of_measure::fathom,         &unit_of_measure::yard,
                                &unit_of_measure::link};
constexpr factory kAngles[] = {&unit_of_measure::radian,    &unit_of_measure::microradian,
                               &unit_of_measure::degree,    &unit_of_measure::arcminute,
                               &unit_of_measure::arcsecond, &unit_of_measure::milliarcsecond,
                               &unit_of_measure::grad};
constexpr factory kScales[] = {&unit_of_measure::unity, &unit_of_measure::part_per_million,
                               &unit_of_measure::part_per_billion};
constexpr factory kTimes[] = {&unit_of_measure::second, &unit_of_measure::year};

std::span<const factory> search_list(std::int32_t kind) {
    switch (kind) {
    case 1:
    case 11:
        return kLengths;
    case 2:
    case 12:
        return kAngles;
    case 3:
    case 13:
        return kScales;
    case 4:
    case 14:
        return kTimes;
    default:
        return {};
    }
}

bool known_type(std::int32_t type) { return type != 0 && type != 10; }

}  // namespace

unit_of_measure::unit_of_measure(double factor, std::int32_t type) : type_(type), factor_(usable_factor(factor)) {}

unit_of_measure::unit_of_measure(unit_of_measure&& other) noexcept
    : authorized_alias_item(std::move(other)), type_(other.type_), factor_(other.factor_) {}

unit_of_measure& unit_of_measure::operator=(const unit_of_measure& other) {
    if (this == &other) return *this;
    authorized_alias_item::operator=(other);
    factor_ = other.factor_;
    if (other.type_ != 0) type_ = other.type_;
    return *this;
}

unit_of_measure& unit_of_measure::operator=(unit_of_measure&& other) noexcept {
    if (this == &other) return *this;
    authorized_alias_item::operator=(std::move(other));
    type_ = other.type_;
    factor_ = other.factor_;
    return *this;
}

bool unit_of_measure::is_valid() const { return factor_ > factor_tolerance && !name().empty(); }

bool unit_of_measure::equals(const unit_of_measure& other, double tolerance) const {
    if (known_type(type_) && known_type(other.type_) && type_ != other.type_) return false;
    return std::fabs(factor_ - other.factor_) < tolerance;
}

unit_of_measure unit_of_measure::predefined(const char* name, const char* alias, double factor, std::int32_t type,
                                            std::int32_t code) {
    unit_of_measure u;
    static_cast<authorized_alias_item&>(u) = authorized_alias_item(name, alias);
    u.factor_ = usable_factor(factor);
    u.type_ = type;
    u.set_authority(authority("EPSG", code));
    return u;
}

// Each unit is built once, on first use, and handed out as a copy: readers
// ask for the same few units for every definition they read. Aliases are
// UTF-8: "\xC2\xB0" is the degree sign, "\xC2\xB5" the micro sign.
unit_of_measure unit_of_measure::meter() {
    static const unit_of_measure held = predefined("meter", "m", 1.0, 1, 9001);
    return held;
}
unit_of_measure unit_of_measure::millimeter() {
    static const unit_of_measure held = predefined("millimeter", "mm", 0.001, 1, 1025);
    return held;
}
unit_of_measure unit_of_measure::foot() {
    static const unit_of_measure held = predefined("foot", "ft", 0.3048, 1, 9002);
    return held;
}
unit_of_measure unit_of_measure::us_survey_foot() {
    static const unit_of_measure held = predefined("US survey foot", "ftUS", kUsSurveyFoot, 1, kUsSurveyFootCode);
    return held;
}
unit_of_measure unit_of_measure::nautical_mile() {
    static const unit_of_measure held = predefined("nautical mile", "NM", 1852.0, 1, 9030);
    return held;
}
// Code 1033 is 0.01 m, but the catalogue names it "unknown".
unit_of_measure unit_of_measure::unknown() {
    static const unit_of_measure held = predefined("unknown", "??", 0.01, 1, 1033);
    return held;
}
unit_of_measure unit_of_measure::fathom() {
    static const unit_of_measure held = predefined("fathom", "fm", 1.8288, 1, 9014);
    return held;
}
unit_of_measure unit_of_measure::yard() {
    static const unit_of_measure held = predefined("yard", "yd", 0.9144, 1, 9096);
    return held;
}
unit_of_measure unit_of_measure::link() {
    static const unit_of_measure held = predefined("link", "lk", 0.201168, 1, 9098);
    return held;
}
unit_of_measure unit_of_measure::radian() {
    static const unit_of_measure held = predefined("radian", "rad", 1.0, 2, 9101);
    return held;
}
unit_of_measure unit_of_measure::microradian() {
    static const unit_of_measure held = predefined("microradian", "\xC2\xB5rad", 1e-6, 2, 9109);
    return held;
}
unit_of_measure unit_of_measure::degree() {
    static const unit_of_measure held = predefined("degree", "\xC2\xB0", kPi / 180.0, 2, 9102);
    return held;
}
unit_of_measure unit_of_measure::arcminute() {
    static const unit_of_measure held = predefined("arcminute", "'", kPi / 10800.0, 2, 9103);
    return held;
}
unit_of_measure unit_of_measure::arcsecond() {
    static const unit_of_measure held = predefined("arcsecond", "\"", kPi / 648000.0, 2, 9104);
    return held;
}
unit_of_measure unit_of_measure::milliarcsecond() {
    static const unit_of_measure held = predefined("milliarcsecond", "mas", kPi / 648000000.0, 2, 1031);
    return held;
}
unit_of_measure unit_of_measure::grad() {
    static const unit_of_measure held = predefined("grad", "gon", kPi / 200.0, 2, 9105);
    return held;
}
unit_of_measure unit_of_measure::sexagesimal_dms() {
    static const unit_of_measure held = predefined("sexagesimal dms", "dms", kPi / 180.0, 2, 9110);
    return held;
}
unit_of_measure unit_of_measure::unity() {
    static const unit_of_measure held = predefined("unity", " ", 1.0, 3, 9201);
    return held;
}
unit_of_measure unit_of_measure::part_per_million() {
    static const unit_of_measure held = predefined("part per million", "ppm", 1e-6, 3, 9202);
    return held;
}
unit_of_measure unit_of_measure::part_per_billion() {
    static const unit_of_measure held = predefined("part per billion", "ppb", 1e-9, 3, 1028);
    return held;
}
unit_of_measure unit_of_measure::second() {
    static const unit_of_measure held = predefined("second", "s", 1.0, 4, 1040);
    return held;
}
unit_of_measure unit_of_measure::year() {
    static const unit_of_measure held = predefined("year", "yr", 31556925.445, 4, 1029);
    return held;
}

unit_of_measure unit_of_measure::find_predefined(const unit_of_measure& u, std::int32_t kind) {
    if (!(u.factor_ > factor_tolerance)) return u;
    for (factory make : search_list(kind)) {
        unit_of_measure p = make();
        const bool match = p.authority_code() == kUsSurveyFootCode
                               ? std::fabs(p.factor_ - u.factor_) < kUsSurveyFootTolerance
                               : p.factor_ == u.factor_;
        if (match) return p;
    }
    return u;
}

unit_of_measure unit_of_measure::resolve(const unit_of_measure& u, std::int32_t kind) {
    if (u.authority_code() >= 0 && !u.authority_name().empty() && !u.alias().empty()) return u;
    unit_of_measure p = find_predefined(u, kind);
    // A predefined unit, or u itself when it had an authority but no alias.
    if (p.authority_code() >= 0 && !p.authority_name().empty()) return p;
    if (!u.name().empty()) return u;
    unit_of_measure user(u.factor_, kind != 0 ? kind : 1);
    user.set_name("user defined");
    user.set_alias("user");
    return user;
}

unit_of_measure make_survey_unit() {
    unit_of_measure u(1.0, 1);
    u.set_name("survey unit");
    u.set_authority(authority("ORV", 9000));
    return u;
}

}  // namespace Orv::geo2
