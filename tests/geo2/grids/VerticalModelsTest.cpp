/*
 * Checks the vertical models, which tie heights to a reference by a fixed offset or a geoid, and
 * the fixed shift operation that an offset builds. The model tests look at validity, equality,
 * units and copies, then ask a model for its operation and run positions through it. The operation
 * tests build the shift directly and feed it positions whose CRS id and name decide whether the
 * shift applies or the input policy takes over. One test changes the global default accuracy and
 * has to put it back, since the tests share it.
 */
#include "geo2/grids/VerticalModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "geo2/grids/FixedShiftOperation.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/GridSettings.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The pointer goes in empty and stays so when the model builds nothing, so a null result means
// that there is no operation.
std::unique_ptr<operation> operation_of(const vertical_model& m) {
    std::unique_ptr<operation> op;
    m.new_operation(op);
    return op;
}

// Validity, the operation type and whether an operation is built, for
// offsets read from anywhere: only a finite offset makes an operation (an
// infinite one would make every height infinite with valid flags).
TEST(FixedVerticalOffset, ValidOnlyWithAFiniteOffset) {
    struct Row {
        const char* what;
        fixed_vertical_offset offset;
        bool valid;
    };
    // Starts from a valid offset, so the row "after reset" shows that reset takes the validity
    // away.
    fixed_vertical_offset reset(1.5, "WGS 84", 0);
    reset.reset();
    const Row rows[] = {
        {"default", fixed_vertical_offset(), false},
        {"NaN", fixed_vertical_offset(kNaN, "WGS 84", 0), false},
        {"+infinity", fixed_vertical_offset(kInf, "WGS 84", 0), false},
        {"-infinity", fixed_vertical_offset(-kInf, "WGS 84", 0), false},
        {"infinite in feet", fixed_vertical_offset(kInf, unit_of_measure::foot(), "WGS 84", 0), false},
        {"after reset", reset, false},
        {"zero", fixed_vertical_offset(0.0, "WGS 84", 0), true},
        {"1.5 m", fixed_vertical_offset(1.5, "WGS 84", 0), true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.offset.is_valid(), r.valid) << r.what;
        // A valid offset reports 13, the same type number the lookups in FindsByTypeAndEitherSide
        // use; an invalid one reports 0.
        EXPECT_EQ(r.offset.operation_type(), r.valid ? 13 : 0) << r.what;
        EXPECT_EQ(operation_of(r.offset) != nullptr, r.valid) << r.what;
    }
    EXPECT_EQ(fixed_vertical_offset().model_type(), model_fixed_height_offset);
    // A missing offset is NaN and not zero, because zero is a valid offset, as the row "zero"
    // shows.
    EXPECT_TRUE(std::isnan(fixed_vertical_offset().offset()));
    EXPECT_EQ(reset.model_type(), 0) << "reset sets the type directly";
    EXPECT_EQ(reset.reference_datum().name(), "");
    EXPECT_EQ(reset.reference_datum().index(), -1);
}

TEST(FixedVerticalOffset, OffsetsInOtherUnitsAreStoredInMetres) {
    const unit_of_measure us_foot(0.3048006096012192, 1);
    const fixed_vertical_offset o(2.0, us_foot, "NAD83", 4);
    // 2 x 0.3048006096012192 = 0.6096012192024384. Doubling is exact in binary, so the stored
    // metres can be compared with EXPECT_EQ, while the value converted back is allowed a rounding
    // error.
    EXPECT_EQ(o.offset(), 0.6096012192024384);
    EXPECT_DOUBLE_EQ(o.value(), 2.0) << "given back in its own unit";
    // Without a unit the number is taken as metres, so the factor is 1 and the offset is stored as
    // given.
    const fixed_vertical_offset m(2.0, "NAD83", 4);
    EXPECT_EQ(m.offset(), 2.0);
    EXPECT_EQ(m.linear_unit().factor(), 1.0);
    EXPECT_EQ(m.reference_datum().name(), "NAD83");
    EXPECT_EQ(m.reference_datum().index(), 4);
    EXPECT_EQ(m.reference_datum().authority_code(), -1);
}

// equals across the model classes, the datum references and the offsets.
TEST(VerticalModelItem, Equality) {
    // The two grids are built from the same parameters and differ only in the name set between
    // them.
    grid_model_parameters p;
    p.set_name("EGM96");
    const geoid_grid_bilinear egm(p);
    p.set_name("EGM2008");
    const geoid_grid_bilinear other(p);
    struct Row {
        const char* what;
        std::shared_ptr<vertical_model> a, b;
        bool equal;
    };
    const auto offset = [](double v, const char* name, std::int32_t index) {
        return std::make_shared<fixed_vertical_offset>(v, name, index);
    };
    // The grids are handed over as raw pointers. They are declared before the rows and so outlive
    // every model that refers to them.
    const auto geoid_of = [](const geoid* g, const char* name, std::int32_t index, std::int32_t type = model_geoid) {
        return std::make_shared<geoid_model>(g, name, index, type);
    };
    // One match is enough for the reference: index 3 on both sides is equal under two names, and
    // one name is equal under indices 3 and 5. An index of -1 and an empty name count as not
    // given, so two references with neither do not match each other. A geoid missing on one side
    // does not make the models differ, but two different geoids do.
    const Row rows[] = {
        {"within 1e-4 m", offset(1.0, "WGS 84", 0), offset(1.00009, "WGS 84", 0), true},
        {"beyond 1e-4 m", offset(1.0, "WGS 84", 0), offset(1.0002, "WGS 84", 0), false},
        {"NaN offsets", offset(kNaN, "WGS 84", 0), offset(kNaN, "WGS 84", 0), false},
        {"same index, other name", offset(1.0, "WGS 84", 3), offset(1.0, "ED50", 3), true},
        {"same name, other index", offset(1.0, "WGS 84", 3), offset(1.0, "WGS 84", 5), true},
        {"other name and index", offset(1.0, "WGS 84", 3), offset(1.0, "ED50", 5), false},
        {"no index, no name", offset(1.0, "", -1), offset(1.0, "", -1), false},
        {"no index, no name, geoids", geoid_of(&egm, "", -1), geoid_of(&egm, "", -1), false},
        {"no name on this side", offset(1.0, "", -1), offset(1.0, "WGS 84", -1), false},
        {"offset against geoid model", offset(1.0, "WGS 84", 0), geoid_of(&egm, "WGS 84", 0), false},
        {"geoid model against offset", geoid_of(&egm, "WGS 84", 0), offset(1.0, "WGS 84", 0), false},
        {"equal geoids", geoid_of(&egm, "WGS 84", 0), geoid_of(&egm, "WGS 84", 0), true},
        {"other geoids", geoid_of(&egm, "WGS 84", 0), geoid_of(&other, "WGS 84", 0), false},
        {"one without geoid", geoid_of(&egm, "WGS 84", 0), geoid_of(nullptr, "WGS 84", 0), true},
        {"other model type", geoid_of(&egm, "WGS 84", 0), geoid_of(&egm, "WGS 84", 0, model_height_correction),
         false},
    };
    // Called through the base class with both orders of a mixed pair in the table, so each class
    // has to turn the other one down.
    for (const Row& r : rows) EXPECT_EQ(r.a->equals(*r.b), r.equal) << r.what;
}

TEST(VerticalModelItem, MethodNameAccuracyAndCopies) {
    fixed_vertical_offset o(1.5, "WGS 84", 2);
    EXPECT_EQ(o.method_name(), "") << "no stored name and no default";
    o.set_method_name("Vertical Offset");
    EXPECT_EQ(o.method_name(), "Vertical Offset");
    {
        // The default accuracy is a global. EXPECT_EQ does not leave the block on a failure, so
        // the line that restores it is still reached.
        const double saved = grid_default_accuracy_m;
        grid_default_accuracy_m = 0.07;
        // An accuracy of 0 counts as not set and gives the default, 0.07 here; a value of its own,
        // 0.02, wins over the default.
        o.set_accuracy(0.0);
        EXPECT_EQ(o.effective_accuracy(), 0.07);
        o.set_accuracy(0.02);
        EXPECT_EQ(o.effective_accuracy(), 0.02);
        grid_default_accuracy_m = saved;
    }
    vertical_model& base = o;
    // The operation is asked for before the copy is made; otherwise the copy's empty cache would
    // prove nothing.
    ASSERT_NE(base.operation(), nullptr);
    const fixed_vertical_offset copy(o);
    EXPECT_EQ(copy.cached_operation(), nullptr) << "a copy starts without an operation";
    EXPECT_TRUE(copy.equals(o));
    fixed_vertical_offset assigned;
    assigned = o;
    EXPECT_EQ(assigned.offset(), 1.5);
    EXPECT_EQ(assigned.reference_datum().index(), 2);
    EXPECT_EQ(assigned.method_name(), "Vertical Offset");
    EXPECT_FALSE(assigned.extra_flag());
}

// The offset's operation sits at the reference's node: h minus the offset.
TEST(FixedVerticalOffset, OperationTakesTheOffsetOffHeights) {
    const fixed_vertical_offset o(1.5, "MSL", 7);
    const std::unique_ptr<operation> op = operation_of(o);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->type(), operation_fixed_shift);
    EXPECT_EQ(op->source().crs_name, "MSL");
    EXPECT_EQ(op->target().crs_id, 7);
    // 10.0 - 1.5 = 8.5, and the reverse adds the 1.5 again. These values are exact in binary, so
    // no tolerance is needed.
    const position_item& f = op->forward(position_item("MSL", 7, kind_height, {1.0, 2.0, 10.0}));
    EXPECT_EQ(f.point.z, 8.5);
    const position_item& r = op->reverse(position_item("MSL", 7, kind_height, {1.0, 2.0, 8.5}));
    EXPECT_EQ(r.point.z, 10.0);
}

// ---- the fixed shift operation ------------------------------------------------------

TEST(FixedShiftOperation, ShiftsForwardAndBack) {
    struct Row {
        const char* what;
        std::int32_t op_id;
        std::int32_t position_id;
        const char* position_name;
        bool matches;
    };
    // With an id on both sides the ids decide, whatever the names say: 7 against 7 matches
    // although "other" is not "N". When either side has -1 the names are compared instead, with
    // upper and lower case kept apart.
    const Row rows[] = {
        {"ids decide", 7, 7, "other", true},
        {"other id", 7, 8, "N", false},
        {"no id on the position: the name", 7, -1, "N", true},
        {"no id on the operation: the name", -1, 7, "N", true},
        {"no ids, other name", -1, -1, "M", false},
        {"names exactly", -1, -1, "n", false},
    };
    for (const Row& r : rows) {
        // One name and one id serve both sides of the operation, so the source and target checks
        // must agree in every row.
        fixed_shift_operation op({0.0, 0.0, -1.5}, "N", r.op_id);
        const position_item in(r.position_name, r.position_id, kind_geographic, {0.1, 0.2, 10.0});
        EXPECT_EQ(op.matches_source(in), r.matches) << r.what;
        EXPECT_EQ(op.matches_target(in), r.matches) << r.what;
        const position_item& f = op.forward(in);
        // A mismatch still returns a point, marked with the doubtful bit on top of the point bit;
        // callers have to look at the mask to notice it.
        EXPECT_EQ(f.set_mask, r.matches ? mask_point : mask_point | mask_doubtful) << r.what;
        if (!r.matches) {
            EXPECT_EQ(f.point.z, 10.0) << "the passing policy keeps the input";
            // rfind with position 0 tries the start of the text only, so a result of 0 means that
            // the message begins with this text.
            EXPECT_EQ(op.input_policy().message().rfind("Invalid Input in operation: operation_fixed_shift", 0), 0u)
                << op.input_policy().message();
            continue;
        }
        EXPECT_EQ(f.point.x, 0.1);
        EXPECT_EQ(f.point.z, 8.5) << r.what;
        // The operation keeps the last input: after forward the source holds the 10.0 given, and
        // after reverse the target holds the 8.5 given.
        EXPECT_EQ(op.source().point.z, 10.0);
        const position_item& b = op.reverse(position_item(r.position_name, r.position_id, kind_height, {0, 0, 8.5}));
        EXPECT_EQ(b.set_mask, mask_point);
        EXPECT_EQ(b.point.z, 10.0) << r.what;
        EXPECT_EQ(op.target().point.z, 8.5);
    }
}

TEST(FixedShiftOperation, InputOfAnotherCrsUnderEachPolicy) {
    // Neither side has an id, so the names "N" and "M" decide and every call below is a mismatch.
    fixed_shift_operation op({0.0, 0.0, -1.5}, "N", -1);
    const position_item other("M", -1, kind_height, {1.0, 2.0, 10.0});
    op.input_policy().set_mode(error_policy::policy_null);
    EXPECT_TRUE(std::isnan(op.forward(other).point.x));
    EXPECT_TRUE(std::isnan(op.reverse(other).point.z));
    op.input_policy().set_mode(error_policy::policy_throw);
    // Caught by hand and not with EXPECT_THROW, because the message is checked too.
    try {
        op.forward(other);
        FAIL() << "no error";
    } catch (const geo_error& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid Input in operation: operation_fixed_shift"), std::string::npos)
            << e.what();
    }
}

TEST(FixedShiftOperation, FindsByTypeAndEitherSide) {
    fixed_shift_operation op({0.0, 0.0, -1.5}, "A", "B", 7, 9);
    struct Row {
        const char* what;
        operation* found;
        bool self;
    };
    // A lookup returns the operation itself or null. The type has to be 13, and then the id or
    // name of either side is enough: 7 or 9, "A" or "B".
    const Row rows[] = {
        {"find_crs 13, source id", op.find_crs(13, 7), true},
        {"find_crs 13, target id", op.find_crs(13, 9), true},
        {"find_crs 10", op.find_crs(10, 7), false},
        {"find_crs other id", op.find_crs(13, 8), false},
        {"by id, any kind", op.find(13, std::uint16_t(0x1234), 7), true},
        {"by id, type 10", op.find(10, kind_height, 7), false},
        {"by source name", op.find(13, kind_height, std::string("A")), true},
        {"by target name", op.find(13, kind_height, std::string("B")), true},
        {"by name, type 10", op.find(10, kind_height, std::string("A")), false},
        {"other name", op.find(13, kind_height, std::string("C")), false},
    };
    for (const Row& r : rows) EXPECT_EQ(r.found, r.self ? &op : nullptr) << r.what;
    EXPECT_EQ(op.source().crs_id, 7) << "ids set without swap";
    EXPECT_EQ(op.target().crs_name, "B");
    EXPECT_EQ(op.source().kind, kind_any);
}

TEST(FixedShiftOperation, CloneCopiesAndReleaseZeroesTheVector) {
    fixed_shift_operation op({1.0, 2.0, 3.0}, "N", 1);
    std::unique_ptr<operation> copy;
    // The copy is taken before release, so its vector must survive the zeroing of the original: x
    // = 1 + 1 = 2 at the end.
    op.clone(copy);
    op.release();
    EXPECT_EQ(op.shift_vector.z, 0.0);
    const auto& c = dynamic_cast<const fixed_shift_operation&>(*copy);
    EXPECT_EQ(c.shift_vector.y, 2.0);
    EXPECT_EQ(copy->forward(position_item("N", 1, kind_projected, {1, 1, 1})).point.x, 2.0);
}

}  // namespace
