#pragma once
// The one service of the coordinate reference system catalogue that the
// project settings use: a CRS reference turned into WKT text.
//
// This is the catalogue's least form: it understands a reference that is WKT
// text itself or names a file holding WKT text. The maker's binary coordinate
// database files (kdb) need the full catalogue and give an empty text here,
// as does a reference that does not exist or cannot be read.

#include <string>

namespace Orv::geo2 {

// The WKT of the reference (text or path, UTF-16) with surrounding white space
// removed; empty when there is none. The flag is reserved for the catalogue's
// options and not read here.
std::string crs_reference_to_wkt(const std::u16string& reference, int flag);

}  // namespace Orv::geo2
