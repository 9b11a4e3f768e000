#pragma once
// Area equality for the area fuzz targets.

#include <cstddef>
#include <cstring>

#include "cad/areas/Areas.h"

namespace OrvFuzz {

// Bitwise, so that NaN coordinates compare equal to themselves.
inline bool same(const Orv::cg::area& a, const Orv::cg::area& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].hole != b[i].hole || a[i].points.size() != b[i].points.size()) return false;
        if (!a[i].points.empty() &&
            std::memcmp(a[i].points.data(), b[i].points.data(), a[i].points.size() * sizeof(a[i].points[0])) != 0)
            return false;
    }
    return true;
}

}  // namespace OrvFuzz
