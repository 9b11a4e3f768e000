/*
 * Implements the CAD tree's primitives: polymorphic copying, visitor dispatch, child creation and
 * the closed test for lines. A walk starts with accept on some primitive; a group passes it on to
 * its children recursively, while the other types answer with a single visit call. Groups own
 * their children through pointers, so copying a group copies the whole subtree.
 */
#include "cad/model/Primitives.h"

#include <iterator>

#include "cad/model/Visitors.h"

namespace Orv::cad {

bool primitive::has_text_attribute(tag key, std::string_view text) const {
    const auto it = text_attributes.find(key);
    // A missing key never matches, not even an empty text. Looking up with find also leaves the
    // map as it was.
    return it != text_attributes.end() && it->second == text;
}

std::unique_ptr<primitive> group::clone() const { return std::make_unique<group>(*this); }

void group::accept(visitor& v) const {
    // A visitor that refuses a group gets no leave for it, so whatever enter sets up for leave to
    // undo must be set up only when it answers true.
    if (!v.enter(*this)) return;
    for (const auto& child : children) child.accept(v);
    v.leave(*this);
}

void group::accept(modifying_visitor& v) {
    if (!v.enter(*this)) return;
    for (auto& child : children) child.accept(v);
    v.leave(*this);
}

namespace {

// The children vector takes ownership and holds pointers, so the returned reference stays valid
// while further children are added.
template <class Child>
Child& append_child(boost::ptr_vector<primitive>& children) {
    auto* p = new Child;
    children.push_back(p);
    return *p;
}

}  // namespace

point_3d& group::add_point_3d() { return append_child<point_3d>(children); }
group& group::add_group() { return append_child<group>(children); }
line& group::add_line() { return append_child<line>(children); }
triangle_mesh& group::add_triangle_mesh() { return append_child<triangle_mesh>(children); }

std::unique_ptr<primitive> point_3d::clone() const { return std::make_unique<point_3d>(*this); }
void point_3d::accept(visitor& v) const { v.visit(*this); }
void point_3d::accept(modifying_visitor& v) { v.visit(*this); }

std::unique_ptr<primitive> line::clone() const { return std::make_unique<line>(*this); }
void line::accept(visitor& v) const { v.visit(*this); }
void line::accept(modifying_visitor& v) { v.visit(*this); }

// Trims empty parts from both ends, then compares the first point of what is left with its last,
// without tolerance. An empty part, a line from (0, 0) to (5, 0) and an arc back to (0, 0) count
// as closed. Gaps between neighbouring parts inside the line are not looked at.
bool line::is_closed() const {
    auto first = parts.begin();
    auto last = parts.end();
    while (first != last && first->empty()) ++first;
    while (last != first && std::prev(last)->empty()) --last;
    // An empty part reports (0, 0, 0) at both ends, so without this trimming and test a line with
    // no points could pass as closed.
    if (first == last) return false;
    const geom::primitive& head = *first;
    // With a single part left, head and tail are the same object; a polyline of one point is
    // therefore closed.
    const geom::primitive& tail = *std::prev(last);
    const bool head_2d = dynamic_cast<const geom::curve2_i*>(&head) != nullptr;
    const bool tail_2d = dynamic_cast<const geom::curve2_i*>(&tail) != nullptr;
    const bool head_3d = dynamic_cast<const geom::curve3_i*>(&head) != nullptr;
    const bool tail_3d = dynamic_cast<const geom::curve3_i*>(&tail) != nullptr;
    const geom::point a = head.first_point();
    const geom::point b = tail.last_point();
    if (head_2d && tail_2d) return a.x == b.x && a.y == b.y;
    if (head_3d && tail_3d) return a.x == b.x && a.y == b.y && a.z == b.z;
    return false;
}

std::unique_ptr<primitive> area::clone() const { return std::make_unique<area>(*this); }
void area::accept(visitor& v) const { v.visit(*this); }
void area::accept(modifying_visitor& v) { v.visit(*this); }

std::unique_ptr<primitive> point_cloud::clone() const { return std::make_unique<point_cloud>(*this); }
void point_cloud::accept(visitor& v) const { v.visit(*this); }
void point_cloud::accept(modifying_visitor& v) { v.visit(*this); }

std::unique_ptr<primitive> triangle_mesh::clone() const { return std::make_unique<triangle_mesh>(*this); }
void triangle_mesh::accept(visitor& v) const { v.visit(*this); }
void triangle_mesh::accept(modifying_visitor& v) { v.visit(*this); }

point_3d& make_point_3d(std::unique_ptr<primitive>& owner) {
    auto point = std::make_unique<point_3d>();
    // Taken before the move empties the local pointer. The point itself stays where it is, so the
    // reference holds for as long as the owner keeps it.
    point_3d& result = *point;
    owner = std::move(point);
    return result;
}

const area& empty_area() {
    // Built on the first call and kept until the program ends, so callers may hold the reference;
    // each call returns the same object.
    static const area value;
    return value;
}

const group& empty_group() {
    static const group value;
    return value;
}

const triangle_mesh& empty_triangle_mesh() {
    static const triangle_mesh value;
    return value;
}

}  // namespace Orv::cad
