#pragma once
// CRS references turned into WKT: a WKT text, a file holding WKT text, or a
// kdb coordinate-system file, whose embedded WKT object is preferred to its
// records. Every text is made canonical by the CRS catalogue.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geo2/db/KdbRecordTables.h"
#include "geo2/db/KdbRecords.h"

namespace Orv::geo2 {

// The catalogue's WKT of the reference (UTF-16 text or path); empty when
// none could be had: a reference that does not exist or whose status cannot
// be read, a file with neither WKT nor a usable kdb section, a text that the
// catalogue cannot parse. Never throws. The flag goes to the catalogue.
std::string crs_reference_to_wkt(const std::u16string& reference, int flag);

}  // namespace Orv::geo2

namespace Orv::geo2::db {

// The content type of an embedded WKT object.
inline constexpr const char* embedded_wkt_content_type = "application/vnd.orv.wkt1";

// The coordinate system of the kdb file as WKT (the writer's extended form);
// empty when the file cannot be read or its records built. Errors of
// preparing and writing the manager pass out.
std::string kdb_file_to_wkt(const std::u16string& path);

// The embedded WKT of the kdb file; empty when there is none or on any error.
std::string read_embedded_wkt(const std::u16string& path);

// The text of the embedded object that the first key-272 record names: its
// index entries' chunks in chunk order make an archive of the content type,
// a non-zero word, and the text with its length. Empty for any piece missing
// or mismatching, and for a chunk stating more than its 2048 data bytes; the
// archive error's message for a blob that ends early (an empty one too),
// which holds no '[' and so is never taken for WKT.
std::string extract_embedded_wkt(kdb_record_tables tables);

// The n-th payload of the key copied into the zero-filled record; false when
// the key is absent, n is not below its payload count, or that payload is
// empty or longer than the record.
bool copy_record(const kdb_record_tables& tables, std::uint32_t key, std::size_t n, embedded_object_id& record);
bool copy_record(const kdb_record_tables& tables, std::uint32_t key, std::size_t n, embedded_object_index& record);
bool copy_record(const kdb_record_tables& tables, std::uint32_t key, std::size_t n, embedded_object_chunk& record);

// A record of each payload of the key that is neither empty nor longer than
// the record, in order. Defined for the three records above.
template <class Record>
std::vector<Record> copy_records(const kdb_record_tables& tables, std::uint32_t key);

}  // namespace Orv::geo2::db
