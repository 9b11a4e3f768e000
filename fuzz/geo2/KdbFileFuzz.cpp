// The kdb readers on arbitrary bytes: the stream parser and its record
// index, the record builders on that index over registries of a few
// models, and the record tables read from the same bytes as a file. Each
// reads or refuses with one of its own errors, indexes only payloads inside
// section 33, and never holds more payload bytes than the input has. The
// embedded WKT is extracted from those tables, and the conversion to WKT
// runs on the input as a file and on a kdb file whose embedded object is
// the input: each gives a text or "", never an exception.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/archive/Archive.h"
#include "foundation/bytes/CheckedBuffer.h"
#include "foundation/text/Utf.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/db/CrsReference.h"
#include "geo2/db/KdbBuilders.h"
#include "geo2/db/KdbParser.h"
#include "geo2/db/KdbRecords.h"
#include "geo2/db/KdbRecordTables.h"
#include "geo2/grids/GeoError.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/predefined/ModelRegistries.h"
#include "tests/geo2/support/KdbWriter.h"

namespace {

constexpr const char* kTarget = "fuzz_geo2_kdb_file";

const OrvFuzz::scratch_file& kdb_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_kdb_");
    return file;
}

const OrvFuzz::scratch_file& embedding_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_kdb_embedded_");
    return file;
}

// "" or a text; an exception aborts.
void convert(const std::string& path) {
    try {
        (void)Orv::geo2::crs_reference_to_wkt(Orv::utf8_to_utf16(path), 0);
    } catch (...) {
        OrvFuzz::check(false, kTarget, "crs_reference_to_wkt threw");
    }
}

// The extraction's answer: "", the archive's message, or a text no longer
// than the payload bytes it came from.
void check_extracted(const std::string& text, std::size_t held) {
    static const std::string outside =
        Orv::IArchiveException(Orv::kArchiveErrorCode, Orv::kArchiveOutsideBlockText).message();
    OrvFuzz::check(text.empty() || text == outside || text.size() <= held, kTarget,
                   "embedded text longer than its chunks");
}

Orv::geo2::shift_model_ptr shift_model(std::int32_t id, std::int32_t method, const std::string& file) {
    auto model = std::make_shared<Orv::geo2::wkt::shift_model_info>();
    model->orv_id = Orv::geo2::uint128_from_int(id);
    model->orv_id_is_number = true;
    model->method_code = method;
    model->transform_code = -1;
    model->grid_file = file;
    return model;
}

// Models the datum, projection and transformation records may name: NADCON,
// HARN, NTv2, the North Sea and a projected grid.
const Orv::geo2::db::model_registries& registries() {
    static Orv::geo2::shift_model_list shifts([] {
        return Orv::geo2::shift_model_list::list_type{shift_model(1, 1450, ""), shift_model(2, 9613, "conus"),
                                                      shift_model(3, 9613, "flhpgn"), shift_model(4, 9615, "a.gsb"),
                                                      shift_model(101, 8653, ""), shift_model(5, 0, "grid")};
    });
    static Orv::geo2::shift_model_registry shift_registry(&shifts);
    static const Orv::geo2::db::model_registries both = [] {
        shift_registry.load();
        return Orv::geo2::db::model_registries{&shift_registry, nullptr};
    }();
    return both;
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
        Orv::geo2::coordinate_manager manager;
        db::init(index, &manager, false, registries());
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
    check_extracted(Orv::geo2::db::extract_embedded_wkt(tables), held);
    check_extracted(Orv::geo2::db::read_embedded_wkt(Orv::utf8_to_utf16(path)), held);
    convert(path);
}

// The input as the blob of an embedded object, in chunks of up to 2048
// bytes, beside a datum record for the fall-back to the records.
void read_embedded(const std::uint8_t* data, std::size_t size) {
    namespace kdb = OrvTest::kdb;
    namespace db = Orv::geo2::db;
    const std::string blob(reinterpret_cast<const char*>(data), size);
    std::vector<kdb::record> records{{db::key_geodetic_datum, kdb::payload_of(kdb::datum(1, "WGS 84"))}};
    const std::uint32_t id = 9;
    kdb::bytes id_payload(4, 0);
    id_payload[0] = static_cast<std::uint8_t>(id);
    records.push_back({db::key_embedded_object_id, id_payload});
    std::uint32_t chunks = 0;
    for (std::size_t at = 0; at < blob.size(); at += db::embedded_chunk_capacity, ++chunks)
        records.push_back({db::key_embedded_object_chunk,
                           kdb::payload_of(kdb::object_chunk(id, chunks, blob.substr(at, db::embedded_chunk_capacity)))});
    records.push_back({db::key_embedded_object_index, kdb::payload_of(kdb::object_index(id, chunks))});
    const kdb::bytes file = kdb::file_of(records);
    convert(embedding_file().write(file.data(), file.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parse_stream(std::string(reinterpret_cast<const char*>(data), size));
    read_tables(data, size);
    read_embedded(data, size);
    return 0;
}
