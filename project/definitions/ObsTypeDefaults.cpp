/*
 * Turns an observation type code into default values by running it through chains of set and range
 * tests, where the first match returns and leftover codes reach the last return. The converted
 * standard deviation starts from that table value, picks a base unit from the target unit code and
 * scales by the ratio of two unit factors; a range wanted as time is divided by a sound velocity
 * instead. A separate test places one time between two others. Nothing here keeps state, so calls
 * need no order.
 */
#include "project/definitions/ObsTypeDefaults.h"

#include "legacy_geodesy_base/units/UnitTypes.h"
#include "platform/units/UnitLibrary.h"

#include <initializer_list>

namespace {

bool In(int value, std::initializer_list<int> set) {
    for (int v : set) {
        if (v == value) return true;
    }
    return false;
}

bool Between(int value, int low, int high) { return value >= low && value <= high; }

constexpr int kRange = 1;
constexpr int kUnitMeters = 0;
constexpr int kUnitDegrees = 3;
constexpr int kUnitSeconds = 8;
constexpr int kUnitMilliseconds = 9;
constexpr int kUnitBar = 27;

float Factor(int unitType) { return static_cast<float>(GetUnitTypeFactor(unitType)); }

// b converted from the base unit of its group into `unitType`.
float FromGroupBase(float b, int baseUnit, int unitType) {
    const float to = Factor(unitType);
    // Written as a negation so that a NaN factor is caught along with zero and negative ones; the
    // value then stays unconverted. With factors 1 for the base and 0.5 for the target, 0.1
    // becomes 0.2.
    if (!(to > 0.0f)) return b;
    return b * Factor(baseUnit) / to;
}

}  // namespace

float GetDefaultObsStdDev(int t) {
    // Must come before the range test, which would give -1 no special value; other codes outside 0
    // to 114 get 1.
    if (t == -1) return 999.0f;
    if (t < -1 || t > 114) return 1.0f;
    if (In(t, {0, 41, 42, 53, 55, 72, 75, 76, 78, 79, 84, 85, 89, 90, 96, 98, 112, 114}) || Between(t, 34, 36))
        return 0.0f;
    if (t == 80 || Between(t, 99, 101) || Between(t, 105, 107) || t == 110 || t == 111) return 0.001f;
    if (Between(t, 37, 39) || t == 58 || t == 91) return 0.01f;
    if (t == 82) return 0.02f;
    if (Between(t, 46, 49) || In(t, {54, 64, 65, 71, 81, 83})) return 0.05f;
    if (In(t, {1, 8, 9, 40, 56, 59, 62, 66, 67, 73, 74, 77, 88, 108, 109, 113}) || Between(t, 50, 52) ||
        Between(t, 92, 94) || Between(t, 102, 104))
        return 0.1f;
    if (Between(t, 10, 13) || In(t, {30, 31, 68, 69, 95})) return 0.5f;
    if (In(t, {20, 21, 33})) return 0.7f;
    if (t == 60) return 2.0f;
    // 2-7, 14-19, 22-29, 32, 43-45, 57, 61, 63, 70, 86, 87, 97
    return 1.0f;
}

float GetDefaultObsTimeout(int t) {
    if (t < 0 || t > 114) return 10.0f;
    if (In(t, {0, 41, 42, 50, 57, 58, 80, 89, 90, 96, 98}) || Between(t, 34, 39) || Between(t, 53, 55) ||
        Between(t, 62, 65) || Between(t, 73, 76) || Between(t, 82, 87) || Between(t, 110, 114))
        return 0.0f;
    if (Between(t, 46, 48) || Between(t, 99, 109)) return 1.0f;
    if (In(t, {1, 40, 49, 51, 52, 56, 77, 81, 88}) || Between(t, 8, 13) || Between(t, 20, 23) ||
        Between(t, 30, 32) || Between(t, 66, 72) || Between(t, 91, 95))
        return 5.0f;
    if (In(t, {59, 78, 79})) return 60.0f;
    // 2-7, 14-19, 24-29, 33, 43-45, 60, 61, 97
    return 10.0f;
}

float GetDefaultObsSecondTime(int /*obsType*/) { return 0.0f; }

int GetDefaultObsUnit(int t) {
    // Codes in range but in none of the sets below, such as 0, also end at -1.
    if (t < 0 || t > 114) return -1;
    if (In(t, {1, 6, 7, 20, 21, 32, 33, 48, 54, 59, 60, 62, 66, 68, 69, 71, 73, 74, 88, 97}) ||
        Between(t, 37, 40) || Between(t, 43, 45) || Between(t, 50, 52) || Between(t, 64, 65))
        return 0;
    if (In(t, {30, 31, 46, 47, 49, 57}) || Between(t, 8, 13) || Between(t, 92, 94)) return 3;
    if (In(t, {34, 36, 58}) || Between(t, 3, 5)) return 8;
    if (t == 2 || t == 22) return 10;
    if (t == 23) return 11;
    if (t == 70) return 12;
    if (t == 82) return 13;
    if (t == 86) return 14;
    if (t == 87) return 15;
    if (t == 95 || Between(t, 105, 107)) return 18;
    if (In(t, {56, 67, 77, 81, 83, 113}) || Between(t, 102, 104) || t == 108 || t == 109) return 20;
    if (t == 61 || t == 80) return 26;
    if (t == 91) return 27;
    if (Between(t, 99, 101)) return 31;
    return -1;
}

float GetDefaultObsStdDevInUnit(int obsType, int unitType, double velocity) {
    const float b = GetDefaultObsStdDev(obsType);
    // The target unit alone picks the group, so the caller must pass a unit of the same kind as
    // the type's default unit.
    if (unitType == 1 || Between(unitType, 19, 25) || unitType == 31) return FromGroupBase(b, kUnitMeters, unitType);
    if (Between(unitType, 4, 7) || unitType == 12 || unitType == 17 || unitType == 18)
        return FromGroupBase(b, kUnitDegrees, unitType);
    if (Between(unitType, 28, 30)) return FromGroupBase(b, kUnitBar, unitType);
    if (obsType == kRange && (unitType == kUnitSeconds || unitType == kUnitMilliseconds)) {
        const float v = velocity == 0.0
                            ? static_cast<float>(kDefaultSoundVelocity)
                            : static_cast<float>(Orv::Platform::Units::UnitsToMeters(velocity));
        // A tiny velocity can round to zero in single precision, so the divisor is tested after
        // the conversion.
        if (v == 0.0f) return b;
        // Type 1 defaults to 0.1, so at 1485 m/s this gives about 0.0000673 s or 0.0673 ms.
        return unitType == kUnitSeconds ? b / v : b / v * 1000.0f;
    }
    return b;
}

namespace {

double SecondsBetween(const MjdTime& later, const MjdTime& earlier) {
    // Widening one day number makes the subtraction 64-bit. From day 60000, second 86390, to day
    // 60001, second 10, the result is 86400 - 86380 = 20.
    return static_cast<double>(later.day - static_cast<std::int64_t>(earlier.day)) * 86400.0 +
           (later.seconds - earlier.seconds);
}

}  // namespace

bool IsTimeInsideRange(const MjdTime& first, const MjdTime& second, const MjdTime& third) {
    if (first.day == 0 || second.day == 0 || third.day == 0) return false;
    // The order of the ends matters: when `second` is not later than `first`, no `third` can pass
    // both tests.
    return SecondsBetween(third, first) > 0.0 && SecondsBetween(second, third) > 0.0;
}
