#pragma once
// TIN height models: points (easting, northing, model value) joined into
// triangles, the value anywhere inside a triangle being the height of its
// plane there. The model is an area-bounded shift that finds the triangle
// under a point through a grid of cells listing the triangles that reach
// into them; the TIN height operation loads it through the TIN loader of
// its format and takes the model value off heights (forward) or adds it
// back (reverse).

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/model/PlainGeometry.h"
#include "geo2/grids/BoundedShift.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/grids/TinLoader.h"
#include "geo2/operations/Operation.h"
#include "geo2/operations/Vertex.h"

namespace Orv {

// Row-major cells over a rectangle, each listing the triangles whose
// bounding box reaches into it. The mesh is not owned: its holder rebuilds
// the grid whenever the mesh changes.
template <class Cell = std::vector<std::uint32_t>, class Point = vertex<double>, class Alloc = std::allocator<Cell>>
class spatial_grid {
public:
    struct mesh_ref {
        const std::vector<Point>* points = nullptr;
        const std::vector<cg::triangle>* triangles = nullptr;
    };

    // std::invalid_argument "spatial_grid: illegal stride" when a cell would
    // have no width or height. Triangles with an index past the points are
    // left out.
    spatial_grid(mesh_ref m, double x_min, double y_min, double x_max, double y_max, std::uint32_t nx,
                 std::uint32_t ny)
        : columns(nx + 1), origin{x_min, y_min}, mesh(m) {
        cells.resize(std::size_t(nx + 1) * std::size_t(ny + 1));
        stride = {(x_max - x_min) / nx, (y_max - y_min) / ny};
        if (stride[0] == 0.0 || stride[1] == 0.0 || nx == 0 || ny == 0) {
            cells = std::vector<Cell, Alloc>();
            throw std::invalid_argument("spatial_grid: illegal stride");
        }
        lower = origin;
        upper = {origin[0] + stride[0] * nx, origin[1] + stride[1] * ny};
        const auto& pts = *mesh.points;
        const auto& tris = *mesh.triangles;
        const std::size_t rows = cells.size() / columns;
        for (std::size_t i = 0; i < tris.size(); ++i) {
            const auto& t = tris[i];
            if (t[0] >= pts.size() || t[1] >= pts.size() || t[2] >= pts.size()) continue;
            const Point& a = pts[t[0]];
            const Point& b = pts[t[1]];
            const Point& c = pts[t[2]];
            const std::size_t c0 = cell_index(std::fmin(a.x, std::fmin(b.x, c.x)), 0, columns);
            const std::size_t c1 = cell_index(std::fmax(a.x, std::fmax(b.x, c.x)), 0, columns);
            const std::size_t r0 = cell_index(std::fmin(a.y, std::fmin(b.y, c.y)), 1, rows);
            const std::size_t r1 = cell_index(std::fmax(a.y, std::fmax(b.y, c.y)), 1, rows);
            for (std::size_t r = r0; r <= r1; ++r) {
                for (std::size_t col = c0; col <= c1; ++col) cells[r * columns + col].push_back(std::uint32_t(i));
            }
        }
    }
    virtual ~spatial_grid() = default;

    // A copy of the list of the cell holding the point; empty outside the
    // covered rectangle (its edges belong to it).
    Cell candidates(double x, double y) const {
        if (!(lower[0] <= x && x <= upper[0] && lower[1] <= y && y <= upper[1])) return Cell();
        const std::size_t rows = cells.size() / columns;
        return cells[cell_index(y, 1, rows) * columns + cell_index(x, 0, columns)];
    }

    std::vector<Cell, Alloc> cells;
    std::uint32_t columns = 0;
    std::array<double, 2> origin{};
    std::array<double, 2> stride{};
    std::array<double, 2> lower{};
    std::array<double, 2> upper{};
    mesh_ref mesh;

private:
    // Clamped in floating point before the conversion, so that a point far
    // outside (or not a number) lands in an edge cell.
    std::size_t cell_index(double v, int axis, std::size_t count) const {
        const double k = std::floor((v - origin[axis]) / stride[axis]);
        if (!(k > 0.0)) return 0;
        if (k >= double(count - 1)) return count - 1;
        return std::size_t(k);
    }
};

}  // namespace Orv

namespace Orv::geo2 {

inline constexpr std::int32_t tin_height_operation_type = 12;

// Tolerance of a point on a triangle's edge, in the model's own kind.
double tin_tolerance(std::uint16_t kind);

// Within t of the inside of triangle abc, either winding; the distances
// from the edges use their lengths in three dimensions.
bool point_in_triangle(const vertex<double>& p, const vertex<double>& a, const vertex<double>& b,
                       const vertex<double>& c, double t);

class tin_shift : public bounded_shift {
public:
    using point = vertex<double>;
    using search_index = spatial_grid<>;

    tin_shift() = default;
    // The bounded shift, the points, triangles and areas; the search grid
    // is built again.
    tin_shift(const tin_shift& other);
    ~tin_shift() override;

    // (x, y, z minus the plane of the current triangle at x, y).
    // undefined_result when that triangle has no plane over x and y.
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    // Undoes apply: a reverse model over the heights negated.
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_projected; }
    std::uint16_t target_kind() const override { return kind_projected; }
    std::uint32_t tag() const override { return make_tag('f', 't', 'i', 'n'); }
    // Triangles, inside the model and a triangle holding the point.
    bool prepare(vertex<double>& p) override;
    // The area (edges included) and, with outlines, inside one of them.
    bool contains(const vertex<double>& p) const override;
    bool strictly_inside(const vertex<double>& p) const override;

    // Copies of the given model; triangles with an index past the points or
    // a vertex that is not finite are left out. Then the search grid.
    void set_model(const tin_mesh& mesh, const tin_areas& outlines);
    // Triangles for a model of bare points, filtered by the link settings
    // when `filter` is set (the distance given up when it leaves none); the
    // outlines go.
    void prepare_model(bool filter);
    // Makes the triangle holding the point the current one; false (the
    // first triangle current) when none does.
    bool select_triangle(const vertex<double>& p);
    bool has_triangles() const { return !triangles.empty(); }

    // Delaunay triangles of the points in x and y; none when they cannot be
    // triangulated (fewer than three points keep what there was).
    void triangulate();
    // Drops triangles with an edge whose squared length in x and y exceeds
    // the limit; the order of the rest changes.
    void drop_long_edges(double limit);
    // Drops triangles with an interior angle whose cosine is c or less.
    void drop_wide_angles(double c);
    void compute_bounds();
    void build_search_grid();

    std::vector<point> points;
    std::vector<cg::triangle> triangles;
    std::unique_ptr<search_index> search_grid;
    tin_areas areas;
    std::array<point, 3> current_triangle{};
    std::int32_t current_index = -1;

protected:
    // The stored kind; the model of an operation keeps 0.
    double tolerance() const { return tin_tolerance(bounded_shift::source_kind()); }
    void make_current(std::size_t index);
    void negate_heights();
};

// The same plane evaluation; its inverse is a tin_shift.
class reverse_tin_shift : public tin_shift {
public:
    reverse_tin_shift() = default;
    explicit reverse_tin_shift(const tin_shift& model) : tin_shift(model) {}
    reverse_tin_shift(const reverse_tin_shift& other) : tin_shift(other) {}

    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint32_t tag() const override { return make_tag('r', 't', 'i', 'n'); }
};

// The TIN shift definition: a height shift in projected metres read from
// one model file.
class shift_tin : public shift {
public:
    shift_tin();
    shift_tin(const shift_tin&) = default;
    shift_tin& operator=(const shift_tin&) = default;

    // A TIN height operation (type 12) for the mask 0xF0, none otherwise.
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override;
    void clone(std::unique_ptr<shift>& out) const override { out = std::make_unique<shift_tin>(*this); }
    // equals, and the same file name byte for byte.
    virtual bool equals_files(const shift& other) const;
    // The one model file.
    void set_file_name(const std::string& name) override { file_name = name; }

    std::string file_name;
};

// A model in a kgf drawing (format 20).
class shift_kgf : public shift_tin {
public:
    shift_kgf();
};

// A model in an engine project (format 19).
class shift_pro : public shift_tin {
public:
    shift_pro();
};

class tin_shift_operation : public operation {
public:
    ~tin_shift_operation() override;

    // The loader goes; the model stays.
    void release() override { loader.reset(); }
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

    // A clone of the format's registered loader reads the file into the
    // model; without a loader, or when it fails, the model stays as it was.
    // file_not_found when the file is missing and quiet fail is off.
    void load_model(const std::string& file);

    std::string format_name;
    std::uint16_t unit_word = 0;
    std::array<double, 3> unit_factors{1.0, 1.0, 1.0};
    double data_mask = 0.0;
    std::unique_ptr<tin_loader> loader;
    tin_shift model;

protected:
    tin_shift_operation(std::uint16_t kind, std::int32_t type, const std::string& format,
                        const std::array<double, 3>& factors, double data_mask);
    // The fields, with no loader and an empty model.
    tin_shift_operation(const tin_shift_operation& other);

private:
    // The shifted point into `side`, or the coverage policy's outcome for
    // the height with the mark 0x200.
    void shift_point(position_item& side, const vertex<double>& in, bool forward);
};

class tin_height_operation : public tin_shift_operation {
public:
    tin_height_operation(std::uint16_t kind, const std::string& format, const std::array<double, 3>& factors,
                         double data_mask, const std::string& file);
    // Loads the model again from the other's file; an empty model when the
    // other has no loader.
    tin_height_operation(const tin_height_operation& other);

    void clone(std::unique_ptr<geo2::operation>& out) const override {
        out = std::make_unique<tin_height_operation>(*this);
    }
};

}  // namespace Orv::geo2
