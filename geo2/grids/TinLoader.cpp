#include "geo2/grids/TinLoader.h"

#include <exception>
#include <utility>

#include "cad/model/Primitives.h"
#include "cad/model/Visitors.h"
#include "geo2/grids/GridSettings.h"

namespace Orv::geo2 {

void tin_loader::register_if_absent(const std::string& name, const loader& prototype) {
    if (grid_loader_registry::find_model_loader(name) == nullptr) grid_loader_registry::add_model_loader(name, prototype);
}

std::string tin_geoid_layer_name() { return settings::string_value("geoid_layer_name", geoid_layer_name); }
std::string tin_area_layer_name() { return settings::string_value("area_layer_name", area_layer_name); }

namespace kgf {

void kgf_loader::register_prototype() const { register_if_absent(format_name, kgf_loader()); }

namespace {

// The first mesh of the geoid layer, then every area of the area layer;
// a missing layer raises (the mesh already delivered stands).
void take_layers(const cad::group& drawing, const std::string& geoid_layer, const std::string& area_layer,
                 tin_mesh& mesh, tin_areas& areas, bool& loaded) {
    loaded = cad::collect_mesh(mesh, drawing, geoid_layer);
    cad::collect_areas(areas, drawing, area_layer);
}

}  // namespace

bool kgf_loader::load(tin_mesh& mesh, tin_areas& areas) {
    loaded = false;
    try {
        const std::string geoid_layer = tin_geoid_layer_name();
        const std::string area_layer = tin_area_layer_name();
        const cad::group drawing{std::filesystem::path(file_name())};
        take_layers(drawing, geoid_layer, area_layer, mesh, areas, loaded);
    } catch (...) {
    }
    return loaded;
}

bool kgf_loader::load(const cad::group& drawing, tin_mesh& mesh, tin_areas& areas) {
    loaded = false;
    try {
        take_layers(drawing, tin_geoid_layer_name(), tin_area_layer_name(), mesh, areas, loaded);
    } catch (...) {
    }
    return loaded;
}

}  // namespace kgf

}  // namespace Orv::geo2
