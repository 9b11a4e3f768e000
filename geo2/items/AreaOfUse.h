#pragma once
// The named geographic box of a catalogue object and the plain box that
// areas are compared with. An area holds its bounds in the unit of its value
// type: radians for the items, degrees as the EPSG dataset gives them, or
// plain doubles after a conversion. Neither class normalises or validates.

#include <algorithm>
#include <string>
#include <utility>

#include "geo2/items/NamedItems.h"
#include "geo2/items/UnitQuantity.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

template <class T>
class area_of_use : public authorized_alias_item {
public:
    using value_type = T;

    area_of_use() = default;
    // The bounds come as west, east, south, north.
    area_of_use(std::string name, T west, T east, T south, T north)
        : authorized_alias_item(std::move(name), std::string()), west_(west), south_(south), east_(east), north_(north) {}
    area_of_use(T west, T east, T south, T north) : area_of_use(std::string(), west, east, south, north) {}

    // From another value type: identity and the four numbers as they are, no
    // unit conversion.
    template <class U>
    explicit area_of_use(const area_of_use<U>& other)
        : authorized_alias_item(other),
          west_(T(static_cast<double>(other.west()))),
          south_(T(static_cast<double>(other.south()))),
          east_(T(static_cast<double>(other.east()))),
          north_(T(static_cast<double>(other.north()))) {}

    const T& west() const { return west_; }
    const T& south() const { return south_; }
    const T& east() const { return east_; }
    const T& north() const { return north_; }

    // The bounds times the factor, same name, no alias and no authority.
    area_of_use<double> converted(double factor) const {
        return area_of_use<double>(name(), static_cast<double>(west_) * factor, static_cast<double>(east_) * factor,
                                   static_cast<double>(south_) * factor, static_cast<double>(north_) * factor);
    }

    // West <= x <= east and south <= y <= north, bounds included.
    bool contains(double x, double y) const {
        return static_cast<double>(west_) <= x && x <= static_cast<double>(east_) &&
               static_cast<double>(south_) <= y && y <= static_cast<double>(north_);
    }

private:
    // Stored in this order.
    T west_{};
    T south_{};
    T east_{};
    T north_{};
};

using radian_area = area_of_use<unit::radians>;
using degree_area = area_of_use<unit::degrees>;

// min x (west), min y (south), max x (east), max y (north).
struct bounding_box {
    double min_x = 0.0;
    double min_y = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;

    double area() const { return (max_x - min_x) * (max_y - min_y); }
    // Boxes that only touch along an edge or at a corner do not intersect.
    bool intersects(const bounding_box& other) const;
    // Does not test for overlap: callers test intersects first.
    bounding_box intersection(const bounding_box& other) const;
    // Shifts both corners, e.g. by (360, 0) to move a box west.
    bounding_box& operator-=(const vertex<double>& point);

    friend bool operator==(const bounding_box&, const bounding_box&) = default;
};

}  // namespace Orv::geo2
