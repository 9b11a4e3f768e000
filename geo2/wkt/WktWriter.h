#pragma once
// Writes geodesy objects as WKT: every element fills a wkt_object node, and
// its string twin renders that node on one line or indented.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/NamedItems.h"
#include "geo2/items/ParameterItem.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/operations/Vertex.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktSettings.h"

namespace Orv::geo2 {
class coordinate_manager;
class transform_manager;
class engineering_datum;
class fixed_vertical_offset;
class geodetic_datum;
class local_grid_base;
class projection;
class transformation_definition;
class vertical_datum;
class geoid_model;
class map_projection;
class shift_grid;
class transformation;
class transformation_grid;
class transformation_matrix;
class transformation_matrix_epoch;
class transformation_polynomial;
}

namespace Orv::geo2::wkt {

class precision;

// PARAMETER[name, value], the value formatted under the policy.
wkt_object make_parameter_node(const std::string& name, double value, const precision& policy);
// KEYWORD[name]: an element with its name and nothing else yet.
wkt_object make_named_node(std::string_view keyword, const std::string& name);
// Upper case in the classic locale, so that the text never depends on the
// process's locale.
std::string upper_classic(std::string s);
// AXIS[name, DIRECTION], the direction a bare word (UP, NORTH, ...).
void add_axis(const std::string& name, const std::string& direction, wkt_object& parent);

// Where METADATA's timestamp comes from: the time now and its calendar form
// in a time zone. Both can be fixed, so that a written text can be compared.
struct wkt_clock {
    std::function<std::time_t()> now;
    // False when the calendar time cannot be had in the zone.
    std::function<bool(std::time_t, std::tm&)> to_local;

    // The system clock and the process's local time zone.
    static wkt_clock system();
    // A fixed instant seen in a zone that many seconds east of UTC.
    static wkt_clock fixed(std::time_t now, std::int32_t utc_offset_seconds);
};

class wkt_writer {
public:
    // option 1: the extended form (SPHEROID in its own unit with a UNIT child,
    // PROJECTION_NAME, UNITs of projection parameters, FITTED_CS's DATUM).
    explicit wkt_writer(std::int32_t option) : option_(option) {}

    // What METADATA carries; callers may fill it before writing.
    wkt_settings settings;
    wkt_clock clock = wkt_clock::system();

    std::int32_t option() const { return option_; }
    // A negative level is ignored.
    void set_precision_level(std::int32_t level) {
        if (level >= 0) precision_level_ = level;
    }
    std::int32_t precision_level() const { return precision_level_; }
    void set_indent(bool indent) { indent_ = indent; }
    bool indent() const { return indent_; }
    void reset_format() {
        precision_level_ = 3;
        indent_ = false;
    }

    // decimals >= 0: fixed; otherwise balanced with the precision level.
    std::string format_number(double x, int decimals) const;
    // The number the text begins with (0 without one), balanced again.
    std::string reformat_number(const std::string& text) const;
    static unit_of_measure resolve_unit(const unit_of_measure& unit, std::int32_t type) {
        return unit_of_measure::resolve(unit, type);
    }

    // False, with the node cleared, when there is nothing to write.
    bool write_authority(const authority& a, wkt_object& node) const;
    bool write_unit(const unit_of_measure& unit, wkt_object& node) const;
    bool write_ellipsoid(const datum_ellipsoid& e, wkt_object& node) const;
    // The longitude in degrees whatever the unit given.
    bool write_prime_meridian(const datum_meridian& meridian, const unit_of_measure& angular_unit,
                              wkt_object& node) const;

    std::string authority_wkt(const authority& a) const;
    std::string unit_wkt(const unit_of_measure& unit) const;
    std::string ellipsoid_wkt(const datum_ellipsoid& e) const;
    std::string prime_meridian_wkt(const datum_meridian& meridian, const unit_of_measure& angular_unit) const;

    void add_authority(const authority& a, wkt_object& parent) const;
    // The authority when it is written, else the fallback.
    void add_authority_or(const authority& a, const authority& fallback, wkt_object& parent) const;
    void add_unit(const unit_of_measure& unit, wkt_object& parent) const;
    void add_string_parameter(const std::string& name, const std::string& text, wkt_object& parent) const;
    void add_number_parameter(const std::string& name, double value, wkt_object& parent) const;

    // PARAMETER[name, value, UNIT[...]], the value to 0.1 mm in the unit.
    void add_unit_parameter(const std::string& name, double value, const unit_of_measure& unit,
                            wkt_object& parent) const;
    // AREA[name, BBOX[west, east, south, north], AUTHORITY]; false for an
    // inverted box.
    bool write_area(const degree_area& area, wkt_object& node) const;
    // False for version 0. An empty timestamp is the local time now; throws
    // std::runtime_error when the clock cannot be read as local time.
    bool write_metadata(const wkt_settings& settings, wkt_object& node) const;
    std::string metadata_wkt(const wkt_settings& settings) const;
    std::string area_wkt(const degree_area& area) const;

    // PARAMETER[name, value, UNIT[...]] with three more digits than
    // add_unit_parameter: rates are small numbers per year.
    void add_rate_parameter(const std::string& name, double value, const unit_of_measure& unit,
                            wkt_object& parent) const;
    // As add_unit_parameter, the UNIT written only in the extended form.
    void add_parameter_with_optional_unit(const std::string& name, double value, const unit_of_measure& unit,
                                          wkt_object& parent) const;

    // PARAMETER[name, UNIT[...]]; the UNIT left out when it is not written.
    void add_unit_only_parameter(const std::string& name, const unit_of_measure& unit, wkt_object& parent) const;
    // PARAMETER["transformation_accuracy", value, UNIT[...]]; nothing for a
    // negative value.
    void add_accuracy_parameter(double value, const unit_of_measure& unit, wkt_object& parent) const;
    // PARAM_MT "Height_Correction_Model" for kind 12, else
    // "Geoid_Height_Model", with the grid's PARAMETERs; false, the node
    // cleared, for a model without its geoid.
    bool write_geoid_model(const geoid_model& model, wkt_object& node) const;
    std::string geoid_model_wkt(const geoid_model& model) const;

    // ---- transformations (WktTransformationWriter.cpp) -----------------------
    // By transformation class; as_towgs84 writes a Helmert as TOWGS84 in the
    // Position Vector convention. A time-dependent Helmert sets the epoch and
    // the name of settings for the METADATA written after it.
    bool write_transformation(const transformation* t, bool as_towgs84, wkt_object& node);
    std::string transformation_wkt(const transformation* t, bool as_towgs84);
    // embedded: the parameters only, added to a node that another element
    // names; stand-alone: a PARAM_MT named by the stored method or the values.
    bool write_helmert(const transformation_matrix* m, wkt_object& node, bool embedded) const;
    std::string helmert_wkt(const transformation_matrix* m) const;
    bool write_time_dependent_helmert(const transformation_matrix_epoch* m, wkt_object& node);
    bool write_seven_parameter_helmert(const transformation_matrix* m, wkt_object& node) const;
    // Adds the offsets, factors, "dim" and the A then B coefficient tables.
    bool write_polynomial_coefficients(const transformation_polynomial* p, wkt_object& node) const;
    std::string polynomial_wkt(const transformation_polynomial* p) const;
    bool write_grid_transformation(const transformation_grid* g, wkt_object& node) const;
    bool write_nadcon(const transformation_grid* g, wkt_object& node) const;
    bool write_ntv2(const transformation_grid* g, wkt_object& node) const;
    bool write_grid_shift(const shift_grid* s, wkt_object& node) const;
    std::string grid_shift_wkt(const shift_grid* s) const;

    // ---- map projections (WktProjectionWriter.cpp) ---------------------------
    // PROJECTION_NAME (option 1) and PROJECTION when with_method, then one
    // PARAMETER per set parameter, added to the node, whose keyword stays.
    bool write_projection(const map_projection& p, wkt_object& node, bool with_method) const;
    std::string projection_wkt(const map_projection& p, bool with_method) const;
    // value is the stored one (radians, metres, unity); false when the id
    // is not written for this projection.
    bool write_projection_parameter(const map_projection& p, std::int32_t id, double value, wkt_object& node) const;
    std::string projection_parameter_wkt(const map_projection& p, std::int32_t id, double value) const;

    // ---- coordinate managers and CRSs (WktCrsWriter.cpp) ---------------------
    // Prepares the manager when it is not yet. The node becomes a list of
    // CRSs, TRANSFORMs and METADATA, or, with to_wgs84 and a transformation
    // from the current datum to WGS 84, the current CRS with that
    // transformation inside its DATUM. Generated projection, compound and
    // engineering names are stored back into the manager.
    bool write_manager(coordinate_manager& manager, wkt_object& node, bool to_wgs84);
    std::string manager_wkt(coordinate_manager& manager, bool to_wgs84);
    // The first manager of the list, without the WGS 84 form.
    bool write_first_manager(transform_manager& managers, wkt_object& node);
    std::string first_manager_wkt(transform_manager& managers);
    // The datum's CRS: projected or geographic, compound with its vertical
    // datum, wrapped in the engineering FITTED_CS unless skip_engineering.
    bool write_datum_crs(coordinate_manager& manager, const geodetic_datum& datum, const transformation* t,
                         wkt_object& node, bool skip_engineering);
    std::string datum_crs_wkt(coordinate_manager& manager, const geodetic_datum& datum, const transformation* t,
                              bool skip_engineering);
    // By the CRS kind flags (4 projected, 2 geographic) asked for.
    bool write_crs_for_datum(coordinate_manager& manager, const std::string& datum_name, std::uint16_t kind_flags,
                             wkt_object& node);
    std::string crs_for_datum_wkt(coordinate_manager& manager, const std::string& datum_name,
                                  std::uint16_t kind_flags);
    // full: with DATUM, PRIMEM and UNIT; the AUTHORITY always.
    bool write_geographic_crs(const geodetic_datum& datum, const transformation* t, wkt_object& node, bool full);
    std::string geographic_crs_wkt(const geodetic_datum& datum, const transformation* t, bool full);
    // A given transformation goes inside as TOWGS84 (or its own element).
    bool write_datum(const geodetic_datum& datum, const transformation* t, wkt_object& node);
    std::string datum_wkt(const geodetic_datum& datum, const transformation* t);
    // False without a map projection.
    bool write_projected_crs(coordinate_manager& manager, const projection& p, const geodetic_datum& datum,
                             const transformation* t, wkt_object& node, bool full);
    std::string projected_crs_wkt(coordinate_manager& manager, const projection& p, const geodetic_datum& datum,
                                  const transformation* t, bool full);
    // The axis points down when the datum name holds "depth" (case-sensitive).
    bool write_vertical_crs(const vertical_datum& datum, wkt_object& node, bool full) const;
    std::string vertical_crs_wkt(const vertical_datum& datum, bool full) const;
    bool write_projected_compound_crs(coordinate_manager& manager, const vertical_datum& vertical, const projection& p,
                                      const geodetic_datum& datum, const transformation* t, wkt_object& node);
    bool write_geographic_compound_crs(coordinate_manager& manager, const vertical_datum& vertical,
                                       const geodetic_datum& datum, const transformation* t, wkt_object& node);
    std::string projected_compound_crs_wkt(coordinate_manager& manager, const vertical_datum& vertical,
                                           const projection& p, const geodetic_datum& datum, const transformation* t);
    std::string geographic_compound_crs_wkt(coordinate_manager& manager, const vertical_datum& vertical,
                                            const geodetic_datum& datum, const transformation* t);

    // ---- engineering, vertical datums, definitions (WktDatumWriter.cpp) -------
    // FITTED_CS around the base CRS node; a generated "Local Grid " name is
    // stored back into the manager.
    bool write_engineering_crs(coordinate_manager& manager, const engineering_datum& datum,
                               const wkt_object& base_crs, wkt_object& node);
    // Eight hexadecimal digits of the local grid as written; empty without one.
    std::string local_grid_signature(const engineering_datum& datum) const;
    // Methods 1 (one point) and 2 (two points); the node unchanged otherwise.
    bool write_local_grid(const local_grid_base& grid, wkt_object& node) const;
    std::string local_grid_wkt(const local_grid_base& grid) const;
    // PARAMETERs "x_suffix", "y_suffix" and, with_z, "z_suffix".
    void add_coordinates(const std::string& suffix, const vertex<double>& v, bool with_z, wkt_object& parent) const;
    // TRANSFORM of the datum's height models, the CRS of the models' datum
    // and the VERT_CS; false for a model of an unknown kind.
    bool write_vertical_datum(const vertical_datum& datum, coordinate_manager& manager, wkt_object& node);
    std::string vertical_datum_wkt(const vertical_datum& datum, coordinate_manager& manager);
    // AUTHORITY["EPSG", "9616"] when the offset has no method authority.
    bool write_vertical_offset_model(const fixed_vertical_offset& offset, wkt_object& node) const;
    std::string vertical_offset_model_wkt(const fixed_vertical_offset& offset) const;
    // TRANSFORM of the two datums' GEOGCS and the transformation; false when
    // either datum is not in the manager.
    bool write_transformation_definition(coordinate_manager& manager, const transformation_definition& definition,
                                         wkt_object& node);
    std::string transformation_definition_wkt(coordinate_manager& manager,
                                              const transformation_definition& definition);

private:
    std::string render(bool written, const wkt_object& node) const {
        return written ? node.to_string(indent_) : std::string();
    }

    std::int32_t precision_level_ = 3;
    bool indent_ = false;
    std::int32_t option_;
};

// The grid file format name of the shift's format index ("ntv2", "nadcon",
// ...), empty for an index outside the table.
std::string shift_format_name(const shift_grid& s);
// A copy of unit when its factor exceeds 1.5696105811844188e-11 and it has a
// name, else of fallback.
unit_of_measure usable_unit_or(const unit_of_measure& unit, const unit_of_measure& fallback);
// The projection's stored method name, else the name its class answers.
std::string projection_method_name(const map_projection& p);

// (id, text) of every set parameter, in id order.
template <class E>
std::vector<std::pair<std::int32_t, std::string>> collect_set_parameters(const parameter_item<E>& parameters) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (std::int32_t id = 0; id < parameters.count(); ++id)
        if (parameters.is_set(E{id})) out.emplace_back(id, parameters.text(E{id}));
    return out;
}
// (id, value) of the set parameters that have a kind; true when any.
bool collect_parameter_values(const map_projection& p, std::vector<std::pair<std::int32_t, double>>& out);
// The set parameters' texts, id 0 left out when asked; true when any.
bool collect_parameter_texts(const map_projection& p, bool skip_id_0,
                             std::vector<std::pair<std::int32_t, std::string>>& out);

}  // namespace Orv::geo2::wkt
