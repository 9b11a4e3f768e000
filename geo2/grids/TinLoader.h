#pragma once
// The readers of TIN height models: a named layer of a CAD drawing holds the
// model's points and triangles (the geoid layer), another the outlines
// inside which the model is valid (the area layer). kgf drawings and engine
// projects (".pro") differ in where the layers are looked for and which of
// several matches wins; the readers register under "kgf" and "pro" in the
// model map of the loader registry.

#include <memory>
#include <string>
#include <vector>

#include "cad/model/PlainGeometry.h"
#include "geo2/grids/GridLoader.h"

namespace Orv::cad {
class group;
}

namespace Orv::geo2 {

using tin_mesh = cg::triangle_mesh;
using tin_areas = std::vector<cg::area>;

class tin_loader : public loader {
public:
    tin_loader() = default;
    tin_loader(const tin_loader&) = default;
    tin_loader& operator=(const tin_loader&) = default;

    virtual std::unique_ptr<tin_loader> clone() const = 0;
    std::unique_ptr<loader> clone_loader() const final { return clone(); }
    // The mesh of the geoid layer and the outlines of the area layer. Never
    // throws: the answer is the loaded flag when the read stopped.
    virtual bool load(tin_mesh& mesh, tin_areas& areas) = 0;

    // The first registration of a name in the model map stands.
    static void register_if_absent(const std::string& name, const loader& prototype);
};

// The settings that choose the layers, read at every load.
std::string tin_geoid_layer_name();
std::string tin_area_layer_name();

namespace kgf {

inline constexpr const char* format_name = "kgf";

class kgf_loader : public tin_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<tin_loader> clone() const override { return std::make_unique<kgf_loader>(*this); }
    // Reads the drawing at the file name, then the layer rules below.
    bool load(tin_mesh& mesh, tin_areas& areas) override;
    // The layer rules over a drawing already read: the first direct child
    // of the root named by each layer setting; the first triangle mesh of
    // the geoid layer (loaded once there is one); every area of the area
    // layer, replacing `areas` when there is at least one. A missing layer
    // ends the read (areas untouched when the area layer is missing).
    bool load(const cad::group& drawing, tin_mesh& mesh, tin_areas& areas);
};

}  // namespace kgf

}  // namespace Orv::geo2
