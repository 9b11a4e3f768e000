#pragma once
// The TIN model reader of engine projects (".pro"), registered under "pro"
// in the model map of the loader registry by the callers that read such
// models.

#include <memory>

#include "geo2/grids/TinLoader.h"

namespace Orv::geo2::pro {

inline constexpr const char* format_name = "pro";

class pro_loader : public tin_loader {
public:
    void register_prototype() const override;
    std::unique_ptr<tin_loader> clone() const override { return std::make_unique<pro_loader>(*this); }
    // Reads the project at the file name with the link settings, searches
    // the whole tree: the last group of each layer name, the last mesh of
    // the geoid layer (an empty mesh when there is none, loaded all the
    // same), and the last area of the area layer appended as one outline.
    bool load(tin_mesh& mesh, tin_areas& areas) override;
    // Those layer rules over a tree already read.
    bool load(const cad::group& root, tin_mesh& mesh, tin_areas& areas);
};

}  // namespace Orv::geo2::pro
