#pragma once
// Mix-in holding an item's area of use in radians; an inverted box or one
// with a bound that is not a number falls back to the item's default area.

#include "geo2/items/AreaOfUse.h"

namespace Orv::geo2 {

// Bounds closer than this (radians) are the same.
inline constexpr double area_tolerance = 1.5696105811844187e-5;

// The unnamed radian world box.
radian_area world_radian_area();
// The same box named "World", EPSG 1262: the default area of the datum items.
radian_area epsg_world_radian_area();

class area_item {
public:
    area_item();
    area_item(const area_item&) = default;
    area_item& operator=(const area_item&) = default;
    virtual ~area_item() = default;

    const radian_area& area() const { return area_; }
    // Takes the area, then checks it.
    void set_area(const radian_area& area) {
        area_ = area;
        check_area();
    }

    // Unchanged when east >= west and north >= south, else reset_area.
    virtual void check_area();
    // Sets the default area and checks it.
    virtual void reset_area() = 0;

    // Each bound within area_tolerance; names do not count.
    bool area_equals(const radian_area& other) const;

protected:
    radian_area area_;
};

}  // namespace Orv::geo2
