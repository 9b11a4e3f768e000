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

bool kgf_loader::load(tin_mesh& mesh, tin_areas& areas) {
    loaded = false;
    try {
        const cad::group drawing{std::filesystem::path(file_name())};
        return load(drawing, mesh, areas);
    } catch (...) {
        return loaded;
    }
}

bool kgf_loader::load(const cad::group& drawing, tin_mesh& mesh, tin_areas& areas) {
    loaded = false;
    try {
        const std::string geoid_layer = tin_geoid_layer_name();
        const std::string area_layer = tin_area_layer_name();
        loaded = cad::collect_mesh(mesh, drawing, geoid_layer);
        cad::collect_areas(areas, drawing, area_layer);
    } catch (...) {
    }
    return loaded;
}

}  // namespace kgf

}  // namespace Orv::geo2
