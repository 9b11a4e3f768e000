// The project reader on project files from the input: the first three bytes
// choose the layer filter, the keep list and the link distance; the rest is
// the project file itself or, with bit 7 of the third byte, laid over a
// sample project (a surface layer, a SET with an arc, a PLINE, named and
// attributed points) from an offset. The reader converts whatever opens:
// only a tree and its logged errors, never a crash; every layer group is a
// group, and every mesh triangle names its vertices. The ".pro" TIN loader
// then takes its geoid and area layers (the sample's surface and line
// layers carry their default names) from the tree and from the file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cad/model/Primitives.h"
#include "cad/pro/ProReader.h"
#include "fuzz/ScratchFolder.h"
#include "geo2/grids/pro/ProLoader.h"
#include "geo2/operations/Identity.h"
#include "platform/cad_engine/CadEngineTesting.h"
#include "platform/cad_engine/ProjectModel.h"

namespace {

using namespace Orv::Platform::CadEngine;

std::string SampleProject() {
    Project p;
    Layer zero;
    zero.name = "0";
    zero.ints = {7, 7, 0, 1, 0, 0, 1, 0, 0};
    Layer terrain = zero;
    terrain.name = "GEOIDPOINTS";
    terrain.ints[0] = -3;
    Layer lines = zero;
    lines.name = "GEOIDAREA";
    p.layers = {zero, terrain, lines};
    std::int32_t number = 0;
    const auto point = [&](std::int32_t layer, double x, double y, double z, const char* name) {
        Record r;
        r.layer = layer;
        r.pointNumber = ++number;
        r.x = x, r.y = y, r.z = z;
        r.name = name;
        r.attributes["PointTML"].values["kp"] = AttributeValue{AttributeKind::kDouble, 0.001 * number, 0, {}};
        p.slots.emplace_back(r);
    };
    for (int i = 0; i < 9; ++i) point(1, (i % 3) * 10.0 + (i / 3), (i / 3) * 10.0, i, i == 4 ? "TOP" : "");
    for (int i = 0; i < 5; ++i) point(2, i * 10.0, 0, 0, "");
    Record set;
    set.type = kSet;
    set.layer = 2;
    set.vertices = {10, 11, -12, 13, 14};
    set.values[0] = 4;
    p.slots.emplace_back(set);
    Record pline;
    pline.type = kPline;
    pline.layer = 2;
    pline.controlPoints = {{0, 0}, {3, 4}, {3, 10}};
    p.slots.emplace_back(pline);
    return SerializeProject(p);
}

class null_buffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

const std::string& project_path() {
    static const std::string path = OrvFuzz::ScratchFolder("orv_fuzz_cad_pro") + "/project.pro";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool silenced = [] {
        // The reader logs every line to the console. The buffer outlives the
        // streams: they are flushed at exit, after function statics are gone.
        static null_buffer* const quiet = new null_buffer;
        std::cout.rdbuf(quiet);
        std::cerr.rdbuf(quiet);
        return true;
    }();
    (void)silenced;
    static const std::string sample = SampleProject();
    if (size < 3) return 0;
    const std::uint8_t filter = data[0], keep = data[1], link = data[2];
    const char* bytes = reinterpret_cast<const char*>(data + 3);
    std::string file(bytes, size - 3);
    if (link & 0x80) {
        std::string mutated = sample;
        const std::size_t at = file.empty() ? 0 : std::uint8_t(file[0]) * 7 % mutated.size();
        for (std::size_t i = 1; i < file.size() && at + i - 1 < mutated.size(); ++i) mutated[at + i - 1] ^= file[i];
        file = std::move(mutated);
    }

    Testing::Reset();
    static const bool sample_converts = [] {
        // The sample reaches the surface walk and the segment walk.
        std::ofstream(project_path(), std::ios::binary | std::ios::trunc) << sample;
        Orv::cad::pro::reader r;
        r.link_distance = 100;
        Orv::cad::group tree;
        r.convert(project_path(), tree, Orv::geo2::identity(), {});
        const auto& terrain = dynamic_cast<const Orv::cad::group&>(tree.children.at(1));
        const auto& lines = dynamic_cast<const Orv::cad::group&>(tree.children.at(2));
        if (dynamic_cast<const Orv::cad::triangle_mesh*>(&terrain.children.at(0)) == nullptr) std::abort();
        if (lines.children.size() < 2) std::abort();
        Testing::Reset();
        return true;
    }();
    (void)sample_converts;
    {
        std::ofstream out(project_path(), std::ios::binary | std::ios::trunc);
        out.write(file.data(), std::streamsize(file.size()));
    }
    Orv::cad::pro::reader reader;
    reader.link_distance = (link & 0x7F) * 2.0;
    if (filter != 0xFF) reader.layer_filter = [filter](int i) { return i >= 0 && (filter >> (i % 8) & 1) != 0; };
    std::vector<std::string> names;
    if (keep & 1) names.push_back("GEOIDPOINTS");
    if (keep & 2) names.push_back("GEOIDAREA");
    if (keep & 4) names.push_back("");
    Orv::cad::group out;
    reader.convert(project_path(), out, Orv::geo2::identity(), names);
    for (const auto& child : out.children) {
        const auto* layer = dynamic_cast<const Orv::cad::group*>(&child);
        if (layer == nullptr) std::abort();
        for (const auto& item : layer->children) {
            if (const auto* mesh = dynamic_cast<const Orv::cad::triangle_mesh*>(&item)) {
                for (const auto& t : mesh->triangles)
                    for (const auto v : t)
                        if (v >= mesh->vertices.size()) std::abort();
            }
        }
    }
    if (reader.log_text.find("Conversion finished\n") == std::string::npos) std::abort();
    Testing::Reset();

    const auto mesh_named_its_vertices = [](const Orv::geo2::tin_mesh& mesh) {
        for (const auto& t : mesh.triangles)
            for (const auto v : t)
                if (v >= mesh.vertices.size()) return false;
        return true;
    };
    for (const bool from_file : {false, true}) {
        Orv::geo2::pro::pro_loader loader;
        Orv::geo2::tin_mesh mesh;
        Orv::geo2::tin_areas areas;
        bool loaded = false;
        if (from_file) {
            loader.set_file_name(project_path());
            loaded = loader.load(mesh, areas);
            Testing::Reset();
        } else {
            loaded = loader.load(out, mesh, areas);
        }
        if (!mesh_named_its_vertices(mesh) || areas.size() > 1 || (!loaded && !mesh.vertices.empty())) std::abort();
    }
    return 0;
}
