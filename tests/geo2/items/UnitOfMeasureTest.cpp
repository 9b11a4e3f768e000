/*
 * Pins down the value rules of unit_of_measure: what a raw factor and type turn into, what copy
 * and move assignment carry over, and when two units count as equal. Two of the tests run tables
 * of cases, and the assignment test builds a fresh target for each rule so that no result leaks
 * into the next. Factors are compared exactly except in the equality test, which passes
 * factor_tolerance.
 */
#include "geo2/items/UnitOfMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

namespace {

using namespace Orv::geo2;

TEST(UnitOfMeasure, ConstructionFromFactorAndType) {
    struct Case {
        double factor;
        std::int32_t type;
        double stored_factor;
        bool valid_once_named;
    };
    // The rows bracket the cut-off by magnitude: 1.5e-11 and -1.5e-11 are replaced by 1.0, while
    // 1.6e-11 is stored as given. NAN takes the same fallback as zero.
    const Case cases[] = {
        {0.0, 0, 1.0, true},  // unusable factor: 1.0
        {-0.5, 0, -0.5, false},  // kept, never valid
        {1.5e-11, 2, 1.0, true},
        {-1.5e-11, 1, 1.0, true},
        {1.6e-11, 2, 1.6e-11, true},
        {0.3048, 1, 0.3048, true},
        {NAN, 1, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << " type " << c.type);
        unit_of_measure u(c.factor, c.type);
        EXPECT_EQ(u.factor(), c.stored_factor);
        EXPECT_EQ(u.type(), c.type);
        EXPECT_EQ(u.name(), "");
        EXPECT_EQ(u.alias(), "");
        EXPECT_EQ(u.authority_name(), "");
        EXPECT_EQ(u.authority_code(), -1);
        EXPECT_FALSE(u.is_valid()) << "unnamed";
        // The same object is checked before and after naming, so the name alone accounts for a
        // change in validity; only the -0.5 row stays invalid.
        u.set_name("named");
        EXPECT_EQ(u.is_valid(), c.valid_once_named);
    }
    const unit_of_measure none;
    EXPECT_EQ(none.factor(), 1.0);
    EXPECT_EQ(none.type(), 0);
}

TEST(UnitOfMeasure, AssignmentTypeRules) {
    unit_of_measure feet_of_unset_kind(0.3048, 0);
    feet_of_unset_kind.set_name("foot");

    unit_of_measure copied = unit_of_measure::degree();
    copied = feet_of_unset_kind;
    EXPECT_EQ(copied.factor(), 0.3048);
    EXPECT_EQ(copied.type(), 2) << "copy keeps the target's kind";
    EXPECT_EQ(copied.name(), "foot");
    EXPECT_EQ(copied.alias(), "");
    EXPECT_EQ(copied.authority_code(), -1);

    unit_of_measure moved = unit_of_measure::degree();
    // The move takes from a separate copy, since it empties the name of its source but leaves the
    // factor.
    unit_of_measure source = feet_of_unset_kind;
    moved = std::move(source);
    EXPECT_EQ(moved.factor(), 0.3048);
    EXPECT_EQ(moved.type(), 0) << "move takes the type, even 0";
    EXPECT_EQ(moved.name(), "foot");
    EXPECT_EQ(source.name(), "");  // NOLINT: the moved-from state is specified
    EXPECT_EQ(source.factor(), 0.3048);

    // A known type is copied.
    unit_of_measure target = unit_of_measure::degree();
    target = unit_of_measure::meter();
    EXPECT_EQ(target.type(), 1);
    EXPECT_EQ(target.alias(), "m");
    EXPECT_EQ(target.item_authority(), authority("EPSG", 9001));

    unit_of_measure self = unit_of_measure::degree();
    const unit_of_measure& same = self;
    // Self-assignment through a reference: an operator that cleared its target before reading the
    // source would lose the name and alias here.
    self = same;
    EXPECT_EQ(self.name(), "degree");
    EXPECT_EQ(self.alias(), "\xC2\xB0");
    EXPECT_EQ(self.type(), 2);
    EXPECT_EQ(self.authority_code(), 9102);
}

TEST(UnitOfMeasure, EqualsComparesKindsAndFactors) {
    const double pi_180 = std::numbers::pi / 180;
    unit_of_measure angle_a(pi_180, 2);
    unit_of_measure angle_b(pi_180 + 1e-12, 2);
    struct Case {
        const char* what;
        unit_of_measure a, b;
        bool equal;
    };
    const Case cases[] = {
        {"meter / unset kind 1.0", unit_of_measure::meter(), unit_of_measure(1.0, 0), true},
        {"meter / unity", unit_of_measure::meter(), unit_of_measure::unity(), false},
        {"angles 1e-12 apart", angle_a, angle_b, true},
        {"angles 1e-10 apart", angle_a, unit_of_measure(pi_180 + 1e-10, 2), false},
        {"kind 10 is unset", unit_of_measure(1.0, 10), unit_of_measure::radian(), true},
        {"kinds 1 and 11 are two known kinds", unit_of_measure(1.0, 11), unit_of_measure::meter(), false},
        {"same kind, factors apart", unit_of_measure::meter(), unit_of_measure::foot(), false},
        {"names do not count", unit_of_measure::radian(), unit_of_measure(1.0, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.equals(c.b, factor_tolerance), c.equal);
        // Asked both ways round, because a rule that looked for an unset kind on one side only
        // would pass in one direction.
        EXPECT_EQ(c.b.equals(c.a, factor_tolerance), c.equal);
    }
}

}  // namespace
