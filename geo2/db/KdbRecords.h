/*
 * Gives each known record key a plain struct whose members sit at the byte offsets of the stored
 * payload. A reader picks the struct by record_key and copies the raw bytes over it, so member
 * order, widths and padding are the file format itself. The static_asserts stop the build when a
 * compiler, a packing option or a change in an included type such as sDmsAngle or
 * VerticalReference would move a field. Nothing in the language ties a key to its struct; that
 * pairing rests on the readers.
 */
#pragma once
// Payload layouts of the records of a kdb coordinate database's section 33,
// by record key. Little-endian with natural alignment; the padding members
// stand where the stored records have gaps. A payload shorter than its
// layout is read into a zeroed record (copy_payload), so these are the
// sizes the readers may rely on.

#include <cstddef>
#include <cstdint>

#include "foundation/geometry/LatLonFormats.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"

namespace Orv::geo2::db {

// The underlying type is that of the stored key, and the enum is unscoped, so a name such as
// key_conic converts implicitly where a 32-bit record key is expected. The values are stored in
// files and cannot be renumbered.
enum record_key : std::uint32_t {
    key_geodetic_datum = 13,
    key_projection = 16,
    key_transverse_mercator = 17,
    key_single_origin = 18,
    key_conic = 19,
    key_oblique_mercator = 20,
    key_tangent_plane = 21,
    key_azimuthal = 22,
    key_linear_unit = 153,
    key_rotation_point = 188,
    key_datum_transformation = 206,
    key_vertical_datum = 228,
    key_engineering_datum = 236,
    key_equidistant_cylindrical = 237,
    key_transformation_rates = 246,
    key_transformation_epochs = 247,
    key_embedded_object_index = 269,
    key_embedded_object_chunk = 270,
    key_embedded_object_id = 272,
};

// The two texts have odd lengths that together close the gap: 4 + 19 + 21 = 44, an even offset for
// the 16-bit codes, which in turn end at 48, a multiple of 8 for the doubles. Changing one length
// alone shifts all that follows.
struct kdb_geodetic_datum {
    std::int32_t number;           //  0: 1-based; 1 the current datum
    char name[19];                 //  4
    char ellipsoid[21];            // 23
    std::int16_t reference_code;   // 44
    std::int16_t reference_kind;   // 46: 0 from the shift model, 8900 prime meridian, else a shift type
    double semi_major_axis;        // 48
    double axis_unit;              // 56: metres per unit
    double inverse_flattening;     // 64
};
static_assert(sizeof(kdb_geodetic_datum) == 72);
static_assert(offsetof(kdb_geodetic_datum, reference_code) == 44);
static_assert(offsetof(kdb_geodetic_datum, semi_major_axis) == 48);

// type selects which of the parameter records below applies, while the unit, name and grid shift
// are common to all projections. The name ends at 16 + 60 = 76, so the two 16-bit fields fill the
// struct to 80 without tail padding.
struct kdb_projection {
    std::int32_t type;                // 0
    std::uint8_t padding4[4];         // 4
    double length_unit;               // 8: metres per unit, 0 the manager's unit
    char name[60];                    // 16
    std::int16_t grid_shift_id;       // 76
    std::int16_t grid_shift_switch;   // 78: > 0 on
};
static_assert(sizeof(kdb_projection) == 80);
static_assert(offsetof(kdb_projection, grid_shift_id) == 76);

// Here the angles start at offset 4, not 0. They take 16 bytes each and end at 36, so four bytes
// of padding bring the doubles to 40. This only works while sDmsAngle needs no more than 4-byte
// alignment; the offset assertion below catches a change.
struct kdb_transverse_mercator {
    std::int32_t unused0;        //  0
    sDmsAngle latitude_origin;   //  4
    sDmsAngle central_meridian;  // 20
    std::uint8_t padding36[4];   // 36
    double false_northing;       // 40
    double false_easting;        // 48
    double scale_factor;         // 56
};
static_assert(sizeof(kdb_transverse_mercator) == 64);
static_assert(offsetof(kdb_transverse_mercator, false_northing) == 40);

// Keys 18 (single origin) and 22 (azimuthal, with the standard parallel of type 10).
struct kdb_single_origin {
    sDmsAngle latitude_origin;    //  0
    sDmsAngle longitude_origin;   // 16
    double false_northing;        // 32
    double false_easting;         // 40
    double scale_factor;          // 48
};
// The size alone would not reveal two swapped doubles. As in the other projection records, the
// false northing is stored before the false easting.
static_assert(sizeof(kdb_single_origin) == 56);

// The first 56 bytes match kdb_single_origin. A payload that ends there leaves standard_parallel
// zeroed, so such a record still reads correctly up to the scale factor.
struct kdb_azimuthal {
    sDmsAngle latitude_origin;     //  0
    sDmsAngle longitude_origin;    // 16
    double false_northing;         // 32
    double false_easting;          // 40
    double scale_factor;           // 48
    sDmsAngle standard_parallel;   // 56
};
static_assert(sizeof(kdb_azimuthal) == 72);

// The standard parallels come first, so the origin sits at 32 and 48 and not at 0 and 16 as in the
// single-origin layout. The two records cannot be read through each other.
struct kdb_conic {
    sDmsAngle standard_parallel_1;  //  0
    sDmsAngle standard_parallel_2;  // 16
    sDmsAngle latitude_origin;      // 32
    sDmsAngle longitude_origin;     // 48
    double false_northing;          // 64
    double false_easting;           // 72
    double scale_factor;            // 80
};
static_assert(sizeof(kdb_conic) == 88);

// The 32 unused bytes must stay although no field names them: they carry the layout from 32 to 64,
// where the azimuth begins. Both angles here are plain doubles, unlike the sDmsAngle centre.
struct kdb_oblique_mercator {
    sDmsAngle latitude_centre;    //  0
    sDmsAngle longitude_centre;   // 16
    std::uint8_t unused32[32];    // 32
    double azimuth;               // 64: degrees
    double rectified_angle;       // 72: degrees
    double false_northing;        // 80
    double false_easting;         // 88
    double scale_factor;          // 96
};
static_assert(sizeof(kdb_oblique_mercator) == 104);
static_assert(offsetof(kdb_oblique_mercator, azimuth) == 64);

// origin_height and rotation stand between the origin and the false northing, which therefore lies
// at 48 and not at 32 as in the azimuthal record.
struct kdb_tangent_plane {
    sDmsAngle latitude_origin;    //  0
    sDmsAngle longitude_origin;   // 16
    double origin_height;         // 32
    double rotation;              // 40: degrees
    double false_northing;        // 48
    double false_easting;         // 56
    double scale_factor;          // 64
};
static_assert(sizeof(kdb_tangent_plane) == 72);

// Matches kdb_azimuthal up to byte 72 and then goes on. A payload of only 72 bytes leaves
// sphere_radius at 0, which a reader has to tell apart from a stored radius.
struct kdb_equidistant_cylindrical {
    sDmsAngle latitude_origin;     //  0
    sDmsAngle longitude_origin;    // 16
    double false_northing;         // 32
    double false_easting;          // 40
    double scale_factor;           // 48
    sDmsAngle standard_parallel;   // 56
    std::uint8_t unused72[16];     // 72
    double sphere_radius;          // 88
};
static_assert(sizeof(kdb_equidistant_cylindrical) == 96);
static_assert(offsetof(kdb_equidistant_cylindrical, sphere_radius) == 88);

// A payload of 40 bytes or fewer leaves metres_per_unit at 0 through the zero fill, and so falls
// under the same rule as a record that states 0.
struct kdb_linear_unit {
    char name[40];             //  0
    double metres_per_unit;    // 40: 0 the record is ignored
};
static_assert(sizeof(kdb_linear_unit) == 48);

// source and target name an ordered pair of datums, and they open the rotation point, epoch and
// rate records too, so those can be matched to their transformation. Seven 32-bit fields end at
// 28; the padding brings the doubles to 32.
struct kdb_datum_transformation {
    std::int32_t source;           //  0: 1-based datum numbers
    std::int32_t target;           //  4
    std::int32_t flags;            //  8: bit 0 coordinate frame rotation
    std::int32_t rotation_unit;    // 12: 0 arc-second, 1 microradian
    std::int32_t shift_model_id;   // 16
    std::int32_t shift_type;       // 20: legacy numbering, 0 from the shift model
    std::int32_t matrix_option;    // 24
    std::uint8_t padding28[4];     // 28
    double tx, ty, tz;             // 32
    double rx, ry, rz;             // 56
    double scale_ppm;              // 80
};
static_assert(sizeof(kdb_datum_transformation) == 88);
static_assert(offsetof(kdb_datum_transformation, tx) == 32);
static_assert(offsetof(kdb_datum_transformation, scale_ppm) == 80);

// present is needed because a point at 0, 0, 0 is a possible value. A payload cut before it reads
// as 0, that is, not set.
struct kdb_rotation_point {
    std::int32_t source;         //  0
    std::int32_t target;         //  4
    std::int32_t present;        //  8: 1 when the point is set
    std::uint8_t padding12[4];   // 12
    double x, y, z;              // 16
};
static_assert(sizeof(kdb_rotation_point) == 40);

// The second epoch has two places, and mode tells which one counts. A zero-filled mode is none of
// the three listed values.
struct kdb_transformation_epochs {
    std::int32_t source;          //  0
    std::int32_t target;          //  4
    std::int32_t mode;            //  8: 1, 2 or 3
    std::uint8_t padding12[4];    // 12
    double reference_epoch;       // 16
    double second_epoch_mode1;    // 24
    double second_epoch_mode2;    // 32
};
static_assert(sizeof(kdb_transformation_epochs) == 40);

// tx, rx and scale_ppm lie at 32, 56 and 80 exactly as in kdb_datum_transformation, with the
// option fields of that record left unused here. Each rate thus has the offset of the value it
// changes.
struct kdb_transformation_rates {
    std::int32_t source;        //  0
    std::int32_t target;        //  4
    std::uint8_t unused8[24];   //  8
    double tx, ty, tz;          // 32
    double rx, ry, rz;          // 56
    double scale_ppm;           // 80
};
static_assert(sizeof(kdb_transformation_rates) == 88);
static_assert(offsetof(kdb_transformation_rates, tx) == 32);

// The assertions imply that VerticalReference is 576 bytes (592 - 16). That type is defined
// elsewhere, so a field added to it breaks the build here and not silently in the reading.
struct kdb_vertical_datum {
    std::uint8_t unused0[16];      //  0
    VerticalReference settings;    // 16: normalised with CopyGeoidModelRecord
};
static_assert(sizeof(kdb_vertical_datum) == 592);
static_assert(offsetof(kdb_vertical_datum, settings) == 16);

// definition decides how the a, b and c members are read, on the local and the grid side alike.
// With 1002, local_a and local_b are the x and y of the second point; with 1001 they are the
// rotation and the x scale.
struct kdb_engineering_datum {
    std::int32_t definition;       //   0: 1001 origin, scale and rotation; 1002 two common points
    std::uint8_t padding4[4];      //   4
    double length_unit;            //   8: metres per unit, 0 the manager's unit
    char name[64];                 //  16
    double local_x, local_y;       //  80
    double local_height;           //  96
    double local_a, local_b;       // 104: rotation and scale x, or x and y of point 2
    double local_c;                // 120: scale y (1001)
    double grid_x, grid_y;         // 128
    double grid_height;            // 144
    double grid_a, grid_b;         // 152
    double grid_c;                 // 168
};
static_assert(sizeof(kdb_engineering_datum) == 176);
static_assert(offsetof(kdb_engineering_datum, local_x) == 80);
static_assert(offsetof(kdb_engineering_datum, grid_x) == 128);

struct embedded_object_id {
    std::uint32_t object_id;
};
static_assert(sizeof(embedded_object_id) == 4);

// object_id joins the index to its chunks, and chunk_count says how many to expect. An object of
// 5000 bytes needs at least three chunks, since two hold 4096.
struct embedded_object_index {
    std::uint32_t object_id;
    std::uint32_t chunk_count;
    std::uint32_t unused8;
};
static_assert(sizeof(embedded_object_index) == 12);

inline constexpr std::size_t embedded_chunk_capacity = 2048;

// The layout has a fixed size of 12 + 2048 bytes, so data_length and not the payload size tells
// how much of data is content. chunk_number gives the place in the object, with the first chunk at
// 0.
struct embedded_object_chunk {
    std::uint32_t object_id;
    std::uint32_t chunk_number;   // 0-based
    std::uint32_t data_length;    // at most embedded_chunk_capacity
    std::uint8_t data[embedded_chunk_capacity];
};
static_assert(sizeof(embedded_object_chunk) == 2060);

}  // namespace Orv::geo2::db
