/*
 * Checks Helmert transformations whose parameters change with time. A definition holds values at a
 * reference epoch and yearly rates, and derives the parameters in use as value + rate *
 * (evaluation epoch - reference epoch); its mode decides which epoch is used and what
 * set_coordinate_epoch changes. The tests cover that rule, then the operations that must treat
 * values, rates and parameters in use together: swapping direction, resetting, changing units and
 * cloning. After that come the rules for a whole list of definitions, and a comparison with PROJ
 * on published parameter sets. Tests that depend on the current date fix it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/Geocentric.h"
#include "tests/support/FixedDecimalYear.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// The date the suite pretends it is whenever the current date is read.
constexpr double kToday = 2025.5;

// Built on first use and then shared, so the unit does not depend on the order in which static
// objects of different source files are initialised.
const unit_of_measure& metre() {
    static const unit_of_measure u = unit_of_measure::meter();
    return u;
}
const unit_of_measure& arcsec() {
    static const unit_of_measure u = unit_of_measure::arcsecond();
    return u;
}
const unit_of_measure& ppm() {
    static const unit_of_measure u = unit_of_measure::part_per_million();
    return u;
}

// A seven-parameter definition with rates in metres, arc-seconds and ppm.
struct seven_set {
    vertex<double> t, r;
    double ds = 0.0;
    vertex<double> rate_t, rate_r;
    double rate_ds = 0.0;
};

// A coordinate epoch of 0 stands for none given. A position_vector of 1 selects Position Vector
// and 0 Coordinate Frame; form goes through unchanged and is read back as matrix_form.
transformation_matrix_epoch seven_with_rates(std::int32_t mode, double reference, double coordinate,
                                             const seven_set& s, std::int32_t position_vector, std::int32_t form) {
    return transformation_matrix_epoch(mode, reference, coordinate, s.t, s.r, s.ds, s.rate_t, s.rate_r, s.rate_ds,
                                       metre(), arcsec(), ppm(), position_vector, form);
}

// tx 0.01 m at the reference epoch, 0.001 m a year.
seven_set tx_only() {
    // Small round numbers make the epoch in use readable from the result: 2020 gives 0.01 + 10 *
    // 0.001 = 0.02, and 2000 gives exactly the opposite change and so 0.
    seven_set s;
    s.t = {0.01, 0, 0};
    s.rate_t = {0.001, 0, 0};
    return s;
}

// Every parameter and every rate non-zero.
seven_set full_set() {
    // No two translations, rotations or rates are equal, so a swapped axis shows. Over ten years
    // the rates matter: the scale goes from -0.00002 to -0.00002 + 10 * 0.00003 = 0.00028.
    seven_set s;
    s.t = {0.0016, 0.0019, 0.0024};
    s.r = {0.00012, -0.00034, 0.00056};
    s.ds = -0.00002;
    s.rate_t = {0.0003, -0.0001, -0.0002};
    s.rate_r = {0.00001, 0.00002, -0.00003};
    s.rate_ds = 0.00003;
    return s;
}

vertex<double> apply(const transform& t, const vertex<double>& p) {
    vertex<double> out{};
    t.apply(out, p);
    return out;
}

// A new transform is made on each call, so the result reflects the parameters in use at that
// moment, also after a change of epoch or direction.
vertex<double> apply(const transformation& d, const vertex<double>& p) {
    std::unique_ptr<transform> t;
    d.make_transform(t);
    return apply(*t, p);
}

void expect_near(const vertex<double>& a, const vertex<double>& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The seven parameters in use, in their units.
struct in_use {
    // Held by value, so a set taken before a change of epoch can be compared with the definition
    // afterwards.
    vertex<double> t, r;
    double ds;
};
in_use parameters(const transformation_matrix& m) { return {m.translations(), m.rotations(), m.scale_difference()}; }
// Compares exactly, without a tolerance, for cases where the same numbers must come back and not
// merely close ones.
void expect_same(const in_use& a, const in_use& b) {
    EXPECT_EQ(a.t, b.t);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.ds, b.ds);
}

// Marks a row that sets no epoch. Zero cannot serve, since setting epoch 0 is itself a case with
// effects of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The edge cases, read at a fixed date: each row builds a definition,
// optionally gives it a coordinate epoch as the coordinate manager does, and
// reads back its mode, epochs, tx in use and method.
TEST(TransformationMatrixEpoch, EpochModesAndMethods) {
    // Must exist before the rows are evaluated, as modes 1 and 2 may read the current date when no
    // coordinate epoch is given.
    const OrvTest::FixedDecimalYear today(kToday);
    struct Row {
        const char* what;
        std::function<transformation_matrix_epoch()> make;
        double set_epoch;  // NaN: none
        // The expected answer of set_coordinate_epoch: whether the definition accepted the epoch.
        bool changed;
        std::int32_t mode;
        double reference, coordinate, evaluation;
        double tx;
        std::int32_t code;
        const char* name;
    };
    const seven_set tx = tx_only();
    // This constructor takes no coordinate epoch and no rates; the third vector is the evaluation
    // point that the ten-parameter form adds.
    auto specific_ten = [] {
        return transformation_matrix_epoch(3, 2005.0, {0.01, 0, 0}, {}, {1, 2, 3}, 0.0, metre(), arcsec(), ppm(), 1, 0);
    };
    // Returns a maker that sets the type only after construction, because the constructor picks it
    // from the parameters given. The inner lambda captures by copy, so it stays valid when this
    // call has returned.
    auto variant = [tx](std::int32_t mode, double coordinate, std::int32_t v) {
        return [=] {
            auto m = seven_with_rates(mode, 2010.0, coordinate, tx, 0, 1);
            m.set_variant(v, false);
            return m;
        };
    };
    // Mode 1 evaluates at the coordinate epoch, or today without one; mode 2 evaluates today, 0.01
    // + 15.5 * 0.001 = 0.0255. Mode 3 keeps its parameters and moves its reference epoch instead,
    // so all three epochs end up equal. Setting 0 turns mode 1 into 2, and a real epoch turns 2
    // into 1. With reference epoch 0 the rates are not applied; taken literally, 2020 years would
    // give 2.03. The method codes follow the same split: a mode 1 definition lacking one of its
    // epochs answers with the plain code.
    const Row rows[] = {
        {"mode 1 at 2020, Coordinate Frame", [&] { return seven_with_rates(1, 2010.0, 2020.0, tx, 0, 1); }, kNaN, false,
         1, 2010.0, 2020.0, 2020.0, 0.02, 1056, "Coordinate Frame"},
        {"mode 1 at the reference epoch, Position Vector", [&] { return seven_with_rates(1, 2010.0, 2010.0, tx, 1, 1); },
         kNaN, false, 1, 2010.0, 2010.0, 2010.0, 0.01, 1053, "Position Vector"},
        {"mode 1 moved from 2010 to 2020", [&] { return seven_with_rates(1, 2010.0, 2010.0, tx, 0, 1); }, 2020.0, true, 1,
         2010.0, 2020.0, 2020.0, 0.02, 1056, "Coordinate Frame"},
        {"mode 3 at 2005 moved to 2015 keeps its parameters",
         [&] { return seven_with_rates(3, 2005.0, 2012.0, tx, 1, 1); }, 2015.0, true, 3, 2015.0, 2015.0, 2015.0, 0.01,
         1065, "Position Vector"},
        {"mode 3 at 2005, Coordinate Frame", [&] { return seven_with_rates(3, 2005.0, 0.0, tx, 0, 1); }, kNaN, false, 3,
         2005.0, 2005.0, 2005.0, 0.01, 1066, "Coordinate Frame"},
        {"mode 3 ten-parameter form", specific_ten, kNaN, false, 3, 2005.0, 2005.0, 2005.0, 0.01, 0, "Position Vector"},
        {"mode 1 without a coordinate epoch reads today", [&] { return seven_with_rates(1, 2010.0, 0.0, tx, 0, 1); },
         kNaN, false, 1, 2010.0, 0.0, kToday, 0.01 + 0.001 * (kToday - 2010.0), 1032, "Coordinate Frame"},
        {"the same, Position Vector", [&] { return seven_with_rates(1, 2010.0, 0.0, tx, 1, 1); }, kNaN, false, 1, 2010.0,
         0.0, kToday, 0.01 + 0.001 * (kToday - 2010.0), 1033, "Position Vector"},
        {"mode 2 reads today", [&] { return seven_with_rates(2, 2010.0, 0.0, tx, 0, 1); }, kNaN, false, 2, 2010.0, 0.0,
         kToday, 0.01 + 0.001 * (kToday - 2010.0), 1056, "Coordinate Frame"},
        {"coordinate epoch 0 switches mode 1 to mode 2", [&] { return seven_with_rates(1, 2010.0, 2020.0, tx, 0, 1); },
         0.0, true, 2, 2010.0, 0.0, kToday, 0.01 + 0.001 * (kToday - 2010.0), 1056, "Coordinate Frame"},
        {"an epoch switches mode 2 to mode 1", [&] { return seven_with_rates(2, 2010.0, 0.0, tx, 0, 1); }, 2000.0, true,
         1, 2010.0, 2000.0, 2000.0, 0.0, 1056, "Coordinate Frame"},
        {"reference epoch 0 ignores the epoch", [&] { return seven_with_rates(1, 0.0, 2020.0, tx, 0, 1); }, 2030.0, false,
         1, 0.0, 2020.0, 2020.0, 0.01, 1032, "Coordinate Frame"},
        {"reference epoch 0 ignores epoch 0", [&] { return seven_with_rates(1, 0.0, 2020.0, tx, 0, 1); }, 0.0, false, 1,
         0.0, 2020.0, 2020.0, 0.01, 1032, "Coordinate Frame"},
        {"mode 0 ignores the epoch", [&] { return seven_with_rates(0, 2010.0, 2020.0, tx, 0, 1); }, 2030.0, false, 0,
         2010.0, 2020.0, 2020.0, 0.01, 1032, "Coordinate Frame"},
        {"mode 0 without epochs", [&] { return seven_with_rates(0, 2010.0, 0.0, tx, 0, 1); }, kNaN, false, 0, 2010.0,
         0.0, 0.0, 0.01, 1032, "Coordinate Frame"},
        {"time-dependent translations", variant(1, 2020.0, 1), kNaN, false, 1, 2010.0, 2020.0, 2020.0, 0.02, 0,
         "Geocentric Translations"},
        {"time-dependent identity", variant(1, 2020.0, 0), kNaN, false, 1, 2010.0, 2020.0, 2020.0, 0.02, 0, "Identity"},
        {"time-dependent unknown type", variant(1, 2020.0, 4), kNaN, false, 1, 2010.0, 2020.0, 2020.0, 0.02, -1,
         "unknown transformation"},
        {"time-specific unknown type", variant(3, 0.0, 9281), kNaN, false, 3, 2010.0, 2010.0, 2010.0, 0.01, -1,
         "unknown transformation"},
        {"not time-dependent: the plain answers", variant(0, 2020.0, 9281), kNaN, false, 0, 2010.0, 2020.0, 2020.0, 0.01,
         1032, "Coordinate Frame"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        transformation_matrix_epoch m = r.make();
        // The NaN test needs isnan, because NaN compares unequal to itself as well.
        if (!std::isnan(r.set_epoch)) {
            EXPECT_EQ(m.set_coordinate_epoch(r.set_epoch), r.changed);
        }
        EXPECT_EQ(m.epoch_mode(), r.mode);
        EXPECT_EQ(m.reference_epoch(), r.reference);
        EXPECT_EQ(m.coordinate_epoch(), r.coordinate);
        EXPECT_EQ(m.evaluation_epoch(), r.evaluation);
        // The sum with the rate is rounded, so it gets a tolerance; the reference value on the
        // next line is only stored and has to match exactly.
        EXPECT_NEAR(m.translations().x, r.tx, 1e-15);
        EXPECT_EQ(m.translation_at_reference().x, 0.01) << "the reference value stays";
        EXPECT_EQ(m.method_code(), r.code);
        EXPECT_EQ(m.method_name(), r.name);
        // True for each row, mode 0 included: the answer belongs to the type and does not depend
        // on whether the rates are applied.
        EXPECT_TRUE(m.is_time_dependent());
    }
}

TEST(TransformationMatrixEpoch, RecordConstructorsGiveTheirTypesAndRates) {
    const OrvTest::FixedDecimalYear today(kToday);
    const seven_set s = full_set();
    // Neither this constructor nor the next one takes a coordinate epoch or rates, so evaluation
    // falls to today while the parameters stay at their reference values.
    const transformation_matrix_epoch seven(1, 2010.0, s.t, s.r, s.ds, metre(), arcsec(), ppm(), 1, 1);
    const transformation_matrix_epoch ten(1, 2010.0, s.t, s.r, {10, 20, 30}, s.ds, metre(), arcsec(), ppm(), 1, 2);
    const transformation_matrix_epoch seven_rates = seven_with_rates(1, 2010.0, 2012.0, s, 1, 0);
    const transformation_matrix_epoch ten_rates(1, 2010.0, 2012.0, s.t, s.r, {10, 20, 30}, s.ds, s.rate_t, s.rate_r,
                                                s.rate_ds, metre(), arcsec(), ppm(), 0, 1);
    struct Row {
        const char* what;
        // A reference, so the definitions above must outlive the table; they are declared before
        // it in the same scope.
        const transformation_matrix_epoch& m;
        std::int32_t variant;
        vertex<double> point;
        bool rates;
        double evaluation;
        std::int32_t form;
    };
    const Row rows[] = {
        {"seven", seven, 2, {}, false, kToday, 1},
        {"ten", ten, 3, {10, 20, 30}, false, kToday, 2},
        {"seven with rates", seven_rates, 2, {}, true, 2012.0, 0},
        {"ten with rates", ten_rates, 3, {10, 20, 30}, true, 2012.0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.m.variant(), r.variant);
        // The seven-parameter forms have no evaluation point of their own and report zeros.
        EXPECT_EQ(r.m.evaluation_point(), r.point);
        EXPECT_EQ(r.m.matrix_form(), r.form);
        EXPECT_EQ(r.m.translation_at_reference(), s.t);
        EXPECT_EQ(r.m.rotation_at_reference(), s.r);
        EXPECT_EQ(r.m.scale_at_reference(), s.ds);
        EXPECT_EQ(r.m.translation_rate(), r.rates ? s.rate_t : vertex<double>{});
        EXPECT_EQ(r.m.rotation_rate(), r.rates ? s.rate_r : vertex<double>{});
        EXPECT_EQ(r.m.scale_rate(), r.rates ? s.rate_ds : 0.0);
        EXPECT_EQ(r.m.evaluation_epoch(), r.evaluation);
        // With rates the epoch is 2012, so dt is 2 and the y translation becomes 0.0019 - 2 *
        // 0.0001 = 0.0017. Without rates dt is 15.5, but the rate of 0 leaves 0.0019.
        const double dt = r.evaluation - 2010.0;
        const double rate = r.rates ? s.rate_t.y : 0.0;
        EXPECT_NEAR(r.m.translations().y, s.t.y + rate * dt, 1e-15);
        EXPECT_EQ(r.m.transformation_class(), 1);
        EXPECT_EQ(r.m.coordinate_kind(), 0x1011);

        std::unique_ptr<transformation> copy;
        r.m.clone(copy);
        // The clone must keep its derived type: a copy reduced to the plain matrix would have the
        // right parameters today but could not follow a later epoch.
        const auto* same = dynamic_cast<const transformation_matrix_epoch*>(copy.get());
        ASSERT_NE(same, nullptr);
        EXPECT_NE(dynamic_cast<const epoch_item*>(copy.get()), nullptr) << "recognised by its marker";
        EXPECT_EQ(same->translation_rate(), r.m.translation_rate());
        EXPECT_EQ(same->evaluation_epoch(), r.m.evaluation_epoch());
        expect_same(parameters(*same), parameters(r.m));
    }
    // A negative angle factor marks Position Vector here as in the base.
    const transformation_matrix_epoch negative(1, 2010.0, s.t, s.r, s.ds, metre(),
                                               unit_of_measure(-4.84813681109536e-06, 2), ppm(), 0, 1);
    // The definition was given 0 for position_vector, yet the negative factor wins and the
    // convention reads 1.
    EXPECT_EQ(negative.rotation_convention(), 1);
    EXPECT_EQ(negative.method_code(), 1033) << "without a coordinate epoch the plain code";
}

// A return to the reference epoch gives the reference values again, and a
// repeated update at the same epoch keeps what swap_direction left.
TEST(TransformationMatrixEpoch, ParametersFollowTheEpochBothWays) {
    const seven_set s = full_set();
    // Reference and coordinate epoch are equal, so dt is 0 and the parameters in use start out as
    // the reference values.
    transformation_matrix_epoch m = seven_with_rates(1, 2010.0, 2010.0, s, 1, 1);
    const in_use reference = parameters(m);
    EXPECT_EQ(reference.t, s.t);

    ASSERT_TRUE(m.set_coordinate_epoch(2020.0));
    const in_use at_2020 = parameters(m);
    // Ten years at -0.00003 take the z rotation from 0.00056 to 0.00026.
    EXPECT_NEAR(at_2020.r.z, s.r.z + 10 * s.rate_r.z, 1e-18);
    EXPECT_NEAR(at_2020.ds, s.ds + 10 * s.rate_ds, 1e-18);

    ASSERT_TRUE(m.set_coordinate_epoch(2010.0));
    // Exact equality holds because the parameters are computed from the stored reference values
    // each time; stepping back from the 2020 values would leave rounding errors.
    expect_same(parameters(m), reference);

    // The exact inverse at 2020 stays while the epoch does.
    ASSERT_TRUE(m.set_coordinate_epoch(2020.0));
    // A matrix without epochs, loaded with the 2020 parameters, serves as the model: after both
    // are swapped, the numbers must agree exactly.
    transformation_matrix plain(at_2020.t.x, at_2020.t.y, at_2020.t.z, at_2020.r.x, at_2020.r.y, at_2020.r.z,
                                at_2020.ds, metre(), arcsec(), ppm(), 1, 1);
    plain.swap_direction();
    m.swap_direction();
    expect_same(parameters(m), parameters(plain));
    // The epoch is accepted although it is the current one, but nothing is evaluated again. An
    // evaluation here would replace the exact inverse with the negated parameters, which differ
    // from it in the higher-order terms.
    ASSERT_TRUE(m.set_coordinate_epoch(2020.0));
    expect_same(parameters(m), parameters(plain));
    m.update_parameters();
    expect_same(parameters(m), parameters(plain));

    // Another epoch evaluates the negated values and rates: to first order
    // the reverse transformation there.
    ASSERT_TRUE(m.set_coordinate_epoch(2021.0));
    // The new epoch gives dt = 11, so the x translation is -(0.0016 + 11 * 0.0003) = -0.0049,
    // worked out from the negated values and no longer from the exact inverse.
    EXPECT_NEAR(m.translations().x, -(s.t.x + 11 * s.rate_t.x), 1e-15);
    EXPECT_NEAR(m.rotations().y, -(s.r.y + 11 * s.rate_r.y), 1e-15);
    EXPECT_NEAR(m.scale_difference(), -(s.ds + 11 * s.rate_ds), 1e-15);
}

TEST(TransformationMatrixEpoch, SwapDirectionInvertsInUseAndNegatesReferencesAndRates) {
    const seven_set s = full_set();
    transformation_matrix_epoch m = seven_with_rates(1, 2000.0, 2015.0, s, 0, 0);
    // Different source and target heights, so that the swap further down is visible.
    m.set_heights(0, 43);
    const vertex<double> p{3657660.66, 255768.55, 5201382.11};
    // Computed before the swap, since the same object serves for both directions.
    const vertex<double> there = apply(m, p);
    m.swap_direction();
    // Only the parameters in use are inverted exactly, which the round trip tests at the epoch
    // 2015; the references and rates below are simply negated.
    expect_near(apply(m, there), p, 1e-6);
    EXPECT_EQ(m.translation_at_reference(), (vertex<double>{-s.t.x, -s.t.y, -s.t.z}));
    EXPECT_EQ(m.rotation_at_reference(), (vertex<double>{-s.r.x, -s.r.y, -s.r.z}));
    EXPECT_EQ(m.scale_at_reference(), -s.ds);
    EXPECT_EQ(m.translation_rate(), (vertex<double>{-s.rate_t.x, -s.rate_t.y, -s.rate_t.z}));
    EXPECT_EQ(m.rotation_rate(), (vertex<double>{-s.rate_r.x, -s.rate_r.y, -s.rate_r.z}));
    EXPECT_EQ(m.scale_rate(), -s.rate_ds);
    double src = 0, tgt = 0;
    // The heights belong to the two sides and change places with the direction, from 0 and 43 to
    // 43 and 0.
    EXPECT_TRUE(m.heights(src, tgt));
    EXPECT_EQ(src, 43.0);
    EXPECT_EQ(tgt, 0.0);
    // The swap leaves the time settings alone: the definition still evaluates at the same epoch in
    // the same mode.
    EXPECT_EQ(m.epoch_mode(), 1);
    EXPECT_EQ(m.coordinate_epoch(), 2015.0);
}

TEST(TransformationMatrixEpoch, ResetClearsValuesAndRatesButKeepsModeAndEpochs) {
    transformation_matrix_epoch m = seven_with_rates(1, 2010.0, 2020.0, full_set(), 1, 1);
    m.reset();
    // Type 0 is the identity; together with the zero values it makes the definition null, while
    // the settings for time survive.
    EXPECT_EQ(m.variant(), 0);
    EXPECT_TRUE(m.is_null());
    EXPECT_EQ(m.translation_at_reference(), vertex<double>{});
    EXPECT_EQ(m.rotation_at_reference(), vertex<double>{});
    EXPECT_EQ(m.scale_at_reference(), 0.0);
    EXPECT_EQ(m.translation_rate(), vertex<double>{});
    EXPECT_EQ(m.rotation_rate(), vertex<double>{});
    EXPECT_EQ(m.scale_rate(), 0.0);
    EXPECT_EQ(m.epoch_mode(), 1);
    EXPECT_EQ(m.reference_epoch(), 2010.0);
    EXPECT_EQ(m.coordinate_epoch(), 2020.0);
    EXPECT_EQ(m.evaluation_epoch(), 2020.0);
    // The epoch is still accepted, as mode and reference epoch are intact, but zero values with
    // zero rates stay zero at 2030.
    ASSERT_TRUE(m.set_coordinate_epoch(2030.0));
    EXPECT_TRUE(m.is_null()) << "nothing is left to move";
    std::unique_ptr<transform> t;
    m.make_transform(t);
    EXPECT_NE(dynamic_cast<const identity*>(t.get()), nullptr);
}

// A unit change keeps the physical size of the reference values and rates
// too: the transformation at any later epoch stays the same.
TEST(TransformationMatrixEpoch, UnitSettersRescaleReferencesAndRates) {
    const seven_set s = full_set();
    const vertex<double> p{-2694892.0, -4297418.0, 3854579.0};
    struct Row {
        const char* what;
        std::function<void(transformation_matrix_epoch&)> change;
        // A stored number is multiplied by this ratio so that its physical size stays the same:
        // -0.00002 ppm becomes -0.02 parts per billion with the ratio 1000, and 0.0016 m becomes
        // about 0.00525 foot with 1 / 0.3048.
        double length, angle, scale;  // old factor / new factor per unit
    };
    const Row rows[] = {
        {"foot", [](transformation_matrix_epoch& m) { m.set_linear_unit("foot", 0.3048); }, 1 / 0.3048, 1, 1},
        {"millimetre", [](transformation_matrix_epoch& m) { m.set_linear_unit(unit_of_measure::millimeter()); }, 1000, 1,
         1},
        {"radian", [](transformation_matrix_epoch& m) { m.set_angular_unit("radian", 1.0); }, 1, 4.84813681109536e-06, 1},
        {"unity", [](transformation_matrix_epoch& m) { m.set_scale_unit(unit_of_measure::unity()); }, 1, 1, 1e-6},
        {"parts per billion", [](transformation_matrix_epoch& m) { m.set_scale_unit(unit_of_measure::part_per_billion()); },
         1, 1, 1000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        transformation_matrix_epoch original = seven_with_rates(1, 2010.0, 2012.0, s, 1, 1);
        // Copied before the change, so both start from the same state and differ only in the unit.
        transformation_matrix_epoch changed = original;
        r.change(changed);
        // The tolerance is scaled with the ratio, as the stored numbers and their rounding errors
        // grow or shrink by it.
        EXPECT_NEAR(changed.translation_at_reference().x, s.t.x * r.length, 1e-15 * r.length);
        EXPECT_NEAR(changed.translation_rate().z, s.rate_t.z * r.length, 1e-15 * r.length);
        EXPECT_NEAR(changed.rotation_at_reference().y, s.r.y * r.angle, 1e-15 * r.angle);
        EXPECT_NEAR(changed.rotation_rate().x, s.rate_r.x * r.angle, 1e-15 * r.angle);
        EXPECT_NEAR(changed.scale_at_reference(), s.ds * r.scale, 1e-15 * r.scale);
        EXPECT_NEAR(changed.scale_rate(), s.rate_ds * r.scale, 1e-15 * r.scale);
        // The first epoch is the current one, the others lie after and before the reference epoch,
        // so dt is also tested as negative, -15 for 1995. Rates left in the old unit would show
        // here even if the references were converted.
        for (double epoch : {2012.0, 2031.0, 1995.0}) {
            original.set_coordinate_epoch(epoch);
            changed.set_coordinate_epoch(epoch);
            // Compares moved points and not parameters, because the two definitions hold different
            // numbers for the same transformation.
            expect_near(apply(changed, p), apply(original, p), 1e-8);
        }
    }
}

// The coordinate manager's rules over its list of definitions.
TEST(TransformationMatrixEpoch, CoordinateManagerRulesOverDefinitions) {
    const OrvTest::FixedDecimalYear today(kToday);
    const seven_set tx = tx_only();
    std::vector<std::unique_ptr<transformation>> held;
    // Index 0 is a plain matrix without epochs, which the rules must pass over.
    held.push_back(std::make_unique<transformation_matrix>(1, 2, 3, metre()));
    held.push_back(std::make_unique<transformation_matrix_epoch>(seven_with_rates(1, 2010.0, 2015.0, tx, 0, 1)));
    held.push_back(std::make_unique<transformation_matrix_epoch>(seven_with_rates(3, 2005.0, 0.0, tx, 1, 1)));
    held.push_back(std::make_unique<transformation_matrix_epoch>(seven_with_rates(0, 2010.0, 2015.0, tx, 0, 1)));
    held.push_back(std::make_unique<transformation_matrix_epoch>(seven_with_rates(1, 0.0, 2015.0, tx, 0, 1)));
    held.push_back(std::make_unique<transformation_matrix_epoch>(seven_with_rates(2, 2010.0, 0.0, tx, 0, 1)));
    std::vector<transformation_definition> definitions(held.size() + 1);  // the last holds none
    // The owning list lives until the end of the test, so the pointers handed over here remain
    // valid throughout.
    for (std::size_t i = 0; i < held.size(); ++i) definitions[i].set_transformation(held[i].get());
    // Gives null for the plain matrix and for the entry without a transformation, so the loop
    // below skips those rows before using it.
    auto at = [&](std::size_t i) { return dynamic_cast<const transformation_matrix_epoch*>(definitions[i].transformation()); };

    EXPECT_EQ(coordinate_epoch(definitions, 1), 2015.0);
    EXPECT_EQ(coordinate_epoch(definitions, 5), 0.0) << "mode 2";

    // The result counts the definitions that took the epoch: index 1 in mode 1, index 2 in mode 3
    // and index 5 in mode 2. Mode 0 at index 3 and the reference epoch 0 at index 4 refuse it.
    EXPECT_EQ(set_coordinate_epoch(definitions, 2020.0), 3);
    struct Row {
        std::size_t index;
        double epoch;  // read back by the manager
        // -1 marks a row without a time-dependent definition; its tx is not looked at.
        std::int32_t mode;
        double tx;
    };
    // The manager reports an epoch only for definitions in mode 1 with a reference epoch, so index
    // 2 reads 0 although it was moved. Index 6 holds no transformation, and 7 and 1000 lie past
    // the end of the list; these read 0 as well and do not fail.
    for (const Row& r : {Row{0, 0.0, -1, 1.0}, Row{1, 2020.0, 1, 0.02}, Row{2, 0.0, 3, 0.01}, Row{3, 0.0, 0, 0.01},
                         Row{4, 0.0, 1, 0.01}, Row{5, 2020.0, 1, 0.02}, Row{6, 0.0, -1, 0.0}, Row{7, 0.0, -1, 0.0},
                         Row{1000, 0.0, -1, 0.0}}) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(coordinate_epoch(definitions, r.index), r.epoch);
        if (r.mode < 0) continue;
        EXPECT_EQ(at(r.index)->epoch_mode(), r.mode);
        EXPECT_NEAR(at(r.index)->translations().x, r.tx, 1e-15);
    }
    // In mode 3 the epoch handed in replaces the reference epoch, while tx stays at 0.01.
    EXPECT_EQ(at(2)->reference_epoch(), 2020.0);

    // Zero is taken by the same three: indexes 1 and 5 fall back to mode 2 and evaluate today, and
    // index 2 stores the 0 as its reference epoch.
    EXPECT_EQ(set_coordinate_epoch(definitions, 0.0), 3);
    EXPECT_EQ(at(1)->epoch_mode(), 2);
    EXPECT_EQ(at(1)->evaluation_epoch(), kToday);
    EXPECT_NEAR(at(1)->translations().x, 0.01 + 0.001 * (kToday - 2010.0), 1e-15);
    EXPECT_EQ(coordinate_epoch(definitions, 1), 0.0);
    EXPECT_EQ(at(2)->reference_epoch(), 0.0) << "a time-specific definition takes the epoch as it comes";
    // With its reference epoch now 0, index 2 refuses further epochs, so only 1 and 5 are counted.
    EXPECT_EQ(set_coordinate_epoch(definitions, 2021.0), 2) << "and is then left alone";
}

// ---------------------------------------------------------------- PROJ oracle

std::string number(double v) {
    // Seventeen significant digits bring a double back unchanged when it is read again, so PROJ
    // works on the same input; the longest such text is 24 characters and fits the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// One "+proj=helmert" line of a PROJ init file.
struct proj_set {
    std::string name;
    std::string definition;  // the line after the name
    // Holds only the keys present on the line; the reader of a set decides what a missing one
    // means.
    std::map<std::string, double> values;
};

// The time-dependent sets of a PROJ init file: lines with "+t_epoch" whose
// every word is a known "+key=value". Lines left out are named in rejected.
std::vector<proj_set> read_time_dependent_sets(const std::filesystem::path& file, std::vector<std::string>& rejected) {
    // A key outside this list rejects the whole line, so a parameter that would be ignored here
    // but used by PROJ cannot go unnoticed.
    static const char* const keys[] = {"x", "y", "z", "rx", "ry", "rz", "s", "dx", "dy", "dz", "drx", "dry", "drz",
                                       "ds", "t_epoch"};
    std::vector<proj_set> sets;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Comments, blank lines and sets without a reference epoch are passed over silently; they
        // do not count as rejected.
        if (line.empty() || line[0] != '<' || line.find("+t_epoch") == std::string::npos) continue;
        const std::size_t close = line.find('>');
        // For a line "<NAME> +proj=helmert +x=1.6" the name is the text between the brackets and
        // the definition is the rest, which is later handed to PROJ as it stands.
        proj_set set{line.substr(1, close - 1), line.substr(close + 1), {}};
        std::istringstream words(set.definition);
        std::string word;
        bool known = true;
        while (words >> word) {
            const std::size_t eq = word.find('=');
            // A word without a plus sign or an equals sign has no key to look up, so the line is
            // marked and the remaining words are still read.
            if (word[0] != '+' || eq == std::string::npos) {
                known = false;
                continue;
            }
            const std::string key = word.substr(1, eq - 1), value = word.substr(eq + 1);
            if (key == "proj") {
                // Combined with the earlier result, so a good word cannot clear the mark left by a
                // bad one.
                known = known && value == "helmert";
            } else if (key == "convention") {
                // The comparison builds its definitions as Position Vector, so lines with another
                // convention are left out.
                known = known && value == "position_vector";
            } else if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys)) {
                set.values[key] = std::strtod(value.c_str(), nullptr);
            } else {
                known = false;
            }
        }
        if (known)
            sets.push_back(std::move(set));
        else
            rejected.push_back(file.filename().string() + ":" + set.name);
    }
    return sets;
}

std::filesystem::path proj_data_folder() {
    // PROJ_DATA is asked first; a variable that is set but empty counts as not set, and the usual
    // system folder is the last resort.
    for (const char* variable : {"PROJ_DATA", "PROJ_LIB"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return "/usr/share/proj";
}

// proj-data's ITRF2008 and ITRF2014 parameter sets evaluated by PROJ's
// helmert with rates on 4-D input: the small-angle form against the plain
// strings, the exact form against the same strings with "+exact".
TEST(TransformationMatrixEpochProj, ItrfParameterSetsAtTheirEpochs) {
    if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (Debian package proj-bin)");
    const std::filesystem::path folder = proj_data_folder();
    std::vector<proj_set> sets;
    std::vector<std::string> rejected;
    // Both files must be present; with only one of them the expected number of sets below would
    // not fit.
    for (const char* file : {"ITRF2008", "ITRF2014"}) {
        if (!std::filesystem::exists(folder / file))
            return OrvTest::SkipOrFailUnderCi("no " + (folder / file).string() + " (Debian package proj-data)");
        for (proj_set& s : read_time_dependent_sets(folder / file, rejected)) sets.push_back(std::move(s));
    }
    EXPECT_EQ(rejected, std::vector<std::string>{"ITRF2014:ITRF97"}) << "only the misspelt line is left out";
    // Guards the parser: if it began to drop lines, the loop would compare less and still pass.
    ASSERT_EQ(sets.size(), 22u);

    // A fixed seed repeats the same points on each run with the same standard library, so a
    // failing index can be looked at again.
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const geographic_to_geocentric surface(datum_ellipsoid::wgs_84());
    for (const proj_set& set : sets) {
        SCOPED_TRACE(set.name + ":" + set.definition);
        auto value = [&](const char* key) {
            const auto found = set.values.find(key);
            // Files leave out parameters that are zero, so a missing key is read as 0.
            return found == set.values.end() ? 0.0 : found->second;
        };
        const double t0 = value("t_epoch");
        seven_set s;
        s.t = {value("x"), value("y"), value("z")};
        s.r = {value("rx"), value("ry"), value("rz")};
        s.ds = value("s");
        s.rate_t = {value("dx"), value("dy"), value("dz")};
        s.rate_r = {value("drx"), value("dry"), value("drz")};
        s.rate_ds = value("ds");

        std::vector<vertex<double>> points;
        // The first three points are tied to the ends of the twenty-year span and to the reference
        // epoch itself, where the rates must have no effect.
        std::vector<double> epochs{t0 - 10.0, t0 + 10.0, t0};
        for (int i = 0; i < 20; ++i) {
            // Longitude covers the full circle, latitude pole to pole, and the height runs from
            // -100 to 10100 m.
            const vertex<double> llh{unit(random) * std::numbers::pi, unit(random) * std::numbers::pi / 2,
                                     5000.0 + 5100.0 * unit(random)};
            points.push_back(apply(surface, llh));
            // Adds an epoch only once the three fixed ones are used up: the fourth point brings
            // the fourth epoch, so both lists end at 20 entries.
            if (epochs.size() < points.size()) epochs.push_back(t0 + 10.0 * unit(random));
        }
        std::string input;
        // Each line has four columns, x, y, z and the time, as PROJ needs the epoch per point to
        // apply the rates.
        for (std::size_t i = 0; i < points.size(); ++i)
            input += number(points[i].x) + " " + number(points[i].y) + " " + number(points[i].z) + " " +
                     number(epochs[i]) + "\n";

        // Form 1 is compared with PROJ's default small-angle rotation and form 0 with its exact
        // one; crossing them would compare different formulas.
        for (const std::int32_t form : {1, 0}) {
            SCOPED_TRACE(form == 1 ? "helmert_ra" : "affine_zyx, +exact");
            // Nine decimals round the output by at most 5e-10 m, far below the tolerance of 1e-6
            // m.
            const std::string command = "cct -d 9 " + set.definition + (form == 0 ? " +exact" : "");
            const auto expected = OrvTest::RunToolOnLines(command, input);
            // Stops the test here when the tool printed fewer lines, because the loop below
            // indexes both lists with the same number.
            ASSERT_EQ(expected.size(), points.size()) << command;
            // One definition is taken through all the epochs, so the run also shows that moving
            // from epoch to epoch leaves nothing behind. It starts at the first of them, t0 - 10.
            transformation_matrix_epoch ours = seven_with_rates(1, t0, t0 - 10.0, s, 1, form);
            for (std::size_t i = 0; i < points.size(); ++i) {
                ASSERT_GE(expected[i].size(), 3u);
                // Must come before apply, which builds its transform from the parameters in use at
                // that moment.
                ASSERT_TRUE(ours.set_coordinate_epoch(epochs[i]));
                const vertex<double> out = apply(ours, points[i]);
                EXPECT_NEAR(out.x, expected[i][0], 1e-6) << i << " at " << epochs[i];
                EXPECT_NEAR(out.y, expected[i][1], 1e-6) << i << " at " << epochs[i];
                EXPECT_NEAR(out.z, expected[i][2], 1e-6) << i << " at " << epochs[i];
            }
        }
    }
}

}  // namespace
