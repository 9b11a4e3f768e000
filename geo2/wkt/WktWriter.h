#pragma once
// Writes geodesy objects as WKT: every element fills a wkt_object node, and
// its string twin renders that node on one line or indented.

#include <cstdint>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/NamedItems.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktSettings.h"

namespace Orv::geo2 {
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

class wkt_writer {
public:
    // option 1: the extended form (SPHEROID in its own unit with a UNIT child).
    explicit wkt_writer(std::int32_t option) : option_(option) {}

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

    // FRAME-STANDIN: until the writer frame lands.
    wkt_settings settings;
    void add_rate_parameter(const std::string& name, double value, const unit_of_measure& unit,
                            wkt_object& parent) const;
    void add_parameter_with_optional_unit(const std::string& name, double value, const unit_of_measure& unit,
                                          wkt_object& parent) const;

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

private:
    std::string render(bool written, const wkt_object& node) const {
        return written ? node.to_string(indent_) : std::string();
    }

    std::int32_t precision_level_ = 3;
    bool indent_ = false;
    std::int32_t option_;
};

class precision;
wkt_object make_parameter_node(const std::string& name, double value, const precision& policy);  // FRAME-STANDIN

// The grid file format name of the shift's format index ("ntv2", "nadcon",
// ...), empty for an index outside the table.
std::string shift_format_name(const shift_grid& s);
// A copy of unit when its factor exceeds 1.5696105811844188e-11 and it has a
// name, else of fallback.
unit_of_measure usable_unit_or(const unit_of_measure& unit, const unit_of_measure& fallback);

}  // namespace Orv::geo2::wkt
