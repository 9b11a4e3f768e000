/*
 * Turns the records of a kdb file, reached through a record_index, into the parts of a
 * coordinate_manager: units, datums, projection, transformation, vertical datum and engineering
 * grid. The builders share no state but the manager, so their order in init matters: lengths are
 * read in the manager's linear unit, the projection needs the current datum, and the
 * transformation finds its datums by position and name. A record that is absent or cannot be used
 * makes a builder return early, leaving the manager with what it had. The model registries may be
 * null; then no shift or geoid model is found, and what depends on one is left out or built
 * without its grid file.
 */
#include "geo2/db/KdbBuilders.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "geo2/datums/EngineeringDatum.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/db/KdbRecords.h"
#include "geo2/db/ShiftType.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/items/Uint128.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/projections/AlbersEqualArea.h"
#include "geo2/projections/AmericanPolyconic.h"
#include "geo2/projections/CassiniSoldner.h"
#include "geo2/projections/EquidistantCylindrical.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/NewZealandMapGrid.h"
#include "geo2/projections/Stereographic.h"
#include "geo2/projections/TangentPlane.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/WktPredicates.h"

namespace Orv::geo2::db {

namespace {

// Kinds handed to unit_of_measure::resolve, and for angles to the rotation units as well. They
// must match the quantity that the factor measures: metres per unit for lengths, radians per unit
// for angles.
constexpr std::int32_t length_kind = 1;
constexpr std::int32_t angle_kind = 2;
constexpr double wgs84_semi_major_axis = 6378137.0;
// A semi-major axis further than 10 % from WGS 84's is in another unit.
constexpr double axis_tolerance = 637813.7000000001;
// Centre of the range in which a recorded inverse flattening is believed. With the tolerance below
// it runs from about 268.43 to 328.08; build_datums replaces anything outside it by 0.
constexpr double wgs84_inverse_flattening = 298.257222101;
constexpr double inverse_flattening_tolerance = 29.825722210100004;
// Part of the datum's name and so of its identity in the manager: build_datums appends it and
// build_harn_datums looks the datum up with it. The leading space belongs to it, so that removing
// it leaves no blank behind.
constexpr const char* harn_suffix = " (HARN)";

// An abbreviation and the metres in one such unit. Neighbours such as mi and miUS differ by only
// about two parts in a million, so the comparison in unit_by_factor has to stay much tighter than
// that.
struct unit_row {
    const char* abbreviation;
    double factor;
};

// Tried in this order, the first match wins.
constexpr unit_row unit_rows[] = {
    {"m", 1.0},
    {"NM", 1852.0},
    {"miUS", 1609.347218694437},
    {"mi", 1609.344},
    {"km", 1000.0},
    {"cblUS", 219.456},
    {"cbl", 185.2},
    {"fur", 201.168},
    {"ch", 20.1168},
    {"rd", 5.0292},
    {"fm", 1.8288},
    {"yd", 0.9144},
    {"ftUS", 0.304800609601219},
    {"ft", 0.3048},
    {"lk", 0.201168},
    {"in", 0.0254},
    {"mm", 0.001},
    {"pc", 0.00432222222},
    {"pt", 0.00035277778},
};

// Text fields have a fixed span in the record, given by offset and size. Trailing blanks go,
// because names are compared and joined with suffixes later; leading blanks stay.
std::string trimmed_text(const record_index& index, const record_ref& record, std::size_t offset, std::size_t span) {
    std::string text = payload_text(index, record, offset, span);
    wkt::trim_right(text);
    return text;
}

// The id fills the first word and the second is 0, so -1 becomes the all-ones first word that
// authority_from_shift_model takes for no id. Without a registry the answer is null, the same as
// for an unknown id.
shift_model_ptr find_shift_model(const model_registries& registries, std::int64_t id) {
    if (registries.shifts == nullptr) return nullptr;
    return registries.shifts->find_by_id(uint128{static_cast<std::uint64_t>(id), 0});
}

// The reference kind of a datum record: a kind of 0 with a shift model code
// takes the model's legacy shift type, -1 without such a model.
std::int32_t reference_kind(const kdb_geodetic_datum& record, const shift_model_ptr& model) {
    // An explicit kind wins over the model. For example, code 5 with kind 0 asks the model, code 5
    // with kind 3 stays 3, and code 0 with kind 0 stays 0.
    if (record.reference_code == 0 || record.reference_kind != 0) return record.reference_kind;
    return model ? shift_type_from_method(model->method_code, model->grid_file, true) : -1;
}

// The name without its last exact " (HARN)", white space trimmed at both ends.
std::string without_harn(const std::string& name) {
    // "NAD83 (HARN)" gives "NAD83". A name without the suffix is just trimmed, and one that holds
    // nothing else gives an empty string.
    std::string base = name;
    const std::size_t at = base.rfind(harn_suffix);
    if (at != std::string::npos) base.erase(at, std::char_traits<char>::length(harn_suffix));
    const std::size_t first = base.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos) return std::string();
    base.erase(0, first);
    wkt::trim_right(base);
    return base;
}

}  // namespace

// The registries of the whole process, which init uses when its caller passes none.
model_registries process_registries() { return {shift_model_registry_instance(), geoid_model_registry_instance()}; }

// Finds the abbreviation for a factor in metres per unit; without a match build_linear_unit leaves
// the alias empty.
std::optional<std::string> unit_by_factor(double factor) {
    for (const unit_row& row : unit_rows) {
        // The tolerance is relative: at 0.3048 it is about 3e-13, while the US survey foot is 6e-7
        // away, so the two feet are not mixed up. A factor of zero or below matches nothing, since
        // the right side is then not positive.
        if (std::fabs(row.factor - factor) < factor * 1e-12) return std::string(row.abbreviation);
    }
    return std::nullopt;
}

// Takes latitude first but fills the origin with longitude first, both in radians. Swapping either
// order would silently exchange the axes of the projection's origin.
geographic_origin read_origin(const sDmsAngle& latitude, const sDmsAngle& longitude) {
    return {DmsToRadians(longitude), DmsToRadians(latitude)};
}

// Sets the manager's linear unit from the first unit record, or the metre without one. It has to
// run before the other builders that read lengths, since they take their default unit from the
// manager.
void build_linear_unit(const record_index& index, coordinate_manager* manager) {
    if (manager == nullptr) return;
    unit_of_measure unit(1.0, 0);
    if (const auto first = first_record(index, key_linear_unit)) {
        const auto record = payload_as<kdb_linear_unit>(index, *first);
        // A factor of 0 would make every length vanish, so such a record is ignored as a whole,
        // its name included, and the metre stays.
        if (record.metres_per_unit != 0.0) {
            unit.set_name(payload_text(index, *first, offsetof(kdb_linear_unit, name), sizeof record.name));
            unit.set_factor(record.metres_per_unit);
            unit.set_alias(unit_by_factor(record.metres_per_unit).value_or(""));
        }
    }
    manager->linear_unit = unit_of_measure::resolve(unit, length_kind);
}

// The angular unit does not depend on the file: it is the degree, with pi/180 radians as its
// factor.
void build_angular_unit(const record_index& /*index*/, coordinate_manager* manager) {
    if (manager == nullptr) return;
    unit_of_measure unit(0.017453292519943295, 0);
    unit.set_name("degrees");
    // The degree sign in UTF-8, written as bytes so that the source file's encoding does not
    // matter.
    unit.set_alias("\xC2\xB0");
    manager->angular_unit = unit_of_measure::resolve(unit, angle_kind);
}

// Builds the datums in two passes: each usable record first goes into the slot given by its
// number, then the slots are added to the manager in order. Record numbers 1 and 2 name the
// current and the secondary datum.
void build_datums(const record_index& index, coordinate_manager* manager, const model_registries& registries) {
    if (manager == nullptr) return;
    const auto found = index.records().find(key_geodetic_datum);
    if (found == index.records().end()) return;
    const std::vector<record_ref>& records = found->second;
    // Fetched once, before the loop; it is the fallback for axis lengths whose own unit does not
    // give a plausible size.
    const unit_of_measure linear = manager->resolved_linear_unit();
    const auto count = static_cast<std::int64_t>(records.size());
    std::vector<geodetic_datum> datums(records.size());
    std::vector<bool> filled(records.size(), false);
    std::string current_name;
    std::string secondary_name;

    for (const record_ref& ref : records) {
        const auto record = payload_as<kdb_geodetic_datum>(index, ref);
        // Numbers start at 1 and serve as slot positions, so one outside 1 to count would write
        // past the vectors. With three records numbered 1, 2 and 5, the last is dropped and slot 3
        // stays unfilled.
        if (record.number < 1 || record.number > count) continue;
        std::string name = trimmed_text(index, ref, offsetof(kdb_geodetic_datum, name), sizeof record.name);

        // The recorded unit is kept if the axis then measures about 5,740,323 to 7,015,951 m. An
        // axis of 20925646 with unit 0.3048 gives about 6378137 m and passes; with unit 1 it would
        // be far too long, and the manager's linear unit is used instead.
        unit_of_measure axis_unit(record.axis_unit, 0);
        // The comparison is negated so that a NaN product also falls back to the linear unit. A
        // unit equal to the manager's is replaced too, which keeps the manager's name and alias
        // instead of a bare factor.
        if (axis_unit.equals(linear, factor_tolerance) ||
            !(std::fabs(record.semi_major_axis * record.axis_unit - wgs84_semi_major_axis) < axis_tolerance)) {
            axis_unit = linear;
        }
        double inverse_flattening = record.inverse_flattening;
        // Negated for the same reason: NaN counts as out of range and becomes 0.
        if (!(std::fabs(inverse_flattening - wgs84_inverse_flattening) < inverse_flattening_tolerance))
            inverse_flattening = 0.0;
        // The ellipsoid gets its axis in metres, converted with the unit settled above; set_unit
        // then records that unit beside it.
        datum_ellipsoid ellipsoid(
            trimmed_text(index, ref, offsetof(kdb_geodetic_datum, ellipsoid), sizeof record.ellipsoid),
            record.semi_major_axis * axis_unit.factor(), inverse_flattening);
        ellipsoid.set_unit(axis_unit);

        // A kind of 3 marks a HARN datum and 8900 one on another prime meridian. Other values,
        // including the -1 of a missing model, leave the name and the default meridian alone.
        const std::int32_t kind = reference_kind(record, find_shift_model(registries, record.reference_code));
        datum_meridian meridian;
        if (kind == 3) {
            // The check for a suffix already present prevents "X (HARN) (HARN)", which later
            // lookups by name would not find. An empty name stays empty and so selects no datum
            // below.
            if (!name.empty() && !string_contains(name, harn_suffix, true)) name += harn_suffix;
        } else if (kind == 8900) {
            // For this kind the reference code is the code of the meridian, not the id of a shift
            // model.
            meridian = datum_meridian(static_cast<std::int32_t>(record.reference_code));
            const std::string suffix = " (" + meridian.name() + ")";
            // The meridian is shown in the name only if it has a name and lies off longitude 0, so
            // datums on Greenwich keep their plain names.
            if (!meridian.name().empty() && meridian.longitude() != 0.0 && !string_contains(name, suffix, true))
                name += suffix;
        }
        // Of two records with the same number the later one replaces the earlier, both in the slot
        // and in the names remembered below.
        const auto k = static_cast<std::size_t>(record.number - 1);
        datums[k] = geodetic_datum(name, ellipsoid, meridian);
        filled[k] = true;
        if (record.number == 1) current_name = name;
        if (record.number == 2) secondary_name = name;
    }

    // Stops at the first gap, since a datum added after one would land at a lower position than
    // its number says, and build_transformation asks for position number minus one. With slots 1,
    // 2 and 4 filled, the fourth is not added.
    for (std::size_t k = 0; k < datums.size() && filled[k]; ++k) manager->add_datum(datums[k]);
    // Selection goes by name, so it has to wait until the datums are in the manager.
    // build_projection does nothing without a current datum.
    if (!current_name.empty()) manager->select_current_datum(current_name);
    if (!secondary_name.empty()) manager->set_secondary_datum(secondary_name, false);
}

namespace {

// The spacing of doubles at 1.0. It serves to tell a scale factor of 1 and a zero length unit or
// height offset from real values.
constexpr double epsilon = 2.220446049250313e-16;
constexpr double degrees_per_radian = 57.29577951308232;

// The values of a parameter record that every projection takes.
struct projection_values {
    // In radians, with the record's degree, minute and second fields already converted.
    geographic_origin origin;
    // In metres: the record's easting and northing multiplied by its length unit.
    grid_origin false_origin;
    double scale = 1.0;
};

// The layouts name their origin fields differently (central_meridian, longitude_origin,
// longitude_centre), so the caller passes the two angles while the common fields are read here.
// `length` is metres per unit: a false easting of 1640416.667 with length 0.3048 becomes about
// 500000 m.
template <class Layout>
projection_values values_of(const Layout& r, const sDmsAngle& latitude, const sDmsAngle& longitude, double length) {
    return {read_origin(latitude, longitude), {r.false_easting * length, r.false_northing * length}, r.scale_factor};
}

// Reads the first record of the key and ignores further ones. An empty result makes
// make_projection return null.
template <class Layout>
std::optional<Layout> parameters(const record_index& index, std::uint32_t key) {
    const auto first = first_record(index, key);
    if (!first) return std::nullopt;
    return payload_as<Layout>(index, *first);
}

// Picks the parameter record and the class by the projection type; types that share a record
// layout share a case. Null means an unknown type or an absent parameter record. `length` turns
// the record's lengths into metres.
std::unique_ptr<map_projection> make_projection(const record_index& index, std::int32_t type,
                                                const datum_ellipsoid& e, double length) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 23: {
        const auto r = parameters<kdb_transverse_mercator>(index, key_transverse_mercator);
        if (!r) return nullptr;
        const auto v = values_of(*r, r->latitude_origin, r->central_meridian, length);
        if (type == 23) return std::make_unique<transverse_mercator_south>(e, v.origin, v.false_origin, v.scale);
        return std::make_unique<transverse_mercator>(e, v.origin, v.false_origin, v.scale);
    }
    // These types read the same record. The parallels are converted for the whole group, though
    // types 5, 20 and 8 do not pass them on.
    case 5:
    case 20:
    case 8:
    case 6:
    case 21:
    case 22:
    case 19: {
        const auto r = parameters<kdb_conic>(index, key_conic);
        if (!r) return nullptr;
        const auto v = values_of(*r, r->latitude_origin, r->longitude_origin, length);
        const double phi1 = DmsToRadians(r->standard_parallel_1);
        const double phi2 = DmsToRadians(r->standard_parallel_2);
        switch (type) {
        case 5: return std::make_unique<lambert_conic_conformal_1sp>(e, v.origin, v.false_origin, v.scale);
        case 20: return std::make_unique<lambert_conic_conformal_1sp_west>(e, v.origin, v.false_origin, v.scale);
        case 8: return std::make_unique<cassini_soldner>(e, v.origin, v.false_origin, v.scale);
        case 6:
            return std::make_unique<lambert_conic_conformal_2sp>(e, v.origin, v.false_origin, v.scale, phi1, phi2);
        case 21:
            return std::make_unique<lambert_conic_conformal_2sp_belgium>(e, v.origin, v.false_origin, v.scale, phi1,
                                                                         phi2);
        case 22:
            return std::make_unique<lambert_conic_conformal_2sp_michigan>(e, v.origin, v.false_origin, v.scale, phi1,
                                                                          phi2);
        // Reached by type 19 alone, as the outer cases let no other value in. A type added to the
        // outer group without a case of its own here would become an Albers projection.
        default: return std::make_unique<albers_equal_area>(e, v.origin, v.false_origin, v.scale, phi1, phi2);
        }
    }
    case 7:
    case 11:
    case 17: {
        const auto r = parameters<kdb_single_origin>(index, key_single_origin);
        if (!r) return nullptr;
        const auto v = values_of(*r, r->latitude_origin, r->longitude_origin, length);
        if (type == 11) return std::make_unique<new_zealand_map_grid>(e, v.origin, v.false_origin, v.scale);
        if (type == 17) return std::make_unique<american_polyconic>(e, v.origin, v.false_origin, v.scale);
        // Type 7 from here on. The two constructors differ in how they take the latitude: as part
        // of the origin, or as a value of its own after the longitude. Latitude 0 or a scale of 1
        // takes the first form; latitude 40 with scale 0.9996 takes the second.
        if (v.origin.latitude == 0.0 || std::fabs(1.0 - v.scale) <= epsilon)
            return std::make_unique<mercator>(e, v.origin, v.false_origin, v.scale);
        return std::make_unique<mercator>(e, v.origin.longitude, v.origin.latitude, v.false_origin, v.scale);
    }
    case 18:
    case 10:
    case 14: {
        const auto r = parameters<kdb_azimuthal>(index, key_azimuthal);
        if (!r) return nullptr;
        const auto v = values_of(*r, r->latitude_origin, r->longitude_origin, length);
        if (type == 18) return std::make_unique<lambert_azimuthal_equal_area>(e, v.origin, v.false_origin, v.scale);
        const double parallel = DmsToRadians(r->standard_parallel);
        // Type 14 stays with this form whatever its parallel is; type 10 does so only when the
        // parallel is exactly 0. Otherwise the polar forms below apply.
        if (type == 14 || parallel == 0.0) return std::make_unique<stereographic>(e, v.origin, v.false_origin, v.scale);
        // With a scale of 1 the standard parallel fixes the projection and the origin's latitude
        // is not passed. With any other scale the origin and the scale do so, and the parallel is
        // not used.
        if (std::fabs(1.0 - v.scale) <= epsilon)
            return std::make_unique<polar_stereographic>(e, v.origin.longitude, parallel, v.false_origin);
        return std::make_unique<polar_stereographic>(e, v.origin, v.false_origin, v.scale);
    }
    case 13:
    case 9: {
        const auto r = parameters<kdb_oblique_mercator>(index, key_oblique_mercator);
        if (!r) return nullptr;
        const auto v = values_of(*r, r->latitude_centre, r->longitude_centre, length);
        // These angles are plain decimal degrees, not degree, minute and second fields like the
        // origin, so they are divided rather than passed through DmsToRadians.
        const double azimuth = r->azimuth / degrees_per_radian;
        const double rectified = r->rectified_angle / degrees_per_radian;
        // The argument types choose the variant: type 13 passes the false origin as one value,
        // type 9 as two separate numbers. Tidying both calls into one form would make the two
        // types the same.
        if (type == 13)
            return std::make_unique<hotine_oblique_mercator>(e, v.origin, v.false_origin, v.scale, azimuth, rectified);
        return std::make_unique<hotine_oblique_mercator>(e, v.origin, v.false_origin.easting, v.false_origin.northing,
                                                         v.scale, azimuth, rectified);
    }
    case 12: {
        const auto r = parameters<kdb_tangent_plane>(index, key_tangent_plane);
        if (!r) return nullptr;
        const auto v = values_of(*r, r->latitude_origin, r->longitude_origin, length);
        // The height of the origin is a length and is scaled like the false origin; the rotation
        // is in decimal degrees.
        return std::make_unique<tangent_plane>(e, v.origin, v.false_origin, v.scale, r->origin_height * length,
                                               r->rotation / degrees_per_radian);
    }
    case 15:
    case 16: {
        const auto r = parameters<kdb_equidistant_cylindrical>(index, key_equidistant_cylindrical);
        if (!r) return nullptr;
        const auto v = values_of(*r, r->latitude_origin, r->longitude_origin, length);
        auto p = std::make_unique<equidistant_cylindrical_spherical>(e, v.origin, DmsToRadians(r->standard_parallel),
                                                                     v.false_origin, v.scale);
        // The sphere of the record, unless the datum's ellipsoid is that sphere already.
        const double radius = r->sphere_radius * length;
        // A datum counts as the record's sphere if its flattening is 0 and its radius agrees
        // within 0.1 mm. An ellipsoid with an axis of 6378137 m and a sphere radius of 6378137 m
        // still differ, because the flattening is not 0.
        const bool datum_sphere = e.f() == 0.0 && e.a() > 0.0 && std::fabs(e.a() - radius) <= 1e-4;
        if (!datum_sphere) p->set_auxiliary_sphere_radius(radius, true);
        return p;
    }
    // Needs no parameter record: only the ellipsoid is used, and no origin or scale is read from
    // the file.
    case 1000: return std::make_unique<plate_carree>(e);
    default: return nullptr;
    }
}

}  // namespace

// Builds the projection on the current datum's ellipsoid and hands it to the manager with its grid
// shift and its name. Everything that can fail comes before the first setter of the manager, so a
// failure leaves an earlier projection in place.
void build_projection(const record_index& index, coordinate_manager* manager, const model_registries& registries) {
    if (manager == nullptr) return;
    const geodetic_datum* datum = manager->current_datum();
    const auto first = first_record(index, key_projection);
    if (datum == nullptr || !first) return;
    const auto record = payload_as<kdb_projection>(index, *first);
    const unit_of_measure& manager_angular = manager->angular_unit;
    // The manager's angular unit is used only if it has a name and a factor above the tolerance;
    // an unset one is replaced by the degree.
    const unit_of_measure angular = manager_angular.factor() > factor_tolerance && !manager_angular.name().empty()
                                        ? unit_of_measure::resolve(manager_angular, angle_kind)
                                        : unit_of_measure::degree();
    const unit_of_measure manager_linear = manager->resolved_linear_unit();
    // A zero unit in the record means the manager's own. One equal to the manager's is replaced by
    // it as well, so that name and alias are kept; a different one stays a bare factor.
    unit_of_measure length(record.length_unit, 0);
    if (std::fabs(record.length_unit) <= epsilon || length.equals(manager_linear, factor_tolerance))
        length = manager_linear;

    std::unique_ptr<map_projection> projection =
        make_projection(index, record.type, datum->ellipsoid(), length.factor());
    if (!projection) return;
    projection->set_authority(authority("EPSG", projection->method_code()));
    projection->set_name(trimmed_text(index, *first, offsetof(kdb_projection, name), sizeof record.name));
    projection->set_linear_unit(length);
    projection->set_angular_unit(angular);

    std::unique_ptr<shift_grid> shift;
    // Type 14 gets its two grid files whatever the record's grid shift fields hold. For other
    // types the shift needs a positive id, a switch above 0 and a model that names a file.
    if (record.type == 14) {
        auto rd = std::make_unique<shift_rdnaptrans>();
        rd->first_file = "RDNAPTRANSX2C.grd";
        rd->second_file = "RDNAPTRANSY2C.grd";
        shift = std::move(rd);
    } else if (record.grid_shift_id >= 1 && record.grid_shift_switch > 0 && registries.shifts != nullptr) {
        // The registry gives a common stem for two files: a stem "abc" leads to "abcE.BIN" and
        // "abcN.BIN", for easting and northing. An empty stem means no shift.
        const std::string file = registries.shifts->grid_file_of(uint128_from_int(record.grid_shift_id));
        if (!file.empty()) {
            auto projected = std::make_unique<shift_projected>();
            projected->first_file = file + "E.BIN";
            projected->second_file = file + "N.BIN";
            shift = std::move(projected);
        }
    }
    // Copied before the move below, after which `projection` is null and its name can no longer be
    // asked for.
    const std::string name = projection->name();
    manager->set_map_projection(std::move(projection));
    // Called even without a shift; the manager then receives null.
    manager->set_projection_grid_shift(std::move(shift));
    manager->set_name(coordinate_manager::component_projection, name);
}

namespace {

// Selectors of a model's datum that stand for a reference datum the manager provides.
constexpr std::int32_t selector_wgs84 = -2;
// Like -2 above, not a position in the datum list: add_height_model first has the manager provide
// the datum and later gives the added model its ellipsoid.
constexpr std::int32_t selector_grs80 = -3;

// A geoid or level model of the registry added to the datum's vertical datum.
void add_height_model(coordinate_manager& manager, const model_registries& registries, const std::string& datum_name,
                      std::int32_t code, const std::string& file, std::int32_t selector, std::int32_t model_type) {
    // Works in steps that may each come up empty: registry, model description, loaded grid, entry
    // in the manager. Any of them ends the function without a report, and the caller carries on
    // with its other models.
    if (registries.geoids == nullptr) return;
    // The reference datum must be there before add_geoid_model receives the selector that stands
    // for it.
    if (selector == selector_wgs84) manager.resolve_wgs84(false);
    if (selector == selector_grs80) manager.ensure_grs80_datum(false);
    // The EPSG database goes in as a callable instead of an object, so this function does not ask
    // for it itself.
    const geoid_model_ptr info =
        registries.geoids->parse_model_info_wkt(uint128_from_int(code), file, [] { return epsg_database_instance(); });
    if (!info) return;
    const std::unique_ptr<geoid> model = geoid_cache::get(info->to_grid_model_parameters());
    if (!model) return;
    vertical_model* added = manager.add_geoid_model(datum_name, model.get(), selector, model_type);
    if (added == nullptr) return;
    // Set on the manager's own entry, which exists only after the call above.
    if (selector == selector_wgs84) added->set_ellipsoid(datum_ellipsoid::wgs_84());
    if (selector == selector_grs80) added->set_ellipsoid(datum_ellipsoid::grs_1980());
}

}  // namespace

// Adds up to three height parts to one datum: a geoid model, a level model and a fixed offset.
// Null is returned if none is wanted or the datum is unknown; otherwise the pointer belongs to the
// manager and holds until its vertical datums change again.
vertical_datum* build_vertical_datum(const VerticalReference& settings, coordinate_manager* manager,
                                     const model_registries& registries) {
    if (manager == nullptr) return nullptr;
    VerticalReference record;
    // The function works on its own copy, and the caller's settings stay as they are.
    CopyGeoidModelRecord(record, settings, false);
    const bool geoid_wanted = IsGeoidModelCode(record.geoidModelCode);
    const bool level_wanted = IsLevelModelCode(record.levelModelCode);
    const bool offset_wanted = std::fabs(record.verticalOffset) > epsilon;
    if (!geoid_wanted && !level_wanted && !offset_wanted) return nullptr;
    // heightDatum is used as a position as it stands, whereas the datum numbers in transformation
    // records are lowered by one first.
    const std::string datum_name = manager->datum_name(record.heightDatum);
    if (manager->find_datum(datum_name) == nullptr) return nullptr;
    // The result serves as a check here; the pointer is not used afterwards, because the additions
    // below may invalidate it.
    vertical_datum* vertical = manager->add_vertical_datum("", datum_name);
    if (vertical == nullptr) return nullptr;
    if (geoid_wanted)
        add_height_model(*manager, registries, datum_name, record.geoidModelCode,
                         ModelFileNameText(record.geoidFileName), record.geoidDatum, 11);
    if (level_wanted)
        add_height_model(*manager, registries, datum_name, record.levelModelCode,
                         ModelFileNameText(record.levelFileName), record.levelDatum, 12);
    // The offset is passed unconverted together with the manager's linear unit, so the number and
    // the unit must stay together.
    if (offset_wanted)
        manager->add_fixed_height_offset(datum_name, record.verticalOffset, manager->resolved_linear_unit());
    // Adding models may have moved the vertical datums: ask for the datum's again.
    vertical_datum* result = manager->add_vertical_datum("", datum_name);
    // Names are made last, when the models and the offset are all in.
    if (result != nullptr) result->make_names();
    return result;
}

// Builds the local grid on top of the current datum and projection. It has to run after
// build_vertical_datum, because the heights depend on whether the current datum has a vertical
// datum by then.
void build_engineering_datum(const record_index& index, coordinate_manager* manager) {
    if (manager == nullptr) return;
    // A vertical datum of the current datum gives the heights; the grid's then are 0.
    const bool use_heights = manager->find_vertical_datum(manager->current_datum_index()) == nullptr;
    const auto first = first_record(index, key_engineering_datum);
    if (!first) return;
    const auto r = payload_as<kdb_engineering_datum>(index, *first);
    const double local_height = use_heights ? r.local_height : 0.0;
    const double grid_height = use_heights ? r.grid_height : 0.0;
    engineering_grid grid;
    // The definition decides what the a, b and c fields mean. Under 1001 a is an azimuth in
    // degrees and b and c are the scales in x and y; under 1002 a and b are the coordinates of a
    // second point and c is not used.
    if (r.definition == 1001) {
        const auto scale = [](double x, double y) {
            // A scale of 0 means not given: x then becomes 1 and y takes the x scale. So (0, 0)
            // gives (1, 1, 1), (2, 0) gives (2, 2, 1) and (0, 3) gives (1, 3, 1).
            const double sx = x == 0.0 ? 1.0 : x;
            return vertex<double>{sx, y == 0.0 ? sx : y, 1.0};
        };
        grid.set_origin_scale_azimuth({r.local_x, r.local_y, local_height}, {r.grid_x, r.grid_y, grid_height},
                                      scale(r.local_b, r.local_c), scale(r.grid_b, r.grid_c),
                                      r.local_a * kDegreesToRadians, r.grid_a * kDegreesToRadians);
    } else if (r.definition == 1002) {
        // Two points in each system fix the grid. Both points of a system share its one height.
        grid.set_two_points({r.local_x, r.local_y, local_height}, {r.local_a, r.local_b, local_height},
                            {r.grid_x, r.grid_y, grid_height}, {r.grid_a, r.grid_b, grid_height});
    } else {
        // With any other definition there is no grid to set, and the manager keeps its engineering
        // datum and name.
        return;
    }
    grid.set_authority(authority("EPSG", 9621));
    std::string name = trimmed_text(index, *first, offsetof(kdb_engineering_datum, name), sizeof r.name);
    manager->set_engineering_datum(engineering_datum(name, &grid));
    const std::string datum_name = manager->current_datum_name();
    const std::string projection_name = manager->get_name(coordinate_manager::component_projection, true);
    // The generic name says nothing about the base system, so datum and projection are put before
    // it, as in "WGS 84 / UTM zone 32N + Local Construction Grid". This goes into the manager's
    // component name; the datum set above keeps the short one.
    if (name == "Local Construction Grid" && !datum_name.empty() && !projection_name.empty())
        name = datum_name + " / " + projection_name + " + " + "Local Construction Grid";
    manager->set_name(coordinate_manager::component_engineering, name);
}

// Chooses the code that identifies a shift model: kind 0 asks for its method, kind 1 for the
// transformation itself, kind 2 for its id as an EPSG code. With no usable code the result has an
// empty name and code -1, which apply_shift_model_authority rejects.
authority authority_from_shift_model(std::int32_t kind, const wkt::shift_model_info* model) {
    const authority none("", -1);
    if (model == nullptr || model->orv_id == uint128{static_cast<std::uint64_t>(-1), 0}) return none;
    const std::int32_t id = uint128_to_int(model->orv_id);
    switch (kind) {
    case 0:
        if (model->method_code != -1) return authority("EPSG", model->method_code);
        return id > 0 ? authority("ORV", id) : none;
    case 1:
        // An id marked as a number comes before the EPSG code here. Otherwise id 37 with transform
        // code 1241 gives EPSG 1241, and with transform code -1 it gives ORV 37.
        if (model->orv_id_is_number) return authority("ORV", id);
        if (model->transform_code != -1) return authority("EPSG", model->transform_code);
        return id > 0 ? authority("ORV", id) : none;
    case 2: return id > 0 ? authority("EPSG", id) : none;
    default: return none;
    }
}

// Returns true only if an authority was really set. Kind 1 marks the definition, which joins two
// datums, and kind 0 the transformation inside it; kind 2 sets nothing and returns false.
bool apply_shift_model_authority(std::int32_t kind, const wkt::shift_model_info* model, coordinate_manager* manager,
                                 std::int32_t definition_index) {
    if (model == nullptr || manager == nullptr || definition_index == -1) return false;
    transformation_definition* definition = manager->get_transformation_definition(definition_index);
    if (definition == nullptr || definition->transformation() == nullptr) return false;
    const authority a = authority_from_shift_model(kind, model);
    if (a.name().empty() || a.code() < 0) return false;
    if (kind == 1) {
        definition->set_authority(a);
        return true;
    }
    if (kind == 0) {
        definition->transformation()->set_authority(a);
        return true;
    }
    return false;
}

// For each HARN datum of the file this makes sure that its base datum exists, joins the two by a
// NADCON grid and, if the manager has no WGS 84 datum yet, adds one joined to the base. It relies
// on build_datums having stored the HARN datums under their suffixed names.
void build_harn_datums(const record_index& index, coordinate_manager* manager, const model_registries& registries) {
    if (manager == nullptr) return;
    const auto found = index.records().find(key_geodetic_datum);
    if (found == index.records().end()) return;
    for (const record_ref& ref : found->second) {
        const auto record = payload_as<kdb_geodetic_datum>(index, ref);
        if (record.number < 1) continue;
        std::string name = trimmed_text(index, ref, offsetof(kdb_geodetic_datum, name), sizeof record.name);
        const shift_model_ptr model = find_shift_model(registries, record.reference_code);
        if (record.reference_code != 0 && record.reference_kind == 0 && !model) continue;
        if (reference_kind(record, model) != 3) continue;
        // The same rule as in build_datums; if the two drifted apart, the lookup below would fail
        // and the datum would be skipped.
        if (!string_contains(name, harn_suffix, true)) name += harn_suffix;
        const std::int32_t harn_index = manager->find_datum_index(name);
        const geodetic_datum* harn = manager->get_datum(harn_index);
        if (harn_index < 0 || harn == nullptr) continue;
        // A copy, since the datums added below change the manager's list that `harn` points into.
        const geodetic_datum harn_copy = *harn;
        const std::string base = without_harn(name);
        // The HARN datum is left out of the search so that it cannot pass for its own base. A new
        // base takes over its ellipsoid and meridian.
        if (manager->find_datum_excluding(base, harn_index) == nullptr)
            manager->add_datum(geodetic_datum(base, harn_copy.ellipsoid(), harn_copy.meridian()));
        // A kind of 3 stated in the record needs no model; the grid file name is then empty. If no
        // transformation comes back, the two datums stay unjoined but the WGS 84 step still runs.
        std::unique_ptr<transformation_grid> nadcon = make_nadcon_transformation(model ? model->grid_file : "");
        if (nadcon) {
            const std::int32_t added = manager->add_transformation_definition(base, name, nadcon.get(), 0);
            if (added >= 0) apply_shift_model_authority(1, model.get(), manager, added);
        }
        // Once a WGS 84 datum exists, nothing more is added here, so of several HARN datums only
        // the first to get this far is joined to it by this step.
        if (manager->wgs84_datum() == nullptr) {
            const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
            if (manager->add_datum(geodetic_datum(wgs84.name(), wgs84, datum_meridian::greenwich())) >= 0) {
                const null_transformation null(0x1011);
                manager->add_transformation_definition(wgs84.name(), base, &null, 0);
            }
        }
    }
}

namespace {

// Finds the first record for exactly this source and target. The order counts: a record for 2 to 1
// does not answer a search for 1 to 2.
template <class Layout>
std::optional<Layout> record_for_pair(const record_index& index, std::uint32_t key, std::int32_t a, std::int32_t b) {
    const auto found = index.records().find(key);
    if (found == index.records().end()) return std::nullopt;
    for (const record_ref& ref : found->second) {
        const auto record = payload_as<Layout>(index, ref);
        if (record.source == a && record.target == b) return record;
    }
    return std::nullopt;
}

// Gives the unit of the rotation angles. Code 0 is the arcsecond, so a rotation of 2 means about
// 9.7e-06 radians, and code 1 the microradian; any other code has factor 1 and leaves the numbers
// unscaled.
unit_of_measure rotation_unit(std::int32_t code) {
    if (code == 0) {
        unit_of_measure u(4.84813681109536e-06, angle_kind);
        u.set_name("arcsecond");
        u.set_alias("\"");
        u.set_authority(authority("EPSG", 9104));
        return u;
    }
    if (code == 1) {
        unit_of_measure u(1e-6, angle_kind);
        u.set_name("microradian");
        // The first two bytes are the micro sign in UTF-8.
        u.set_alias("\xC2\xB5rad");
        u.set_authority(authority("EPSG", 9109));
        return u;
    }
    return unit_of_measure(1.0, 0);
}

// Both parts may stand anywhere in the name, so "NAD27" and "NAD 1927" both hold "NAD" and "27".
bool holds_words(const std::string& name, const char* first, const char* second) {
    return string_contains(name, first, true) && string_contains(name, second, true);
}

bool near_zero(double v) { return std::fabs(v) <= 2.220446049250313e-16; }

// The definition added with the model's authority when asked; the index or -1.
std::int32_t add_definition(coordinate_manager& manager, const std::string& a, const std::string& b,
                            const transformation* t, const shift_model_ptr& model, bool with_authority) {
    // The callers pass what the make functions returned without looking, so the null of a
    // transformation that could not be made ends here.
    if (t == nullptr) return -1;
    const std::int32_t added = manager.add_transformation_definition(a, b, t, 0);
    if (with_authority && added >= 0) apply_shift_model_authority(1, model.get(), &manager, added);
    return added;
}

// Joins WGS 84 to the base datum by a null transformation, adding the WGS 84 datum first if the
// manager has none. Unlike the step in build_harn_datums, it adds the link in both cases.
void add_null_from_wgs84(coordinate_manager& manager, const std::string& base) {
    const null_transformation null(0x1011);
    if (const geodetic_datum* wgs84 = manager.wgs84_datum()) {
        manager.add_transformation_definition(wgs84->name(), base, &null, 0);
        return;
    }
    const datum_ellipsoid ellipsoid = datum_ellipsoid::wgs_84();
    if (manager.add_datum(geodetic_datum(ellipsoid.name(), ellipsoid, datum_meridian::greenwich())) >= 0)
        manager.add_transformation_definition(ellipsoid.name(), base, &null, 0);
}

}  // namespace

// Takes the first usable transformation record, works out its shift type, builds a matrix from its
// parameters and then lets the shift type decide what is added: a grid, a formula or the matrix
// itself. It needs the datums at the positions their numbers give, and some types also need the
// projection.
void build_transformation(const record_index& index, coordinate_manager* manager, const model_registries& registries) {
    if (manager == nullptr) return;
    const auto found = index.records().find(key_datum_transformation);
    if (found == index.records().end()) return;
    std::optional<kdb_datum_transformation> chosen;
    std::string name_a;
    std::string name_b;
    for (const record_ref& ref : found->second) {
        const auto r = payload_as<kdb_datum_transformation>(index, ref);
        // Datum numbers start at 1; the manager's positions start at 0, hence the subtraction
        // below.
        if (r.source < 1 || r.target < 1) continue;
        name_a = manager->datum_name(r.source - 1);
        name_b = manager->datum_name(r.target - 1);
        // One empty name is let through; the record is dropped only if both are empty.
        if (name_a.empty() && name_b.empty()) continue;
        if (to_lower(name_a) == "??" || to_lower(name_b) == "??") continue;
        // Leaving the loop here keeps name_a and name_b with the chosen record. If no record is
        // chosen, they hold leftovers of the last one examined, and the function returns before
        // using them.
        chosen = r;
        break;
    }
    if (!chosen) return;
    const kdb_datum_transformation& r = *chosen;

    const shift_model_ptr model = find_shift_model(registries, r.shift_model_id);
    std::int32_t shift_type = r.shift_type;
    // The same fallback as in reference_kind: a model id with no type takes the type from the
    // model, or -1 if the model is unknown, which ends at the matrix rule.
    if (r.shift_model_id != 0 && shift_type == 0)
        shift_type = model ? shift_type_from_method(model->method_code, model->grid_file, true) : -1;

    const unit_of_measure linear = manager->resolved_linear_unit();
    const unit_of_measure angular = rotation_unit(r.rotation_unit);
    const unit_of_measure scale = unit_of_measure::part_per_million();
    // The lowest flag bit is inverted: flags 0 and 2 give 1, flags 1 and 3 give 0. It settles the
    // sign convention of the rotations, so a mistake here would turn them the wrong way.
    const std::int32_t position_vector = (r.flags & 1) == 0 ? 1 : 0;
    const std::int32_t option = r.matrix_option == 1 || r.matrix_option == 2 ? r.matrix_option : 0;
    const vertex<double> t{r.tx, r.ty, r.tz};
    const vertex<double> rot{r.rx, r.ry, r.rz};

    // From here two values run side by side. `kind` selects the form of the matrix and may be
    // changed by the point and epoch records; `shift_type` stays as it is and selects the case in
    // the switch below.
    std::int32_t kind = shift_type;
    vertex<double> point{};
    if (const auto p = record_for_pair<kdb_rotation_point>(index, key_rotation_point, r.source, r.target);
        p && p->present == 1) {
        kind = 10;
        point = {p->x, p->y, p->z};
    }
    std::int32_t mode = 0;
    double first_epoch = 0.0;
    double second_epoch = 0.0;
    vertex<double> rate_t{};
    vertex<double> rate_r{};
    double rate_s = 0.0;
    // Both tables must be present, though a pair without a rates record of its own is accepted and
    // keeps rates of 0.
    if (index.contains(key_transformation_rates) && index.contains(key_transformation_epochs)) {
        const auto e = record_for_pair<kdb_transformation_epochs>(index, key_transformation_epochs, r.source, r.target);
        if (e && e->mode >= 1 && e->mode <= 3) {
            // A rotation point stays with the epochs: the time-dependent form about that point.
            kind = kind == 10 ? 30 : 20;
            // Epochs are decimal years, and one before 1900 counts as not set: 1899.9 truncates to
            // 1899 and fails. The matrix keeps its time-dependent form even then, with mode,
            // epochs and rates at 0.
            if (std::trunc(e->reference_epoch) >= 1900.0) {
                mode = e->mode;
                first_epoch = e->reference_epoch;
                // Modes 1 and 2 each have their own field for the second epoch, with 0 if it lies
                // before 1900; mode 3 uses the reference epoch twice.
                if (mode == 1)
                    second_epoch = std::trunc(e->second_epoch_mode1) >= 1900.0 ? e->second_epoch_mode1 : 0.0;
                else if (mode == 2)
                    second_epoch = std::trunc(e->second_epoch_mode2) >= 1900.0 ? e->second_epoch_mode2 : 0.0;
                else
                    second_epoch = first_epoch;
                if (const auto rates =
                        record_for_pair<kdb_transformation_rates>(index, key_transformation_rates, r.source, r.target)) {
                    rate_t = {rates->tx, rates->ty, rates->tz};
                    rate_r = {rates->rx, rates->ry, rates->rz};
                    rate_s = rates->scale_ppm;
                }
            }
        }
    }

    // Built for every shift type, because several cases below need it as a part of their own
    // transformation. The cases that work from a grid alone let it go unused.
    std::unique_ptr<transformation_matrix> matrix;
    if (kind == 10) {
        matrix = std::make_unique<transformation_matrix>(t.x, t.y, t.z, rot.x, rot.y, rot.z, point.x, point.y, point.z,
                                                         r.scale_ppm, linear, angular, scale, position_vector, option);
    } else if (kind == 20) {
        matrix = std::make_unique<transformation_matrix_epoch>(mode, first_epoch, second_epoch, t, rot, r.scale_ppm,
                                                               rate_t, rate_r, rate_s, linear, angular, scale,
                                                               position_vector, option);
    } else if (kind == 30) {
        matrix = std::make_unique<transformation_matrix_epoch>(mode, first_epoch, second_epoch, t, rot, point,
                                                               r.scale_ppm, rate_t, rate_r, rate_s, linear, angular,
                                                               scale, position_vector, option);
    } else {
        matrix = std::make_unique<transformation_matrix>(t.x, t.y, t.z, rot.x, rot.y, rot.z, r.scale_ppm, linear,
                                                         angular, scale, position_vector, option);
    }
    const std::string grid_file = model ? model->grid_file : std::string();

    switch (shift_type) {
    case 1: {
        // Model ids 101 and 201 select variants 1 and 2; any other id gives 0.
        const std::int32_t variant = r.shift_model_id == 101 ? 1 : r.shift_model_id == 201 ? 2 : 0;
        const norway_offshore_transformation norway(variant);
        add_definition(*manager, name_a, name_b, &norway, model, true);
        return;
    }
    case 2: {
        // The definition has to start at the NAD27 side, so the names change places if the record
        // has them the other way round.
        if (holds_words(name_b, "NAD", "27")) std::swap(name_a, name_b);
        // A name for the NAD83 side is tried: "NAD83 (HARN)" becomes "NAD83", and "NAD83" becomes
        // "NAD83 (1986)". It is used only if the manager has that datum, otherwise the recorded
        // name stays.
        std::string candidate = name_b;
        if (string_contains(name_b, harn_suffix, true))
            candidate = without_harn(name_b);
        else if (string_contains(name_b, "NAD", true) || string_contains(name_b, "27", true))
            candidate = name_b + " (1986)";
        if (manager->find_datum(candidate) != nullptr) name_b = candidate;
        const auto nadcon = make_nadcon_transformation(grid_file);
        add_definition(*manager, name_a, name_b, nadcon.get(), model, true);
        return;
    }
    case 3: {
        // Finds the NAD83 side of the pair, looking at the target first. If neither name fits,
        // nothing is added.
        const std::string h = holds_words(name_b, "NAD", "83") ? name_b
                              : holds_words(name_a, "NAD", "83") ? name_a
                                                                 : std::string();
        const std::int32_t h_index = manager->find_datum_index(h);
        const geodetic_datum* h_datum = manager->get_datum(h_index);
        if (h.empty() || h_index < 0 || h_datum == nullptr) return;
        std::string base = h;
        if (string_contains(h, harn_suffix, true))
            base = without_harn(h);
        else if (string_contains(h, "NAD", true) || string_contains(h, "83", true))
            base = h + " (1986)";
        // The base, such as "NAD83 (1986)" for "NAD83", is created from the datum found if it is
        // missing. The copy is taken before add_datum changes the list that h_datum points into.
        if (manager->find_datum_excluding(base, h_index) == nullptr) {
            const geodetic_datum copy = *h_datum;
            manager->add_datum(geodetic_datum(base, copy.ellipsoid(), copy.meridian()));
        }
        const auto nadcon = make_nadcon_transformation(grid_file);
        // The grid joins the two datums of the record; the base datum only gets the link to WGS 84
        // below.
        add_definition(*manager, name_a, name_b, nadcon.get(), model, true);
        add_null_from_wgs84(*manager, base);
        return;
    }
    case 6:
    case 16: {
        // These grids are made from the manager's map projection, so build_projection has to come
        // first.
        const auto grid = shift_type == 6 ? make_ostn02_transformation(manager->get_map_projection())
                                          : make_ostn15_transformation(manager->get_map_projection());
        add_definition(*manager, name_a, name_b, grid.get(), model, true);
        return;
    }
    case 9: {
        // The matrix is lent here and stays owned by this function; the two datums are looked up
        // by name at this point and may be null.
        const auto grid = make_rdnaptrans_transformation(grid_file, matrix.get(), manager->find_datum(name_a),
                                                         manager->find_datum(name_b));
        add_definition(*manager, name_a, name_b, grid.get(), model, true);
        return;
    }
    case 11: {
        const geodetic_datum* a = manager->find_datum(name_a);
        const geodetic_datum* b = manager->find_datum(name_b);
        if (a == nullptr || b == nullptr) return;
        // Uses the two ellipsoids and the three shifts; rotations and scale of the record play no
        // part. No model authority is set for this type.
        const transformation_geographic molodensky(a->ellipsoid(), b->ellipsoid(), t.x, t.y, t.z, true, true);
        add_definition(*manager, name_a, name_b, &molodensky, model, false);
        return;
    }
    case 12: {
        const auto grid = make_ntv2_transformation(grid_file);
        add_definition(*manager, name_a, name_b, grid.get(), model, true);
        return;
    }
    case 7: {
        // The Irish grid polynomial runs from the TM65/TM75 side; the matrix turns with it.
        if (holds_words(name_b, "TM", "75") || holds_words(name_b, "TM", "65")) {
            std::swap(name_a, name_b);
            // Swapping the names alone would apply the parameters in the wrong direction.
            if (matrix) matrix->invert_parameters();
        }
        // The one case that gives the matrix away: `matrix` is null afterwards.
        const auto polynomial = transformation_polynomial::make_osi_osni_polynomial(std::move(matrix));
        add_definition(*manager, name_a, name_b, polynomial.get(), model, true);
        return;
    }
    case 19: {
        const auto pseudo_rd =
            make_pseudo_rd_transformation(matrix.get(), manager->find_datum(name_a), manager->find_datum(name_b));
        add_definition(*manager, name_a, name_b, pseudo_rd.get(), model, true);
        return;
    }
    default: break;
    }

    // The matrix rule: between the base names, an identity only where nothing joins them yet.
    const bool with_authority = shift_type == 4 || shift_type == 5 || shift_type == 8;
    // The bases serve only for the comparison below; the definition itself is added between the
    // recorded names.
    const std::string base_a = string_contains(name_a, harn_suffix, true) ? without_harn(name_a) : name_a;
    const std::string base_b = string_contains(name_b, harn_suffix, true) ? without_harn(name_b) : name_b;
    // "NAD83" and "NAD83 (HARN)" have the same base, so no matrix is put between them.
    if (base_a == base_b) return;
    // All seven parameters must be zero to rounding. Rates and epochs are not looked at.
    const bool identity = near_zero(t.x) && near_zero(t.y) && near_zero(t.z) && near_zero(rot.x) &&
                          near_zero(rot.y) && near_zero(rot.z) && near_zero(r.scale_ppm);
    // An all-zero matrix must not compete with a link that is there already, for instance one from
    // build_harn_datums. A matrix with real parameters is added in any case.
    if (identity && manager->find_transformation(name_a, name_b) != nullptr) return;
    add_definition(*manager, name_a, name_b, matrix.get(), model, with_authority);
}

void init(const record_index& index, coordinate_manager* manager, bool rebuild) {
    init(index, manager, rebuild, process_registries());
}

// Runs the builders in the order they depend on each other. Missing or empty registries are
// reported on the error stream but do not stop the work, since the parts that need no model can
// still be built.
void init(const record_index& index, coordinate_manager* manager, bool rebuild, const model_registries& registries) {
    if (registries.shifts == nullptr || registries.shifts->empty())
        std::cerr << "Orv::geo2::db::init" << ": Encountered empty shift_model_list object." << std::endl;
    if (registries.geoids == nullptr || registries.geoids->empty())
        std::cerr << "Orv::geo2::db::init" << ": Encountered empty geoid_model_list object." << std::endl;
    build_linear_unit(index, manager);
    build_angular_unit(index, manager);
    build_datums(index, manager, registries);
    build_projection(index, manager, registries);
    // Before the transformation, whose matrix rule checks for links that exist already and whose
    // NADCON case looks for base datums.
    build_harn_datums(index, manager, registries);
    build_transformation(index, manager, registries);
    if (manager != nullptr) {
        // The first vertical record counts. The component name is set only if a vertical datum
        // came out of it, so otherwise the manager's name for it is not touched.
        if (const auto first = first_record(index, key_vertical_datum)) {
            const auto record = payload_as<kdb_vertical_datum>(index, *first);
            if (const vertical_datum* vertical = build_vertical_datum(record.settings, manager, registries)) {
                std::string name = vertical->name();
                wkt::trim_right(name);
                manager->set_name(coordinate_manager::component_vertical, name);
            }
        }
    }
    // After the vertical datum, whose presence sets the grid's heights to 0, and after the
    // projection, whose name may go into the grid's.
    build_engineering_datum(index, manager);
    // Last, so that the manager is rebuilt from the complete set of parts.
    if (rebuild && manager != nullptr) manager->rebuild();
}

}  // namespace Orv::geo2::db
