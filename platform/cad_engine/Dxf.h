#pragma once
// The engine's drawing exchange file: an ASCII DXF of group-code and value
// line pairs. Written: one ENTITIES section of POINT, LINE, LWPOLYLINE (a
// polyline of one height), 3-D POLYLINE (with its VERTEX entities and
// SEQEND, where heights differ) and TEXT entities with their layer (8) and
// colour number (62). Read: the same entities from the ENTITIES section;
// other sections are passed over, any other entity in ENTITIES (and a
// POLYLINE mesh) is refused. Every pair is checked: the code a
// decimal integer of DXF's ranges, the value of the code's kind (decimal
// numbers only, no hex, NaN or infinity), coordinates in their pairs and
// LWPOLYLINE's vertex count (90) equal to the vertices that follow.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::Platform::CadEngine {

struct DxfEntity {
    enum Kind { kPoint, kLine, kPolyline, kText } kind = kPoint;
    std::string layer = "0";
    int colour = 256;  // 256: by layer
    std::vector<std::array<double, 3>> points;
    bool closed = false;
    std::string text;
    double height = 1;
    bool operator==(const DxfEntity&) const = default;
};

// Line breaks in layer names and texts (and a carriage return at their
// end) are written as blanks.
std::string WriteDxf(const std::vector<DxfEntity>& entities);
// False with the reason (and the line) on a file it refuses.
bool ReadDxf(std::string_view file, std::vector<DxfEntity>& entities, std::string& error);

}  // namespace Orv::Platform::CadEngine
