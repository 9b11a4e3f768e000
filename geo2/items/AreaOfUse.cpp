/*
 * Tests, clips and shifts plain boxes in whatever unit their bounds share.
 */
#include "geo2/items/AreaOfUse.h"

namespace Orv::geo2 {

bool bounding_box::intersects(const bounding_box& other) const {
    return !(min_x >= other.max_x || other.min_x >= max_x || min_y >= other.max_y || other.min_y >= max_y);
}

// Disjoint boxes give an inverted result: x ranges 0 to 1 and 2 to 3 yield min_x = 2 and max_x =
// 1.
bounding_box bounding_box::intersection(const bounding_box& other) const {
    return {std::max(min_x, other.min_x), std::max(min_y, other.min_y), std::min(max_x, other.max_x),
            std::min(max_y, other.max_y)};
}

bounding_box& bounding_box::operator-=(const vertex<double>& point) {
    min_x -= point.x;
    max_x -= point.x;
    min_y -= point.y;
    max_y -= point.y;
    return *this;
}

}  // namespace Orv::geo2
