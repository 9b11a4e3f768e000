// The kdb readers on arbitrary bytes: the stream parser and its record
// index, and the record tables read from the same bytes as a file. Each
// reads or refuses with one of its own errors, indexes only payloads inside
// section 33, and never holds more payload bytes than the input has.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/bytes/CheckedBuffer.h"
#include "foundation/text/Utf.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/db/KdbParser.h"
#include "geo2/db/KdbRecords.h"
#include "geo2/db/KdbRecordTables.h"
#include "geo2/grids/GeoError.h"

namespace {

constexpr const char* kTarget = "fuzz_geo2_kdb_file";

const OrvFuzz::scratch_file& kdb_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_kdb_");
    return file;
}

void parse_stream(const std::string& text) {
    namespace db = Orv::geo2::db;
    try {
        std::istringstream in(text);
        db::read_stream stream(in, text.size());
        const db::record_index index = db::read_record_index(stream);
        OrvFuzz::check(index.section().size() < text.size(), kTarget, "section larger than the input");
        for (const auto& [key, list] : index.records()) {
            OrvFuzz::check(key != 0, kTarget, "key 0 indexed");
            for (const db::record_ref& r : list) {
                OrvFuzz::check(r.position <= index.section().size() &&
                                   r.length <= index.section().size() - r.position,
                               kTarget, "payload outside the section");
                // The field readers stay inside the payload, however short.
                (void)db::payload_text(index, r, 4, 19);
                (void)db::payload_dms_degrees(index, r, 16);
                (void)db::payload_as<db::kdb_vertical_datum>(index, r);
            }
        }
        std::istringstream again(text);
        db::read_stream second(again, text.size());
        const auto parser = db::kdb_parser::read_records(second, false);
        OrvFuzz::check(parser != nullptr, kTarget, "no parser");
    } catch (const Orv::array_read_error& e) {
        OrvFuzz::check(std::string(e.what()) == "binary_read: array extends past the end of the input", kTarget,
                       "array error text");
    } catch (const Orv::geo2::geo_error& e) {
        OrvFuzz::check(std::string(e.what()) == "kdb parser - no P2/94 record available", kTarget, "parser error text");
    }
}

void read_tables(const std::uint8_t* data, std::size_t size) {
    Orv::geo2::db::kdb_record_tables tables;
    const std::string& path = kdb_file().write(data, size);
    Orv::geo2::db::read_kdb_record_tables(Orv::utf8_to_utf16(path), tables);
    std::size_t held = 0;
    for (const auto& [key, list] : tables) {
        OrvFuzz::check(key != 0, kTarget, "key 0 in the tables");
        for (const auto& payload : list) held += payload.size();
    }
    OrvFuzz::check(held <= size, kTarget, "tables hold more than the input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parse_stream(std::string(reinterpret_cast<const char*>(data), size));
    read_tables(data, size);
    return 0;
}
