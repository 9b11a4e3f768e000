#pragma once
// The reader of geodesy objects from WKT: its message text, the metadata of
// the last text read, and the node readers its builders share. Builders
// append fixed messages to `message` and return false; bad data never
// throws.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/grids/ShiftGrid.h"
#include "geo2/items/AreaItem.h"
#include "geo2/items/NamedItems.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/items/UnitItems.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktParameter.h"
#include "geo2/wkt/WktPredicates.h"
#include "geo2/wkt/WktUnits.h"
#include "geo2/wkt/reader/WktSettings.h"

namespace Orv::geo2 {
class coordinate_manager;
class datum_ellipsoid;
class geoid;
class map_projection;
class transformation_matrix;
class transformation_matrix_epoch;
class transformation_polynomial;
class vertical_datum;
class transformation;
class geodetic_datum;
class local_grid_base;
}  // namespace Orv::geo2

namespace Orv::geo2 {
class transform_manager;
class transformation_definition;
}  // namespace Orv::geo2

namespace Orv::geo2::wkt {

struct matrix_parameters;
struct polynomial_parameters;

class wkt_reader {
public:
    wkt_reader() = default;

    // Appends the message without separator; false, for `return add_error_message(...)`.
    bool add_error_message(std::string text) { return Orv::geo2::wkt::add_error_message(message, std::move(text)); }
    // A TOWGS84 of the geographic CRS that leads nowhere here: named in the
    // message unless it is all zero.
    void note_unused_towgs84(const transformation* to_wgs84, const std::string& crs_name);

    // Not PRIMEM, or fewer than two values: a message and false, the meridian
    // unchanged. The longitude is read in degrees whatever the angular unit,
    // which only becomes the meridian's unit.
    bool read_prime_meridian(const const_wkt_object_interface& node, datum_meridian& meridian,
                             const unit_of_measure& angular_unit);

    // ---- projection, vertical CS, geoid and vertical model builders ----------
    // The projection of a PROJCS from its children; null when none could be made.
    std::unique_ptr<map_projection> read_map_projection(const std::vector<wkt_object>& children,
                                                        const datum_ellipsoid& ellipsoid,
                                                        const unit_of_measure& angular_unit);
    // The factory's projection named after the method, with the three units;
    // a message when there is none. The hint reads a spherical Mercator shape
    // as the web pseudo-Mercator.
    std::unique_ptr<map_projection> make_map_projection(const datum_ellipsoid& ellipsoid,
                                                        const std::string& method_name,
                                                        const wkt_parameter_list& parameters,
                                                        const unit_of_measure& angular_unit,
                                                        const unit_of_measure& linear_unit,
                                                        const unit_of_measure& scale_unit,
                                                        bool web_mercator_hint = false);
    // VERT_CS into the vertical datum (not unwrapped).
    bool read_vertical_cs(const wkt_object& node, vertical_datum& datum);
    // A geoid PARAM_MT: the geoid (none on failure), the model kind (11 or 12)
    // and the model datum name it names.
    void read_geoid(const wkt_object& node, std::unique_ptr<geoid>& slot, std::int32_t& kind,
                    std::string& model_datum_name);
    // A vertical offset or geoid PARAM_MT added to the vertical datum.
    bool read_vertical_model(const wkt_object& node, const std::string& default_datum_name,
                             std::int32_t default_datum_index, vertical_datum& datum, coordinate_manager& manager);

    // The first text whose (unwrapped) node has the keyword and an AUTHORITY
    // child of exactly that name and code; names compare case-sensitively.
    bool find_authorized_definition(std::string_view keyword, const std::string& authority_name,
                                    std::int32_t authority_code, const std::vector<std::string>& texts,
                                    wkt_object& out);

    // Helmert transformations (MatrixBuilders.cpp). TOWGS84 of exactly seven
    // values, a position vector in metres, arc-seconds and ppm.
    bool read_towgs84(const const_wkt_object_interface& node, std::unique_ptr<transformation_matrix>& out);
    // Method "geocentric_translation", "helmert", "coordinate_frame",
    // "position_vector" or one of the three "molodensky_badekas" names;
    // null on failure.
    std::unique_ptr<transformation_matrix> read_parameterized_transformation(const const_wkt_object_interface& node,
                                                                             const std::string& method);
    std::unique_ptr<transformation_matrix> build_parameterized_transformation(const wkt_parameter_list& parameters,
                                                                              const std::string& method);
    bool read_time_dependent_transformation(const const_wkt_object_interface& node,
                                            std::unique_ptr<transformation_matrix_epoch>& out,
                                            const std::string& method);
    bool read_time_specific_transformation(const const_wkt_object_interface& node,
                                           std::unique_ptr<transformation_matrix_epoch>& out,
                                           const std::string& method);
    bool build_time_dependent_transformation(const wkt_parameter_list& parameters,
                                             std::unique_ptr<transformation_matrix_epoch>& out,
                                             const std::string& method);
    bool build_time_specific_transformation(const wkt_parameter_list& parameters,
                                            std::unique_ptr<transformation_matrix_epoch>& out,
                                            const std::string& method);
    // One parameter into the set; true when it was taken.
    bool read_matrix_value(const wkt_parameter& parameter, matrix_parameters& set);
    bool read_matrix_rate(const wkt_parameter& parameter, matrix_parameters& set);
    bool read_matrix_epoch(const wkt_parameter& parameter, matrix_parameters& set);

    // Polynomial transformations (PolynomialBuilder.cpp); the definition's
    // authority tells the OSi/OSNI variant.
    bool read_polynomial_transformation(const const_wkt_object_interface& node,
                                        std::unique_ptr<transformation_polynomial>& out,
                                        const authority& definition_authority);
    void read_polynomial_value(const wkt_parameter& parameter, polynomial_parameters& set);
    // False when the coefficient has no entry in the table (reported).
    bool read_polynomial_coefficient(const wkt_parameter& parameter, std::int32_t dimension,
                                     std::vector<double>& table);

    // Grid shifts (GridShiftBuilders.cpp). NADCON and NTv2 PARAM_MT parameters
    // into a grid transformation with its Helmert part; the definition's
    // authority tells the NTv2 variant.
    bool read_nadcon_shift(const wkt_parameter_list& parameters, std::unique_ptr<transformation>& out,
                           const authority& definition_authority);
    bool read_ntv2_shift(const wkt_parameter_list& parameters, std::unique_ptr<transformation>& out,
                         const authority& definition_authority);
    // The first horizontal offset PARAM_MT among the children, read into the
    // shift; present tells whether there was one.
    bool read_correction_grid_shift(const std::vector<wkt_object>& children, shift_grid& shift, bool& present);
    // A horizontal offset PARAM_MT into the shift; on failure the shift is untouched.
    bool read_grid_shift(const const_wkt_object_interface& node, shift_grid& shift);
    // CONCAT_MT of a projection, a grid shift and the inverse projection.
    bool read_grid_transformation(const const_wkt_object_interface& node, std::unique_ptr<transformation>& out);

    // Datums, ellipsoids, prime meridians and engineering grids (DatumBuilders.cpp).
    bool read_geographic_datum(const const_wkt_object_interface& node, geodetic_datum& datum,
                               unit_of_measure& angular_unit, std::unique_ptr<transformation>& slot);
    bool read_datum(const const_wkt_object_interface& node, geodetic_datum& datum,
                    std::unique_ptr<transformation>& slot);
    bool read_spheroid(const const_wkt_object_interface& node, datum_ellipsoid& ellipsoid);
    bool read_engineering_grid(const const_wkt_object_interface& node, local_grid_base& grid);
    bool read_authorized_spheroid(const std::vector<std::string>& texts, const std::string& authority_name,
                                  std::int32_t authority_code, datum_ellipsoid& ellipsoid);
    bool read_authorized_prime_meridian(const std::vector<std::string>& texts, const std::string& authority_name,
                                        std::int32_t authority_code, datum_meridian& meridian);

    // ---- transformation definitions (TransformationBuilders.cpp) -------------
    // A TRANSFORM of two GEOGCS (source, then target) and its PARAM_MT or
    // CONCAT_MT children; the datums go to the manager, when there is one,
    // only once both were found and every child was built.
    bool read_transformation_definition(const const_wkt_object_interface& node, transformation_definition& definition,
                                        coordinate_manager* manager);
    // One PARAM_MT by its lower-cased method name or EPSG method code; out is
    // replaced only by a transformation that was built.
    bool read_transformation(const const_wkt_object_interface& node, std::unique_ptr<transformation>& out,
                             const geodetic_datum& source, const geodetic_datum& target,
                             const authority& definition_authority);

    // ---- the entry and the CRS builders (CrsBuilders.cpp) --------------------
    // The anonymous root of a parsed text: every CRS, TRANSFORM and METADATA
    // child into the manager. Clears message first.
    bool read_coordinate_manager(const wkt_object& root, coordinate_manager& manager, bool rebuild);
    bool read_coordinate_manager(const std::string& text, coordinate_manager& manager, bool rebuild);
    // A fresh manager read from the root, appended when it succeeds; a root
    // with a keyword gives false and no message.
    bool append_coordinate_manager(const wkt_object& root, transform_manager& list, bool rebuild);
    bool append_coordinate_manager(const std::string& text, transform_manager& list, bool rebuild);
    // The first METADATA, depth-first; false, the settings unchanged, when none.
    bool read_metadata(const wkt_object& root, wkt_settings& out);
    bool read_metadata(const std::string& text, wkt_settings& out);
    // The geographic CRS name is the one of the last GEOGCS read in this
    // entry call: a PROJCS without its own GEOGCS takes its datum.
    bool read_fitted_cs(const wkt_object& node, std::string& geographic_crs_name, coordinate_manager& manager);
    bool read_compound_cs(const wkt_object& node, std::string& geographic_crs_name, coordinate_manager& manager);
    bool read_compound_cs(const std::string& text, std::string& geographic_crs_name, coordinate_manager& manager);
    bool read_projected_cs(const wkt_object& node, std::string& geographic_crs_name, coordinate_manager& manager);
    bool read_projected_cs(const std::string& text, std::string& geographic_crs_name, coordinate_manager& manager);
    bool read_geographic_cs(const wkt_object& node, std::string& geographic_crs_name, unit_of_measure& angular_unit,
                            coordinate_manager& manager);
    // A TRANSFORM of height models (and the VERT_CS they lead to) into the datum.
    bool read_vertical_transformation(const wkt_object& node, vertical_datum& datum, coordinate_manager& manager);
    bool read_vertical_transformation(const std::string& text, vertical_datum& datum, coordinate_manager& manager);
    bool add_vertical_cs(const wkt_object& node, const std::string& geographic_crs_name, coordinate_manager& manager);
    bool add_vertical_cs(const std::string& text, const std::string& geographic_crs_name,
                         coordinate_manager& manager);

    std::string message;
    wkt_settings settings;
    bool skip_metadata = false;

private:
    // The entry over the root; a root not const is the caller's to give up:
    // each top-level node is freed once read.
    template <class Root>
    bool read_root(Root& root, coordinate_manager& manager, bool rebuild);
};

// The node's first value as the item's name; false when it has none.
bool read_node_name(const const_wkt_object_interface& node, named_item& item);
// The node's first AUTHORITY child, when it reads, as the item's authority.
bool read_node_authority(const const_wkt_object_interface& node, authorized_item& item);

// AREA with a BBOX child (west, east, south, north in degrees): name and
// bounds, the authority cleared, then the first AUTHORITY below the AREA
// when it reads. False, the area unchanged, for any other node.
bool read_area_of_use(const const_wkt_object_interface& node, degree_area& area);

// The first node of the list that is UNIT (the list's order), when it reads.
template <class Nodes>
bool read_first_unit(const Nodes& nodes, unit_item& item);
// The first AREA node of the list, when it reads, in radians.
template <class Nodes>
bool read_first_area(const Nodes& nodes, area_item& item);
// The first AUTHORITY node of the list; only that one is tried.
template <class Nodes>
bool wkt_read_authority(const Nodes& nodes, authority& out);
// The index of the first node at or after start that has the keyword; -1 when none.
template <class Nodes>
int find_child_index(std::string_view keyword, const Nodes& nodes, int start);

// The text, its leading white space removed, begins with the key (case-sensitive).
bool text_begins_with(const std::string& text, const std::string& key);
// The text, its leading white space removed, equals the key under the filters.
bool text_equals_filtered(const std::string& text, const std::string& key, bool ignore_spaces,
                          bool ignore_punctuation, bool ignore_case);

// The kinds of PARAM_MT node, by name.
bool is_projection_name(const std::string& name);
bool is_vertical_offset_model_name(const std::string& name);
bool is_geoid_model_name(const std::string& name);
bool is_horizontal_offset_model_name(const std::string& name);

std::unique_ptr<shift_grid> make_shift_grid();

// The grid model parameter id of a WKT parameter name (exact); -1 for any other.
std::int32_t grid_model_parameter_id(const std::string& name);
// PROJCS children that name the spherical web Mercator: an AUTHORITY of
// EPSG 3857, 3785 or 900913 or ESRI 102100 or 102113, or a PROJ4 EXTENSION
// of "+proj=merc" with equal "+a" and "+b".
bool has_web_mercator_hint(const std::vector<wkt_object>& children);

// ---- templates -------------------------------------------------------------

namespace detail {
bool read_unit_into(const const_wkt_object_interface& node, unit_item& item);
bool read_area_into(const const_wkt_object_interface& node, area_item& item);
}  // namespace detail

template <class Nodes>
bool read_first_unit(const Nodes& nodes, unit_item& item) {
    for (const auto& node : nodes)
        if (node.keyword_is("UNIT")) return detail::read_unit_into(node, item);
    return false;
}

template <class Nodes>
bool read_first_area(const Nodes& nodes, area_item& item) {
    for (const auto& node : nodes)
        if (node.keyword_is("AREA")) return detail::read_area_into(node, item);
    return false;
}

template <class Nodes>
bool wkt_read_authority(const Nodes& nodes, authority& out) {
    for (const auto& node : nodes)
        if (node.keyword_is("AUTHORITY")) return wkt_read_authority_node(node, out);
    return false;
}

template <class Nodes>
int find_child_index(std::string_view keyword, const Nodes& nodes, int start) {
    int index = 0;
    for (const auto& node : nodes) {
        if (index >= start && node.keyword_is(keyword)) return index;
        ++index;
    }
    return -1;
}

}  // namespace Orv::geo2::wkt
