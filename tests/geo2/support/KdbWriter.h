#pragma once
// Writes kdb coordinate database files for the tests: a section table,
// section 33 with framed records, and a payload of every record key from
// the layouts of geo2/db/KdbRecords.h. Each frame field can be stated
// falsely, so that truncated, overrunning and hostile files are as easy to
// make as good ones.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geo2/db/KdbRecords.h"

namespace OrvTest::kdb {

using bytes = std::vector<std::uint8_t>;

struct record {
    record() = default;
    record(std::uint32_t record_key, bytes record_payload) : key(record_key), payload(std::move(record_payload)) {}

    std::uint32_t key = 0;
    bytes payload;
    std::uint8_t flag = 1;
    std::uint32_t trailer = 0;
    // Written in place of the payload's size when set.
    std::optional<std::uint32_t> stated_length;
};

struct section {
    section() = default;
    section(std::uint32_t section_id, bytes section_bytes, std::optional<std::uint32_t> stated = {})
        : id(section_id), body(std::move(section_bytes)), stated_length(stated) {}

    std::uint32_t id = 33;
    bytes body;
    std::optional<std::uint32_t> stated_length;
};

// The record framing: length, flag, key, payload, trailer.
bytes record_bytes(const record& r);
// Records one after the other, as the body of section 33.
bytes section_body(const std::vector<record>& records);
// Count, then each section's header and body; `stated_count` in place of
// the number of sections when set.
bytes file_bytes(const std::vector<section>& sections, std::optional<std::uint32_t> stated_count = {});
// A file of one section 33 holding the records.
bytes file_of(const std::vector<record>& records);

// The bytes of a layout, padding zero as the records are written.
template <class Layout>
bytes payload_of(const Layout& layout) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&layout);
    return bytes(p, p + sizeof layout);
}
// The first n bytes of a payload, for a record shorter than its layout.
bytes truncated(bytes payload, std::size_t n);

sDmsAngle dms(std::int32_t degrees, std::int32_t minutes, float seconds, char hemisphere);
// Copies the text into a field; with terminate false it fills the field
// without a NUL when the text is long enough.
template <std::size_t N>
void set_text(char (&field)[N], const std::string& text, bool terminate = true) {
    for (std::size_t i = 0; i < N; ++i) field[i] = i < text.size() ? text[i] : '\0';
    if (terminate) field[N - 1] = text.size() >= N ? '\0' : field[N - 1];
}

// A payload of every key, with plausible values (a UTM zone 31 set-up).
Orv::geo2::db::kdb_geodetic_datum datum(std::int32_t number, const std::string& name,
                                        const std::string& ellipsoid = "WGS 84");
Orv::geo2::db::kdb_projection projection(std::int32_t type, const std::string& name);
Orv::geo2::db::kdb_transverse_mercator transverse_mercator();
Orv::geo2::db::kdb_single_origin single_origin();
Orv::geo2::db::kdb_conic conic();
Orv::geo2::db::kdb_oblique_mercator oblique_mercator();
Orv::geo2::db::kdb_tangent_plane tangent_plane();
Orv::geo2::db::kdb_azimuthal azimuthal();
Orv::geo2::db::kdb_equidistant_cylindrical equidistant_cylindrical();
Orv::geo2::db::kdb_linear_unit linear_unit(const std::string& name, double metres_per_unit);
Orv::geo2::db::kdb_rotation_point rotation_point();
Orv::geo2::db::kdb_datum_transformation datum_transformation();
Orv::geo2::db::kdb_transformation_rates transformation_rates();
Orv::geo2::db::kdb_transformation_epochs transformation_epochs();
// The settings record made as the legacy geoid layer stores it.
Orv::geo2::db::kdb_vertical_datum vertical_datum(std::int32_t geoid_code, const std::string& geoid_file);
Orv::geo2::db::kdb_engineering_datum engineering_datum(const std::string& name);
Orv::geo2::db::embedded_object_index object_index(std::uint32_t id, std::uint32_t chunks);
Orv::geo2::db::embedded_object_chunk object_chunk(std::uint32_t id, std::uint32_t number, const std::string& data);

// One record of every key, in key order.
std::vector<record> every_key();

}  // namespace OrvTest::kdb
