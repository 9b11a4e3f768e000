#pragma once
// UNIT and AUTHORITY nodes as the WKT builders read them, on either tree:
// an EPSG unit code wins over the name, a few well-known names over the
// name and factor written.

#include <cstdint>
#include <span>

#include "geo2/items/NamedItems.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2::wkt {

// A node with no keyword, no values and a child (the anonymous root that
// reading a text makes) stands for its first child; any other for itself.
const const_wkt_object_interface& unwrap_root(const const_wkt_object_interface& node);

// An EPSG unit code the reader knows, and the predefined unit it stands for.
struct wkt_unit_code {
    std::int32_t code;
    unit_of_measure (*make)();
};

// In code order.
std::span<const wkt_unit_code> wkt_unit_codes();

// The predefined unit of the code, carrying that code ("EPSG"); false, out
// unchanged, for a code not in the table.
bool wkt_unit_of_code(std::int32_t code, unit_of_measure& out);

// AUTHORITY with exactly two values: name, and code (0 when no number).
// False, target unchanged, otherwise.
bool wkt_read_authority_node(const const_wkt_object_interface& node, authority& target);

// A UNIT node (or an anonymous root around one). False, target unchanged,
// when it is not UNIT, or when neither code nor name is known and there are
// fewer than two values.
bool wkt_read_unit(const const_wkt_object_interface& node, unit_of_measure& target);

}  // namespace Orv::geo2::wkt
