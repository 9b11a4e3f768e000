#include "geo2/items/AreaItem.h"

#include <cmath>
#include <numbers>

namespace Orv::geo2 {

radian_area world_radian_area() {
    constexpr double pi = std::numbers::pi;
    return radian_area(-pi, pi, -pi / 2, pi / 2);
}

namespace {
const radian_area& world_box() {
    static const radian_area box = world_radian_area();
    return box;
}
}  // namespace

radian_area epsg_world_radian_area() {
    radian_area a = world_radian_area();
    a.set_name("World");
    a.set_authority(authority("EPSG", 1262));
    return a;
}

// Copied from one box built once: every catalogue item starts with it.
area_item::area_item() : area_(world_box()) {}

void area_item::check_area() {
    // Written so that a NaN bound fails the test.
    if (area_.east() >= area_.west() && area_.north() >= area_.south()) return;
    reset_area();
}

bool area_item::area_equals(const radian_area& other) const {
    const auto near = [](unit::radians a, unit::radians b) {
        return std::fabs(a.value() - b.value()) < area_tolerance;
    };
    return near(area_.west(), other.west()) && near(area_.south(), other.south()) &&
           near(area_.east(), other.east()) && near(area_.north(), other.north());
}

}  // namespace Orv::geo2
