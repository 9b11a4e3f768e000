/*
 * Checks the visitors that walk a tree of drawing primitives, and the functions built on them that
 * number elements and pull meshes and areas out of named layers. Small trees are built by hand, a
 * visitor or function is run over them, and the outcome is read back as a trace string, a list of
 * ids or collected geometry. Those readings follow walk order, so the expected values fix the
 * order of visits as well as the results.
 */
#include "cad/model/Visitors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace Orv::cad;

// The walk as text: "<" enter, ">" leave, the type id of every other visit.
class tracer : public visitor {
public:
    using visitor::visit;
    // The default matches no id in the trees traced here, so their groups are all entered.
    explicit tracer(std::uint32_t skip_id = 0xFFFF) : skip_id_(skip_id) {}
    std::string trace;
    void visit(const triangle_mesh& m) override { note("m", m); }
    void visit(const area& a) override { note("a", a); }
    void visit(const line& l) override { note("l", l); }
    void visit(const point_3d& p) override { note("p", p); }
    void visit(const point_cloud& c) override { note("c", c); }
    // The group is noted before the decision, so a skipped one still shows its "<". Returning
    // false drops both its children and its leave call: skipping 3 gives "<3 a7", with no ">3".
    bool enter(const group& g) override {
        note("<", g);
        return g.id != skip_id_;
    }
    void leave(const group& g) override { note(">", g); }

private:
    void note(const char* what, const primitive& p) { trace += what + std::to_string(p.id) + " "; }
    std::uint32_t skip_id_;
};

// Root 1 { point 2, group 3 { line 4, group 5 { mesh 6 } }, area 7, cloud 8 }.
group Nested() {
    group root;
    root.id = 1;
    root.add_point_3d().id = 2;
    auto* g3 = new group;
    g3->id = 3;
    g3->children.push_back(new line);
    // The id is set through the container once the element is in it; back() is the element just
    // pushed.
    g3->children.back().id = 4;
    auto* g5 = new group;
    g5->id = 5;
    g5->children.push_back(new triangle_mesh);
    g5->children.back().id = 6;
    g3->children.push_back(g5);
    root.children.push_back(g3);
    root.children.push_back(new area);
    root.children.back().id = 7;
    root.children.push_back(new point_cloud);
    root.children.back().id = 8;
    return root;
}

TEST(CadVisitor, WalkIsPreOrderAndEnterFalseSkipsTheGroup) {
    const group root = Nested();
    const struct {
        std::uint32_t skip;
        std::string trace;
    } cases[] = {
        {0xFFFF, "<1 p2 <3 l4 <5 m6 >5 >3 a7 c8 >1 "},
        {3, "<1 p2 <3 a7 c8 >1 "},
        {5, "<1 p2 <3 l4 <5 >3 a7 c8 >1 "},
        {1, "<1 "},
    };
    for (const auto& c : cases) {
        tracer t(c.skip);
        root.accept(t);
        EXPECT_EQ(t.trace, c.trace) << "skipping " << c.skip;
    }
}

TEST(CadVisitor, ModifyingWalkReachesEveryPrimitive) {
    struct bump : modifying_function_visitor {
        // Runs for groups as well as leaves, and once per element: a second call on the root would
        // turn its id into 21 instead of 11.
        void apply(primitive& p) override { p.id += 10; }
    } b;
    group root = Nested();
    root.accept(b);
    tracer t;
    root.accept(t);
    EXPECT_EQ(t.trace, "<11 p12 <13 l14 <15 m16 >15 >13 a17 c18 >11 ");
}

// A flat tree whose root and children carry the given ids, in walk order.
group Tree(const std::vector<std::uint32_t>& ids) {
    // An empty list throws std::out_of_range here, as a tree needs at least its root id.
    group root;
    root.id = ids.at(0);
    for (std::size_t i = 1; i < ids.size(); ++i) {
        // Even positions become empty groups that carry the id themselves, odd ones become points.
        // Duplicate ids therefore fall on both kinds of element.
        if (i % 2 == 0) {
            // Every other element inside a nested group, to walk through one.
            auto* g = new group;
            g->id = ids[i];
            root.children.push_back(g);
        } else {
            root.add_point_3d().id = ids[i];
        }
    }
    return root;
}

// Lists the ids in walk order, groups included, which for a tree made by Tree gives back the order
// of its input list.
std::vector<std::uint32_t> Ids(const group& root) {
    struct collect : function_visitor {
        std::vector<std::uint32_t> ids;
        void apply(const primitive& p) override { ids.push_back(p.id); }
    } c;
    root.accept(c);
    return c.ids;
}

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// The first holder of an id keeps it, and later holders get fresh ones. In {5, 5, 0, 7, 0} the
// highest is 7, so the second 5 becomes 8 and the second 0 becomes 9, leaving 10 as the next id.
// The first 0 stays, since 0 is treated like any other id that is held once.
TEST(CadIds, FixIds) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> before, after;
        int changed;
        std::uint32_t next_id;
    } cases[] = {
        {"duplicates get ids above the highest", {5, 5, 0, 7, 0}, {5, 8, 0, 7, 9}, 2, 10},
        {"all unassigned", {0, 0, 0, 0}, {0, 1, 2, 3}, 3, 4},
        {"already unique", {3, 1, 2}, {3, 1, 2}, 0, 4},
        {"the root alone", {0}, {0}, 0, 1},
        // The highest id is the last one: the next ids wrap to the lowest
        // free ones, never to 0 or to an id the tree holds.
        {"a duplicate of 0xFFFFFFFF", {1, kMax, kMax, 2}, {1, kMax, 3, 2}, 1, 4},
        {"0xFFFFFFFF held once", {kMax, 1}, {kMax, 1}, 0, 2},
        {"several duplicates past the wrap", {kMax - 1, kMax - 1, kMax - 1, 2, 2, 4}, {kMax - 1, kMax, 1, 2, 3, 4}, 3, 5},
        {"ids held later in the walk are skipped", {kMax, kMax, kMax, 1, 2, 3}, {kMax, 4, 5, 1, 2, 3}, 2, 6},
    };
    // For {kMax, kMax, kMax, 1, 2, 3} the search wraps past 0 and finds 1, 2 and 3 held further
    // on, so the duplicates take 4 and 5 and the next id is 6.
    for (const auto& c : cases) {
        group root = Tree(c.before);
        EXPECT_EQ(fix_ids(root), c.changed) << c.name;
        const auto after = Ids(root);
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_EQ(static_cast<std::uint32_t>(root.int_attributes[next_id_key]), c.next_id) << c.name;
        // Each change must add exactly one new distinct id: {5, 5, 0, 7, 0} has 3 distinct ids,
        // and 2 changes make 5. A fresh id that collided with a held one would break this sum.
        EXPECT_EQ(std::unordered_set<std::uint32_t>(after.begin(), after.end()).size(),
                  std::unordered_set<std::uint32_t>(c.before.begin(), c.before.end()).size() + c.changed)
            << c.name;
    }
}

// As a signed 32-bit number 0x80000000 is negative, so a signed comparison would report 7.
TEST(CadIds, FindHighestIdIsUnsigned) {
    group root = Tree({3, 0x80000000u, 7});
    find_highest_id h;
    root.accept(h);
    EXPECT_EQ(h.highest, 0x80000000u);
}

// Only zeros are replaced, the root's included, starting one above the given value; the repeated 3
// stays as it is. From kMax - 1 the ids run kMax, then 1, stepping over 0.
TEST(CadIds, FillUnassignedIds) {
    const struct {
        std::uint32_t start;
        std::vector<std::uint32_t> before, after;
    } cases[] = {
        {100, {0, 3, 0, 3}, {101, 3, 102, 3}},
        {0, {0, 0, 5}, {1, 2, 5}},
        // 0 would leave the element unassigned.
        {kMax - 1, {0, 0, 0}, {kMax, 1, 2}},
    };
    for (const auto& c : cases) {
        group root = Tree(c.before);
        fill_unassigned_ids fill(c.start);
        root.accept(fill);
        EXPECT_EQ(Ids(root), c.after) << "from " << c.start;
    }
}

// Builds the tree for the layer tests. The order of the root's children matters: the tests expect
// the points layer at index 1 and the areas layer at index 2.
group Layers() {
    group root;
    auto* points = new group;
    points->text_attributes[name_tag] = "GEOIDPOINTS";
    auto* first = new triangle_mesh;
    first->vertices = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}};
    first->triangles = {{0, 1, 2}};
    auto* second = new triangle_mesh;
    // One vertex against three in the first mesh, so the size alone tells which mesh was
    // collected.
    second->vertices = {{5, 5, 5}};
    auto* nested = new group;
    // The first mesh lies a level deeper than the second but comes earlier in the walk, so taking
    // it proves that the search goes by walk order and not by depth.
    nested->children.push_back(first);
    points->children.push_back(new line);
    points->children.push_back(nested);
    points->children.push_back(second);

    auto* areas = new group;
    areas->text_attributes[name_tag] = "GEOIDAREA";
    auto* outer = new area;
    outer->edges.emplace_back();
    outer->edges.back().parts.add_line().points = {{0, 0}, {4, 0}, {4, 4}};
    auto* curved = new area;
    curved->edges.emplace_back();
    curved->edges.back().parts.push_back(new geom::arc);
    areas->children.push_back(outer);
    areas->children.push_back(new point_3d);
    areas->children.push_back(curved);

    // A grandchild of the same name as a top layer is not found.
    auto* hidden = new group;
    auto* deep = new group;
    deep->text_attributes[name_tag] = "DEEP";
    hidden->children.push_back(deep);

    root.children.push_back(hidden);
    root.children.push_back(points);
    root.children.push_back(areas);
    // A point with the layer's name, which is not a group; the lookup must still return the group
    // at index 1.
    root.children.push_back(new point_3d);
    root.children.back().text_attributes[name_tag] = "GEOIDPOINTS";
    return root;
}

TEST(CadLayers, FindNamedElementLooksAtDirectChildrenOnly) {
    group root = Layers();
    // Comparing addresses shows that the result is the element in the tree and not a copy.
    EXPECT_EQ(&find_named_element(root, "GEOIDPOINTS"), &root.children[1]);
    EXPECT_EQ(&find_named_element(std::as_const(root), "GEOIDAREA"), &root.children[2]);
    // A name must match in full and in case: neither a shortened name nor a lower-case one finds
    // the layer.
    for (const std::string name : {"DEEP", "GEOIDPOINT", "geoidpoints", ""}) {
        try {
            find_named_element(root, name);
            ADD_FAILURE() << "found " << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "no group element named '" + name + "' found");
        }
    }
    // The layer one level down is not found.
    group outer;
    outer.children.push_back(new group);
    outer.children[0].text_attributes[name_tag] = "WRAPPER";
    auto& wrapper = dynamic_cast<group&>(outer.children[0]);
    wrapper.children.push_back(new group);
    wrapper.children[0].text_attributes[name_tag] = "GEOIDPOINTS";
    try {
        find_named_element(outer, "GEOIDPOINTS");
        ADD_FAILURE() << "found a grandchild";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "no group element named 'GEOIDPOINTS' found");
    }
}

TEST(CadLayers, CollectMeshKeepsTheFirstMesh) {
    const group root = Layers();
    Orv::cg::triangle_mesh out;
    // This vertex must be gone afterwards: 3 vertices mean the output was replaced, 4 would mean
    // it was appended to.
    out.vertices = {{9, 9, 9}};
    EXPECT_TRUE(collect_mesh(out, root, "GEOIDPOINTS"));
    EXPECT_EQ(out.vertices.size(), 3u);
    EXPECT_EQ(out.vertices[2].z, 3);
    EXPECT_EQ(out.triangles, (std::vector<Orv::cg::triangle>{{0, 1, 2}}));

    // No mesh: the output stays.
    EXPECT_FALSE(collect_mesh(out, root, "GEOIDAREA"));
    EXPECT_EQ(out.vertices.size(), 3u);
    // A missing layer throws, unlike a layer without a mesh, which returns false.
    EXPECT_THROW(collect_mesh(out, root, "NONE"), std::runtime_error);
}

TEST(CadLayers, CollectAreasKeepsEveryAreaInOrder) {
    const group root = Layers();
    // Starts with one area to show replacement: the layer's two areas give size 2, not 3.
    std::vector<Orv::cg::area> out(1);
    collect_areas(out, root, "GEOIDAREA");
    // Fatal, because the lines below index into the result.
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].size(), 1u);
    EXPECT_EQ(out[0][0].points.size(), 3u);
    // The arc's area converts to the empty area.
    EXPECT_TRUE(out[1].empty());

    // A layer without areas leaves the output alone, so both the three entries and the ring in the
    // first must survive.
    std::vector<Orv::cg::area> kept(3);
    kept[0].push_back({});
    collect_areas(kept, root, "GEOIDPOINTS");
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].size(), 1u);
    EXPECT_THROW(collect_areas(kept, root, "NONE"), std::runtime_error);
}

}  // namespace
