#pragma once
// The METADATA of a WKT definition: what the reader takes from it and the
// writer writes of it.

#include <cstdint>
#include <string>

#include "geo2/items/AreaOfUse.h"

namespace Orv::geo2::wkt {

struct wkt_settings {
    std::string name;
    std::string source;
    std::int32_t code = 0;
    std::string timestamp;
    degree_area area_of_use;  // unnamed, no authority, all bounds 0
    double version = 2.0;     // 0: no METADATA is written
    double t = 0.0;           // epoch in decimal years; 0 none
    std::string comment;
};

}  // namespace Orv::geo2::wkt
