/*
 * Flattens a CAD area into plain contours, keeping the order of the edges and their hole flags.
 */
#include "cad/model/PlainGeometry.h"

#include "cad/model/Primitives.h"

namespace Orv::cg {

area area_from_cad(const cad::area& a) {
    area result;
    result.reserve(a.edges.size());
    for (const auto& edge : a.edges) {
        contour ring;
        ring.hole = edge.hole;
        for (const auto& part : edge.parts) {
            const auto* polyline = dynamic_cast<const cad::geom::line*>(&part);
            // Rings already built are dropped too, so a caller gets the whole area or none of it.
            if (polyline == nullptr) return {};
            ring.points.insert(ring.points.end(), polyline->points.begin(), polyline->points.end());
        }
        result.push_back(std::move(ring));
    }
    return result;
}

}  // namespace Orv::cg
