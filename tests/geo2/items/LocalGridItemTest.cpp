#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "geo2/items/LocalGridItem.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using id_t = local_grid_parameter_id_t;

constexpr double pi = std::numbers::pi;

// Records every notification and refresh; the refresh itself derives nothing.
class recording_item : public local_grid_item {
public:
    void update() override { ++updates; }
    void parameter_changed(id_t id) override {
        notified.push_back(static_cast<int>(id));
        local_grid_item::parameter_changed(id);
    }
    std::vector<int> notified;
    int updates = 0;
};

std::set<int> given_ids(const local_grid_item& item) {
    std::set<int> ids;
    for (int i = 0; i < 50; ++i)
        if (item.is_set(id_t(i))) ids.insert(i);
    return ids;
}

// Ids that a fresh item reports set: the two horizontal origins always, the
// units once named.
const std::set<int> fresh_given = {8, 9, 20, 21, 42, 43, 44, 45, 46, 47};

TEST(LocalGridItem, EveryIdSetByNumberWithNotification) {
    struct Row {
        int id;
        int kind;
        double set;          // given to set_value with notification
        bool stored;         // set_value's answer
        double value;        // value afterwards
        const char* text;    // text afterwards
        int notified;        // the one id notified, -1 for none
        std::set<int> bits;  // given bits the setter adds
    };
    const double azimuth_19 = 0.3;
    const Row rows[] = {
        {0, 0, 5, false, 0, "", -1, {}},
        {1, 0, 5, false, 0, "0", -1, {}},
        {2, 0, 5, false, 0, "", -1, {}},
        {3, 0, 5, false, -1, "-1", -1, {}},
        {4, 0, 5, false, 0, "", -1, {}},
        {5, 0, 5, false, -1, "-1", -1, {}},
        {6, 0, 5, false, 0, "unknown parameter", -1, {}},
        {7, 0, 5, false, 0, "unknown parameter", -1, {}},
        {8, 1, 12.3456789, true, 12.3456789, "12.3457", -1, {10}},
        {9, 1, -2.5, true, -2.5, "-2.5000", -1, {10}},
        {10, 1, 3, true, 3, "3.0000", -1, {10}},
        {11, 1, 1, true, 1, "1.0000", -1, {11, 12, 13}},
        {12, 1, 2, true, 2, "2.0000", -1, {11, 12, 13}},
        {13, 1, 3, true, 3, "3.0000", -1, {11, 12, 13}},
        {14, 3, 2, true, 2, "2.000000000000000", 15, {14, 15}},
        // The zero rule: a zero y scale reads as x.
        {15, 3, 0, true, 1, "1.000000000000000", 15, {14, 15}},
        {16, 3, 3, true, 3, "3.000000000000000", 16, {16}},
        {17, 2, 0.5, true, 0.5, "0.5000000000", 18, {17, 18}},
        {18, 2, 0.25, true, 0.25, "0.2500000000", 18, {17, 18}},
        {19, 2, azimuth_19, true, azimuth_19, "0.3000000000", 19, {19}},
        {20, 1, 4, true, 4, "4.0000", -1, {22}},
        {21, 1, 5, true, 5, "5.0000", -1, {22}},
        {22, 1, 6, true, 6, "6.0000", -1, {22}},
        {23, 1, 7, true, 7, "7.0000", -1, {23, 24, 25}},
        {24, 1, 8, true, 8, "8.0000", -1, {23, 24, 25}},
        {25, 1, 9, true, 9, "9.0000", -1, {23, 24, 25}},
        {26, 3, 0.5, true, 0.5, "0.500000000000000", 27, {26, 27}},
        {27, 3, 0.75, true, 0.75, "0.750000000000000", 27, {26, 27}},
        {28, 3, 2, true, 2, "2.000000000000000", 28, {28}},
        {29, 2, -1, true, -1, "-1.0000000000", 30, {29, 30}},
        {30, 2, 1.25, true, 1.25, "1.2500000000", 30, {29, 30}},
        {31, 2, 0.125, true, 0.125, "0.1250000000", 31, {31}},
        {32, 3, 2, true, 2, "2.000000000000000", 33, {32, 33}},
        {33, 3, 0, true, 1, "1.000000000000000", 33, {32, 33}},
        {34, 3, 2, true, 2, "2.000000000000000", 34, {34}},
        {35, 2, 0.1, true, 0.1, "0.1000000000", 36, {35, 36}},
        {36, 2, 0.2, true, 0.2, "0.2000000000", 36, {35, 36}},
        {37, 2, -0.5, true, -0.5, "-0.5000000000", 37, {37}},
        {38, 3, 1.5, true, 1.5, "1.5000", 39, {38, 39}},
        {39, 3, 2.5, true, 2.5, "2.5000", 39, {38, 39}},
        {40, 3, 3.25, true, 3.25, "3.2500", 40, {40}},
        // The height offset goes to the origins' heights, not to bit 41.
        {41, 1, 5, true, 5, "5.0000", -1, {10, 22}},
        {42, 0, 5, false, 0, "meter", -1, {}},
        {43, 0, 5, false, 1, "1.000000000000000", -1, {}},
        {44, 0, 5, false, 0, "degree", -1, {}},
        {45, 0, 5, false, pi / 180, "0.017453292519943", -1, {}},
        {46, 0, 5, false, 0, "unity", -1, {}},
        {47, 0, 5, false, 1, "1.000000000000000", -1, {}},
        {48, 1, 7, true, 7, "7.0000", -1, {48}},
        // The method is not a number.
        {49, 0, 2, false, 0, "default", -1, {}},
        {50, 0, 5, false, 0, "unknown parameter", -1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("id " + std::to_string(r.id));
        recording_item item;
        const auto id = id_t(r.id);
        EXPECT_EQ(item.kind(id), r.kind);
        EXPECT_EQ(item.is_set(id), fresh_given.count(r.id) == 1) << "fresh";
        EXPECT_EQ(item.set_value(id, r.set, 1), r.stored ? 1 : 0);
        EXPECT_DOUBLE_EQ(item.value(id), r.value);
        EXPECT_EQ(item.text(id), r.text);
        if (r.notified < 0) {
            EXPECT_TRUE(item.notified.empty());
            EXPECT_EQ(item.updates, 0);
        } else {
            EXPECT_EQ(item.notified, std::vector<int>{r.notified}) << "once, the highest id of the group";
            EXPECT_EQ(item.updates, 1);
        }
        std::set<int> expected = fresh_given;
        expected.insert(r.bits.begin(), r.bits.end());
        EXPECT_EQ(given_ids(item), expected);
        // Without notification the same setter only stores.
        recording_item quiet;
        quiet.set_value(id, r.set, 0);
        EXPECT_TRUE(quiet.notified.empty());
        EXPECT_EQ(given_ids(quiet), expected);
    }
}

TEST(LocalGridItem, FreshItem) {
    const recording_item item;
    EXPECT_EQ(item.count(), 50);
    EXPECT_EQ(item.text(local_grid_parameter::calculation_method), "default");
    EXPECT_EQ(item.scale_factor(), 1.0);
    EXPECT_TRUE(item.is_set(local_grid_parameter::x_local));
    EXPECT_TRUE(item.is_set(local_grid_parameter::x_global));
    EXPECT_FALSE(item.is_set(local_grid_parameter::z_local));
    EXPECT_FALSE(item.is_set(id_t(-1)));
    EXPECT_EQ(item.scale(), (vertex<double>{1, 1, 1}));
    EXPECT_EQ(item.local_scale(), (vertex<double>{1, 1, 1}));
    EXPECT_EQ(item.global_scale(), (vertex<double>{1, 1, 1}));
    EXPECT_EQ(item.area().name(), "World");
    EXPECT_EQ(item.area().authority_code(), 1262);
    EXPECT_EQ(item.text(local_grid_parameter::scale_unit_name), "unity");
}

TEST(LocalGridItem, TypedSettersAndTheZeroRule) {
    recording_item item;
    item.set_local_scale(vertex<double>{0, 0, 0});
    EXPECT_EQ(item.local_scale(), (vertex<double>{1, 1, 1}));
    item.set_local_scale(vertex<double>{2, 0, 0});
    EXPECT_EQ(item.local_scale(), (vertex<double>{2, 2, 1}));
    item.set_local_scale(vertex<double>{3, 4, 1});
    EXPECT_DOUBLE_EQ(item.local_scale_factor(), std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(item.value(local_grid_parameter::local_scale_factor), std::sqrt(12.5));

    item.set_local_azimuth(0.7);
    EXPECT_DOUBLE_EQ(item.local_azimuth(), 0.7);
    EXPECT_DOUBLE_EQ(item.local_azimuths().first, 0.7 + pi / 2);
    EXPECT_EQ(item.local_azimuths().second, 0.7);

    // A derived scale set directly keeps its zero, read as 1 until a refresh.
    item.set_scale(vertex<double>{0, 3, 0}, false);
    EXPECT_EQ(item.scale(), (vertex<double>{1, 3, 1}));
    EXPECT_EQ(item.local_scale(), (vertex<double>{0, 3, 0}));
    EXPECT_EQ(item.global_scale(), (vertex<double>{1, 1, 1}));

    item.set_rotation(0.4);
    EXPECT_EQ(item.rotations(), (local_grid_item::axis_pair{0.4, 0.4}));
    EXPECT_EQ(item.local_azimuths(), (local_grid_item::axis_pair{pi / 2, 0.0}));
    EXPECT_EQ(item.global_azimuths().second, 0.4);

    // The method: unchanged means no bit and no notification.
    recording_item m;
    m.set_calculation_method(0);
    EXPECT_FALSE(m.is_set(local_grid_parameter::calculation_method));
    m.set_calculation_method(2);
    EXPECT_TRUE(m.is_set(local_grid_parameter::calculation_method));
    EXPECT_EQ(m.text(local_grid_parameter::calculation_method), "TWO POINTS");
    for (auto [code, text] : std::vector<std::pair<int, const char*>>{
             {1, "ONE POINT"}, {11, "P6 RIGHT"}, {12, "P6 LEFT"}, {7, "default"}}) {
        m.set_calculation_method(code);
        EXPECT_EQ(m.text(local_grid_parameter::calculation_method), text);
    }
}

TEST(LocalGridItem, TextSettersAndTexts) {
    recording_item item;
    // Id 14 from unreadable text: the scale fallback 1, and a refresh.
    item.set_local_scale(vertex<double>{5, 6, 1}, false);
    EXPECT_EQ(item.set_text(local_grid_parameter::x_local_scale, "abc", 1), 1);
    EXPECT_EQ(item.local_scale().x, 1.0);
    EXPECT_EQ(item.updates, 1);
    EXPECT_EQ(item.set_text(local_grid_parameter::x_local, "abc", 1), 1);
    EXPECT_EQ(item.local_origin().x, 0.0) << "length fallback 0";
    EXPECT_EQ(item.set_text(local_grid_parameter::x_global, "1234.5", 0), 1);
    EXPECT_EQ(item.global_origin().x, 1234.5);

    item.set_text(local_grid_parameter::name, "Pier 7", 0);
    item.set_text(local_grid_parameter::authority_name, "EPSG", 0);
    item.set_text(local_grid_parameter::authority_code, "1262", 0);
    item.set_text(local_grid_parameter::status, "3", 0);
    EXPECT_EQ(item.name(), "Pier 7");
    EXPECT_EQ(item.text(local_grid_parameter::authority_code), "1262");
    EXPECT_EQ(item.text(local_grid_parameter::status), "3");
    EXPECT_TRUE(item.is_set(local_grid_parameter::authority_code));
    item.set_text(local_grid_parameter::method_authority_name, "ORV", 0);
    item.set_text(local_grid_parameter::method_authority_code, "9621", 0);
    EXPECT_EQ(item.method_authority(), authority("ORV", 9621));

    // Unit factors: a tiny or unreadable one is refused.
    EXPECT_EQ(item.set_text(local_grid_parameter::linear_unit_factor, "0", 0), 0);
    EXPECT_EQ(item.set_text(local_grid_parameter::linear_unit_factor, "0.3048", 0), 1);
    item.set_text(local_grid_parameter::linear_unit_name, "foot", 0);
    EXPECT_EQ(item.linear_unit().name(), "foot");
    EXPECT_EQ(item.text(local_grid_parameter::linear_unit_factor), "0.304800000000000");
    EXPECT_EQ(item.set_text(local_grid_parameter::calculation_method, "TWO POINTS", 0), 0);
    EXPECT_EQ(item.set_text(id_t(50), "1", 0), 0);
}

TEST(LocalGridItem, CalculateTwoPoints) {
    struct Row {
        const char* name;
        vertex<double> local_from, local_to, global_from, global_to;
        vertex<double> scale;
        double rotation;
        double height_offset;
    };
    const Row rows[] = {
        {"quarter turn", {0, 0, 0}, {0, 100, 0}, {1000, 2000, 0}, {1100, 2000, 0}, {1, 1, 1}, pi / 2, 0},
        {"equal local points", {5, 5, 0}, {5, 5, 0}, {1000, 2000, 0}, {1100, 2000, 0}, {1, 1, 1}, 0, 0},
        {"equal global points", {0, 0, 0}, {0, 100, 0}, {1000, 2000, 0}, {1000, 2000, 0}, {1, 1, 1}, 0, 0},
        {"half scale, heights", {0, 0, 10}, {50, 0, 20}, {0, 0, 100}, {100, 0, 120}, {0.5, 0.5, 0.5}, 0, 95},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        recording_item item;
        item.set_local_origin(r.local_from);
        item.set_local_to(r.local_to);
        item.set_global_origin(r.global_from);
        item.set_global_to(r.global_to);
        item.calculate(2);
        EXPECT_EQ(item.calculation_method(), 2);
        EXPECT_TRUE(item.is_set(local_grid_parameter::calculation_method));
        EXPECT_NEAR(item.scale().x, r.scale.x, 1e-15);
        EXPECT_NEAR(item.scale().y, r.scale.y, 1e-15);
        EXPECT_NEAR(item.scale().z, r.scale.z, 1e-15);
        EXPECT_NEAR(item.rotations().first, r.rotation, 1e-15);
        EXPECT_NEAR(item.rotations().second, r.rotation, 1e-15);
        EXPECT_NEAR(item.height_offset(), r.height_offset, 1e-12);
        EXPECT_EQ(item.updates, 1) << "calculate ends with the refresh";
        // Method 0 keeps the stored method and derives the same again.
        item.calculate(0);
        EXPECT_EQ(item.calculation_method(), 2);
        EXPECT_NEAR(item.rotations().first, r.rotation, 1e-15);
    }
}

TEST(LocalGridItem, CalculateOnePointAndTheHeightOffset) {
    recording_item item;
    item.set_local_scale(vertex<double>{2, 4, 0.5});
    item.set_global_scale(vertex<double>{0.5, 2, 1});
    item.set_local_azimuths({0.5 + pi / 2, 0.5});
    item.set_global_azimuths({1.25 + pi / 2, 1.25});
    item.set_global_origin({0, 0, 30});
    item.set_local_origin({0, 0, 10});
    item.calculate(1);
    EXPECT_EQ(item.scale(), (vertex<double>{4, 2, 0.5}));
    EXPECT_NEAR(item.rotations().first, 0.75, 1e-15);
    EXPECT_NEAR(item.rotations().second, 0.75, 1e-15);
    EXPECT_DOUBLE_EQ(item.height_offset(), 30 - 0.5 * 10);

    // The height offset is derived with the other sign: informational only.
    recording_item h;
    h.set_height_offset(5);
    EXPECT_EQ(h.local_origin().z, 5);
    EXPECT_EQ(h.global_origin().z, 0);
    EXPECT_EQ(h.height_offset(), 5);
    EXPECT_TRUE(h.is_set(local_grid_parameter::z_local));
    EXPECT_TRUE(h.is_set(local_grid_parameter::z_global));
    EXPECT_FALSE(h.is_set(local_grid_parameter::height_offset));
    h.calculate(1);
    EXPECT_EQ(h.height_offset(), -5);

    // A global scale of 0 through the single-value setter divides as 1.
    recording_item z;
    z.set_global_scale(0.0);
    z.set_local_scale(vertex<double>{2, 2, 1});
    z.calculate(1);
    EXPECT_EQ(z.scale(), (vertex<double>{2, 2, 1}));

    // Other methods derive nothing.
    for (int method : {11, 12, 5}) {
        recording_item p;
        p.set_local_scale(vertex<double>{2, 2, 2}, false);
        p.set_rotations({0.1, 0.2}, false);
        p.calculate(method);
        EXPECT_EQ(p.calculation_method(), method);
        EXPECT_EQ(p.scale(), (vertex<double>{1, 1, 1}));
        EXPECT_EQ(p.rotation(), 0.1);
        EXPECT_EQ(p.updates, 1);
    }
}

TEST(LocalGridItem, CopyAssignmentAndEquality) {
    recording_item a;
    a.set_name("Berth 4");
    a.set_global_origin({5000, 6000, 0});
    a.set_local_scale(vertex<double>{2, 3, 1}, false);
    a.set_axis_factors({1.5, 2.5});
    a.set_length_value(12);
    a.calculate(1);

    const recording_item copy(a);
    EXPECT_TRUE(copy == a);
    EXPECT_EQ(given_ids(copy), given_ids(a));

    recording_item assigned;
    local_grid_item& as_item = assigned;
    as_item = a;
    EXPECT_EQ(assigned.updates, 1) << "assignment refreshes";
    EXPECT_TRUE(assigned == a);
    const local_grid_item& same = assigned;
    as_item = same;
    EXPECT_EQ(assigned.updates, 1) << "self-assignment does nothing";

    // Given bits do not count; every field and the identity do.
    recording_item quiet;
    quiet.set_name("Berth 4");
    quiet.set_global_origin({5000, 6000, 0}, false);
    quiet.set_local_scale(vertex<double>{2, 3, 1}, false);
    quiet.set_axis_factors({1.5, 2.5}, false);
    quiet.set_length_value(12, false);
    quiet.calculate(1);
    EXPECT_TRUE(quiet == a);
    quiet.set_length_value(12.5, false);
    EXPECT_TRUE(quiet != a);
    recording_item renamed(a);
    renamed.set_name("Berth 5");
    EXPECT_FALSE(renamed == a);
    recording_item method(a);
    method.set_calculation_method(2, false);
    EXPECT_FALSE(method == a);
    recording_item unit(a);
    unit.set_linear_unit(unit_of_measure::foot());
    EXPECT_FALSE(unit == a);
}

}  // namespace
