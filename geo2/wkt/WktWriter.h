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

private:
    std::string render(bool written, const wkt_object& node) const {
        return written ? node.to_string(indent_) : std::string();
    }

    std::int32_t precision_level_ = 3;
    bool indent_ = false;
    std::int32_t option_;
};

}  // namespace Orv::geo2::wkt
