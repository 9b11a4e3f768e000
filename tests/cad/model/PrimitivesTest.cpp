/*
 * Pins down the behaviour of the drawing model: a tree of primitives in which groups own their
 * children, and lines and area edges own geometry parts, through containers that take over raw
 * pointers. The tests build small objects and check closedness, attribute maps, copying,
 * appending, end points, visiting and the arc constructor. SampleTree feeds the clone test, which
 * changes the copy throughout and then reads the original. Elements are reached by index and
 * dynamic_cast, so the order in which a tree is built matters to the checks.
 */
#include "cad/model/Primitives.h"

#include <gtest/gtest.h>

#include <boost/ptr_container/exception.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/DrawingValues.h"

namespace {

using namespace Orv::cad;
using V2 = Orv::vertex2d<double>;
using V3 = Orv::vertex3d<double, double>;

// Returns an owner, which callers release() straight into a parts container; from then on the
// container deletes the part.
std::unique_ptr<geom::line> Polyline(std::vector<V2> points) {
    auto l = std::make_unique<geom::line>();
    l->points = std::move(points);
    return l;
}

std::unique_ptr<geom::line_3d> Polyline3(std::vector<V3> points) {
    auto l = std::make_unique<geom::line_3d>();
    l->points = std::move(points);
    return l;
}

TEST(CadLine, IsClosed) {
    const struct {
        const char* name;
        // Fills the parts of a line made afresh for the case, so that no part carries over from
        // one case to the next.
        std::function<void(geom::primitive_vector&)> build;
        bool closed;
    } cases[] = {
        {"no parts", [](auto&) {}, false},
        {"only empty parts",
         [](auto& p) {
             // Three empty parts of different classes: none has an end to compare, so the line
             // counts as open.
             p.push_back(Polyline({}).release());
             p.push_back(Polyline3({}).release());
             p.push_back(new geom::spline);
         },
         false},
        {"one closed polyline", [](auto& p) { p.push_back(Polyline({{0, 0}, {1, 0}, {0, 0}}).release()); }, true},
        {"one open polyline", [](auto& p) { p.push_back(Polyline({{0, 0}, {1, 0}, {1, 1}}).release()); }, false},
        {"empty parts around a closed polyline",
         [](auto& p) {
             // Empty parts at either end are passed over. The comparison is between the start of
             // the first non-empty part, (3, 4), and the end of the last one, also (3, 4).
             p.push_back(Polyline({}).release());
             p.push_back(Polyline({{3, 4}, {5, 4}}).release());
             p.push_back(Polyline({{5, 4}, {3, 4}}).release());
             p.push_back(Polyline3({}).release());
         },
         true},
        {"2-D ending at (1, 2), then 3-D from (1, 2, 0)",
         [](auto& p) {
             // Both outer ends lie at the origin, so the coordinates are not what keeps this line
             // open; the change from a 2-D to a 3-D part is.
             p.push_back(Polyline({{0, 0}, {1, 2}}).release());
             p.push_back(Polyline3({{1, 2, 0}, {0, 0, 0}}).release());
         },
         false},
        // Equal ends in x, y and z = 0 still do not join a 2-D to a 3-D part.
        {"2-D from (1, 2), 3-D back to (1, 2, 0)",
         [](auto& p) {
             p.push_back(Polyline({{1, 2}, {3, 3}}).release());
             p.push_back(Polyline3({{3, 3, 0}, {1, 2, 0}}).release());
         },
         false},
        {"3-D ring", [](auto& p) { p.push_back(Polyline3({{1, 2, 5}, {2, 2, 6}, {1, 2, 5}}).release()); }, true},
        {"3-D ends differing in z only",
         [](auto& p) { p.push_back(Polyline3({{1, 2, 5}, {2, 2, 6}, {1, 2, 5.5}}).release()); }, false},
        {"arc then polyline back to its start",
         [](auto& p) {
             // Parts of different classes do join when both are 2-D. The arc has just its end
             // points set, which is enough for the test of closedness.
             auto a = std::make_unique<geom::arc>();
             a->start_point = {10, 0};
             a->end_point = {0, 10};
             p.push_back(a.release());
             p.push_back(Polyline({{0, 10}, {10, 0}}).release());
         },
         true},
        {"3-D arc ring",
         [](auto& p) {
             // A single part can close on itself: its start is compared with its own end.
             auto a = std::make_unique<geom::arc_3d>();
             a->start_point = {1, 1, 1};
             a->end_point = {1, 1, 1};
             p.push_back(a.release());
         },
         true},
    };
    for (const auto& c : cases) {
        line l;
        c.build(l.parts);
        EXPECT_EQ(l.is_closed(), c.closed) << c.name;
    }
}

TEST(CadPrimitive, TagMapsStaySortedByTheUnsignedKey) {
    point_3d p;
    // Has the top bit set, so a signed comparison would take it for a negative number and sort it
    // first instead of last.
    constexpr tag high = 0x80000001u;
    // Reading with [] inserts a zero value, so these checks also fill the map. The keys go in as
    // name_tag, high, next_id_key, 7, an order unlike the sorted one expected below.
    EXPECT_EQ(p.int_attributes[name_tag], 0);
    EXPECT_EQ(p.int_attributes[high], 0);
    p.int_attributes[next_id_key] = 9;
    EXPECT_EQ(p.int_attributes[7], 0);
    std::vector<tag> keys;
    for (const auto& [k, v] : p.int_attributes) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<tag>{7, next_id_key, name_tag, high}));
    EXPECT_EQ(p.int_attributes.at(next_id_key), 9);

    // The other maps insert their zero values too.
    EXPECT_EQ(p.double_attributes[high], 0.0);
    EXPECT_EQ(p.color_attributes[name_tag], Orv::color{});
    EXPECT_EQ(p.text_attributes[high], "");
    // The read just above is what put this key into the map; begin() would otherwise have nothing
    // to refer to.
    EXPECT_EQ(p.text_attributes.begin()->first, high);
}

TEST(CadPrimitive, HasTextAttributeComparesWholeBytes) {
    point_3d p;
    // The explicit length of 4 keeps the zero byte and the C after it. A comparison that stopped
    // at the zero would wrongly accept both "AB" and the five-byte text below.
    p.text_attributes[name_tag] = std::string("AB\0C", 4);
    EXPECT_TRUE(p.has_text_attribute(name_tag, std::string("AB\0C", 4)));
    EXPECT_FALSE(p.has_text_attribute(name_tag, "AB"));
    EXPECT_FALSE(p.has_text_attribute(name_tag, std::string("AB\0CD", 5)));
    // A missing key is no match even for an empty text, so absent and empty stay distinct.
    EXPECT_FALSE(p.has_text_attribute(make_tag("desc"), ""));
}

// Fixes the number of each class listed. The clone test compares these numbers between copy and
// original, and Builders recognises a point by the 2.
TEST(CadPrimitive, TypeIds) {
    EXPECT_EQ(group().type_id(), 1);
    EXPECT_EQ(point_3d().type_id(), 2);
    EXPECT_EQ(line().type_id(), 3);
    EXPECT_EQ(area().type_id(), 4);
    EXPECT_EQ(point_cloud().type_id(), 5);
    EXPECT_EQ(triangle_mesh().type_id(), 6);
}

// A group of a line, an area with two edges, a point, a cloud, a mesh and a
// nested group, every element with attributes and an id.
std::unique_ptr<group> SampleTree() {
    // The clone test addresses the children by index: 0 line, 1 area, 2 point, 3 cloud, 4 nested
    // group. A new child belongs at the end, and the count of 5 there must follow.
    auto root = std::make_unique<group>();
    root->id = 1;
    root->text_attributes[name_tag] = "ROOT";
    root->custom_attributes["owner"] = "survey";

    auto l = std::make_unique<line>();
    l->id = 2;
    l->double_attributes[make_tag("lwid")] = 0.25;
    // The container already owns this part; the reference serves to fill it in place. Both value
    // lists hold one entry per point, two for two.
    auto& poly = l->parts.add_line();
    poly.points = {{0, 0}, {1, 0}};
    poly.int_values[make_tag("flag")] = {1, 2};
    poly.double_values[make_tag("hght")] = {5.5, 6.5};
    auto s = std::make_unique<geom::spline>();
    s->control_points = {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 1, 0}};
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots. The clone test counts on the 8.
    s->knots = {0, 0, 0, 0, 1, 1, 1, 1};
    s->degree = 3;
    l->parts.push_back(s.release());
    root->children.push_back(l.release());

    auto a = std::make_unique<area>();
    a->id = 3;
    a->color_attributes[make_tag("colr")] = Orv::color{1, 0, 0, 1};
    // Each edge is appended empty and then filled through back(), so the hole flag and the points
    // must be set before the next one is appended. The first edge keeps its default of no hole,
    // which the clone test checks.
    a->edges.emplace_back();
    a->edges.back().parts.add_line().points = {{0, 0}, {4, 0}, {4, 4}};
    a->edges.emplace_back();
    a->edges.back().hole = true;
    a->edges.back().parts.add_line().points = {{1, 1}, {2, 1}, {2, 2}};
    root->children.push_back(a.release());

    auto& p = root->add_point_3d();
    p.id = 4;
    p.position = {7, 8, 9};

    auto cloud = std::make_unique<point_cloud>();
    cloud->id = 5;
    cloud->points = {{1, 1, 1}};
    cloud->float_values[make_tag("intn")] = {0.5f};
    cloud->text_values[make_tag("code")] = {"A"};
    root->children.push_back(cloud.release());

    auto mesh = std::make_unique<triangle_mesh>();
    mesh->id = 6;
    mesh->vertices = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}};
    mesh->triangles = {{0, 1, 2}};
    auto inner = std::make_unique<group>();
    inner->id = 7;
    inner->text_attributes[name_tag] = "INNER";
    // The mesh goes into the inner group and that into the root, which puts it two levels down: a
    // clone that copied just the root's direct children would be caught here.
    inner->children.push_back(mesh.release());
    root->children.push_back(inner.release());
    return root;
}

TEST(CadPrimitive, CloneIsDeepAndSharesNothing) {
    const auto original = SampleTree();
    auto copy_ptr = original->clone();
    // clone() returns the base class. The cast to a reference throws if the copy is not a group,
    // so a copy that lost its class ends the test at once.
    auto& copy = dynamic_cast<group&>(*copy_ptr);

    // ASSERT rather than EXPECT, as the indexing below needs all five children to exist.
    ASSERT_EQ(copy.children.size(), 5u);
    EXPECT_EQ(copy.id, 1u);
    EXPECT_EQ(copy.text_attributes.at(name_tag), "ROOT");
    EXPECT_EQ(copy.custom_attributes.at("owner"), "survey");
    for (std::size_t i = 0; i < copy.children.size(); ++i) {
        // Equal ids and types at different addresses: the children were copied, not shared.
        EXPECT_NE(&copy.children[i], &original->children[i]);
        EXPECT_EQ(copy.children[i].id, original->children[i].id);
        EXPECT_EQ(copy.children[i].type_id(), original->children[i].type_id());
    }

    // Change every element and part of the copy.
    copy.id = 100;
    copy.text_attributes[name_tag] = "CHANGED";
    copy.custom_attributes["owner"] = "other";
    auto& l = dynamic_cast<line&>(copy.children[0]);
    l.id = 200;
    l.double_attributes[make_tag("lwid")] = 9;
    auto& poly = dynamic_cast<geom::line&>(l.parts[0]);
    // Compares addresses one level deeper, as a line could be copied while its parts were still
    // shared.
    EXPECT_NE(&poly, &dynamic_cast<line&>(original->children[0]).parts[0]);
    poly.points[0] = {50, 50};
    // From here on single elements, whole lists and the containers themselves are changed, since
    // sharing at any of these depths would show up in a different check on the original.
    poly.int_values[make_tag("flag")][0] = 99;
    poly.double_values[make_tag("hght")].clear();
    auto& s = dynamic_cast<geom::spline&>(l.parts[1]);
    EXPECT_EQ(s.degree, 3);
    s.control_points[0].x = 42;
    s.knots.push_back(2);
    l.parts.add_line();
    auto& a = dynamic_cast<area&>(copy.children[1]);
    a.color_attributes[make_tag("colr")].green = 1;
    // The hole's points are changed before pop_back() removes that edge. In the other order back()
    // would be the outer ring, and the hole's points would never be touched.
    dynamic_cast<geom::line&>(a.edges.back().parts[0]).points.push_back({9, 9});
    a.edges.front().hole = true;
    a.edges.pop_back();
    dynamic_cast<point_3d&>(copy.children[2]).position.z = -1;
    auto& cloud = dynamic_cast<point_cloud&>(copy.children[3]);
    cloud.float_values[make_tag("intn")][0] = 2;
    cloud.text_values[make_tag("code")][0] = "B";
    auto& inner = dynamic_cast<group&>(copy.children[4]);
    auto& mesh = dynamic_cast<triangle_mesh&>(inner.children[0]);
    mesh.vertices[0].z = 100;
    mesh.triangles[0] = {2, 1, 0};
    // The container takes ownership of the new point; the copy's inner group now has two children
    // against the original's one.
    inner.children.push_back(new point_3d);

    // The original is as built.
    const auto fresh = SampleTree();
    // Through a const reference the maps offer no [], so the checks have to use at(), which throws
    // for a missing key instead of quietly inserting a zero.
    const auto& o = *original;
    EXPECT_EQ(o.id, 1u);
    EXPECT_EQ(o.text_attributes.at(name_tag), "ROOT");
    EXPECT_EQ(o.custom_attributes.at("owner"), "survey");
    const auto& ol = dynamic_cast<const line&>(o.children[0]);
    EXPECT_EQ(ol.id, 2u);
    EXPECT_EQ(ol.double_attributes.at(make_tag("lwid")), 0.25);
    // The copy was given a third part, so 2 shows that the containers are separate as well as the
    // parts in them.
    ASSERT_EQ(ol.parts.size(), 2u);
    const auto& opoly = dynamic_cast<const geom::line&>(ol.parts[0]);
    EXPECT_EQ(opoly.points, (std::vector<V2>{{0, 0}, {1, 0}}));
    EXPECT_EQ(opoly.int_values.at(make_tag("flag")), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(opoly.double_values.at(make_tag("hght")), (std::vector<double>{5.5, 6.5}));
    const auto& os = dynamic_cast<const geom::spline&>(ol.parts[1]);
    EXPECT_EQ(os.control_points[0].x, 1);
    // The copy has nine knots after its push_back.
    EXPECT_EQ(os.knots.size(), 8u);
    const auto& oa = dynamic_cast<const area&>(o.children[1]);
    EXPECT_EQ(oa.color_attributes.at(make_tag("colr")), (Orv::color{1, 0, 0, 1}));
    ASSERT_EQ(oa.edges.size(), 2u);
    EXPECT_FALSE(oa.edges.front().hole);
    EXPECT_TRUE(oa.edges.back().hole);
    // The copy's hole had a fourth point before it was removed.
    EXPECT_EQ(dynamic_cast<const geom::line&>(oa.edges.back().parts[0]).points.size(), 3u);
    EXPECT_EQ(dynamic_cast<const point_3d&>(o.children[2]).position, (V3{7, 8, 9}));
    const auto& ocloud = dynamic_cast<const point_cloud&>(o.children[3]);
    EXPECT_EQ(ocloud.float_values.at(make_tag("intn")), (std::vector<float>{0.5f}));
    EXPECT_EQ(ocloud.text_values.at(make_tag("code")), (std::vector<std::string>{"A"}));
    const auto& oinner = dynamic_cast<const group&>(o.children[4]);
    ASSERT_EQ(oinner.children.size(), 1u);
    const auto& omesh = dynamic_cast<const triangle_mesh&>(oinner.children[0]);
    EXPECT_EQ(omesh.vertices[0].z, 1);
    EXPECT_EQ(omesh.triangles[0], (Orv::cg::triangle{0, 1, 2}));
}

TEST(CadPrimitive, NullPointersAreRefused) {
    group g;
    g.add_point_3d();
    // These pointer containers refuse null by throwing, and do so before anything is stored: the
    // point added earlier stays and the size remains 1. Code that walks the children may therefore
    // dereference them without a null check.
    EXPECT_THROW(g.children.push_back(nullptr), boost::bad_pointer);
    EXPECT_EQ(g.children.size(), 1u);
    geom::primitive_vector parts;
    EXPECT_THROW(parts.push_back(nullptr), boost::bad_pointer);
    EXPECT_TRUE(parts.empty());
}

TEST(CadPrimitive, Builders) {
    group g;
    auto& p = g.add_point_3d();
    p.position.x = 3;
    ASSERT_EQ(g.children.size(), 1u);
    EXPECT_EQ(&g.children[0], &p);
    // The first point had its x set to 3; the second must start from zero and not from its
    // neighbour's values.
    EXPECT_EQ(g.add_point_3d().position, (V3{0, 0, 0}));
    EXPECT_EQ(g.children[1].id, 0u);

    std::unique_ptr<primitive> owner = std::make_unique<group>();
    // The owner held a group. The call puts a new point in its place and returns a reference to
    // what the owner now holds.
    auto& made = make_point_3d(owner);
    EXPECT_EQ(owner.get(), &made);
    EXPECT_EQ(made.position, (V3{0, 0, 0}));
    // Called on an owner that already has a point. The reference made is not used after this,
    // because it belongs to the object held before the call.
    EXPECT_EQ(make_point_3d(owner).type_id(), 2);

    geom::primitive_vector parts;
    auto& l = parts.add_line();
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(&parts.back(), &l);
    // Gives the same object seen as a holder of vertex attributes, for a line and for an arc
    // alike. Null passes through as null, so a caller can hand on a pointer it has not checked.
    EXPECT_EQ(geom::as_vertex_attributes(&parts.back()), &l);
    geom::arc a;
    EXPECT_EQ(geom::as_vertex_attributes(&a), &a);
    EXPECT_EQ(geom::as_vertex_attributes(nullptr), nullptr);

    // The group's appenders: a new empty child at the end, returned.
    auto& sub = g.add_group();
    auto& ln = g.add_line();
    auto& mesh = g.add_triangle_mesh();
    // Two points from above and three new children. The references stay good while the container
    // grows, because it stores pointers and does not move the objects.
    ASSERT_EQ(g.children.size(), 5u);
    EXPECT_EQ(&g.children[2], &sub);
    EXPECT_EQ(&g.children[3], &ln);
    EXPECT_EQ(&g.children[4], &mesh);
    EXPECT_TRUE(sub.children.empty() && ln.parts.empty() && mesh.vertices.empty());
    // Returns the index of the new triangle, counted from 0. The mesh has no vertices yet, so the
    // corner indices are taken without a check against them.
    EXPECT_EQ(mesh.add_triangle(0, 1, 2), 0u);
    EXPECT_EQ(mesh.add_triangle(2, 1, 3), 1u);
    EXPECT_EQ(mesh.triangles[1], (Orv::cg::triangle{2, 1, 3}));

    EXPECT_TRUE(empty_group().children.empty());
    EXPECT_TRUE(empty_area().edges.empty());
    EXPECT_TRUE(empty_triangle_mesh().vertices.empty());
    // Repeated calls return one shared object, so a reference to it can be kept beyond the call.
    EXPECT_EQ(&empty_group(), &empty_group());
}

TEST(CadGeometryParts, EndsAndSizes) {
    geom::line l;
    // An empty line answers with the origin instead of failing, so a caller must ask empty() first
    // to tell this from a real point at (0, 0, 0).
    EXPECT_EQ(l.first_point(), (V3{0, 0, 0}));
    l.points = {{1, 2}, {3, 4}, {5, 6}};
    geom::line_3d l3;
    l3.points = {{1, 2, 3}, {4, 5, 6}};
    geom::arc a;
    a.start_point = {1, 1};
    a.end_point = {2, 2};
    geom::arc_3d a3;
    a3.start_point = {1, 1, 1};
    a3.end_point = {2, 2, 2};
    // Left at its defaults: an arc has two ends by its nature, so it is never empty and has size 2
    // even when both lie at the origin.
    geom::elliptical_arc e;
    geom::spline s;
    EXPECT_TRUE(s.empty());
    s.control_points = {{1, 2, 7}, {3, 4, 8}};
    const struct {
        // Refers to the locals above through the base class, so the calls below go through virtual
        // dispatch. 2-D parts report a height of 0.
        const geom::primitive& part;
        std::size_t size;
        V3 first, last;
    } cases[] = {
        {l, 3, {1, 2, 0}, {5, 6, 0}},
        {l3, 2, {1, 2, 3}, {4, 5, 6}},
        {a, 2, {1, 1, 0}, {2, 2, 0}},
        {a3, 2, {1, 1, 1}, {2, 2, 2}},
        {e, 2, {0, 0, 0}, {0, 0, 0}},
        // The control points' third coordinate is no height.
        {s, 2, {1, 2, 0}, {3, 4, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.part.empty());
        EXPECT_EQ(c.part.size(), c.size);
        EXPECT_EQ(c.part.first_point(), c.first);
        EXPECT_EQ(c.part.last_point(), c.last);
    }
}

// Each part calls its own operation of either kind of visitor.
TEST(CadGeometryParts, AcceptCallsTheOperationOfItsClass) {
    // One class serves as both kinds of visitor, so a call that ends up in the wrong family shows
    // as a wrong letter. The twelve letters differ for that reason.
    struct recorder : geom::geometry_visitor, geom::modifying_geometry_visitor {
        std::string trace;
        void visit(const geom::spline&) override { trace += "s"; }
        void visit(const geom::elliptical_arc&) override { trace += "e"; }
        void visit(const geom::arc_3d&) override { trace += "A"; }
        void visit(const geom::arc&) override { trace += "a"; }
        void visit(const geom::line_3d&) override { trace += "L"; }
        void visit(const geom::line&) override { trace += "l"; }
        void visit(geom::spline&) override { trace += "S"; }
        void visit(geom::elliptical_arc&) override { trace += "E"; }
        void visit(geom::arc_3d&) override { trace += "3"; }
        void visit(geom::arc&) override { trace += "R"; }
        void visit(geom::line_3d&) override { trace += "P"; }
        void visit(geom::line&) override { trace += "p"; }
    } r;
    geom::primitive_vector parts;
    parts.push_back(new geom::spline);
    parts.push_back(new geom::elliptical_arc);
    parts.push_back(new geom::arc_3d);
    parts.push_back(new geom::arc);
    parts.push_back(new geom::line_3d);
    parts.push_back(new geom::line);
    // The recorder derives from both visitor classes, so the cast is needed to choose between the
    // two overloads of accept().
    for (const auto& p : parts) p.accept(static_cast<geom::geometry_visitor&>(r));
    for (auto& p : parts) p.accept(static_cast<geom::modifying_geometry_visitor&>(r));
    // The first six letters come from the const pass and the last six from the modifying one, both
    // in the order in which the parts were added.
    EXPECT_EQ(r.trace, "seAaLlSE3RPp");
}

// The arc over a chord with a signed radius: positive turns clockwise with
// the centre right of the chord, negative counter-clockwise with it left.
TEST(CadGeometryParts, Arc3dFromChord) {
    constexpr double pi = 3.14159265358979323846;
    const struct {
        V3 p0, p1;
        double r;
        // Lies off the chord's middle by the root of r² minus the half chord squared. For (0, 0)
        // to (10, 10) with r = 10 that is sqrt(100 - 50) = 7.07, which leads from (5, 5) to (10,
        // 0) on the right or (0, 10) on the left. Its height is the mean of the ends, (2 + 4) / 2
        // = 3.
        V3 centre;
        // Measured at the centre from the y axis, clockwise. Seen from (10, 0), the start (0, 0)
        // lies west at -pi / 2 and the end (10, 10) north at 0.
        double start, end;
        bool ccw;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 5, {5, 0, 0}, -pi / 2, pi / 2, false},
        {{0, 0, 0}, {10, 0, 0}, -5, {5, 0, 0}, -pi / 2, pi / 2, true},
        // A quarter circle about (10, 0): the centre right of the chord north-east.
        {{0, 0, 2}, {10, 10, 4}, 10, {10, 0, 3}, -pi / 2, 0, false},
        {{0, 0, 2}, {10, 10, 4}, -10, {0, 10, 3}, pi, pi / 2, true},
        // A chord longer than the diameter: the centre on it, the radius from p0.
        {{0, 0, 0}, {30, 0, 0}, 5, {5, 0, 0}, -pi / 2, pi / 2, false},
    };
    // The chord along the x axis gives these angles exactly.
    for (const double r : {5.0, -5.0}) {
        // The half chord equals the radius, 5, so the centre falls on the chord's middle for both
        // signs. Sign and side make no difference to it, and exact comparison is possible.
        const geom::arc_3d a({0, 0, 0}, {10, 0, 0}, r);
        EXPECT_EQ(a.centre, (V3{5, 0, 0}));
        EXPECT_EQ(a.start_angle, -pi / 2);
        EXPECT_EQ(a.end_angle, pi / 2);
    }
    for (const auto& c : cases) {
        const geom::arc_3d a(c.p0, c.p1, c.r);
        // The sign of r selects the side and the turn and is then dropped. The radius stays 5 even
        // for the chord of 30, whose far end lies 25 from the centre and is still kept as the end
        // point.
        EXPECT_EQ(a.radius, std::fabs(c.r));
        EXPECT_EQ(a.counter_clockwise, c.ccw);
        EXPECT_EQ(a.start_point, c.p0);
        EXPECT_EQ(a.end_point, c.p1);
        EXPECT_NEAR(a.centre.x, c.centre.x, 1e-12) << c.r;
        EXPECT_NEAR(a.centre.y, c.centre.y, 1e-12) << c.r;
        EXPECT_EQ(a.centre.z, c.centre.z);
        // Bearings: the same angle up to whole turns.
        EXPECT_NEAR(std::remainder(a.start_angle - c.start, 2 * pi), 0.0, 1e-12) << c.r;
        // The remainder folds the difference into the range from -pi to pi, so an angle of -pi
        // where pi is expected differs by a whole turn and yields 0.
        EXPECT_NEAR(std::remainder(a.end_angle - c.end, 2 * pi), 0.0, 1e-12) << c.r;
    }
}

}  // namespace
