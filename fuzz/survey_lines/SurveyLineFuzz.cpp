// A survey line and a polygon read from arbitrary bytes, then the section
// search and line coordinates at positions from the rest of the input: a
// line or the archive's error, memory bounded by the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/archive/ByteVectorArchive.h"
#include "survey_lines/lines/RealPolygon.h"
#include "survey_lines/lines/SurveyLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    {
        CRealPolygon polygon;
        Orv::ByteVectorArchive archive(bytes);
        try {
            polygon.serialize_from(archive);
            CRealPolygon hull;
            polygon.ConvexHull(hull);
            polygon.Offset(1.0);
            polygon.RemoveCollinear();
        } catch (const Orv::IArchiveException&) {
        }
    }
    CSurveyLine line;
    Orv::ByteVectorArchive archive(bytes);
    try {
        line.serialize_from(archive);
    } catch (const Orv::IArchiveException&) {
        return 0;
    }
    // Positions from the input's tail.
    for (std::size_t at = size >= 32 ? size - 32 : 0; at + 16 <= size; at += 16) {
        double xy[2];
        std::memcpy(xy, data + at, sizeof xy);
        line.FindSection(xy[0], xy[1]);
        double first = 0, second = 0, x = 0, y = 0;
        std::string a, b;
        line.GetLineCoordinatesWithLabels(xy[0], xy[1], first, second, a, b);
        line.PositionFromLineCoordinates(first, second, x, y);
        line.GetDistanceToGo(xy[0], xy[1]);
        double along, across, time;
        line.DecomposeVelocity(xy[0], xy[1], 1.0, 45.0, along, across, time, 0);
    }
    return 0;
}
