#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/BoundedShift.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// A shift whose prepare accepts points within `reach` of its area, as a
// grid's edge snapping does.
class area_shift : public bounded_shift {
public:
    area_shift(const std::string& name, double x1, double x2, double y1, double y2, std::uint16_t kind = 0x1014)
        : bounded_shift(name) {
        set_area(x1, x2, 1.0, y1, y2, 1.0);
        set_kinds(kind, kind);
    }
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override { return out = in; }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<area_shift>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override { clone(out); }
    bool prepare(vertex<double>& p) override {
        return p.x >= area.x_min - reach && p.x <= area.x_max + reach && p.y >= area.y_min - reach &&
               p.y <= area.y_max + reach;
    }
    double reach = 0.01;
};

std::string name_of(const bounded_shift* s) { return s ? s->name : "none"; }

TEST(BoundedShift, AreaAndDescriptiveAnswers) {
    area_shift s("A", 5, 1, 4, -2);
    EXPECT_EQ(s.area.x_min, 1);
    EXPECT_EQ(s.area.x_max, 5);
    EXPECT_EQ(s.area.y_min, -2);
    EXPECT_EQ(s.area.y_max, 4);
    EXPECT_EQ(s.tag(), 0x62647374u);
    EXPECT_EQ(s.reader(), nullptr);
    EXPECT_TRUE(s.contains({1, 4, 0}));
    EXPECT_FALSE(s.strictly_inside({1, 3, 0}));
    EXPECT_TRUE(s.strictly_inside({1.5, 3, 0}));
}

TEST(BoundedShift, AngularAreasWrapOneTurn) {
    struct Case {
        std::uint16_t kind;
        double x;
        bool contained;
    };
    const Case cases[] = {
        {0x0112, 3.1, true},                    // tested as 3.1 - T
        {0x0112, -3.1, true},
        {0x0112, 3.1 + full_turn, false},       // one turn at most
        {0x1014, 3.1, false},                   // metres do not wrap
        {0x0212, 3.1, true},
    };
    for (const Case& c : cases) {
        area_shift s("A", -3.2, -3.0, -1, 1, c.kind);
        EXPECT_EQ(s.contains({c.x, 0, 0}), c.contained) << c.kind << " " << c.x;
        EXPECT_EQ(s.strictly_inside({c.x, 0, 0}), c.contained) << c.kind << " " << c.x;
    }
}

TEST(BoundedShift, InnermostKeepsBordersWithTheParent) {
    area_shift parent("P", 0, 10, 0, 10);
    area_shift child("C", 2, 6, 2, 6);
    child.add_child(area_shift("G", 3, 4, 3, 4));
    parent.add_child(child);
    parent.add_child(area_shift("C2", 6, 9, 2, 6));
    struct Case {
        double x, y;
        const char* expected;
    };
    const Case cases[] = {
        {2, 3, "P"},   {5, 5, "C"},      {3.5, 3.5, "G"}, {3, 3.5, "C"},  {6, 4, "P"},
        {7, 4, "C2"},  {10, 10, "P"},    {10.01, 5, "none"}, {0, 0, "P"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_of(parent.innermost({c.x, c.y, 0})), c.expected) << c.x << " " << c.y;
    }
}

TEST(BoundedShiftList, FindPicksTheTopLevelGrid) {
    struct Case {
        std::vector<area_shift> grids;
        vertex<double> p;
        const char* expected;
    };
    const Case cases[] = {
        // A common border goes to the first grid in list order.
        {{{"A", 0, 10, 0, 10}, {"B", 10, 20, 0, 10}}, {10, 5, 0}, "A"},
        {{{"B", 10, 20, 0, 10}, {"A", 0, 10, 0, 10}}, {10, 5, 0}, "B"},
        {{{"A", 0, 10, 0, 10}, {"B", 10, 20, 0, 10}}, {15, 5, 0}, "B"},
        // Overlap: the first grid holding the point strictly.
        {{{"A", 0, 10, 0, 10}, {"B", 5, 15, 0, 10}}, {10, 5, 0}, "B"},
        {{{"A", 0, 10, 0, 10}, {"B", 5, 15, 0, 10}}, {7, 5, 0}, "A"},
        // Just outside: one grid is reached through its prepare, two are not.
        {{{"A", 0, 10, 0, 10}}, {-0.005, 5, 0}, "A"},
        {{{"A", 0, 10, 0, 10}}, {-0.02, 5, 0}, "none"},
        {{{"A", 0, 10, 0, 10}, {"B", 10, 20, 0, 10}}, {-0.005, 5, 0}, "none"},
        {{}, {5, 5, 0}, "none"},
    };
    for (const Case& c : cases) {
        bounded_shift_list list;
        for (const auto& g : c.grids) list.append(g);
        EXPECT_EQ(name_of(list.find(c.p)), c.expected) << c.p.x << " " << c.p.y;
    }
}

TEST(BoundedShiftList, AddHangsSubGridsBelowTheirParents) {
    bounded_shift_list list;
    list.add(area_shift("P", 0, 10, 0, 10), "");
    list.add(area_shift("C", 2, 6, 2, 6), "P");
    list.add(area_shift("G", 3, 4, 3, 4), "C");
    list.add(area_shift("C", 7, 8, 7, 8), "P");  // a name already in the tree
    list.add(area_shift("G", 7, 8, 7, 8), "P");
    list.add(area_shift("O", 20, 30, 0, 10), "missing");
    list.add(area_shift("E", 40, 50, 0, 10), "");
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0]->name, "P");
    EXPECT_EQ(list.entries[1]->name, "O") << "a parent not in the list puts the grid at the top";
    EXPECT_EQ(list.entries[2]->name, "E");
    ASSERT_EQ(list.entries[0]->children.size(), 1u);
    EXPECT_EQ(list.entries[0]->children[0]->area.x_min, 2) << "the first C stays";
    EXPECT_EQ(name_of(list.find_by_name("G")), "G");
    EXPECT_EQ(list.find_by_name(""), nullptr);
    EXPECT_EQ(name_of(list.find({3.5, 3.5, 0})), "G");

    // Copies take the whole tree; assign adds only names not yet there.
    const area_shift copy(static_cast<const area_shift&>(*list.entries[0]));
    EXPECT_EQ(name_of(const_cast<area_shift&>(copy).find_by_name("G")), "G");
    area_shift other("Q", 0, 1, 0, 1);
    other.add_child(area_shift("G", 0, 1, 0, 1));
    other.assign(copy);
    EXPECT_EQ(other.name, "P");
    EXPECT_EQ(other.area.x_max, 10);
    ASSERT_EQ(other.children.size(), 2u) << "G kept, C added";
    EXPECT_EQ(other.children[1]->name, "C");
    EXPECT_EQ(other.children[1]->children.size(), 1u) << "a copy of C, with its own children";
    list.clear();
    EXPECT_EQ(list.find({3.5, 3.5, 0}), nullptr);
}

// The first-strict-child descent, written as a test over every node's path.
const bounded_shift* brute_innermost(const bounded_shift& root, const vertex<double>& p) {
    if (!root.contains(p)) return nullptr;
    const bounded_shift* best = nullptr;
    std::function<void(const bounded_shift&, bool)> visit = [&](const bounded_shift& n, bool on_path) {
        bool any_strict = false;
        bool first = true;
        for (const auto& c : n.children) {
            const bool strict = c->strictly_inside(p);
            any_strict = any_strict || strict;
            visit(*c, on_path && strict && first);
            if (strict) first = false;
        }
        if (on_path && !any_strict) best = &n;
    };
    visit(root, true);
    return best;
}

TEST(BoundedShift, InnermostMatchesBruteForce) {
    std::mt19937 random(138);
    std::uniform_int_distribution<int> lattice(0, 20);
    const auto random_box = [&](const shift_area& in, const std::string& name) {
        // Corners on a lattice of the parent's area, so that borders are hit.
        const double w = (in.x_max - in.x_min) / 20, h = (in.y_max - in.y_min) / 20;
        int a = lattice(random), b = lattice(random), c = lattice(random), d = lattice(random);
        if (a == b) b = (a + 5) % 21;
        if (c == d) d = (c + 5) % 21;
        return area_shift(name, in.x_min + a * w, in.x_min + b * w, in.y_min + c * h, in.y_min + d * h);
    };
    for (int tree = 0; tree < 10; ++tree) {
        area_shift root("R", 0, 100, 0, 100);
        for (int i = 0; i < 3; ++i) {
            area_shift child = random_box(root.area, "C" + std::to_string(i));
            for (int j = 0; j < 3; ++j) child.add_child(random_box(child.area, "G" + std::to_string(i * 3 + j)));
            root.add_child(child);
        }
        std::uniform_real_distribution<double> any(-5, 105);
        std::uniform_int_distribution<int> node(-1, 105);
        for (int i = 0; i < 1000; ++i) {
            const vertex<double> p = i % 2 ? vertex<double>{any(random), any(random), 0}
                                           : vertex<double>{double(node(random)), double(node(random)), 0};
            ASSERT_EQ(name_of(root.innermost(p)), name_of(brute_innermost(root, p))) << p.x << " " << p.y;
        }
    }
}

}  // namespace
