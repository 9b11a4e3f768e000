// TIN height models as their files bring them: points (not-a-number,
// infinite and coincident ones among them) and triangle indices from the
// input, handed over as the mesh of a kgf drawing's layer (a tree built in
// memory, with outlines from the input on the area layer) or by a loader
// that delivers them as they are, into the model, then triangulated
// when they came as bare points, searched and evaluated at points from the
// input; the loader's model also through the TIN height operation, both
// directions; and the points alone through the Delaunay triangulation.
// No index of a kept triangle lies past the points, a triangle found holds
// its point, a height of moderate inputs is finite, and the only error is
// the plane's undefined result.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/model/Primitives.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/TinLoader.h"
#include "geo2/grids/TinShift.h"
#include "platform/delaunay/Delaunay.h"

namespace {

using namespace Orv::geo2;
using OrvFuzz::check;
using OrvFuzz::take;
constexpr const char* kTarget = "fuzz_geo2_tin_model";
using point3 = Orv::vertex3d<double, double>;

constexpr std::size_t kMaxPoints = 1500;
constexpr std::size_t kMaxTriangles = 3000;
constexpr std::size_t kMaxQueries = 64;

bool moderate(double v) { return std::isfinite(v) && std::fabs(v) < 1e100; }

// A coordinate from the input: raw bits, or a small value for a byte that
// keeps points coincident and near each other.
double coordinate(const std::uint8_t*& data, std::size_t& size, bool raw) {
    if (raw) return take<double>(data, size);
    return double(take<std::int8_t>(data, size)) * 0.5;
}

void check_model(const tin_shift& m) {
    for (const auto& t : m.triangles) {
        check(t[0] < m.points.size() && t[1] < m.points.size() && t[2] < m.points.size(), kTarget,
              "a triangle past the points");
    }
    if (m.search_grid) {
        for (const auto& cell : m.search_grid->cells) {
            for (const std::uint32_t i : cell) check(i < m.triangles.size(), kTarget, "a cell past the triangles");
        }
    }
}

void query(tin_shift& m, const std::vector<Orv::vertex<double>>& queries) {
    for (const auto& q : queries) {
        Orv::vertex<double> p = q;
        if (!m.prepare(p)) continue;
        const auto& t = m.current_triangle;
        check(point_in_triangle(p, t[0], t[1], t[2], 1e-4), kTarget, "a triangle that does not hold its point");
        Orv::vertex<double> out;
        try {
            m.apply(out, p);
        } catch (const undefined_result&) {
            continue;
        }
        bool all_moderate = moderate(p.x) && moderate(p.y) && moderate(p.z);
        for (const auto& v : t) all_moderate = all_moderate && moderate(v.x) && moderate(v.y) && moderate(v.z);
        if (all_moderate) check(std::isfinite(out.z), kTarget, "a height that is not finite");
    }
}

// Delivers the mesh of the input as it came, as a file's loader would.
class input_loader : public tin_loader {
public:
    static inline tin_mesh mesh;
    void register_prototype() const override { register_if_absent("fuzz_input", input_loader()); }
    std::unique_ptr<tin_loader> clone() const override { return std::make_unique<input_loader>(*this); }
    bool load(tin_mesh& m, tin_areas&) override {
        m = mesh;
        return loaded = true;
    }
};

const OrvFuzz::scratch_file& project_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_tin_model_");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        loader::set_quiet_fail(1);
        input_loader().register_prototype();
        return true;
    }();
    (void)registered;
    const auto pick = take<std::uint8_t>(data, size);
    const bool raw = (pick & 0x01) != 0;
    const std::size_t n = take<std::uint16_t>(data, size) % (kMaxPoints + 1);
    const std::size_t nt = take<std::uint16_t>(data, size) % (kMaxTriangles + 1);

    tin_mesh mesh;
    for (std::size_t i = 0; i < n && size > 0; ++i) {
        const double x = coordinate(data, size, raw);
        const double y = coordinate(data, size, raw);
        const double z = coordinate(data, size, raw);
        mesh.vertices.push_back({x, y, z});
    }
    for (std::size_t i = 0; i < nt && size > 0; ++i) {
        // Small indices mostly in range; bit 7 of the pick takes raw words.
        Orv::cg::triangle t{};
        for (auto& k : t) k = (pick & 0x80) ? take<std::uint32_t>(data, size) : take<std::uint8_t>(data, size);
        mesh.triangles.push_back(t);
    }
    std::vector<Orv::vertex<double>> queries;
    while (size > 0 && queries.size() < kMaxQueries) {
        const double x = coordinate(data, size, raw);
        const double y = coordinate(data, size, raw);
        queries.push_back({x, y, coordinate(data, size, raw)});
    }
    // An outline over the first queries, wound as they come.
    tin_areas outlines;
    if ((pick & 0x02) && queries.size() >= 3) {
        Orv::cg::contour ring;
        ring.hole = (pick & 0x04) != 0;
        for (const auto& q : queries) ring.points.push_back({q.x, q.y});
        outlines.push_back({ring});
    }

    try {
        if (pick & 0x08) {
            // Through the height operation.
            input_loader::mesh = mesh;
            const std::string& path = project_file().write(data, 0);
            tin_height_operation op(0x1014, "fuzz_input", {1, 1, 1}, 0.0, path);
            check_model(op.model);
            for (const auto& q : queries) {
                const position_item& f = op.forward(position_item(std::string(), kind_projected, q));
                check(f.set_mask != 0, kTarget, "a forward without flags");
                const position_item& r = op.reverse(position_item(std::string(), kind_projected, q));
                check(r.set_mask != 0, kTarget, "a reverse without flags");
            }
            query(op.model, queries);
        } else {
            // As a kgf drawing's layers.
            Orv::cad::group root;
            auto geoid = std::make_unique<Orv::cad::group>();
            geoid->text_attributes[Orv::cad::name_tag] = "GEOIDPOINTS";
            auto m = std::make_unique<Orv::cad::triangle_mesh>();
            m->vertices = mesh.vertices;
            m->triangles = mesh.triangles;
            geoid->children.push_back(m.release());
            root.children.push_back(geoid.release());
            if (!outlines.empty()) {
                auto layer = std::make_unique<Orv::cad::group>();
                layer->text_attributes[Orv::cad::name_tag] = "GEOIDAREA";
                auto a = std::make_unique<Orv::cad::area>();
                Orv::cad::area_edge edge;
                edge.hole = outlines[0][0].hole;
                edge.parts.add_line().points = outlines[0][0].points;
                a->edges.push_back(std::move(edge));
                layer->children.push_back(a.release());
                root.children.push_back(layer.release());
            }
            tin_mesh delivered;
            tin_areas areas;
            check(kgf::kgf_loader().load(root, delivered, areas), kTarget, "the mesh of a drawing not delivered");
            check(delivered.triangles == mesh.triangles, kTarget, "the triangles changed on the way");
            tin_shift model;
            model.set_model(delivered, areas);
            check_model(model);
            if (!model.has_triangles()) model.prepare_model((pick & 0x10) != 0);
            check_model(model);
            query(model, queries);
            const tin_shift copy(model);
            check(copy.triangles == model.triangles, kTarget, "a copy of other triangles");
        }
    } catch (const std::exception& e) {
        OrvFuzz::fail(kTarget, e.what());
    }

    std::vector<double> coords;
    for (const auto& v : mesh.vertices) {
        coords.push_back(v.x);
        coords.push_back(v.y);
    }
    try {
        const auto t = Orv::Platform::triangulate_2d(coords);
        check(t.size() % 3 == 0, kTarget, "a partial triangle");
        for (const std::size_t i : t) check(i < mesh.vertices.size(), kTarget, "a triangulation index past the points");
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        check(what == "could not find first point" || what == "could not find second point" ||
                  what == "not triangulation" || what == "Cannot link edge",
              kTarget, "an unknown triangulation error");
    }
    return 0;
}
