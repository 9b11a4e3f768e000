#pragma once
// A transform valid inside a rectangular area that may hold finer shifts
// for parts of it: the hierarchy of an NTv2 file's sub-grids. A point goes
// to the innermost shift whose area holds it; one on a child's border stays
// with the parent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

class grid_loader;

inline constexpr double full_turn = 6.283185307179586;

struct shift_area {
    double x_min = 0.0;
    double y_min = 0.0;
    double x_max = 0.0;
    double y_max = 0.0;
};

// Angular coordinates (any unit bit 0x0F00 in the kind word).
constexpr bool is_angular_kind(std::uint16_t kind) { return (kind & 0x0F00) != 0; }

// x moved by one turn at most towards [x_min, x_max].
double wrap_by_turn(double x, double x_min, double x_max);

class bounded_shift : public transform {
public:
    bounded_shift() = default;
    explicit bounded_shift(const std::string& name) : name(name) {}
    // Children are copied through add_children.
    bounded_shift(const bounded_shift& other);
    bounded_shift& operator=(const bounded_shift&) = delete;
    ~bounded_shift() override;

    std::uint16_t source_kind() const override { return source_kind_; }
    std::uint16_t target_kind() const override { return target_kind_; }
    std::uint32_t tag() const override { return make_tag('b', 'd', 's', 't'); }

    // Kinds, area and name; children whose names are not yet in the tree.
    virtual void assign(const bounded_shift& other);
    virtual grid_loader* reader() { return nullptr; }
    // Makes the point usable (and may move it onto the area); false when
    // it cannot be shifted.
    virtual bool prepare(vertex<double>& /*point*/) { return false; }
    virtual bool contains(const vertex<double>& p) const;
    virtual bool strictly_inside(const vertex<double>& p) const;
    // The area the shift answers for, which the lookup tests: its area,
    // or more when only part of it is held (a window of a grid file).
    virtual shift_area coverage() const { return area; }
    // Each pair in ascending order; the steps serve the grid shifts.
    virtual void set_area(double x1, double x2, double x_step, double y1, double y2, double y_step);

    void set_kinds(std::uint16_t source, std::uint16_t target) {
        source_kind_ = source;
        target_kind_ = target;
    }
    // This shift or the first of a depth-first search through the children.
    bounded_shift* find_by_name(const std::string& name);
    // A clone of the shift, unless its name is in this tree already.
    void add_child(const bounded_shift& s);
    void add_children(const std::vector<std::unique_ptr<bounded_shift>>& shifts);
    // The deepest shift holding the point; none outside this one's area or
    // when a child holds the point strictly but not inclusively.
    bounded_shift* innermost(const vertex<double>& p);

    shift_area area;
    std::string name;
    std::vector<std::unique_ptr<bounded_shift>> children;

protected:
    double wrapped_x(double x) const;

private:
    std::uint16_t source_kind_ = 0;
    std::uint16_t target_kind_ = 0;
};

// The top-level shifts of a grid shift operation, in file order.
class bounded_shift_list {
public:
    bounded_shift_list() = default;
    bounded_shift_list(const bounded_shift_list&) = delete;
    bounded_shift_list& operator=(const bounded_shift_list&) = delete;

    // Below the shift named parent when the list holds it, else at the top.
    void add(const bounded_shift& s, const std::string& parent);
    void append(const bounded_shift& s);
    bounded_shift* find_by_name(const std::string& name);
    // The shift for the point: with one entry also a point its prepare
    // accepts (just outside, within the boundary tolerance).
    bounded_shift* find(const vertex<double>& p);
    void clear() { entries.clear(); }

    std::vector<std::unique_ptr<bounded_shift>> entries;

private:
    std::vector<bounded_shift*> candidates_;  // reused between calls
};

}  // namespace Orv::geo2
