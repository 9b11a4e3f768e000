#pragma once
// A point of three coordinates: longitude, latitude (radians) and height for
// geographic points, X, Y, Z for geocentric ones, easting, northing and
// height for projected and local ones.

namespace Orv {

template <class T>
struct vertex {
    T x{};
    T y{};
    T z{};

    friend bool operator==(const vertex&, const vertex&) = default;
};

}  // namespace Orv
