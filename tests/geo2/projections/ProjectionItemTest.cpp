// The projection parameter item: the id table, the typed setters with their
// set bits and notifications, the special rules, construction, equality
// and copying.

#include "geo2/projections/ProjectionItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using pid = projection_parameter_id_t;

constexpr double kPi = std::numbers::pi;

// Records every parameter_changed id and each update; is_special answers
// from a set of ids, or with the item's own rule when none is given.
class recording_item : public projection_item {
public:
    recording_item() = default;
    recording_item(const datum_ellipsoid& e, const geographic_origin& o, const grid_origin& f, double k)
        : projection_item(e, o, f, k) {}

    // Ids in the order of the calls, so a test can check both which id was notified and how often.
    std::vector<int> changed;
    int updates = 0;
    bool own_rule = true;
    std::set<int> special;

    void update() override { ++updates; }
    // An empty set with own_rule off makes no id special, which is how a test silences
    // notifications while still asking for them.
    bool is_special(pid id) const override { return own_rule ? projection_item::is_special(id) : special.count(id) > 0; }
    // The id is recorded first and then passed on, so the base class still reacts as it would
    // without the recorder.
    void parameter_changed(pid id) override {
        changed.push_back(id);
        projection_item::parameter_changed(id);
    }
};

struct id_row {
    int id;
    // 1 is a length, 2 an angle, 3 a scale and 0 everything else. The kind also goes with the
    // decimals of the text: 4 for lengths, 16 for angles and 15 for scales.
    std::int32_t kind;
    const char* text;
    bool is_set;
};

// A fresh item: ids 19 to 24 answer from the named default units, every
// other id from a clear bit or an absent authority.
const id_row kFresh[] = {
    {0, 0, "", false},
    {1, 0, "0", false},
    {2, 0, "", false},
    {3, 0, "-1", false},
    {4, 0, "", false},
    {5, 0, "-1", false},
    {6, 0, "WGS 84", false},
    {7, 2, "0.0000000000000000", false},
    {8, 2, "0.0000000000000000", false},
    {9, 1, "0.0000", false},
    {10, 1, "0.0000", false},
    {11, 3, "1.000000000000000", false},
    {12, 2, "0.0000000000000000", false},
    {13, 2, "0.0000000000000000", false},
    {14, 2, "0.0000000000000000", false},
    {15, 2, "0.0000000000000000", false},
    {16, 2, "0.0000000000000000", false},
    {17, 1, "0.0000", false},
    {18, 1, "0.0000", false},
    {19, 0, "meter", true},
    {20, 0, "1.000000000000000", true},
    {21, 0, "degree", true},
    {22, 0, "0.017453292519943", true},
    {23, 0, "unity", true},
    {24, 0, "1.000000000000000", true},
    {25, 1, "0.0000", false},
    {26, 0, "default", false},
    {27, 0, "default", false},
    {28, 0, "unknown parameter", false},
};

// Walks the whole table and then the edges: 28 is one past the last id because count() is 28, and
// both 28 and -1 give the text "unknown parameter" instead of failing.
TEST(ProjectionItem, FreshItemIdTable) {
    recording_item item;
    for (const id_row& r : kFresh) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(item.kind(pid(r.id)), r.kind);
        EXPECT_EQ(item.text(pid(r.id)), r.text);
        EXPECT_EQ(item.is_set(pid(r.id)), r.is_set);
    }
    EXPECT_EQ(item.count(), 28);
    EXPECT_TRUE(item.is_angle(pid(7)));
    EXPECT_TRUE(item.is_length(pid(25)));
    EXPECT_TRUE(item.is_scale(pid(11)));
    EXPECT_FALSE(item.is_time(pid(11)));
    EXPECT_EQ(item.text(pid(-1)), "unknown parameter");
}

// One typed setter with all that a call to it should leave behind. A setter that takes two values
// has two ids in ids, but it makes a single notification, with the higher id of the pair.
struct setter_row {
    const char* what;
    // The flag is the setter's notify argument, so one row serves the runs with and without
    // notification.
    std::function<void(projection_item&, bool)> set;
    std::vector<int> ids;  // bits set
    std::vector<std::pair<int, const char*>> texts;
    int notified;  // the id passed to parameter_changed
};

// The values show argument order and rounding. set_origin takes the longitude first, so 0.25 is
// read back under id 8 and -0.5 under id 7. A length is rounded to four decimals in its text:
// -12.34567 reads "-12.3457".
std::vector<setter_row> setters() {
    return {
        {"ellipsoid", [](projection_item& p, bool n) { p.set_ellipsoid(datum_ellipsoid::bessel_1841(), n); }, {6},
         {{6, "Bessel 1841"}}, 6},
        {"origin", [](projection_item& p, bool n) { p.set_origin(0.25, -0.5, n); }, {7, 8},
         {{7, "-0.5000000000000000"}, {8, "0.2500000000000000"}}, 8},
        {"false origin", [](projection_item& p, bool n) { p.set_false_origin(500000.0, -10000000.125, n); }, {9, 10},
         {{9, "500000.0000"}, {10, "-10000000.1250"}}, 10},
        {"scale factor", [](projection_item& p, bool n) { p.set_scale_factor(0.9996, n); }, {11},
         {{11, "0.999600000000000"}}, 11},
        {"parallel 1", [](projection_item& p, bool n) { p.set_standard_parallel_1(0.125, n); }, {12},
         {{12, "0.1250000000000000"}}, 12},
        {"parallel 2", [](projection_item& p, bool n) { p.set_standard_parallel_2(-0.125, n); }, {13},
         {{13, "-0.1250000000000000"}}, 13},
        {"parallels", [](projection_item& p, bool n) { p.set_standard_parallels(0.5, 0.75, n); }, {12, 13},
         {{12, "0.5000000000000000"}, {13, "0.7500000000000000"}}, 13},
        {"azimuth", [](projection_item& p, bool n) { p.set_azimuth(1.0 / 3.0, n); }, {14},
         {{14, "0.3333333333333333"}}, 14},
        {"rectified grid angle", [](projection_item& p, bool n) { p.set_rectified_grid_angle(-1.5, n); }, {15},
         {{15, "-1.5000000000000000"}}, 15},
        {"zone width", [](projection_item& p, bool n) { p.set_zone_width(0.1, n); }, {16},
         {{16, "0.1000000000000000"}}, 16},
        {"auxiliary sphere", [](projection_item& p, bool n) { p.set_auxiliary_sphere_radius(6371007.0, n); }, {17},
         {{17, "6371007.0000"}}, 17},
        {"vertical offset", [](projection_item& p, bool n) { p.set_vertical_offset(-12.34567, n); }, {18},
         {{18, "-12.3457"}}, 18},
        {"accuracy", [](projection_item& p, bool n) { p.set_accuracy(0.5, n); }, {25}, {{25, "0.5000"}}, 25},
        {"variant", [](projection_item& p, bool n) { p.set_variant(2, n); }, {26}, {{26, "B"}}, 26},
        {"axis orientation", [](projection_item& p, bool n) { p.set_axis_orientation(3, n); }, {27}, {{27, "W N"}},
         27},
    };
}

// Runs each setter on four fresh items: all ids special, all special but notify off, notify on but
// none special, and only the first of its ids special. The bits are set in each run where they are
// checked; the notification needs both the flag and a special id.
TEST(ProjectionItem, TypedSettersSetTheirBitsAndNotifyTheirId) {
    for (const setter_row& s : setters()) {
        SCOPED_TRACE(s.what);
        // Every id special: the setter notifies with its own id.
        recording_item item;
        item.own_rule = false;
        for (int i = 0; i < 28; ++i) item.special.insert(i);
        s.set(item, true);
        EXPECT_EQ(item.changed, std::vector<int>{s.notified});
        EXPECT_EQ(item.updates, 1);
        // Goes over all ids and not just the setter's own, so a setter that touched a neighbour's
        // bit would fail here. Ids 19 to 24 are set from the start and have to stay so.
        for (const id_row& r : kFresh) {
            const bool now_set = std::find(s.ids.begin(), s.ids.end(), r.id) != s.ids.end();
            EXPECT_EQ(item.is_set(pid(r.id)), r.is_set || now_set) << r.id;
        }
        for (const auto& [id, text] : s.texts) EXPECT_EQ(item.text(pid(id)), text) << id;

        // Without notify, or with none of its ids special: bits, no call.
        recording_item quiet;
        quiet.own_rule = false;
        for (int i = 0; i < 28; ++i) quiet.special.insert(i);
        s.set(quiet, false);
        recording_item plain;
        plain.own_rule = false;
        s.set(plain, true);
        for (recording_item* p : {&quiet, &plain}) {
            EXPECT_TRUE(p->changed.empty());
            for (int id : s.ids) EXPECT_TRUE(p->is_set(pid(id))) << id;
        }

        // One id of a pair is enough, and the pair still notifies its own id.
        recording_item first_only;
        first_only.own_rule = false;
        // For the origin this makes only id 7 special, yet the recorded id is 8: either id of the
        // pair can trigger the call, but the id passed on is fixed.
        first_only.special.insert(s.ids.front());
        s.set(first_only, true);
        EXPECT_EQ(first_only.changed, std::vector<int>{s.notified});
    }
}

// Uses the rule of projection_item itself. All setters ask for notification, and the ellipsoid's
// is the one that gets through. The loop runs from -1 to 29 so that ids outside the table are also
// seen to be not special.
TEST(ProjectionItem, OnlyTheEllipsoidAffectsConstantsHere) {
    recording_item item;
    for (const setter_row& s : setters()) s.set(item, true);
    EXPECT_EQ(item.changed, std::vector<int>{6});
    for (int i = -1; i < 30; ++i) EXPECT_EQ(item.is_special(pid(i)), i == 6) << i;
}

// set_value takes one number, while the origin and the false origin are set as pairs, so the other
// half has to be read from the item and passed along unchanged.
TEST(ProjectionItem, GenericValuesGoThroughTheTypedSetters) {
    recording_item item;
    item.own_rule = false;
    item.special = {7};
    EXPECT_EQ(item.set_value(pid(8), 0.3, 0), 1);
    // With longitude 0.3 already stored, this becomes an origin of (0.3, 0.7). Id 7 is special, so
    // the call is notified, but under the pair's id 8. The call before it asked for no
    // notification and left no entry.
    EXPECT_EQ(item.set_value(pid(7), 0.7, 1), 1);  // the longitude stays
    EXPECT_EQ(item.origin(), (geographic_origin{0.3, 0.7}));
    EXPECT_TRUE(item.is_set(pid(7)));
    EXPECT_TRUE(item.is_set(pid(8)));
    EXPECT_EQ(item.changed, std::vector<int>{8});

    const int numeric[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 25};
    // 0.5 + id is exact in binary and differs for each id, so the exact comparison also catches a
    // value that was stored under another id.
    for (int id : numeric) {
        EXPECT_EQ(item.set_value(pid(id), 0.5 + id, 0), 1) << id;
        EXPECT_EQ(item.value(pid(id)), 0.5 + id) << id;
    }
    // These ids hold texts, codes or nothing at all: the setter answers 0 and the getter 0.0.
    for (int id : {-1, 0, 1, 5, 6, 19, 24, 26, 27, 28}) {
        EXPECT_EQ(item.set_value(pid(id), 3.0, 1), 0) << id;
        EXPECT_EQ(item.value(pid(id)), 0.0) << id;
        // Limited to ids from 26 on, because 19 and 24 read as set through the default units
        // whatever set_value does.
        EXPECT_FALSE(item.is_set(pid(id)) && id >= 26) << id;
    }
    EXPECT_EQ(item.variant(), 0);
}

// A scale factor is divided by to get the inverse axis scale, so zero is refused, and 1e-17 counts
// as zero. A refused value leaves the factor at 1, its bit clear and nothing notified, and
// set_value answers 0.
TEST(ProjectionItem, ScaleFactorRules) {
    recording_item item;
    item.own_rule = false;
    item.special = {11};
    item.set_scale_factor(1e-17, true);
    EXPECT_EQ(item.set_value(pid(11), 0.0, 1), 0);
    EXPECT_EQ(item.scale_factor(), 1.0);
    EXPECT_EQ(item.axis_scale(), (vertex<double>{1, 1, 1}));
    EXPECT_FALSE(item.is_set(pid(11)));
    EXPECT_TRUE(item.changed.empty());

    // Uneven axis scales first, to show that the scale factor then overwrites all three: x and y
    // take the factor and z goes back to 1, so the 5 is lost.
    item.set_axis_scales(3.0, 4.0, 5.0);
    item.set_scale_factor(0.9996, true);
    EXPECT_EQ(item.scale_factor(), 0.9996);
    EXPECT_EQ(item.axis_scale(), (vertex<double>{0.9996, 0.9996, 1}));
    EXPECT_EQ(item.inverse_axis_scale(), (vertex<double>{1 / 0.9996, 1 / 0.9996, 1}));
    EXPECT_TRUE(item.is_set(pid(11)));
    EXPECT_EQ(item.changed, std::vector<int>{11});
    item.set_scale_factor(-2.0, false);  // only a zero is refused
    EXPECT_EQ(item.axis_scale(), (vertex<double>{-2, -2, 1}));
}

// A component that is zero, or as small as 1e-17, is filled in: x and z become 1, and y takes the
// value of x. So (2, 0, 0) gives (2, 2, 1), and (0, 3, 0) gives (1, 3, 1). Negative values are
// kept, and y copies them too.
TEST(ProjectionItem, AxisScales) {
    struct Case {
        vertex<double> given, want;
    };
    const Case cases[] = {
        {{2, 0, 0}, {2, 2, 1}},
        {{0, 3, 0}, {1, 3, 1}},
        {{1e-17, 1e-17, 1e-17}, {1, 1, 1}},
        {{2, 3, 4}, {2, 3, 4}},
        {{-2, 0, 0.5}, {-2, -2, 0.5}},
    };
    for (const Case& c : cases) {
        recording_item item;
        item.set_axis_scales(c.given.x, c.given.y, c.given.z);
        EXPECT_EQ(item.axis_scale(), c.want) << c.given.x << " " << c.given.y << " " << c.given.z;
        // After the filling no component is zero, so the reciprocals exist; they are compared
        // exactly.
        EXPECT_EQ(item.inverse_axis_scale(), (vertex<double>{1 / c.want.x, 1 / c.want.y, 1 / c.want.z}));
        recording_item by_vertex;
        by_vertex.set_axis_scales(c.given);
        EXPECT_EQ(by_vertex.axis_scale(), c.want);
    }
    recording_item item;
    // One argument scales x and y and leaves z at 1.
    item.set_axis_scales(0.5);
    EXPECT_EQ(item.axis_scale(), (vertex<double>{0.5, 0.5, 1}));
    EXPECT_EQ(item.scale_factor(), 1.0);  // the axis scale alone
    EXPECT_FALSE(item.is_set(pid(11)));
}

// Codes 1 to 3 have texts of their own. Any other code tried, negative ones included, reads
// "default" just like 0, so the text alone cannot tell an unknown code from an unset one.
TEST(ProjectionItem, VariantAndOrientationTexts) {
    struct Case {
        std::int32_t code;
        const char* variant;
        const char* orientation;
    };
    const Case cases[] = {{0, "default", "default"}, {1, "A", "E N"},         {2, "B", "W S"},
                          {3, "C", "W N"},           {4, "default", "default"}, {-1, "default", "default"}};
    for (const Case& c : cases) {
        recording_item item;
        item.set_variant(c.code);
        item.set_axis_orientation(c.code);
        EXPECT_EQ(item.text(pid(26)), c.variant) << c.code;
        EXPECT_EQ(item.text(pid(27)), c.orientation) << c.code;
    }
}

TEST(ProjectionItem, UnchangedVariantOrOrientationDoesNothing) {
    recording_item item;
    item.own_rule = false;
    item.special = {26, 27};
    // A fresh item already holds 0, so this is no change: even with a special id and notify on,
    // neither the bit nor a notification follows. A caller cannot mark the default as set this
    // way.
    item.set_variant(0, true);
    item.set_axis_orientation(0, true);
    EXPECT_FALSE(item.is_set(pid(26)));
    EXPECT_FALSE(item.is_set(pid(27)));
    EXPECT_TRUE(item.changed.empty());
    item.set_variant(1, true);
    // The repeat is dropped for the same reason, which leaves one entry in changed.
    item.set_variant(1, true);
    EXPECT_EQ(item.changed, std::vector<int>{26});
}

// Texts go to the same values as the numeric setters but are more forgiving: one that is no number
// still answers 1 and puts a fallback in place of the old value.
TEST(ProjectionItem, TextsStoreAndFallBack) {
    recording_item item;
    item.own_rule = false;
    item.special = {9, 10, 11};
    item.set_scale_factor(2.0, false);
    item.set_false_origin(7.0, 8.0, false);

    // The 2.0 set above is replaced by 1.0. set_value with 0.0 for this id is refused instead and
    // answers 0.
    EXPECT_EQ(item.set_text(pid(11), "not a number", 1), 1);
    EXPECT_EQ(item.scale_factor(), 1.0);
    // The easting falls back to 0 while the northing keeps its 8.0. As with numbers, the pair
    // notifies id 10, so changed reads 11, 10.
    EXPECT_EQ(item.set_text(pid(9), "not a number", 1), 1);
    EXPECT_EQ(item.false_origin(), (grid_origin{0.0, 8.0}));
    EXPECT_EQ(item.changed, (std::vector<int>{11, 10}));
    EXPECT_EQ(item.set_text(pid(7), "0.5", 0), 1);
    EXPECT_EQ(item.origin().latitude, 0.5);
    // The text was for the latitude, id 7, but the origin is stored as a pair and so the
    // longitude's bit is set with it.
    EXPECT_TRUE(item.is_set(pid(8)));

    // Name and status are stored but read as set only through their bits,
    // which the texts never set.
    item.set_text(pid(0), "UTM zone 31N", 0);
    item.set_text(pid(1), "5", 0);
    EXPECT_EQ(item.name(), "UTM zone 31N");
    EXPECT_EQ(item.status(), 5);
    EXPECT_FALSE(item.is_set(pid(0)));
    EXPECT_FALSE(item.is_set(pid(1)));

    // The authorities read as set once both name and a code of 0 or more are there.
    item.set_text(pid(3), "16031", 0);
    // The code alone is not enough; once the name follows, ids 2 and 3 turn to set together.
    EXPECT_FALSE(item.is_set(pid(2)));
    item.set_text(pid(2), "EPSG", 0);
    EXPECT_TRUE(item.is_set(pid(2)));
    EXPECT_TRUE(item.is_set(pid(3)));
    EXPECT_EQ(item.text(pid(3)), "16031");
    item.set_text(pid(5), "x", 0);
    item.set_text(pid(4), "EPSG", 0);
    // "x" is no number and is stored as code 0. That meets the limit of 0 or more, so together
    // with the name the method authority reads as set.
    EXPECT_EQ(item.text(pid(5)), "0");
    EXPECT_TRUE(item.is_set(pid(4)));
    item.set_text(pid(5), "9807", 0);
    EXPECT_EQ(item.method_authority(), authority("EPSG", 9807));

    // Unit names and factors; an unusable factor is not stored.
    item.set_text(pid(19), "foot", 0);
    item.set_text(pid(20), "0.3048", 0);
    EXPECT_EQ(item.text(pid(19)), "foot");
    EXPECT_EQ(item.text(pid(20)), "0.304800000000000");
    // A factor of 0 or 1e-12 is refused with answer 0, and the 0.3048 from before stays in use.
    EXPECT_EQ(item.set_text(pid(20), "0", 0), 0);
    EXPECT_EQ(item.set_text(pid(22), "1e-12", 0), 0);
    EXPECT_EQ(item.linear_unit().factor(), 0.3048);
    EXPECT_EQ(item.set_text(pid(23), "", 0), 1);  // the unit check names an unnamed unit
    EXPECT_EQ(item.text(pid(23)), "unity");
    EXPECT_TRUE(item.is_set(pid(24)));

    // These ids take no text at all. "2" would be a usable variant or orientation code, so the
    // refusal comes from the id and not from the content.
    for (int id : {6, 26, 27, 28, -3}) EXPECT_EQ(item.set_text(pid(id), "2", 1), 0) << id;
    EXPECT_EQ(item.variant(), 0);
    EXPECT_EQ(item.axis_orientation(), 0);
    EXPECT_EQ(item.ellipsoid().name(), "WGS 84");
}

// Covers the default item, one built from an ellipsoid and one built from a sphere.
TEST(ProjectionItem, Constructions) {
    recording_item fresh;
    EXPECT_EQ(fresh.ellipsoid().name(), "WGS 84");
    EXPECT_EQ(fresh.ellipsoid().a(), 6378137.0);
    EXPECT_EQ(fresh.angular_unit().name(), "degree");
    EXPECT_EQ(fresh.scale_unit().name(), "unity");
    EXPECT_EQ(fresh.area().name(), "World");
    EXPECT_EQ(fresh.area().authority_code(), 1262);
    // Area bounds are in radians, so the eastern edge of the world is pi.
    EXPECT_EQ(fresh.area().east().value(), kPi);
    EXPECT_EQ(fresh.authority_code(), -1);

    const recording_item full(datum_ellipsoid::international_1924(), {0.1, 0.2}, {300.0, 400.0}, 0.9996);
    EXPECT_EQ(full.ellipsoid().name(), "International 1924");
    EXPECT_EQ(full.origin(), (geographic_origin{0.1, 0.2}));
    EXPECT_EQ(full.false_origin(), (grid_origin{300.0, 400.0}));
    EXPECT_EQ(full.scale_factor(), 0.9996);
    EXPECT_EQ(full.axis_scale(), (vertex<double>{0.9996, 0.9996, 1}));
    // Values passed to the constructor do not count as set: the bits are left to the setters. Ids
    // 19 to 24 are left out because the default units make them read as set on any new item.
    for (int id = 0; id < 28; ++id) {
        if (id < 19 || id > 24) {
            EXPECT_FALSE(full.is_set(pid(id))) << id;
        }
    }

    // The using declaration brings in the base class constructors, so a sphere can be passed
    // straight to them; update() has nothing to do here.
    class sphere_item : public projection_item {
    public:
        using projection_item::projection_item;
        void update() override {}
    };
    // The sphere becomes an ellipsoid with both half axes equal to the radius and no flattening.
    // It keeps the name "GRS 1980", so a name does not tell a sphere from the ellipsoid of that
    // name.
    const sphere_item on_sphere(datum_sphere::predefined()[1], {0.0, 0.0}, {0.0, 0.0}, 1.0);
    EXPECT_EQ(on_sphere.ellipsoid().name(), "GRS 1980");
    EXPECT_EQ(on_sphere.ellipsoid().a(), 6371007.0);
    EXPECT_EQ(on_sphere.ellipsoid().b(), 6371007.0);
    EXPECT_EQ(on_sphere.ellipsoid().f(), 0.0);
}

// Each case changes one thing on a fresh copy of base, so a field left out of the comparison shows
// up under its own label. The recorder's counters play no part, as the comparison is that of
// projection_item.
TEST(ProjectionItem, EqualityTakesEveryValueButNotTheBits) {
    const recording_item base(datum_ellipsoid::wgs_84(), {0.1, 0.2}, {300.0, 400.0}, 0.9996);
    struct Case {
        const char* what;
        std::function<void(projection_item&)> change;
        bool equal;
    };
    // Numbers are compared exactly: doubles near 0.1 lie about 1.4e-17 apart, so adding 1e-17
    // rounds up to the next one and the longitudes differ. Unit factors are the exception, with
    // 1e-12 still equal. The names of units and ellipsoids do not count, while the item's own name
    // does.
    const Case cases[] = {
        {"nothing", [](projection_item&) {}, true},
        {"a bit only", [](projection_item& p) { p.set_origin(0.1, 0.2, false); }, true},
        {"status", [](projection_item& p) { p.set_status(status_type_t(1)); }, false},
        {"name", [](projection_item& p) { p.set_name("x"); }, false},
        {"authority code", [](projection_item& p) { p.set_authority(authority("", 5)); }, false},
        {"authority name", [](projection_item& p) { p.set_authority_name("EPSG"); }, false},
        {"method", [](projection_item& p) { p.set_method_name("Transverse Mercator"); }, false},
        {"linear unit", [](projection_item& p) { p.set_linear_unit(unit_of_measure::foot()); }, false},
        {"linear unit within tolerance",
         [](projection_item& p) { p.set_linear_unit("metre", 1.0 + 1e-12); }, true},
        {"angular unit", [](projection_item& p) { p.set_angular_unit(unit_of_measure::grad()); }, false},
        {"scale unit", [](projection_item& p) { p.set_scale_unit(unit_of_measure::part_per_million()); }, false},
        {"area", [](projection_item& p) { p.set_area(radian_area(-1.0, 1.0, -1.0, 1.0)); }, false},
        {"ellipsoid", [](projection_item& p) { p.set_ellipsoid(datum_ellipsoid::grs_1980()); }, false},
        {"ellipsoid name only",
         [](projection_item& p) { p.set_ellipsoid(datum_ellipsoid("other", 6378137.0, 298.257223563)); }, true},
        {"longitude", [](projection_item& p) { p.set_origin(0.1 + 1e-17, 0.2); }, false},
        {"false northing", [](projection_item& p) { p.set_false_origin(300.0, 400.0000001); }, false},
        {"scale factor", [](projection_item& p) { p.set_scale_factor(0.9995); }, false},
        {"parallel 1", [](projection_item& p) { p.set_standard_parallel_1(1e-20); }, false},
        {"parallel 2", [](projection_item& p) { p.set_standard_parallel_2(1e-20); }, false},
        {"azimuth", [](projection_item& p) { p.set_azimuth(1.0); }, false},
        {"grid angle", [](projection_item& p) { p.set_rectified_grid_angle(1.0); }, false},
        {"zone width", [](projection_item& p) { p.set_zone_width(1.0); }, false},
        {"auxiliary sphere", [](projection_item& p) { p.set_auxiliary_sphere_radius(1.0); }, false},
        {"vertical offset", [](projection_item& p) { p.set_vertical_offset(1.0); }, false},
        {"accuracy", [](projection_item& p) { p.set_accuracy(1.0); }, false},
        {"variant", [](projection_item& p) { p.set_variant(1); }, false},
        {"axis orientation", [](projection_item& p) { p.set_axis_orientation(2); }, false},
        {"axis scale", [](projection_item& p) { p.set_axis_scales(0.9996, 0.9996, 2.0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recording_item other = base;
        c.change(other);
        EXPECT_EQ(other == base, c.equal);
        // Both operators are called, so they cannot drift apart.
        EXPECT_EQ(other != base, !c.equal);
    }
}

TEST(ProjectionItem, CopyKeepsTheBitsAndAssignmentRunsUpdate) {
    recording_item source(datum_ellipsoid::bessel_1841(), {0.1, 0.2}, {1.0, 2.0}, 0.5);
    source.set_name("source");
    source.set_azimuth(0.3);
    source.set_variant(2);
    // Differs from the (0.5, 0.5, 1) that the scale factor gave, so a copy that worked the axis
    // scale out again from the factor would be caught below.
    source.set_axis_scales(2.0, 3.0, 4.0);

    const recording_item copy(source);
    EXPECT_TRUE(copy == source);
    EXPECT_TRUE(copy.is_set(pid(14)));
    EXPECT_TRUE(copy.is_set(pid(26)));
    EXPECT_FALSE(copy.is_set(pid(12)));
    EXPECT_EQ(copy.axis_scale(), (vertex<double>{2, 3, 4}));
    // The counter is copied with the other members, so equal counts mean that copying added no
    // update to it.
    EXPECT_EQ(copy.updates, source.updates);

    recording_item target;
    // Sets bit 12, which source does not have, so that the assignment has a bit to clear.
    target.set_standard_parallel_1(0.7);
    const int before = target.updates;
    // The cast picks the assignment of projection_item alone. Assigning as recording_item would
    // copy the updates counter too, and the extra update could no longer be counted. update() is
    // virtual, so the call still reaches the recorder.
    static_cast<projection_item&>(target) = source;
    EXPECT_EQ(target.updates, before + 1);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.name(), "source");
    EXPECT_TRUE(target.is_set(pid(14)));
    EXPECT_FALSE(target.is_set(pid(12)));  // the bits come with the values
    EXPECT_EQ(target.ellipsoid().name(), "Bessel 1841");
}

// Numeric parameters have a WKT name. Ids that hold a name, the ellipsoid, a unit or a variant
// give an empty text, and so does 28, which lies past the table.
TEST(ProjectionItem, WktNames) {
    const std::pair<int, const char*> names[] = {
        {7, "latitude_of_origin"},  {8, "central_meridian"},     {9, "false_easting"},
        {10, "false_northing"},     {11, "scale_factor"},        {12, "standard_parallel_1"},
        {13, "standard_parallel_2"}, {14, "azimuth"},             {15, "rectified_grid_angle"},
        {16, "zone_width"},         {17, "radius_of_auxiliary_sphere"}, {18, "vertical_offset"},
        {25, "accuracy"},           {0, ""},                     {6, ""},
        {19, ""},                   {26, ""},                    {28, ""},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(projection_parameter_wkt_name(pid(id)), name) << id;
}

}  // namespace
