#include "platform/units/UnitLibrary.h"

#include <cmath>
#include <mutex>
#include <numbers>

namespace Orv::Platform::Units {
namespace {

constexpr double kFootInMetres = 0.3048;
constexpr double kMileInMetres = 1609.344;
constexpr double kNauticalMileInMetres = 1852.0;

struct LinearUnit {
    int constant = kMetre;
    double metresPerUnit = 1.0;
    std::string name = "Meters";
    std::string abbreviation = "m";
};

struct State {
    std::mutex mutex;
    LinearUnit current;
    LinearUnit user{kUserUnit, 0.0, "", ""};
    bool hasUser = false;
    int angular = kDegree;
};

State& state() {
    static State s;
    return s;
}

LinearUnit Predefined(int constant) {
    if (constant == kFoot) return {kFoot, kFootInMetres, "Feet", "ft"};
    return {};
}

// Degrees per unit of an angle unit constant.
double DegreesPerAngUnit(int unit) {
    switch (unit) {
        case kGrad: return 0.9;
        case kRadian: return 180.0 / std::numbers::pi;
        case kArcMinute: return 1.0 / 60.0;
        case kArcSecond: return 1.0 / 3600.0;
        case kRevolution: return 360.0;
        default: return 1.0;
    }
}

double MetresPerCurrentUnit() {
    std::lock_guard lock(state().mutex);
    return state().current.metresPerUnit;
}

}  // namespace

void ResetUnitLibrary() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.current = LinearUnit{};
    s.user = LinearUnit{kUserUnit, 0.0, "", ""};
    s.hasUser = false;
    s.angular = kDegree;
}

bool CompareConvToMeters(double a, double b) {
    const double scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= 1e-9 * scale;
}

void SetUnit(const std::string& name, double metresPerUnit, int /*flags*/) {
    if (!std::isfinite(metresPerUnit) || metresPerUnit <= 0.0) return;
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (int constant : {kMetre, kFoot}) {
        LinearUnit unit = Predefined(constant);
        if (CompareConvToMeters(unit.metresPerUnit, metresPerUnit)) {
            s.current = unit;
            return;
        }
    }
    s.user = LinearUnit{kUserUnit, metresPerUnit, name, "su"};
    s.hasUser = true;
    s.current = s.user;
}

void SetUnit(int unitConstant) {
    if (unitConstant != kMetre && unitConstant != kFoot) return;
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.current = Predefined(unitConstant);
}

void SetAngUnit(int unitConstant) {
    switch (unitConstant) {
        case kDegree: case kGrad: case kRadian: case kArcMinute: case kArcSecond: case kRevolution: {
            std::lock_guard lock(state().mutex);
            state().angular = unitConstant;
            break;
        }
        default: break;
    }
}

int GetAngUnit() {
    std::lock_guard lock(state().mutex);
    return state().angular;
}

double GetConvToMeters() { return MetresPerCurrentUnit(); }

double GetConvToMeters(int unitConstant) {
    if (unitConstant == kMetre || unitConstant == kFoot) return Predefined(unitConstant).metresPerUnit;
    if (unitConstant == kUserUnit) {
        std::lock_guard lock(state().mutex);
        return state().hasUser ? state().user.metresPerUnit : 0.0;
    }
    return 0.0;
}

int GetUnitConstant() {
    std::lock_guard lock(state().mutex);
    return state().current.constant;
}

int GetUnitConstant(double metresPerUnit) {
    if (CompareConvToMeters(metresPerUnit, 1.0)) return kMetre;
    if (CompareConvToMeters(metresPerUnit, kFootInMetres)) return kFoot;
    std::lock_guard lock(state().mutex);
    if (state().hasUser && CompareConvToMeters(metresPerUnit, state().user.metresPerUnit)) return kUserUnit;
    return kNoUnit;
}

std::string GetUnitName() {
    std::lock_guard lock(state().mutex);
    return state().current.name;
}

std::string GetUnitName(int unitConstant) {
    if (unitConstant == kMetre || unitConstant == kFoot) return Predefined(unitConstant).name;
    if (unitConstant == kUserUnit) {
        std::lock_guard lock(state().mutex);
        return state().user.name;
    }
    return {};
}

std::string GetUnitAbbr() {
    std::lock_guard lock(state().mutex);
    return state().current.abbreviation;
}

std::string GetUnitAbbr(int unitConstant) {
    if (unitConstant == kMetre || unitConstant == kFoot) return Predefined(unitConstant).abbreviation;
    if (unitConstant == kUserUnit) {
        std::lock_guard lock(state().mutex);
        return state().user.abbreviation;
    }
    return {};
}

double MetersToUnits(double metres) { return metres / MetresPerCurrentUnit(); }
double UnitsToMeters(double units) { return units * MetresPerCurrentUnit(); }
double FeetToUnits(double feet) { return MetersToUnits(feet * kFootInMetres); }
double UnitsToFeet(double units) { return UnitsToMeters(units) / kFootInMetres; }

double KphToUnits(double kph) { return MetersToUnits(kph * 1000.0 / 3600.0); }
double UnitsToKph(double unitsPerSecond) { return UnitsToMeters(unitsPerSecond) * 3600.0 / 1000.0; }
double MphToUnits(double mph) { return MetersToUnits(mph * kMileInMetres / 3600.0); }
double UnitsToMph(double unitsPerSecond) { return UnitsToMeters(unitsPerSecond) * 3600.0 / kMileInMetres; }
double KnotsToUnits(double knots) { return MetersToUnits(knots * kNauticalMileInMetres / 3600.0); }
double UnitsToKnots(double unitsPerSecond) {
    return UnitsToMeters(unitsPerSecond) * 3600.0 / kNauticalMileInMetres;
}

double AngUnitsToDegrees(double value, int unitConstant) {
    return unitConstant == kDegree ? value : value * DegreesPerAngUnit(unitConstant);
}

double DegreesToAngUnits(double degrees, int unitConstant) {
    return unitConstant == kDegree ? degrees : degrees / DegreesPerAngUnit(unitConstant);
}

double AngUnitsToRadians(double value, int unitConstant) {
    return AngUnitsToDegrees(value, unitConstant) * (std::numbers::pi / 180.0);
}

double RadiansToAngUnits(double radians, int unitConstant) {
    return DegreesToAngUnits(radians * (180.0 / std::numbers::pi), unitConstant);
}

}  // namespace Orv::Platform::Units
