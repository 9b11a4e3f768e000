/*
 * Converts a project file into a group tree and copies one triangle mesh and at most one area
 * outline out of it. The two-argument load does the conversion and hands the tree to the other
 * load, which finds the layers by name and the geometry inside them with small visitors that
 * remember the last match. Both reset the member loaded first and turn exceptions into their
 * return value.
 */
#include "geo2/grids/pro/ProLoader.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <string>

#include "cad/model/Primitives.h"
#include "cad/model/Visitors.h"
#include "cad/pro/ProReader.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/operations/Identity.h"

namespace Orv::geo2::pro {

namespace {

// The last group of the name anywhere in the tree.
class group_visitor : public cad::visitor {
public:
    // Holds a reference to the name, so the string must outlive the visitor; in find_layer it
    // does.
    explicit group_visitor(const std::string& name) : name_(name) {}
    bool enter(const cad::group& g) override {
        const auto it = g.text_attributes.find(cad::name_tag);
        const std::string& own = it == g.text_attributes.end() ? empty_ : it->second;
        if (own == name_) found = &g;
        return true;
    }
    const cad::group* found = nullptr;

private:
    const std::string& name_;
    const std::string empty_;
};

class mesh_visitor : public cad::visitor {
public:
    using cad::visitor::visit;
    void visit(const cad::triangle_mesh& m) override { found = &m; }
    const cad::triangle_mesh* found = nullptr;
};

class area_visitor : public cad::visitor {
public:
    using cad::visitor::visit;
    void visit(const cad::area& a) override { found = &a; }
    const cad::area* found = nullptr;
};

// The result refers into root or to the shared empty group, so root must outlive it.
const cad::group& find_layer(const cad::group& root, const std::string& name) {
    group_visitor layers(name);
    root.accept(layers);
    return layers.found != nullptr ? *layers.found : cad::empty_group();
}

}  // namespace

void pro_loader::register_prototype() const { register_if_absent(format_name, pro_loader()); }

bool pro_loader::load(tin_mesh& mesh, tin_areas& areas) {
    loaded = false;
    cad::group root;
    try {
        // The engine has one current project: one conversion at a time.
        static std::mutex engine;
        const std::lock_guard lock(engine);
        cad::pro::reader reader;
        reader.link_distance = settings::double_value("tin_link_distance_m", tin_link_distance_m);
        reader.link_angle = settings::double_value("tin_link_angle_deg", tin_link_angle_deg);
        reader.convert(std::filesystem::path(file_name()), root, identity(), {});
    } catch (...) {
        return loaded;
    }
    // The lock ended with the try block: the tree is local, so the layer search need not hold up
    // other conversions.
    return load(root, mesh, areas);
}

bool pro_loader::load(const cad::group& root, tin_mesh& mesh, tin_areas& areas) {
    loaded = false;
    try {
        const std::string geoid_layer = tin_geoid_layer_name();
        const std::string area_layer = tin_area_layer_name();
        mesh_visitor meshes;
        find_layer(root, geoid_layer).accept(meshes);
        const cad::triangle_mesh& m = meshes.found != nullptr ? *meshes.found : cad::empty_triangle_mesh();
        mesh.vertices = m.vertices;
        mesh.triangles = m.triangles;
        // Set before the outline is searched, so an exception from here on still returns true with
        // the mesh filled and no area added.
        loaded = true;

        area_visitor outline;
        find_layer(root, area_layer).accept(outline);
        if (outline.found != nullptr) areas.push_back(cg::area_from_cad(*outline.found));
    } catch (...) {
    }
    return loaded;
}

}  // namespace Orv::geo2::pro
