#pragma once
// Outline points for the BLOB tests: every byte of every point differs from
// its neighbours', so a point lost, moved or cut shows.

#include "project/archive/BlobPayloads.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<sShapePoint> ShapePoints(std::size_t n, std::uint8_t seed = 0) {
    std::vector<sShapePoint> points(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = 0; b < sizeof(sShapePoint); ++b)
            points[i].bytes[b] = static_cast<std::uint8_t>(seed + i * 13 + b);
    return points;
}

inline bool SamePoints(const std::vector<sShapePoint>& a, const std::vector<sShapePoint>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}
