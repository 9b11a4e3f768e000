/*
 * Implements id numbering over a CAD tree and the extraction of meshes and areas from a named
 * child. Numbering takes one walk to find the highest id and a second to renumber duplicates above
 * it. Extraction looks the child up by name, walks it with a collecting visitor and moves the
 * result to the caller only if something was found.
 */
#include "cad/model/Visitors.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace Orv::cad {

namespace {

constexpr std::uint32_t max_id = std::numeric_limits<std::uint32_t>::max();

class id_collector : public function_visitor {
public:
    explicit id_collector(std::unordered_set<std::uint32_t>& ids) : ids_(ids) {}
    void apply(const primitive& p) override { ids_.insert(p.id); }

private:
    std::unordered_set<std::uint32_t>& ids_;
};

}  // namespace

void find_highest_id::apply(const primitive& p) {
    if (p.id > highest) highest = p.id;
}

// Collects the tree's ids on the first call only; ids given after that are added by apply, which
// keeps the set current.
std::uint32_t fix_duplicate_ids::lowest_free_from(std::uint32_t candidate) {
    if (!collected_) {
        id_collector collect(held_);
        tree_.accept(collect);
        collected_ = true;
    }
    // A tree cannot hold every id, so this ends.
    for (;;) {
        // Reached when the count runs past the highest id; 0 is skipped because it means
        // unassigned.
        if (candidate == 0) candidate = 1;
        if (!held_.contains(candidate)) return candidate;
        ++candidate;
    }
}

// With ids 3, 7, 3 in walk order, numbering starts from 7: the second 3 becomes 8 and next_free_id
// then answers 9.
void fix_duplicate_ids::apply(primitive& p) {
    if (seen.contains(p.id)) {
        if (!wrapped_ && next == max_id) wrapped_ = true;
        if (wrapped_) {
            // The set also covers primitives the walk has yet to meet, so a low id held further on
            // is not handed out here.
            next = lowest_free_from(next == max_id ? 1 : next + 1);
            held_.insert(next);
        } else {
            ++next;
        }
        p.id = next;
        ++changed;
    }
    seen.insert(p.id);
}

std::uint32_t fix_duplicate_ids::next_free_id() {
    if (!wrapped_ && next != max_id) return next + 1;
    return lowest_free_from(next == max_id ? 1 : next + 1);
}

void fill_unassigned_ids::apply(primitive& p) {
    if (p.id != 0) return;
    // 0 would leave the primitive unassigned.
    if (++next == 0) next = 1;
    p.id = next;
}

void mesh_visitor::visit(const triangle_mesh& m) {
    if (found) return;
    found = true;
    // Copied because the walk sees the mesh as const. The walk goes on after this, and the test
    // above ignores later meshes.
    vertices = m.vertices;
    triangles = m.triangles;
}

void area_visitor::visit(const area& a) {
    found = true;
    areas.push_back(cg::area_from_cad(a));
}

int fix_ids(group& root) {
    find_highest_id highest;
    // The highest id must be known before any id changes, or a new number could equal one held
    // further along.
    std::as_const(root).accept(highest);
    fix_duplicate_ids fix(highest.highest, root);
    root.accept(fix);
    // Ids above 0x7FFFFFFF are stored as negative numbers; casting back to unsigned restores them.
    root.int_attributes[next_id_key] = static_cast<std::int32_t>(fix.next_free_id());
    return fix.changed;
}

const primitive& find_named_element(const group& g, const std::string& name) {
    for (const auto& child : g.children) {
        if (child.has_text_attribute(name_tag, name)) return child;
    }
    throw std::runtime_error("no group element named '" + name + "' found");
}

primitive& find_named_element(group& g, const std::string& name) {
    // as_const selects the const overload instead of calling this one again. Casting the const
    // away is sound because the group came in as non-const.
    return const_cast<primitive&>(find_named_element(std::as_const(g), name));
}

bool collect_mesh(cg::triangle_mesh& out, const group& g, const std::string& name) {
    const primitive& element = find_named_element(g, name);
    mesh_visitor meshes;
    element.accept(meshes);
    if (!meshes.found) return false;
    out.vertices = std::move(meshes.vertices);
    out.triangles = std::move(meshes.triangles);
    return true;
}

void collect_areas(std::vector<cg::area>& out, const group& g, const std::string& name) {
    const primitive& element = find_named_element(g, name);
    area_visitor areas;
    element.accept(areas);
    // An area that could not be converted still counts as found, so out may be replaced by entries
    // that are empty.
    if (areas.found) out = std::move(areas.areas);
}

}  // namespace Orv::cad
