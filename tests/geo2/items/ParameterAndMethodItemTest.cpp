/*
 * Checks two bases: a parameter set that tracks which of its ids were set, and a method item that
 * is compared by its parts. The parameter base leaves storage and kinds to its subclass, so a
 * small subclass with maps stands in and counts update() calls. Its set_value stores first, then
 * calls mark_set and parameter_changed, and the tests watch which ids get through these two. The
 * kind tests feed numbers through kind() and read the answers of the base's predicates.
 */
#include "geo2/items/GeodeticItems.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Orv::geo2;
using id = transformation_parameter_id_t;

// A parameter set of its own: kinds from a table, values by id.
class test_parameters : public parameter_item<id> {
public:
    test_parameters() : parameter_item(transformation_parameter_count) {}
    std::map<int, std::int32_t> kinds;
    std::map<int, double> values;
    int updates = 0;

    // An id without a stored value reads as 0.0, so a value of zero does not tell whether the id
    // was set; is_set does.
    double value(id i) const override { return values.count(i) ? values.at(i) : 0.0; }
    // The order matters to an update() that reads values: the new value and its flag are in place
    // before parameter_changed can trigger it. The map takes an out-of-range id as well, so range
    // checks are left to the two base calls. The flag argument is ignored.
    int set_value(id i, double v, int) override {
        values[i] = v;
        mark_set(i);
        parameter_changed(i);
        return 0;
    }
    // std::stod throws on text that does not begin with a number, so such text stores nothing and
    // sets no flag.
    int set_text(id i, const std::string& text, int flag) override { return set_value(i, std::stod(text), flag); }
    std::string text(id i) const override { return std::to_string(value(i)); }
    std::int32_t kind(id i) const override { return kinds.count(i) ? kinds.at(i) : 0; }
    void update() override { ++updates; }
    bool is_special(id) const override { return false; }
};

// With a count of 25 the valid ids run from 0 to 24, which makes -1 and 25 the first ids outside
// at either end.
TEST(ParameterItem, IsSetAndParameterChangedOnlyInRange) {
    test_parameters p;
    EXPECT_EQ(p.count(), 25);
    for (int i : {-1, 0, 22, 25}) EXPECT_FALSE(p.is_set(id(i))) << i;

    p.set_value(id(22), 1.5, 0);
    EXPECT_TRUE(p.is_set(id(22)));
    EXPECT_EQ(p.updates, 1);
    p.set_value(id(25), 1.5, 0);  // stored by the item, but no flag and no update
    p.set_value(id(-1), 1.5, 0);
    EXPECT_FALSE(p.is_set(id(25)));
    EXPECT_FALSE(p.is_set(id(-1)));
    EXPECT_EQ(p.updates, 1);
    // Id 0 was not set, yet the update count rises from 1 to 2: being in range is enough.
    p.parameter_changed(id(0));
    EXPECT_EQ(p.updates, 2);
}

TEST(ParameterItem, KindTests) {
    struct Case {
        std::int32_t kind;
        bool length, angle, scale, time, above_10;
    };
    // The last digit picks the quantity and the tens do not matter: 1, 11 and 21 are lengths, 4
    // and 14 times. A last digit of 0 is no quantity, and 10 itself is not above 10.
    const Case cases[] = {
        {0, false, false, false, false, false},  {1, true, false, false, false, false},
        {2, false, true, false, false, false},   {3, false, false, true, false, false},
        {4, false, false, false, true, false},   {10, false, false, false, false, false},
        {11, true, false, false, false, true},   {12, false, true, false, false, true},
        {13, false, false, true, false, true},   {14, false, false, false, true, true},
        {21, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        test_parameters p;
        // The map is filled for the id asked about below; another id would read as kind 0 and fail
        // the predicates.
        p.kinds[12] = c.kind;
        EXPECT_EQ(p.is_length(id(12)), c.length);
        EXPECT_EQ(p.is_angle(id(12)), c.angle);
        EXPECT_EQ(p.is_scale(id(12)), c.scale);
        EXPECT_EQ(p.is_time(id(12)), c.time);
        EXPECT_EQ(p.is_kind_above_10(id(12)), c.above_10);
    }
}

method_item method(const char* name, const char* alias, const char* authority_name, std::int32_t code) {
    method_item m;
    m.set_method_name(name);
    m.set_method_alias(alias);
    m.set_method_authority(authority(authority_name, code));
    return m;
}

TEST(MethodItem, EqualityAndCopies) {
    const method_item tm = method("Transverse Mercator", "TM", "EPSG", 9807);
    struct Case {
        const char* what;
        method_item other;
        bool equal;
    };
    // Apart from the first, each row differs from tm in one part, so a comparison that overlooks
    // that part fails on a named row. Letter case counts in the alias and in the authority name.
    const Case cases[] = {
        {"same", method("Transverse Mercator", "TM", "EPSG", 9807), true},
        {"alias", method("Transverse Mercator", "tm", "EPSG", 9807), false},
        {"name", method("Transverse_Mercator", "TM", "EPSG", 9807), false},
        {"code", method("Transverse Mercator", "TM", "EPSG", 9808), false},
        {"authority name", method("Transverse Mercator", "TM", "epsg", 9807), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tm == c.other, c.equal);
    }
    EXPECT_EQ(tm.method_name(), "Transverse Mercator");
    EXPECT_EQ(tm.method_alias(), "TM");
    EXPECT_EQ(tm.method_authority(), authority("EPSG", 9807));
    // Two items with nothing set are equal, so empty parts compare like others.
    EXPECT_TRUE(method_item() == method_item());
}

}  // namespace
