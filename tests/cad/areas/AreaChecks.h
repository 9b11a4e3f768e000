#pragma once
// What every boolean result promises: no contour below three points, outers
// clockwise and holes counter-clockwise.

#include <gtest/gtest.h>

#include "cad/areas/Areas.h"

namespace OrvTest {

inline void ExpectNormalised(const Orv::cg::area& a) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Orv::cg::contour& c = a[i];
        EXPECT_GE(c.points.size(), 3u) << "contour " << i;
        const double s = Orv::cg::signed_ring_area(c);
        if (c.hole) {
            EXPECT_GE(s, 0.0) << "hole " << i << " runs clockwise";
        } else {
            EXPECT_LE(s, 0.0) << "outer " << i << " runs counter-clockwise";
        }
    }
}

}  // namespace OrvTest
