#pragma once
// Digests that recognise a coordinate reference system definition again: the
// MD5 message digest of its WKT, on one line, with the names blanked, so that
// definitions that differ only in names share a digest.

#include <cstdint>
#include <string>
#include <vector>

#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {
class coordinate_manager;
}

namespace Orv::geo2::wkt {

// The 16 bytes of the MD5 digest of the text's bytes.
std::vector<std::uint8_t> wkt_md5(const std::string& text);
// wkt_md5 as 32 lower-case hexadecimal digits, in byte order.
std::string wkt_digest(const std::string& text);
// The digest of the tree's single-line text once its names are blanked.
std::string wkt_digest(wkt_object node);
// The digest of the manager's definition as written at precision level 0;
// empty when it cannot be written. The manager itself is left as it is.
std::string coordinate_manager_digest(const coordinate_manager& manager);

}  // namespace Orv::geo2::wkt
