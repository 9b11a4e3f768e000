#pragma once
// The composite catalogue items: identity and status, units, method and area
// of use. Each base keeps its own virtual table, so an item answers the
// status, unit and area operations through the respective base. The concrete
// items supply the defaults (reset_unit, reset_area, set_default_units).

#include <string>

#include "geo2/items/AreaItem.h"
#include "geo2/items/MethodItem.h"
#include "geo2/items/NamedItems.h"
#include "geo2/items/ParameterItem.h"
#include "geo2/items/UnitItems.h"

namespace Orv::geo2 {

// Ellipsoids, prime meridians, datums, transformation definitions.
class geodetic_item : public authorized_status_item, public unit_item, public area_item {
public:
    explicit geodetic_item(const std::string& name) : authorized_status_item(name) {}
    geodetic_item(const geodetic_item&) = default;
    geodetic_item& operator=(const geodetic_item&) = default;
};

// Map projections, transformations and local grids.
class geodetic_method_item : public authorized_status_item,
                             public method_item,
                             public method_units_item,
                             public area_item {
public:
    explicit geodetic_method_item(const std::string& name) : authorized_status_item(name) {}
    geodetic_method_item(const geodetic_method_item&) = default;
    geodetic_method_item& operator=(const geodetic_method_item&) = default;
};

// Grid, geoid and height models.
class geodetic_model_item : public authorized_status_item,
                            public method_item,
                            public model_units_item,
                            public area_item {
public:
    explicit geodetic_model_item(const std::string& name) : authorized_status_item(name) {}
    geodetic_model_item(const geodetic_model_item&) = default;
    geodetic_model_item& operator=(const geodetic_model_item&) = default;
};

// The definition of a local grid, local_grid_item: geo2/items/LocalGridItem.h.

}  // namespace Orv::geo2
