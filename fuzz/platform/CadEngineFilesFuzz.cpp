// The engine's two file readers, project files and attribute definition
// files, on arbitrary bytes and on a written project mutated by the input.
// A reader answers true or false and never crashes; a project it accepts
// writes back to exactly the bytes it read (so nothing of it was invented or
// dropped), and no allocation outgrows the input (ASan's allocation limit
// catches that in the fuzz build).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad_engine/AttributeDefinitions.h"
#include "platform/cad_engine/ProjectModel.h"

namespace {

using namespace Orv::Platform::CadEngine;

// A small project holding each record type.
std::string SampleProject() {
    Project p;
    Layer lines;
    lines.name = "SURVEYLINES";
    lines.ints = {14, 14, 0, 1, 1, 0, 1, 0, 0};
    p.layers.push_back(lines);
    Record point;
    point.pointNumber = 1;
    point.x = 1, point.y = 2, point.z = -9.99e29;
    point.name = "1";
    point.attributes["PointTML"].values["kp"] = AttributeValue{AttributeKind::kDouble, 0.5, 0, {}};
    point.attributes["Point"] = RecordAttributes{true, std::string(48, 'x'), {}};
    p.slots.emplace_back(point);
    point.pointNumber = 2;
    p.slots.emplace_back(point);
    Record set;
    set.type = kSet;
    set.layer = 1;
    set.vertices = {1, -2};
    set.attributes["Comments"].values["comment1"] = AttributeValue{AttributeKind::kString, 0, 0, "c"};
    p.slots.emplace_back(set);
    p.slots.emplace_back();
    Record pline;
    pline.type = kPline;
    pline.controlPoints = {{0, 0}, {1, 1}};
    p.slots.emplace_back(pline);
    Record text;
    text.type = kText;
    text.text = "t";
    p.slots.emplace_back(text);
    Record block;
    block.type = kBlock;
    block.blockName = "B";
    p.slots.emplace_back(block);
    Record table;
    table.type = kTable;
    table.payload = "p";
    p.slots.emplace_back(table);
    p.images.push_back(Image{{1, 2, 3, 4}, {1, 0}, "i"});
    p.settings.userSettings[1] = 1;
    return SerializeProject(p);
}

void ReadProject(std::string_view bytes) {
    Project project;
    if (!ParseProject(bytes, project)) return;
    if (SerializeProject(project) != bytes) std::abort();
    std::array<std::int32_t, 12> header{};
    if (!ParseProjectHeader(bytes, header)) std::abort();
}

void ReadDefinitions(std::string_view text) {
    std::vector<AttributeSetDefinition> sets;
    std::string error;
    if (!ParseAttributeDefinitions(text, sets, error)) {
        if (error.empty()) std::abort();
        return;
    }
    for (const auto& set : sets) {
        if (set.name.empty() || (set.raw && set.bufferSize < 1)) std::abort();
        for (const auto& a : set.attributes)
            if (a.kind == AttributeKind::kString && a.size < 1) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadProject(input);
    ReadDefinitions(input);

    // The sample project with the input's bytes laid over it from an offset
    // that the first two bytes give, then cut where the next two say.
    static const std::string sample = [] {
        std::string bytes = SampleProject();
        Project check;
        if (!ParseProject(bytes, check)) std::abort();  // the mutations start from a readable file
        return bytes;
    }();
    if (size >= 4) {
        std::string mutated = sample;
        const std::size_t at = (data[0] | data[1] << 8) % mutated.size();
        for (std::size_t i = 4; i < size && at + i - 4 < mutated.size(); ++i) mutated[at + i - 4] ^= data[i];
        const std::size_t keep = (data[2] | data[3] << 8) % (mutated.size() + 1);
        ReadProject(mutated);
        ReadProject(std::string_view(mutated).substr(0, keep));
    }
    return 0;
}
