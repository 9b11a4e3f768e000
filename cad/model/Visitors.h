#pragma once
// Walks over CAD trees, the id rules, and the lookup of named layers with
// the extraction of their triangle mesh and areas.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "cad/model/PlainGeometry.h"
#include "cad/model/Primitives.h"

namespace Orv::cad {

// Reads the tree. A group calls enter, then (when enter answered true) its
// children in order and leave: depth first, pre-order.
class visitor {
public:
    virtual ~visitor() = default;
    virtual void visit(const triangle_mesh& m) {}
    // No primitive calls it.
    virtual void reserved() {}
    virtual void visit(const area& a) {}
    virtual void visit(const line& l) {}
    virtual void visit(const point_3d& p) {}
    virtual void visit(const point_cloud& c) {}
    virtual bool enter(const group& g) { return true; }
    virtual void leave(const group& g) {}
};

// May change the primitives it meets (not the tree's shape during the walk).
class modifying_visitor {
public:
    virtual ~modifying_visitor() = default;
    virtual void visit(triangle_mesh& m) {}
    virtual void reserved() {}
    virtual void visit(area& a) {}
    virtual void visit(line& l) {}
    virtual void visit(point_3d& p) {}
    virtual void visit(point_cloud& c) {}
    virtual bool enter(group& g) { return true; }
    virtual void leave(group& g) {}
};

// apply meets every primitive once, each group before its children.
class function_visitor : public visitor {
public:
    void visit(const triangle_mesh& m) override { apply(m); }
    void visit(const area& a) override { apply(a); }
    void visit(const line& l) override { apply(l); }
    void visit(const point_3d& p) override { apply(p); }
    void visit(const point_cloud& c) override { apply(c); }
    bool enter(const group& g) override {
        apply(g);
        return true;
    }
    void leave(const group&) override {}
    virtual void apply(const primitive& p) = 0;
};

class modifying_function_visitor : public modifying_visitor {
public:
    void visit(triangle_mesh& m) override { apply(m); }
    void visit(area& a) override { apply(a); }
    void visit(line& l) override { apply(l); }
    void visit(point_3d& p) override { apply(p); }
    void visit(point_cloud& c) override { apply(c); }
    bool enter(group& g) override {
        apply(g);
        return true;
    }
    void leave(group&) override {}
    virtual void apply(primitive& p) = 0;
};

class find_highest_id : public function_visitor {
public:
    std::uint32_t highest = 0;
    void apply(const primitive& p) override;
};

// The first holder of an id in walk order keeps it; each later holder gets
// the next id above the tree's highest. Should that pass 0xFFFFFFFF, the
// lowest ids from 1 up that the tree does not hold follow instead, so that
// ids stay unique.
class fix_duplicate_ids : public modifying_function_visitor {
public:
    // `tree` is the root that is walked; its ids are collected only when
    // the numbering wraps.
    fix_duplicate_ids(std::uint32_t highest, const primitive& tree) : next(highest), tree_(tree) {}

    std::unordered_set<std::uint32_t> seen;
    // The last id given (the highest id until one is given).
    std::uint32_t next;
    int changed = 0;

    void apply(primitive& p) override;
    // The lowest id above the last one given that the tree does not hold;
    // never 0.
    std::uint32_t next_free_id();

private:
    std::uint32_t lowest_free_from(std::uint32_t candidate);

    const primitive& tree_;
    bool wrapped_ = false;
    bool collected_ = false;
    std::unordered_set<std::uint32_t> held_;
};

// Numbers the primitives whose id is 0 from start + 1 up, in walk order;
// duplicates are left alone.
class fill_unassigned_ids : public modifying_function_visitor {
public:
    explicit fill_unassigned_ids(std::uint32_t start) : next(start) {}
    std::uint32_t next;
    void apply(primitive& p) override;
};

// Keeps the first triangle mesh of the walk.
class mesh_visitor : public visitor {
public:
    using visitor::visit;
    bool found = false;
    std::vector<vertex3d<double, double>> vertices;
    std::vector<cg::triangle> triangles;
    void visit(const triangle_mesh& m) override;
};

// Every area of the walk, in order; an area with any part other than a 2-D
// polyline gives an empty entry.
class area_visitor : public visitor {
public:
    using visitor::visit;
    bool found = false;
    std::vector<cg::area> areas;
    void visit(const area& a) override;
};

// Makes the tree's ids unique and sets the root's next id attribute;
// returns the number of ids changed.
int fix_ids(group& root);

// The first direct child whose "name" text is `name`; std::runtime_error
// "no group element named '<name>' found" when there is none.
const primitive& find_named_element(const group& g, const std::string& name);
primitive& find_named_element(group& g, const std::string& name);

// The first triangle mesh of the named child into `out` (replacing it);
// false, `out` unchanged, when the child holds none.
bool collect_mesh(cg::triangle_mesh& out, const group& g, const std::string& name);

// The areas of the named child replace `out`; `out` stays as it was when
// the child holds none.
void collect_areas(std::vector<cg::area>& out, const group& g, const std::string& name);

}  // namespace Orv::cad
