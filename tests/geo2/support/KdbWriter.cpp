#include "tests/geo2/support/KdbWriter.h"

#include <algorithm>
#include <cstring>

namespace OrvTest::kdb {

namespace db = Orv::geo2::db;

namespace {

void put_u32(bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <class Layout>
Layout zeroed() {
    Layout layout;
    std::memset(static_cast<void*>(&layout), 0, sizeof layout);
    return layout;
}

}  // namespace

bytes record_bytes(const record& r) {
    bytes out;
    put_u32(out, r.stated_length.value_or(static_cast<std::uint32_t>(r.payload.size())));
    out.push_back(r.flag);
    put_u32(out, r.key);
    out.insert(out.end(), r.payload.begin(), r.payload.end());
    put_u32(out, r.trailer);
    return out;
}

bytes section_body(const std::vector<record>& records) {
    bytes out;
    for (const record& r : records) {
        const bytes one = record_bytes(r);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

bytes file_bytes(const std::vector<section>& sections, std::optional<std::uint32_t> stated_count) {
    bytes out;
    put_u32(out, stated_count.value_or(static_cast<std::uint32_t>(sections.size())));
    for (const section& s : sections) {
        put_u32(out, s.id);
        put_u32(out, s.stated_length.value_or(static_cast<std::uint32_t>(s.body.size())));
        out.insert(out.end(), s.body.begin(), s.body.end());
    }
    return out;
}

bytes file_of(const std::vector<record>& records) { return file_bytes({{33, section_body(records), {}}}); }

bytes truncated(bytes payload, std::size_t n) {
    payload.resize(std::min(n, payload.size()));
    return payload;
}

sDmsAngle dms(std::int32_t degrees, std::int32_t minutes, float seconds, char hemisphere) {
    sDmsAngle a;
    a.degrees = degrees;
    a.minutes = minutes;
    a.seconds = seconds;
    a.hemisphere = hemisphere;
    return a;
}

db::kdb_geodetic_datum datum(std::int32_t number, const std::string& name, const std::string& ellipsoid) {
    auto d = zeroed<db::kdb_geodetic_datum>();
    d.number = number;
    set_text(d.name, name);
    set_text(d.ellipsoid, ellipsoid);
    d.semi_major_axis = 6378137.0;
    d.axis_unit = 1.0;
    d.inverse_flattening = 298.257223563;
    return d;
}

db::kdb_projection projection(std::int32_t type, const std::string& name) {
    auto p = zeroed<db::kdb_projection>();
    p.type = type;
    p.length_unit = 1.0;
    set_text(p.name, name);
    return p;
}

db::kdb_transverse_mercator transverse_mercator() {
    auto p = zeroed<db::kdb_transverse_mercator>();
    p.latitude_origin = dms(0, 0, 0.0F, 'N');
    p.central_meridian = dms(3, 0, 0.0F, 'E');
    p.false_easting = 500000.0;
    p.scale_factor = 0.9996;
    return p;
}

db::kdb_single_origin single_origin() {
    auto p = zeroed<db::kdb_single_origin>();
    p.latitude_origin = dms(52, 9, 22.178F, 'N');
    p.longitude_origin = dms(5, 23, 15.5F, 'E');
    p.false_northing = 463000.0;
    p.false_easting = 155000.0;
    p.scale_factor = 0.9999079;
    return p;
}

db::kdb_conic conic() {
    auto p = zeroed<db::kdb_conic>();
    p.standard_parallel_1 = dms(49, 50, 0.0F, 'N');
    p.standard_parallel_2 = dms(51, 10, 0.0F, 'N');
    p.latitude_origin = dms(50, 47, 52.134F, 'N');
    p.longitude_origin = dms(4, 21, 33.177F, 'E');
    p.false_northing = 5400088.438;
    p.false_easting = 649328.0;
    p.scale_factor = 1.0;
    return p;
}

db::kdb_oblique_mercator oblique_mercator() {
    auto p = zeroed<db::kdb_oblique_mercator>();
    p.latitude_centre = dms(4, 0, 0.0F, 'N');
    p.longitude_centre = dms(115, 0, 0.0F, 'E');
    p.azimuth = 53.31582047;
    p.rectified_angle = 53.13010236;
    p.scale_factor = 0.99984;
    return p;
}

db::kdb_tangent_plane tangent_plane() {
    auto p = zeroed<db::kdb_tangent_plane>();
    p.latitude_origin = dms(55, 30, 0.0F, 'N');
    p.longitude_origin = dms(2, 15, 0.0F, 'W');
    p.origin_height = 12.5;
    p.rotation = 1.25;
    p.scale_factor = 1.0;
    return p;
}

db::kdb_azimuthal azimuthal() {
    auto p = zeroed<db::kdb_azimuthal>();
    p.latitude_origin = dms(90, 0, 0.0F, 'S');
    p.longitude_origin = dms(0, 0, 0.0F, 'E');
    p.false_northing = 2000000.0;
    p.false_easting = 2000000.0;
    p.scale_factor = 0.994;
    p.standard_parallel = dms(71, 0, 0.0F, 'S');
    return p;
}

db::kdb_equidistant_cylindrical equidistant_cylindrical() {
    auto p = zeroed<db::kdb_equidistant_cylindrical>();
    p.latitude_origin = dms(0, 0, 0.0F, 'N');
    p.longitude_origin = dms(0, 0, 0.0F, 'E');
    p.scale_factor = 1.0;
    p.standard_parallel = dms(30, 0, 0.0F, 'N');
    p.sphere_radius = 6371007.0;
    return p;
}

db::kdb_linear_unit linear_unit(const std::string& name, double metres_per_unit) {
    auto u = zeroed<db::kdb_linear_unit>();
    set_text(u.name, name);
    u.metres_per_unit = metres_per_unit;
    return u;
}

db::kdb_rotation_point rotation_point() {
    auto p = zeroed<db::kdb_rotation_point>();
    p.source = 1;
    p.target = 2;
    p.present = 1;
    p.x = 3904000.0;
    p.y = 300000.0;
    p.z = 5014000.0;
    return p;
}

db::kdb_datum_transformation datum_transformation() {
    auto t = zeroed<db::kdb_datum_transformation>();
    t.source = 1;
    t.target = 2;
    t.flags = 1;
    t.shift_type = 0;
    t.tx = -87.0;
    t.ty = -98.0;
    t.tz = -121.0;
    t.scale_ppm = 0.0;
    return t;
}

db::kdb_transformation_rates transformation_rates() {
    auto r = zeroed<db::kdb_transformation_rates>();
    r.source = 1;
    r.target = 2;
    r.tx = 0.1;
    r.ty = 0.1;
    r.tz = -1.9;
    r.rx = 0.081;
    r.ry = 0.49;
    r.rz = -0.792;
    r.scale_ppm = 0.11;
    return r;
}

db::kdb_transformation_epochs transformation_epochs() {
    auto e = zeroed<db::kdb_transformation_epochs>();
    e.source = 1;
    e.target = 2;
    e.mode = 1;
    e.reference_epoch = 2010.0;
    e.second_epoch_mode1 = 2020.5;
    return e;
}

db::kdb_vertical_datum vertical_datum(std::int32_t geoid_code, const std::string& geoid_file) {
    auto v = zeroed<db::kdb_vertical_datum>();
    v.settings.heightDatum = -1;
    v.settings.geoidDatum = kDatumWgs84;
    v.settings.geoidModelCode = geoid_code;
    SetModelFileNameText(v.settings.geoidFileName, geoid_file);
    v.settings.levelDatum = kDatumWgs84;
    v.settings.levelModelCode = kNoLevelModel;
    v.settings.verticalOffset = 0.25;
    return v;
}

db::kdb_engineering_datum engineering_datum(const std::string& name) {
    auto e = zeroed<db::kdb_engineering_datum>();
    e.definition = 1001;
    e.length_unit = 1.0;
    set_text(e.name, name);
    e.local_x = 1000.0;
    e.local_y = 2000.0;
    e.local_a = 0.5;
    e.local_b = 1.0;
    e.local_c = 1.0;
    e.grid_x = 431000.0;
    e.grid_y = 5760000.0;
    e.grid_b = 1.0;
    e.grid_c = 1.0;
    return e;
}

db::embedded_object_index object_index(std::uint32_t id, std::uint32_t chunks) {
    auto i = zeroed<db::embedded_object_index>();
    i.object_id = id;
    i.chunk_count = chunks;
    return i;
}

db::embedded_object_chunk object_chunk(std::uint32_t id, std::uint32_t number, const std::string& data) {
    auto c = zeroed<db::embedded_object_chunk>();
    c.object_id = id;
    c.chunk_number = number;
    c.data_length = static_cast<std::uint32_t>(std::min(data.size(), db::embedded_chunk_capacity));
    std::memcpy(c.data, data.data(), c.data_length);
    return c;
}

std::vector<record> every_key() {
    const std::uint32_t object_id = 7;
    bytes id;
    put_u32(id, object_id);
    return {
        {db::key_geodetic_datum, payload_of(datum(1, "WGS 84"))},
        {db::key_projection, payload_of(projection(1, "UTM zone 31N"))},
        {db::key_transverse_mercator, payload_of(transverse_mercator())},
        {db::key_single_origin, payload_of(single_origin())},
        {db::key_conic, payload_of(conic())},
        {db::key_oblique_mercator, payload_of(oblique_mercator())},
        {db::key_tangent_plane, payload_of(tangent_plane())},
        {db::key_azimuthal, payload_of(azimuthal())},
        {db::key_linear_unit, payload_of(linear_unit("Metre", 1.0))},
        {db::key_rotation_point, payload_of(rotation_point())},
        {db::key_datum_transformation, payload_of(datum_transformation())},
        {db::key_vertical_datum, payload_of(vertical_datum(5, "C:\\Geoids\\egm2008.pro"))},
        {db::key_engineering_datum, payload_of(engineering_datum("Site grid"))},
        {db::key_equidistant_cylindrical, payload_of(equidistant_cylindrical())},
        {db::key_transformation_rates, payload_of(transformation_rates())},
        {db::key_transformation_epochs, payload_of(transformation_epochs())},
        {db::key_embedded_object_index, payload_of(object_index(object_id, 1))},
        {db::key_embedded_object_chunk, payload_of(object_chunk(object_id, 0, "GEOGCS[\"WGS 84\"]"))},
        {db::key_embedded_object_id, id},
    };
}

}  // namespace OrvTest::kdb
