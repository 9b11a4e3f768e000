#pragma once
// The raw records of a kdb file's section 33, copied into tables by key
// without interpretation (the embedded WKT objects are read from these).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orv::geo2::db {

// Payloads by record key, each key's in file order.
using kdb_record_tables = std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>>;

// True when section 33 was found; the tables are then cleared and filled.
// A record that does not fit in what is left of the section and of the file
// ends the reading, the records before it kept: a truncated section still
// answers true, and a stated length is never allocated beyond the file.
bool read_kdb_record_tables(const std::u16string& path, kdb_record_tables& tables);

}  // namespace Orv::geo2::db
