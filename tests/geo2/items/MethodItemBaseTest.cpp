// The common base of the projection, transformation and local grid items:
// what a base built from a name holds, and how copying treats its units.

#include <gtest/gtest.h>

#include <numbers>

#include "geo2/items/GeodeticItems.h"

namespace {

using namespace Orv::geo2;

constexpr double kPi = std::numbers::pi;

// The base alone: no defaults of its own, so what the base builds shows.
class bare_method_item : public geodetic_method_item {
public:
    // The string goes straight to the base constructor, so what an object of this class holds
    // afterwards was built there or set later through a setter.
    explicit bare_method_item(const std::string& name) : geodetic_method_item(name) {}
    // Both overrides have empty bodies, so a call that reaches them leaves units and area as the
    // base or a setter left them.
    void set_default_units() override {}
    void reset_area() override {}
};

// A unit that has been given nothing: factor 1, type 0 (neither length 1, angle 2 nor scale 3) and
// an empty name.
void expect_bare_unit(const unit_of_measure& u) {
    EXPECT_EQ(u.factor(), 1.0);
    EXPECT_EQ(u.type(), 0);
    EXPECT_EQ(u.name(), "");
}

TEST(MethodItemBase, BuiltFromAName) {
    const bare_method_item item("X");
    EXPECT_EQ(item.name(), "X");
    EXPECT_EQ(item.status(), status_none);
    EXPECT_EQ(item.authority_name(), "");
    // The code -1 together with an empty name is how an item says it has no authority; 0 would be
    // a code like others.
    EXPECT_EQ(item.authority_code(), -1);
    EXPECT_EQ(item.method_name(), "");
    EXPECT_EQ(item.method_alias(), "");
    EXPECT_EQ(item.method_authority(), authority("", -1));
    expect_bare_unit(item.linear_unit());
    expect_bare_unit(item.angular_unit());
    expect_bare_unit(item.scale_unit());
    const radian_area& a = item.area();
    EXPECT_EQ(a.name(), "");
    EXPECT_EQ(a.alias(), "");
    // The default area spans the whole globe in radians. EXPECT_EQ compares doubles exactly, so
    // the base has to hold the same double as std::numbers::pi and its exact half.
    EXPECT_EQ(a.west().value(), -kPi);
    EXPECT_EQ(a.south().value(), -kPi / 2);
    EXPECT_EQ(a.east().value(), kPi);
    EXPECT_EQ(a.north().value(), kPi / 2);
}

// Each part gets a value that differs from what the constructor leaves, so a part that a copy
// skips shows up in expect_filled.
bare_method_item filled() {
    bare_method_item item("Source");
    item.set_status(status_type_t(3));
    item.set_authority(authority("EPSG", 16031));
    item.set_method_name("Transverse Mercator");
    item.set_method_alias("TM");
    item.set_method_authority(authority("EPSG", 9807));
    item.set_linear_unit(unit_of_measure::foot());
    item.set_angular_unit(unit_of_measure::grad());
    item.set_scale_unit(unit_of_measure::part_per_million());
    // The last argument is the northern bound: expect_filled reads 0.4 back through north().
    item.set_area(radian_area("Somewhere", -0.1, 0.2, -0.3, 0.4));
    return item;
}

// Looks at one or more telling fields of each part filled() sets. The unit checks mix name, code
// and type, so a copy that takes the factor but drops the identity fails.
void expect_filled(const bare_method_item& item) {
    EXPECT_EQ(item.name(), "Source");
    EXPECT_EQ(item.status(), 3);
    EXPECT_EQ(item.item_authority(), authority("EPSG", 16031));
    EXPECT_EQ(item.method_name(), "Transverse Mercator");
    EXPECT_EQ(item.method_alias(), "TM");
    EXPECT_EQ(item.method_authority(), authority("EPSG", 9807));
    EXPECT_EQ(item.linear_unit().name(), "foot");
    EXPECT_EQ(item.linear_unit().authority_code(), 9002);
    EXPECT_EQ(item.angular_unit().name(), "grad");
    EXPECT_EQ(item.scale_unit().type(), 3);
    EXPECT_EQ(item.area().name(), "Somewhere");
    EXPECT_EQ(item.area().north().value(), 0.4);
}

TEST(MethodItemBase, CopyAndAssignmentTakeEveryPart) {
    const bare_method_item source = filled();
    expect_filled(bare_method_item(source));
    bare_method_item target("Target");
    target = source;
    expect_filled(target);
    // Self-assignment: *& gives back the same object, and the parts must come through unchanged.
    target = *&target;
    expect_filled(target);
}

// Type 0 means the unit does not say what it measures. Assignment then takes factor and name from
// the source but leaves the target's type: meter (type 1) assigned 0.3048 of type 0 ends as type 1
// with factor 0.3048.
TEST(MethodItemBase, AssignedUnitOfNoTypeKeepsTheTargetsType) {
    bare_method_item source("S");
    unit_of_measure untyped(0.3048, 0);
    untyped.set_name("foot");
    source.set_linear_unit(untyped);
    // If the setter itself filled in a type, the assignment below would prove nothing, so the test
    // stops here in that case.
    ASSERT_EQ(source.linear_unit().type(), 0);

    bare_method_item target("T");
    target.set_linear_unit(unit_of_measure::meter());
    target = source;
    EXPECT_EQ(target.linear_unit().type(), 1);
    EXPECT_EQ(target.linear_unit().factor(), 0.3048);
    EXPECT_EQ(target.linear_unit().name(), "foot");
    // A typed source unit brings its type.
    bare_method_item typed("U");
    typed.set_angular_unit(unit_of_measure::degree());
    // The target's angular unit had type 0 until now, so the 2 checked next can have come from the
    // source alone.
    target = typed;
    EXPECT_EQ(target.angular_unit().type(), 2);
}

}  // namespace
