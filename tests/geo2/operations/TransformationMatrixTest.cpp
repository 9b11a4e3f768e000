/*
 * Checks parameter items, definitions and operations against expected values written in the tests,
 * with no outside program. The tests build up in layers: single parameters of an item first, then
 * a definition that holds a copy of an item, then the matrix record that yields an affine or
 * identity transform, and last the operation that runs it. Small helpers turn a record into a
 * transform and apply it to a point. State matters mainly in the operation, which keeps its last
 * source and result pair, so the order of forward and reverse calls decides what is computed and
 * what is reused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/operations/Affine.h"
#include "geo2/operations/AffineCompositions.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationMatrixOperation.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using pid = transformation_parameter_id_t;

// Radians in one arc-second, pi / 648000. The reversal test needs it because records hold
// arc-seconds while reverse_helmert works in radians.
constexpr double arcsec = 4.84813681109536e-06;

// Records which parameters notified.
class recording_item : public null_transformation {
public:
    recording_item() : null_transformation(0x1011) {}
    // Just stores the id, so an empty list after a setter call proves that the setter stayed
    // silent.
    void parameter_changed(pid id) override { notified.push_back(static_cast<int>(id)); }
    std::vector<int> notified;
};

// Returns by value, so one transform can be applied to the result of another in a single
// expression, as the round-trip tests do.
vertex<double> apply(const transform& t, const vertex<double>& p) {
    vertex<double> out{};
    t.apply(out, p);
    return out;
}

// The caller owns the result. Callers dereference it unchecked, so the definition must yield a
// transform; one whose seven parameters are zero still does, namely an identity.
std::unique_ptr<transform> transform_of(const transformation& t) {
    std::unique_ptr<transform> out;
    t.make_transform(out);
    return out;
}

// The tolerance holds for each axis by itself, not for the distance between the points; a
// tolerance of 0.0 demands equal coordinates.
void expect_near(const vertex<double>& a, const vertex<double>& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Translations are in metres, rotations in arc-seconds and the scale difference in parts per
// million. Convention 0 is Coordinate Frame and 1 Position Vector; form 0 is exact, 1 small-angle
// and 2 the combined matrix. Neighbouring arguments share a type, so a swapped pair compiles
// without a warning.
transformation_matrix seven(double tx, double ty, double tz, double rx, double ry, double rz, double ppm,
                            std::int32_t convention, std::int32_t form) {
    return transformation_matrix(tx, ty, tz, rx, ry, rz, ppm, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), convention,
                                 form);
}

// Every id: its kind, the text of a fresh item, whether it is set before
// and after its setter, and whether the setter notified.
TEST(TransformationItem, ParameterTable) {
    struct row {
        int id;
        int kind;
        const char* fresh_text;  // null: not compared
        bool set_before;
        bool set_after;
        bool notifies;
    };
    // Just the two ellipsoids, ids 6 and 8, expect a notification. Ids 7, 9 and 25 have no
    // parameter behind them and read as unknown.
    const row rows[] = {
        {0, 0, "", false, false, false},        {1, 0, "0", false, false, false},
        {2, 0, "", false, false, false},        {3, 0, nullptr, false, false, false},
        {4, 0, "", false, false, false},        {5, 0, nullptr, false, false, false},
        {6, 0, nullptr, true, true, true},      {7, 0, "unknown parameter", false, false, false},
        {8, 0, nullptr, true, true, true},      {9, 0, "unknown parameter", false, false, false},
        {10, 0, "0", false, true, false},       {11, 0, nullptr, true, true, false},
        {12, 2, "0.0000", false, true, false},  {13, 2, "0.0000", false, true, false},
        {14, 1, "0.0000", false, true, false},  {15, 3, "1.000000000000000", false, true, false},
        {16, 0, nullptr, false, false, false},  {17, 0, nullptr, false, false, false},
        {18, 0, nullptr, false, false, false},  {19, 0, nullptr, false, false, false},
        {20, 0, nullptr, false, false, false},  {21, 0, nullptr, false, false, false},
        {22, 1, "0.0000", false, true, false},  {23, 0, "0", false, true, false},
        {24, 0, "0", false, true, false},       {25, 0, "unknown parameter", false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        // A fresh item for each row, so neither a value nor a notification carries over from the
        // row before.
        recording_item t;
        const pid id{r.id};
        EXPECT_EQ(t.kind(id), r.kind);
        if (r.fresh_text) {
            EXPECT_EQ(t.text(id), r.fresh_text);
        }
        // The unit ids 16 to 21 are left out here and after the setters, since their state depends
        // on a name and a factor together; their false columns are not compared.
        // UnitParametersAreSetByNameAndFactor covers them.
        if (r.id < 16 || r.id > 21) {
            EXPECT_EQ(t.is_set(id), r.set_before);
        }
        // Ids without a case call no setter, so their set_after column repeats set_before.
        switch (r.id) {
            case 6: t.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), true); break;
            case 8: t.set_target_ellipsoid(datum_ellipsoid::bessel_1841(), true); break;
            case 10: t.set_transformation_class(3, true); break;
            case 11: t.set_coordinate_kind(0x0212, true); break;
            // 2.5 differs from the fresh values 0 and 1, and it is not zero, which id 15 would
            // ignore as a scale factor.
            case 12: case 13: case 14: case 15: case 22: t.set_value(id, 2.5, 1); break;
            case 23: t.set_variant(2, true); break;
            case 24: t.set_option(1, true); break;
            default: break;
        }
        if (r.id < 16 || r.id > 21) {
            EXPECT_EQ(t.is_set(id), r.set_after);
        }
        EXPECT_EQ(!t.notified.empty(), r.notifies);
    }
}

// Ids 16 to 21: a unit counts as set while it has a name and a positive
// factor; its name and factor ids answer together.
TEST(TransformationItem, UnitParametersAreSetByNameAndFactor) {
    // Name ids are even and the matching factor id is the next one: 16 with 17, 18 with 19, 20
    // with 21.
    for (int name_id : {16, 18, 20}) {
        SCOPED_TRACE(name_id);
        null_transformation t(0x1011);
        const pid name{name_id}, factor{name_id + 1};
        // Emptying the name alone makes the factor id read as not set too, although the factor was
        // not touched.
        EXPECT_EQ(t.set_text(name, "", 0), 1);
        EXPECT_FALSE(t.is_set(name));
        EXPECT_FALSE(t.is_set(factor));
        t.set_text(name, "u", 0);
        t.set_text(factor, "2", 0);
        EXPECT_TRUE(t.is_set(name));
        EXPECT_TRUE(t.is_set(factor));
        EXPECT_EQ(t.text(name), "u");
        EXPECT_EQ(t.text(factor), "2.000000000000000");
        t.set_text(factor, "-2", 0);
        EXPECT_FALSE(t.is_set(factor)) << "a negative factor is stored but not a given unit";
        EXPECT_FALSE(t.is_set(name));
    }
}

TEST(TransformationItem, EdgeCases) {
    null_transformation t(0x1011);
    EXPECT_EQ(t.text(pid{7}), "unknown parameter");
    EXPECT_EQ(t.text(pid{15}), "1.000000000000000");
    // Starting from 0.3048 makes a refused zero visible: the old factor has to survive it, while
    // 0.5 has to replace it.
    t.set_linear_unit(unit_of_measure::foot());
    t.set_text(pid{17}, "0", 0);
    EXPECT_EQ(t.linear_unit().factor(), 0.3048) << "a zero factor is not stored";
    t.set_text(pid{17}, "0.5", 0);
    EXPECT_EQ(t.linear_unit().factor(), 0.5);
    // Zero counts as not set even when it is given explicitly, so the answer follows from the
    // value and not from whether the setter was called.
    t.set_variant(0, false);
    EXPECT_FALSE(t.is_set(pid{23}));

    // A zero scale factor is ignored; a constructor given 0 keeps an inverse of 0.
    t.set_scale_factor(0.0, false);
    EXPECT_EQ(t.scale_factor(), 1.0);
    // Not exactly zero, yet ignored in the same way: a scale factor this small must not get in, as
    // its inverse would be 1e17.
    t.set_value(pid{15}, 1e-17, 0);
    EXPECT_EQ(t.scale_factor(), 1.0);
    t.set_text(pid{15}, "2", 0);
    EXPECT_EQ(t.scale_factor(), 2.0);
    // The inverse has to follow each accepted scale factor: 2 gives 0.5. The copy made below must
    // carry it along.
    EXPECT_EQ(t.inverse_scale_factor(), 0.5);
    transformation_item zero(0, 0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(zero.inverse_scale_factor(), 0.0);
    transformation_item copy(t);
    EXPECT_EQ(copy.inverse_scale_factor(), 0.5);
}

TEST(TransformationItem, EqualityOverEveryField) {
    using change = void (*)(transformation_item&);
    // Each entry changes one field to a value the base does not have. A field added to the item's
    // equality needs an entry here, or nothing shows that it is compared.
    const change changes[] = {
        [](transformation_item& i) { i.set_name("x"); },
        [](transformation_item& i) { i.set_status(static_cast<status_type_t>(3)); },
        [](transformation_item& i) { i.set_authority(authority("EPSG", 1)); },
        [](transformation_item& i) { i.set_method_name("m"); },
        [](transformation_item& i) { i.set_linear_unit(unit_of_measure::foot()); },
        [](transformation_item& i) { i.set_angular_unit(unit_of_measure::grad()); },
        [](transformation_item& i) { i.set_scale_unit(unit_of_measure::part_per_million()); },
        [](transformation_item& i) { i.reset_area(); },
        [](transformation_item& i) { i.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), false); },
        [](transformation_item& i) { i.set_target_ellipsoid(datum_ellipsoid::bessel_1841(), false); },
        [](transformation_item& i) { i.set_transformation_class(2, false); },
        [](transformation_item& i) { i.set_coordinate_kind(2, false); },
        [](transformation_item& i) { i.set_offsets(0, 0, 1, false); },
        [](transformation_item& i) { i.set_scale_factor(2, false); },
        [](transformation_item& i) { i.set_accuracy(0.1, false); },
        [](transformation_item& i) { i.set_variant(1, false); },
        [](transformation_item& i) { i.set_option(1, false); },
    };
    transformation_item base;
    // The base gets an area first because one of the changes is reset_area(), which would make no
    // difference on an item without one.
    base.set_area(radian_area());
    EXPECT_TRUE(base == transformation_item(base));
    // The lambdas have no names, so a failure is traced by its zero-based position in the list of
    // changes.
    int n = 0;
    for (change c : changes) {
        SCOPED_TRACE(n++);
        // Each change starts from a new copy of the base; otherwise an earlier difference would
        // hide a field that equality leaves out.
        transformation_item other(base);
        c(other);
        EXPECT_TRUE(base != other);
    }
}

// Copies own their ellipsoids, and an assignment from an item that never set
// one gives back WGS 84 on that side.
TEST(TransformationItem, EllipsoidsFollowCopiesAndAssignments) {
    transformation_item bessel;
    bessel.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), false);
    const transformation_item plain;
    EXPECT_EQ(plain.source_ellipsoid().name(), "WGS 84");
    EXPECT_EQ(plain.target_ellipsoid(), datum_ellipsoid::wgs_84());

    // Changing the copy must leave the original at Bessel 1841, which would fail if both shared
    // one ellipsoid.
    transformation_item copy(bessel);
    copy.set_source_ellipsoid(datum_ellipsoid::clarke_1866(), false);
    EXPECT_EQ(bessel.source_ellipsoid().name(), datum_ellipsoid::bessel_1841().name());
    EXPECT_EQ(copy.source_ellipsoid().name(), datum_ellipsoid::clarke_1866().name());

    transformation_item assigned(bessel);
    // The assigned item holds Bessel 1841 at this point, so the assignment has to drop it and not
    // merely skip a side that the other item never set.
    assigned = plain;
    EXPECT_EQ(assigned.source_ellipsoid().name(), "WGS 84");
    EXPECT_TRUE(assigned == plain);
    assigned = bessel;
    EXPECT_EQ(assigned.source_ellipsoid().name(), datum_ellipsoid::bessel_1841().name());
    EXPECT_EQ(assigned.target_ellipsoid().name(), "WGS 84");
}

TEST(TransformationItem, DefaultUnitsByTheKindsHighByte) {
    struct row {
        int kind;
        bool angular;
        const char* name;
        double factor;
    };
    // Low bytes differ between rows, as in 0x0212 and 0x1011, without affecting the unit. The
    // first three kinds take an angular unit and the others a linear one.
    const row rows[] = {
        {0x0100, true, "radian", 1.0},
        {0x0212, true, "degree", 0.017453292519943295},
        {0x0400, true, "grad", 0.015707963267948967},
        {0x1011, false, "meter", 1.0},
        {0x2000, false, "foot", 0.3048},
        {0x4000, false, "US survey foot", unit_of_measure::us_survey_foot().factor()},
        {0x8000, false, "survey unit", 1.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        transformation_item t(0, r.kind, 0, 0, 0, 1);
        // No default unit has the factor 7, so a unit that still shows 7 afterwards was left
        // alone.
        t.set_linear_unit("x", 7.0);
        t.set_angular_unit("y", 7.0);
        t.set_default_units();
        const unit_of_measure& u = r.angular ? t.angular_unit() : t.linear_unit();
        EXPECT_EQ(u.name(), r.name);
        EXPECT_NEAR(u.factor(), r.factor, 1e-15);
        EXPECT_EQ((r.angular ? t.linear_unit() : t.angular_unit()).factor(), 7.0) << "the other set stays";
    }
    // 0x0300 is the high byte of none of the rows above, and the linear unit given beforehand
    // survives the call.
    transformation_item other(0, 0x0300, 0, 0, 0, 1);
    other.set_linear_unit("x", 7.0);
    other.set_default_units();
    EXPECT_EQ(other.linear_unit().name(), "x");
    // The table takes this factor from the unit itself, so its value is pinned here: 1200 / 3937
    // is about 0.30480061, which the tolerance tells apart from the 0.3048 of the plain foot.
    EXPECT_NEAR(unit_of_measure::us_survey_foot().factor(), 1200.0 / 3937.0, 1e-15);
    const unit_of_measure survey = make_survey_unit();
    EXPECT_EQ(survey.item_authority(), authority("ORV", 9000));
    EXPECT_EQ(survey.type(), 1);
}

TEST(TransformationDefinition, NameRebuilding) {
    transformation_definition d;
    // With false as the last argument the name is built only while it is empty; true asks for a
    // rebuild, subject to the cases below.
    d.set_datum_names("A", "B", false);
    EXPECT_EQ(d.name(), "A to B");
    d.set_datum_names("C", "D", false);
    EXPECT_EQ(d.name(), "A to B") << "a non-empty name is kept";
    d.set_datum_names("", "D", true);
    EXPECT_EQ(d.name(), "A to B") << "a lone target keeps the name";
    // A missing target clears the name, whereas a missing source above left it alone. The two
    // sides are not treated alike.
    d.set_datum_names("A", "", true);
    EXPECT_EQ(d.name(), "");
}

TEST(TransformationDefinition, HeldTransformationCopiesAndSwaps) {
    transformation_definition d;
    EXPECT_EQ(d.operation(), nullptr);
    // Copying a definition that holds nothing must give another empty one and not try to clone a
    // null pointer.
    transformation_definition empty_copy(d);
    EXPECT_EQ(empty_copy.transformation(), nullptr);

    transformation_matrix m = seven(1, 2, 3, 0, 0, 0.5, 0.1, 0, 1);
    // Only the source side gets Bessel 1841; the target keeps its default. That makes the later
    // swap visible, as the ellipsoid has to turn up on the target side.
    m.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), false);
    d.set_transformation(&m);
    ASSERT_NE(d.transformation(), nullptr);
    EXPECT_NE(d.transformation(), &m) << "a clone is held";
    // The names and indices are set after the transformation was handed over, so they have to be
    // passed on to the clone already held.
    d.set_datum_names("ED50", "WGS 84", true);
    d.set_datum_indices(4, 7);
    EXPECT_EQ(d.transformation()->source_datum().name(), "ED50");
    EXPECT_EQ(d.transformation()->target_datum().index(), 7);

    {
        transformation_definition copy(d);
        transformation_definition assigned;
        assigned = d;
        ASSERT_NE(copy.transformation(), nullptr);
        EXPECT_NE(copy.transformation(), d.transformation());
        EXPECT_NE(assigned.transformation(), d.transformation());
    }  // destroyed independently of d
    EXPECT_EQ(d.transformation()->source_ellipsoid(), datum_ellipsoid::bessel_1841());

    // The definition keeps this object and returns the same pointer as its cached operation, so
    // the caller must not delete it. new_operation() instead hands over a separate object that the
    // caller owns.
    operation* op = d.operation();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->source().crs_name, "ED50");
    EXPECT_EQ(op->target().crs_name, "WGS 84");
    EXPECT_EQ(d.cached_operation(), op);
    std::unique_ptr<operation> mine;
    d.new_operation(mine);
    ASSERT_TRUE(mine);
    EXPECT_NE(mine.get(), op);

    // The swap has to reach the definition's name and datums, the held transformation and the
    // cached operation together. The operation is fetched again below, and the earlier pointer is
    // not used past this point.
    d.swap_direction_and_operation();
    EXPECT_EQ(d.name(), "WGS 84 to ED50");
    EXPECT_EQ(d.source_datum().index(), 7);
    EXPECT_EQ(d.transformation()->target_ellipsoid(), datum_ellipsoid::bessel_1841());
    EXPECT_EQ(d.transformation()->source_datum().name(), "WGS 84");
    ASSERT_NE(d.cached_operation(), nullptr);
    EXPECT_EQ(d.cached_operation()->source().crs_name, "WGS 84");

    // Null is a valid argument and removes what was held; operation() then has nothing to build
    // from and returns null.
    d.set_transformation(nullptr);
    EXPECT_EQ(d.transformation(), nullptr);
    EXPECT_EQ(d.operation(), nullptr);
}

TEST(TransformationDefinition, Status11FromEitherSide) {
    transformation_definition d;
    EXPECT_FALSE(d.is_status_11());
    transformation_matrix m;
    // The definition's own status is never touched here, so the 11 can only come through the
    // transformation it holds.
    m.set_status(static_cast<status_type_t>(11));
    d.set_transformation(&m);
    EXPECT_TRUE(d.is_status_11());
}

// EPSG Guidance Note 7-2 worked examples (published to the centimetre).
TEST(TransformationMatrix, GuidanceNoteExamples) {
    const vertex<double> wgs72{3657660.66, 255768.55, 5201382.11};
    const vertex<double> wgs84{3657660.78, 255778.43, 5201387.75};
    for (int form : {0, 1, 2}) {
        SCOPED_TRACE(form);
        // Y shows both effects: 0.554 arc-seconds are 2.686e-6 radians, times X = 3657660.66 gives
        // 9.824 m, and 0.219 parts per million of Y add 0.056 m, so 255768.55 becomes 255778.43.
        // The Coordinate Frame line below needs the opposite sign of the angle to reach the same
        // point.
        expect_near(apply(*transform_of(seven(0, 0, 4.5, 0, 0, 0.554, 0.219, 1, form)), wgs72), wgs84, 0.01);
        expect_near(apply(*transform_of(seven(0, 0, 4.5, 0, 0, -0.554, 0.219, 0, form)), wgs72), wgs84, 0.01);
    }
    // La Canoa to REGVEN, Molodensky-Badekas (EPSG 1612 style, Coordinate Frame).
    transformation_matrix mb(-270.933, 115.599, -360.226, -5.266, -1.238, 2.381, 2464351.59, -5783466.61,
                             974809.81, -5.109, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                             unit_of_measure::part_per_million(), 0, 1);
    expect_near(apply(*transform_of(mb), {2550408.96, -5749912.26, 1054891.11}),
                {2550138.45, -5749799.87, 1054530.82}, 0.01);
    // The evaluation point makes the difference: the Coordinate Frame records without one answer
    // 1032.
    EXPECT_EQ(mb.method_code(), 1034);
}

// The exact Position Vector rotation is the transpose of the exact
// Coordinate Frame one: applied after it, every point comes back.
TEST(TransformationMatrix, ExactPositionVectorUndoesCoordinateFrame) {
    const vertex<double> p{3657660.66, 255768.55, 5201382.11};
    auto cf = transform_of(seven(0, 0, 0, 5, -8, 12, 0, 0, 0));
    auto pv = transform_of(seven(0, 0, 0, 5, -8, 12, 0, 1, 0));
    const vertex<double> back = apply(*pv, apply(*cf, p));
    // 1e-12 of roughly the Earth's radius, or 6.4 micrometres, which leaves room for rounding in
    // the two matrix products.
    expect_near(back, p, 1e-12 * 6.4e6);
    // The measured point: X = 3657444.0350 with the transpose (mended).
    auto pv_t = transform_of(seven(0, 0, 0, 5, -8, 12, 0, 1, 0));
    // The tolerance has to stay well below 7 mm, the distance to the X that results from negating
    // the three angles instead of transposing the matrix.
    EXPECT_NEAR(apply(*pv_t, p).x, 3657444.0350, 2e-4);
}

TEST(TransformationMatrix, EdgeCases) {
    // All seven zero: identity, even with heights and an evaluation point.
    transformation_matrix mb(0, 0, 0, 0, 0, 0, 1e6, 2e6, 3e6, 0, unit_of_measure::meter(),
                             unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 0, 0);
    mb.set_heights(0, 43);
    EXPECT_TRUE(mb.is_null());
    // The type is checked and not just the result, since an affine with a unit matrix would move
    // no point either. The temporary pointer lives to the end of this statement, so the cast
    // result is valid for the comparison.
    EXPECT_NE(dynamic_cast<identity*>(transform_of(mb).get()), nullptr);

    // Position Vector rz = +1" equals Coordinate Frame rz = -1".
    for (int form : {0, 1, 2}) {
        // Only one axis turns, so negating the angle and transposing the matrix are the same thing
        // and the exact form agrees too. With several angles the exact matrices would differ,
        // because the order of the axes matters.
        auto a = transform_of(seven(1, 2, 3, 0, 0, 1, 0.5, 1, form));
        auto b = transform_of(seven(1, 2, 3, 0, 0, -1, 0.5, 0, form));
        // The cast is unchecked and relies on the nonzero parameters: a definition with none gives
        // an identity, which has no matrix to read.
        const auto& ma = static_cast<affine&>(*a).matrix();
        const auto& mbm = static_cast<affine&>(*b).matrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(ma.m[i][j], mbm.m[i][j], 1e-15) << form;
    }

    // A foot length unit keeps the physical size.
    transformation_matrix ft = seven(1, 0, 0, 0, 0, 0, 0, 0, 0);
    const vertex<double> p{1000, 2000, 3000};
    const vertex<double> before = apply(*transform_of(ft), p);
    // Changing the unit restates the stored numbers: 1 m becomes 1 / 0.3048 = 3.2808 feet, and the
    // transform still moves the point by one metre.
    ft.set_linear_unit("foot", 0.3048);
    EXPECT_NEAR(ft.translations().x, 3.280839895013123, 1e-15);
    expect_near(apply(*transform_of(ft), p), before, 1e-9);

    // A negative arc-second marks Position Vector.
    transformation_matrix neg = seven(0, 0, 0, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(neg.method_code(), 1032);
    // The sign is taken off the factor and turned into the convention, which goes from 0 to 1 and
    // takes the method code from 1032 to 1033.
    neg.set_angular_unit("arc-second", -4.84813681109536e-06);
    EXPECT_EQ(neg.angular_unit().factor(), 4.84813681109536e-06);
    EXPECT_EQ(neg.rotation_convention(), 1);
    EXPECT_EQ(neg.method_code(), 1033);
    EXPECT_EQ(neg.own_method_name(), "Position Vector");

    // Heights swap with the direction.
    transformation_matrix h = seven(1, 2, 3, 0, 0, 0, 0, 0, 1);
    h.set_heights(0, 43);
    // Going in, the source height is 0 and the target height 43; the swap has to exchange them
    // along with the parameters.
    h.swap_direction();
    double s = 0, t = 0;
    EXPECT_TRUE(h.heights(s, t));
    EXPECT_EQ(s, 43);
    EXPECT_EQ(t, 0);

    // Type 9281 is Coordinate Frame whatever the convention.
    transformation_matrix fixed = seven(1, 2, 3, 0, 0, 0, 0, 1, 1);
    fixed.set_variant(9281, false);
    EXPECT_EQ(fixed.method_code(), 1032);
    EXPECT_EQ(fixed.own_method_name(), "Coordinate Frame");
    // A type the record does not know gives -1 and a placeholder name instead of an exception.
    fixed.set_variant(77, false);
    EXPECT_EQ(fixed.method_code(), -1);
    EXPECT_EQ(fixed.own_method_name(), "unknown transformation");

    // reset keeps the evaluation point.
    mb.reset();
    // The type and the heights are cleared, while the evaluation point from the constructor
    // survives, so it can carry over into whatever the record is set to next.
    EXPECT_EQ(mb.variant(), 0);
    EXPECT_EQ(mb.evaluation_point().z, 3e6);
    EXPECT_FALSE(mb.heights_set());
}

TEST(TransformationMatrix, SwapDirectionIsTheHelmertReversal) {
    for (int convention : {0, 1}) {
        for (int form : {0, 1, 2}) {
            SCOPED_TRACE(convention * 10 + form);
            transformation_matrix m = seven(-87.5, 12.25, 104.0, 0.3, -0.7, 1.9, 2.5, convention, form);
            m.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), false);
            // The same parameters as the record, but in metres, radians and unity, because
            // reverse_helmert takes physical units. It changes these variables in place, and a
            // zero evaluation point stands for a plain seven-parameter set.
            vertex<double> pp{}, tt = {-87.5, 12.25, 104.0}, rr = {0.3 * arcsec, -0.7 * arcsec, 1.9 * arcsec};
            double ds = 2.5e-6;
            reverse_helmert(pp, tt, rr, ds, convention, form);
            // The swap works on a copy, so the unswapped record remains for the comparison after
            // the second swap.
            transformation_matrix r(m);
            r.swap_direction();
            EXPECT_EQ(r.target_ellipsoid(), datum_ellipsoid::bessel_1841());
            expect_near(r.translations(), tt, 1e-9);
            // Back to arc-seconds, the unit of the record, before comparing; the scale difference
            // likewise goes back to parts per million by a factor of 1e6.
            expect_near(r.rotations(), {rr.x / arcsec, rr.y / arcsec, rr.z / arcsec}, 1e-9);
            EXPECT_NEAR(r.scale_difference(), ds * 1e6, 1e-9);
            r.swap_direction();
            // Swapping twice has to give the starting values back, so repeated changes of
            // direction do not drift.
            expect_near(r.translations(), m.translations(), 1e-6);
            expect_near(r.rotations(), m.rotations(), 1e-9);
            EXPECT_NEAR(r.scale_difference(), m.scale_difference(), 1e-9);
        }
    }
}

TEST(TransformationMatrix, FixedHeightHelmertNeedsDatums) {
    transformation_matrix m = seven(1, 2, 3, 0, 0, 0, 0, 0, 1);
    // Missing arguments are answered with a null result, so callers have to check it before use.
    EXPECT_EQ(transformation_matrix::make_fixed_height_helmert(&m, nullptr, nullptr), nullptr);
    EXPECT_EQ(transformation_matrix::make_fixed_height_helmert(nullptr, nullptr, nullptr), nullptr);
}

// The pseudo-RD factory of the coordinate database: null unless the matrix and
// both datums are given, else the fixed-height Helmert between the datums.
TEST(TransformationMatrix, PseudoRdNeedsTheMatrixAndBothDatums) {
    const transformation_matrix m = seven(565.7381, 50.4018, 465.2904, 0.395, -0.331, 1.876, 4.07244, 0, 1);
    const geodetic_datum rd("Amersfoort", datum_ellipsoid::bessel_1841(), datum_meridian());
    const geodetic_datum etrs("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian());
    const struct {
        const char* what;
        const transformation_matrix* matrix;
        const geodetic_datum* source;
        const geodetic_datum* target;
    } missing[] = {
        {"no matrix", nullptr, &rd, &etrs},
        {"no source", &m, nullptr, &etrs},
        {"no target", &m, &rd, nullptr},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(make_pseudo_rd_transformation(c.matrix, c.source, c.target), nullptr);
    }
    // Here the Bessel 1841 datum is the target. Both factories get the same arguments, and the
    // records they build are compared by value, not by pointer.
    const auto made = make_pseudo_rd_transformation(&m, &etrs, &rd);
    const auto fixed = transformation_matrix::make_fixed_height_helmert(&m, &etrs, &rd);
    ASSERT_TRUE(made && fixed);
    EXPECT_TRUE(*made == *fixed);
    EXPECT_EQ(made->variant(), 9281);
}

// The fixed heights go on the Bessel 1841 side (axes within 0.1 mm), the
// source side first; in metres whatever the length unit.
TEST(TransformationMatrix, FixedHeightHelmertByTheBesselSide) {
    const datum_ellipsoid bessel = datum_ellipsoid::bessel_1841();
    // Both axes are off by 0.05 mm, in opposite directions, and still count as Bessel 1841. The
    // next ellipsoid is off by 0.2 mm in one axis only, which is enough to rule it out.
    const datum_ellipsoid near_bessel("near", ellipsoid::from_axes(bessel.a() + 5e-5, bessel.b() - 5e-5));
    const datum_ellipsoid off_bessel("off", ellipsoid::from_axes(bessel.a() + 2e-4, bessel.b()));
    struct row {
        const char* what;
        datum_ellipsoid source, target;
        bool heights;
        double source_height, target_height;
    };
    // The Bessel 1841 side gets 0 and the other side 43. When both sides qualify the source wins,
    // and when neither does no heights are set at all.
    const row rows[] = {
        {"Bessel source", bessel, datum_ellipsoid::wgs_84(), true, 0, 43},
        {"Bessel target", datum_ellipsoid::grs_1980(), bessel, true, 43, 0},
        {"both Bessel", bessel, bessel, true, 0, 43},
        {"within the tolerance", near_bessel, datum_ellipsoid::wgs_84(), true, 0, 43},
        {"neither", datum_ellipsoid::wgs_84(), datum_ellipsoid::international_1924(), false, 0, 0},
        {"just outside", off_bessel, datum_ellipsoid::wgs_84(), false, 0, 0},
    };
    transformation_matrix helmert = seven(414.1, 41.3, 603.1, -0.855, 2.141, -7.023, 0, 0, 1);
    // A length unit other than the metre exposes a missing conversion: 43 m would be about 141.08
    // feet.
    helmert.set_linear_unit(unit_of_measure::foot());
    // An ellipsoid that belongs to neither datum in the rows, so the result shows whether the
    // datums' own ellipsoids replaced it.
    helmert.set_source_ellipsoid(datum_ellipsoid::clarke_1866(), false);
    const transformation_matrix original(helmert);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const geodetic_datum source("S", r.source, datum_meridian());
        const geodetic_datum target("T", r.target, datum_meridian());
        const auto fixed = transformation_matrix::make_fixed_height_helmert(&helmert, &source, &target);
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->variant(), 9281);
        EXPECT_EQ(fixed->method_code(), 1032);
        EXPECT_EQ(fixed->source_ellipsoid().name(), r.source.name());
        EXPECT_EQ(fixed->target_ellipsoid().name(), r.target.name());
        EXPECT_EQ(fixed->translations().x, helmert.translations().x);
        EXPECT_EQ(fixed->rotations().z, helmert.rotations().z);
        // Neither expected height is -1, so a call that returned true without filling them would
        // be noticed.
        double s = -1, t = -1;
        EXPECT_EQ(fixed->heights(s, t, unit_of_measure::meter()), r.heights);
        if (r.heights) {
            EXPECT_NEAR(s, r.source_height, 1e-12);
            EXPECT_NEAR(t, r.target_height, 1e-12);
        }
        // The operation receives them in metres.
        std::unique_ptr<operation> op;
        fixed->new_operation(op);
        // Casting to a reference throws if the operation has another type, so the checks below
        // never run on the wrong object.
        const auto& made = dynamic_cast<const transformation_matrix_operation&>(*op);
        EXPECT_EQ(made.has_heights(), r.heights);
        if (r.heights) {
            EXPECT_NEAR(made.source_height(), r.source_height, 1e-12);
            EXPECT_NEAR(made.target_height(), r.target_height, 1e-12);
        }
        EXPECT_EQ(helmert.variant(), 2) << "the definition given stays";
        EXPECT_FALSE(helmert.heights_set());
        // The factory must work on a copy, because the same definition is passed in again for each
        // row.
        EXPECT_TRUE(helmert == original);
    }
    const geodetic_datum wgs("W", datum_ellipsoid::wgs_84(), datum_meridian());
    EXPECT_EQ(transformation_matrix::make_fixed_height_helmert(&helmert, &wgs, nullptr), nullptr);
    EXPECT_EQ(transformation_matrix::make_fixed_height_helmert(&helmert, nullptr, &wgs), nullptr);
    EXPECT_EQ(transformation_matrix::make_fixed_height_helmert(nullptr, &wgs, &wgs), nullptr);
}

// An affine that counts its evaluations; its inverse counts on its own.
class counting_affine : public transform {
public:
    // The counters are shared, so the test can still read them after the operation has taken
    // ownership of the transform.
    counting_affine(const affine& a, std::shared_ptr<int> calls, std::shared_ptr<int> inverse_calls)
        : affine_(a), calls_(std::move(calls)), inverse_calls_(std::move(inverse_calls)) {}
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        ++*calls_;
        return affine_.apply(out, in);
    }
    // A clone shares the counters of its source, so evaluations are counted no matter which copy
    // the operation runs.
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<counting_affine>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override {
        std::unique_ptr<transform> inv;
        affine_.inverse(inv);
        // The two counters change places, so the inverse of the inverse counts as forward again.
        // The cast relies on the inverse of an affine being an affine.
        out = std::make_unique<counting_affine>(static_cast<const affine&>(*inv), inverse_calls_, calls_);
    }

private:
    affine affine_;
    std::shared_ptr<int> calls_, inverse_calls_;
};

TEST(TransformationMatrixOperation, RepeatedPointIsNotRecomputed) {
    auto forward_calls = std::make_shared<int>(0);
    auto reverse_calls = std::make_shared<int>(0);
    std::unique_ptr<transform> t;
    seven(-87, -98, -121, 0.3, -0.2, 0.9, 1.2, 0, 1).make_transform(t);
    // The operation takes ownership of the counting transform. The cast holds because nonzero
    // parameters give an affine and not an identity.
    transformation_matrix_operation op(
        std::make_unique<counting_affine>(static_cast<const affine&>(*t), forward_calls, reverse_calls));
    const vertex<double> p{3657660.66, 255768.55, 5201382.11};
    position_item src(std::string(), 0x1011, p);
    const vertex<double> first = op.forward(src).point;
    const vertex<double> again = op.forward(src).point;
    EXPECT_EQ(*forward_calls, 1);
    EXPECT_EQ(again.x, first.x);
    // The result read back through the reverse direction is the stored source.
    position_item tgt(std::string(), 0x1011, first);
    // The stored pair serves both directions. Exact equality is the point here, as a computed
    // inverse would only come close to the source.
    EXPECT_EQ(op.reverse(tgt).point.x, p.x);
    EXPECT_EQ(*reverse_calls, 0);
    // A point outside the tolerance box is computed.
    position_item moved(std::string(), 0x1011, vertex<double>{p.x + 1.0, p.y, p.z});
    // Scale and rotation change a step of one metre by only about a millionth, so the results
    // differ by almost exactly 1. This call also replaces the stored pair with the moved point.
    EXPECT_NEAR(op.forward(moved).point.x - first.x, 1.0, 1e-4);
    EXPECT_EQ(*forward_calls, 2);
    // Off the stored pair by a metre, so the first reverse call has to compute; the second finds
    // its own result and adds no evaluation.
    tgt.point.y += 1.0;
    (void)op.reverse(tgt);
    (void)op.reverse(tgt);
    EXPECT_EQ(*reverse_calls, 1);
}

TEST(TransformationMatrixOperation, ForwardAndReverseAreTheAffineAndItsInverse) {
    transformation_matrix m = seven(-87, -98, -121, 0.3, -0.2, 0.9, 1.2, 0, 0);
    auto t = transform_of(m);
    std::unique_ptr<transform> inv;
    t->inverse(inv);
    transformation_matrix_operation op(m);
    EXPECT_EQ(op.type(), 4);
    const vertex<double> p{3657660.66, 255768.55, 5201382.11};
    position_item src(std::string(), 0x1011, p);
    const vertex<double> fwd = op.forward(src).point;
    // Compared for equality, since the operation has to run the very same arithmetic as the
    // transform made from the definition.
    EXPECT_EQ(fwd.x, apply(*t, p).x);
    EXPECT_EQ(fwd.z, apply(*t, p).z);
    // A repeated point reuses the result: a poisoned target shows it.
    EXPECT_FALSE(op.forward_needed(p));
    position_item tgt(std::string(), 0x1011, fwd);
    // A new operation with nothing stored; the first one would answer from its pair and the
    // inverse would not be tested.
    transformation_matrix_operation back(m);
    expect_near(back.reverse(tgt).point, apply(*inv, fwd), 0.0);
    // This second call repeats the target point; the source it gives back has to agree with the
    // original within a micrometre.
    expect_near(back.reverse(tgt).point, p, 1e-6);

    transformation_matrix h(m);
    h.set_heights(0, 43);
    std::unique_ptr<operation> with_heights;
    h.new_operation(with_heights);
    EXPECT_THROW(with_heights->forward(src), invalid_transformation) << "no owner: the datums are out of reach";

    // Once its transform has been released, the operation must report the loss with an exception
    // when it is run.
    transformation_matrix_operation released(m);
    released.release();
    EXPECT_THROW(released.forward(src), invalid_transformation);
}

}  // namespace
