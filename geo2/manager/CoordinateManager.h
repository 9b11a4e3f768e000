#pragma once
// One complete coordinate reference system: its geodetic datums (a datum's
// position is its index; -1 means none), the transformations between them,
// its projection, engineering datum and vertical datums, and its units.
// This holds and names the parts; the operations and paths that convert
// between them are built on top of it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "geo2/datums/EngineeringDatum.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/ErrorPolicy.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/items/NamedItems.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/manager/OperationOwner.h"
#include "geo2/operations/OperationSequence.h"
#include "geo2/operations/PositionItem.h"
#include "geo2/operations/Transformation.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/projections/Geodesic.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ModelFileList.h"

namespace Orv::geo2 {

// A conversion prepared once for many points: both positions carry the
// datum index and the kind in internal units, the unit bits the caller's.
struct conversion_request {
    position_item source;
    position_item target;
    std::uint16_t source_units = 0;
    std::uint16_t target_units = 0;
};

class coordinate_manager : public authorized_alias_item, public operation_owner {
public:
    // Component codes of the name and authority calls.
    enum : std::int32_t {
        component_datum = 2,
        component_projection = 4,
        component_engineering = 8,
        component_horizontal = 12,
        component_vertical = 32,
        component_system = 255
    };

    coordinate_manager();
    // The identity, units, current datum and horizontal system items, the
    // link mode and the policies, then copy_contents: indices start afresh.
    coordinate_manager(const coordinate_manager& other);
    // clear, the same members as the copy, then copy_contents.
    coordinate_manager& operator=(const coordinate_manager& other);
    // As the copy: a built manager's operations point at their owner and its
    // lists at its members' operations, which a member-wise move would leave
    // with the old object. The result is built again on use.
    coordinate_manager(coordinate_manager&& other) : coordinate_manager(static_cast<const coordinate_manager&>(other)) {}
    // Takes the source's contents with their operations and lists, the
    // target's own destroyed first; every operation taken then names the
    // target as its owner, as the source may go first. The source is left
    // empty but valid. A self-move changes nothing.
    coordinate_manager& operator=(coordinate_manager&& other);
    ~coordinate_manager() override = default;

    // Chosen by the kind-word bits 0x8000 and 0x800.
    unit_of_measure linear_unit{1.0, 0};
    unit_of_measure angular_unit{1.0, 0};
    // The linear unit resolved as a length: the predefined unit of its
    // factor when it has no authority.
    unit_of_measure resolved_linear_unit() const { return unit_of_measure::resolve(linear_unit, 1); }

    // ---- names and authorities by component code -----------------------------
    // Code 2 renames the current datum (or, with none, selects the datum of
    // that name); 4, 8, 12, 32 and 255 name that component; others nothing.
    void set_name(std::int32_t code, const std::string& name);
    // With the fallback an empty name is taken from the part behind it.
    std::string get_name(std::int32_t code, bool allow_fallback) const;
    void set_authority(std::int32_t code, const geo2::authority& a);
    void set_authority(std::int32_t code, const std::string& name, std::int32_t authority_code);
    void set_authority(std::int32_t code, const std::string& name, const std::string& authority_code);
    using authorized_item::set_authority;
    // An empty authority (code -1) for an unlisted code.
    geo2::authority get_authority(std::int32_t code, bool allow_fallback) const;
    // The same through out-arguments; false when the authority is not valid.
    bool get_authority(std::int32_t code, bool allow_fallback, std::string& name, std::int32_t& authority_code) const;
    bool get_authority(std::int32_t code, bool allow_fallback, std::string& name, std::string& authority_code) const;

    // ---- kind words and units -------------------------------------------------
    // Projected 0x1004 or geographic 0x102 in internal units, 0x8004 or
    // 0x802 in the manager's units; plus 8 with a local grid and 0x20 with
    // vertical datums.
    std::uint16_t crs_kind_flags(bool internal_units = true) const;
    // The height and engineering bits the datum can serve.
    std::uint16_t adjust_kind(std::int32_t datum_index, std::uint16_t kind) const;
    static std::uint16_t kind_unit_bits(std::uint16_t kind) { return kind & 0xFF00; }
    // The same kind in radians or metres.
    static std::uint16_t internal_unit_kind(std::uint16_t kind);
    double linear_unit_factor(std::uint16_t kind) const;
    double angular_unit_factor(std::uint16_t kind) const;
    double degrees_per_angular_unit(std::uint16_t kind) const;
    // The point in place into radians and metres; the internal kind.
    std::uint16_t to_internal_units(std::uint16_t kind, vertex<double>& point) const;
    // Back into the units of kind.
    void from_internal_units(std::uint16_t kind, vertex<double>& point) const;
    // An undefined linear unit takes the map projection's when that has an authority.
    void adopt_linear_unit();

    // ---- datum registry ---------------------------------------------------------
    // The new index; -1, nothing added, when a datum of that name exists (ignoring case).
    std::int32_t add_datum(const geodetic_datum& datum);
    // The same, taking the datum over (left as it was when nothing is added).
    std::int32_t add_datum(geodetic_datum&& datum);
    // The datum read in place at the end of the list, so that reading a
    // catalogue neither moves nor copies each one: fill(geodetic_datum&)
    // answers whether it read. Kept as add_datum keeps one: the new index;
    // -1, nothing kept, when fill fails or throws or a datum of that name
    // exists. A datum not kept leaves the list as it was, its storage too,
    // so that what callers hold of it stays valid.
    template <class Fill>
    std::int32_t add_datum_in_place(Fill&& fill);
    // Its index once current; -1 for an unnamed datum.
    std::int32_t add_datum_as_current(const geodetic_datum& datum);
    // Its index once secondary; -1 when it resolves to none or to the current one.
    std::int32_t add_datum_as_secondary(const geodetic_datum& datum);
    // Room for this many more datums and links, so that reading a
    // catalogue does not move the lists again and again.
    void reserve_more(std::size_t count);
    std::int32_t datum_count() const { return static_cast<std::int32_t>(datums_.size()); }
    const std::vector<geodetic_datum>& datums() const { return datums_; }
    // Ignoring case: the first index, -1 when none; excluded (0 or more) is skipped.
    std::int32_t find_datum_index(const std::string& name) const;
    std::int32_t find_datum_index_excluding(const std::string& name, std::int32_t excluded) const;
    // Ignoring case; the current datum is tried first.
    const geodetic_datum* find_datum(const std::string& name) const;
    geodetic_datum* find_datum(const std::string& name);
    const geodetic_datum* find_datum_excluding(const std::string& name, std::int32_t excluded) const;
    // The datum or ellipsoid name holds every word; no words match the first entry.
    std::int32_t find_datum_index_by_words(const StringList& words) const;
    std::int32_t find_datum_index_by_words_excluding(const StringList& words, std::int32_t excluded) const;
    // The datum name holds every word; the current datum first.
    const geodetic_datum* find_datum_by_words(const StringList& words) const;
    const geodetic_datum* find_datum_by_words_excluding(const StringList& words, std::int32_t excluded) const;
    std::int32_t count_datums_with_words(const StringList& words) const;
    // Same ellipsoid and prime meridian; the current datum first.
    const geodetic_datum* find_datum_with_same_definition(const geodetic_datum& datum) const;
    // Match modes 4 (words and ellipsoid) then 3 (ellipsoid) at 0.001, or the
    // caller's modes; the current datum first in each mode.
    const geodetic_datum* find_matching_datum(const StringList& words, const geodetic_datum& datum) const;
    const geodetic_datum* find_matching_datum(const StringList& words, const geodetic_datum& datum,
                                              const std::vector<std::int32_t>& modes) const;
    // The exact name, else the first datum whose name or ellipsoid name holds
    // every word of it, else the current datum (possibly -1).
    std::int32_t datum_index(const std::string& name) const;
    // A valid index stays; -1 and above give the current index; below -1 by name.
    std::int32_t resolve_datum_index(std::int32_t code) const;
    // Null for -1 and out of range; below -1 by datum_name.
    const geodetic_datum* get_datum(std::int32_t code) const;
    geodetic_datum* get_datum(std::int32_t code);
    // "??" for an index out of range; negative codes name the datum of the
    // default definition.
    std::string datum_name(std::int32_t code) const;
    // The entry and every reference to its old name take the new one; its
    // index, -1 when nothing was renamed.
    std::int32_t rename_datum(geodetic_datum* entry, const std::string& new_name);
    std::int32_t rename_datum(const std::string& old_name, const std::string& new_name);
    // The entry takes the datum's values and name; the references follow.
    std::int32_t set_datum(std::int32_t code, const geodetic_datum& datum);
    // -1 when no datum has that name (ignoring case).
    std::int32_t set_datum(const std::string& name, const geodetic_datum& datum);

    // ---- current and secondary datum -------------------------------------------
    // A valid index becomes current (its name and authority go to the current
    // datum item); else none is current and the item is emptied. The index or -1.
    std::int32_t select_current_datum(std::int32_t index);
    std::int32_t select_current_datum(const std::string& name);
    void set_current_datum_name(const std::string& name) { set_name(component_datum, name); }
    // The entry at the current index, else the one the current datum item
    // names; null when neither.
    const geodetic_datum* current_datum() const;
    // Resolved from the current datum item's name when unset (and stored).
    std::int32_t current_datum_index();
    std::int32_t peek_current_datum_index() const;
    bool has_current_datum() const { return current_index_ >= 0; }
    // Resolves the current datum, else selects the first entry; whether one is current.
    bool ensure_current_datum();
    const authorized_alias_item& current_datum_item() const { return current_item_; }
    const std::string& current_datum_name() const { return current_item_.name(); }
    const std::string& current_datum_alias() const { return current_item_.alias(); }
    void set_current_datum_alias(const std::string& alias) { current_item_.set_alias(alias); }
    const geo2::authority& current_datum_authority() const { return current_item_.item_authority(); }
    // The current entry's too.
    void set_current_datum_authority(const geo2::authority& a);
    // The current datum item's name without a current entry.
    std::string current_ellipsoid_name() const;

    // -1 for an invalid index, or the current one unless allowed.
    std::int32_t set_secondary_datum(std::int32_t index, bool allow_current);
    std::int32_t set_secondary_datum(const std::string& name, bool allow_current);
    // The link's source datum, else its target datum; the stored index.
    std::int32_t set_secondary_datum(const transformation_definition& link, bool allow_current);
    std::int32_t secondary_datum_index() const { return secondary_index_; }
    // 1 when second follows first, -1 when it precedes it, else 0.
    static std::int32_t datum_adjacency(std::int32_t first, std::int32_t second);
    std::int32_t datum_adjacency(const std::string& first, const std::string& second) const;

    // With a valid secondary index, that one; else, when allowed and the
    // link mode is 11, 21 or 33, the WGS 84 datum; else -1.
    std::int32_t secondary_datum_index(bool allow_link) const;
    bool has_secondary_datum(bool allow_link) const;
    const geodetic_datum* secondary_datum(bool allow_link) const;
    // "??" when none.
    std::string secondary_datum_name(bool allow_link) const;
    // Link modes 12 and 22: the WGS 84 datum unless it is current; with
    // allow_link and modes 11, 21 and 33 the WGS 84 datum; else none.
    std::int32_t select_secondary_datum(bool allow_link);

    // ---- the WGS 84, GRS 80 and ITRF reference datums ---------------------------
    // Link modes: -1 none; 11 WGS 84 added and joined by an identity; 12 a
    // WGS 84 datum found or named; 22 an ITRF datum found; 33 a GRS 80 (or
    // ITRF) datum linked, or WGS 84 joined to a datum of its ellipsoid; 21
    // and 23 the callers'.
    // Finds WGS 84, else adds it; links a GRS 80 datum and joins WGS 84 to
    // a datum of the same ellipsoid. Whether a WGS 84 datum is known.
    bool resolve_wgs84(bool allow_itrf);
    // The WGS 84 datum by its name or code, else, when allowed, an ITRF
    // datum, kept with its link; the index or -1.
    std::int32_t find_wgs84_datum(bool allow_itrf);
    // The same without keeping anything.
    std::int32_t find_wgs84_datum_index(bool allow_itrf) const;
    const geodetic_datum* wgs84_datum() const;
    std::int32_t wgs84_datum_index() const { return wgs84_index_; }
    // The named datum is WGS 84 (link mode 12 unless one is set); its index.
    std::int32_t set_wgs84_datum(const std::string& name);
    void set_wgs84_link(std::int32_t mode, std::int32_t index);
    void set_wgs84_link_direct(std::int32_t mode, std::int32_t index);
    // Resolved first while no WGS 84 datum is known.
    std::int32_t wgs84_link_mode();
    std::int32_t stored_link_mode() const { return link_mode_; }
    std::int32_t link_datum_index() const { return link_datum_index_; }
    // Resolved first while no link is set; link mode above 10.
    bool has_wgs84_link(bool allow_itrf);
    bool link_is_transformed(bool flag) const;
    bool link_is_same_datum(bool flag) const;
    bool link_is_grs80(bool flag) const;
    std::string wgs84_datum_name() const;
    // The link datum's name, or with false the WGS 84 datum's.
    std::string link_datum_name(bool which) const;
    // The datum or ellipsoid name holds "GRS" and "80", else, when allowed,
    // "ITRF"; -1 when none.
    std::int32_t find_grs80_datum(bool allow_itrf) const;
    bool ensure_grs80_datum(bool allow_itrf);
    // The reference datum beside the datum of the nearest ellipsoid, joined
    // to it by an identity only when the two ellipsoids have the same axes
    // (within 1 mm); the new index, or the current one when none was added.
    std::int32_t add_wgs84_datum();
    std::int32_t add_grs80_datum();
    // An identity from the WGS 84 datum to the other datum of the WGS 84
    // ellipsoid; unless unconditional only with more than two datums and no
    // definition named for WGS 84.
    void link_wgs84_to_nearest(bool unconditional = false);
    // The datums (except excluded) whose axes are nearest the ellipsoid's;
    // the one index when there is exactly one, else -1.
    std::int32_t nearest_ellipsoid_datums(const datum_ellipsoid& ellipsoid, std::vector<std::int32_t>& candidates,
                                          std::int32_t excluded) const;
    // The candidate whose name's last number (two digits read as 19xx or
    // 20xx) is nearest the year; -1 for a name without one or a tie.
    std::int32_t choose_by_year(std::int32_t year, const std::vector<std::int32_t>& candidates) const;
    // The datum itself, else the candidate of the shortest stored path to it.
    std::int32_t choose_by_path(std::int32_t datum, const std::vector<std::int32_t>& candidates) const;
    // The one Helmert on the path from the current datum to WGS 84, a clone
    // inverted when defined from WGS 84; a default matrix when the path
    // holds none or the current datum is WGS 84; null otherwise.
    std::unique_ptr<geo2::transformation> wgs84_matrix();

    // ---- vertical datums ---------------------------------------------------
    // A geodetic datum has at most one vertical datum. The pointers returned
    // into the list hold until the next vertical datum is added.
    // The vertical datum of datum_index(datum_name), else a new one of that
    // name and reference; for the current datum of a projected manager it
    // takes the projection's linear unit.
    vertical_datum* add_vertical_datum(const std::string& name, const std::string& datum_name);
    // The vertical datum of its reference datum takes the datum's contents
    // and is linked.
    vertical_datum* add_vertical_datum(const vertical_datum& datum);
    const std::vector<vertical_datum>& vertical_datums() const { return vertical_datums_; }
    // The reference datum's index, and each model's datum (the current
    // datum's name when it has none).
    void link_vertical_datum(vertical_datum& datum) const;
    const vertical_datum* current_vertical_datum() const { return find_vertical_datum(current_index_); }
    // The vertical datum that refers to the datum, null when none.
    const vertical_datum* find_vertical_datum(std::int32_t datum_index) const;
    const vertical_datum* find_vertical_datum_by_datum_name(const std::string& datum_name) const;
    // The models of the datum's vertical datum; null without models.
    const vertical_datum::model_list* vertical_models(const std::string& datum_name) const;
    const vertical_datum::model_list* vertical_models(std::int32_t datum_index) const;
    const vertical_datum::model_list* vertical_models() const { return vertical_models(current_index_); }
    // Datum -1: the current one. i = -1: the sum of the fixed height offsets,
    // else the i-th of them (0 when fewer); metres, 0 without models.
    double fixed_height_offset(std::int32_t datum_index, int i) const;
    double fixed_height_offset_in_unit(std::int32_t datum_index, int i, const unit_of_measure& unit) const;
    // The vertical datum's model search; null for a model datum unknown
    // (ignoring case) or a datum without vertical datum.
    vertical_model* find_vertical_model(const std::string& datum_name, std::int32_t type,
                                        const std::string& model_name, const std::string& model_datum_name);
    vertical_model* find_vertical_model(const std::string& datum_name, std::int32_t type,
                                        const std::string& model_name, std::int32_t model_datum_code);
    // Null for a zero offset.
    vertical_model* find_fixed_height_offset(const std::string& datum_name, double offset_m);
    vertical_model* find_fixed_height_offset(const std::string& datum_name, double value,
                                             const unit_of_measure& unit);
    // Into the datum's vertical datum, made when there is none; the stored
    // model, null when refused or for a model datum unknown (ignoring case).
    vertical_model* add_geoid_model(const std::string& datum_name, const geoid* g,
                                    const std::string& model_datum_name, std::int32_t model_type);
    vertical_model* add_geoid_model(const std::string& datum_name, const geoid* g, std::int32_t model_datum_code,
                                    std::int32_t model_type);
    // The vertical datum that holds the offset; null for a zero offset or a
    // datum unknown (ignoring case).
    vertical_datum* add_fixed_height_offset(const std::string& datum_name, double offset_m);
    vertical_datum* add_fixed_height_offset(const std::string& datum_name, double value, const unit_of_measure& unit);
    // True when the new offset was stored or is 0; false without a vertical
    // datum or for an unknown datum.
    bool replace_fixed_height_offset(const std::string& datum_name, double new_offset_m, double old_offset_m);
    bool replace_fixed_height_offset(const std::string& datum_name, double new_value, double old_value,
                                     const unit_of_measure& unit);
    // Every fixed height offset of the datum replaced by this one; true as above.
    bool set_fixed_height_offset(const std::string& datum_name, double offset_m);
    bool set_fixed_height_offset(const std::string& datum_name, double value, const unit_of_measure& unit);
    // Ellipsoidal minus gravity-related height at the point, through the
    // datum's vertical datum operation; with flag and a gravity-related
    // kind (0x20) the height given is the gravity-related one. 0 for a
    // datum without that operation; NaN when the conversion has no valid
    // result.
    double height_separation(const vertex<double>& point, const std::string& datum_name, std::uint16_t kind,
                             bool flag);
    double height_separation(const position_item& position, bool flag);
    // Per model type (11, 12, 2) the sum of source minus target height of
    // the models' last conversions; whether any model had an operation.
    bool last_model_corrections(const std::string& datum_name, double& geoid, double& correction,
                                double& offset) const;
    bool last_model_corrections(std::int32_t datum_index, double& geoid, double& correction, double& offset) const;
    bool last_model_corrections(double& geoid, double& correction, double& offset) const {
        return last_model_corrections(current_index_, geoid, correction, offset);
    }
    // The names of the geoid height (11) and height correction (12) models;
    // whether either was written.
    bool geoid_model_names(const std::string& datum_name, std::string& geoid, std::string& correction) const;
    bool geoid_model_names(std::int32_t datum_index, std::string& geoid, std::string& correction) const;
    bool geoid_model_names(std::string& geoid, std::string& correction) const {
        return geoid_model_names(current_index_, geoid, correction);
    }

    // ---- transformation definitions -------------------------------------------
    // Between two datums of different names; the index of the stored link
    // or -1. A link between the same two names gets the new transformation.
    std::int32_t add_transformation_definition(const std::string& source_name, const std::string& target_name,
                                               const geo2::transformation* transformation, std::int32_t flag);
    // The same, the transformation handed over.
    std::int32_t add_transformation_definition(const std::string& source_name, const std::string& target_name,
                                               std::unique_ptr<geo2::transformation> transformation);
    std::int32_t add_transformation_definition(const transformation_definition& link);
    std::int32_t add_transformation_definition(transformation_definition&& link);
    const std::vector<transformation_definition>& transformation_definitions() const { return links_; }
    // Null outside 0 <= i < count.
    const transformation_definition* get_transformation_definition(std::int32_t i) const;
    transformation_definition* get_transformation_definition(std::int32_t i);
    // By exact names, in that direction; null when none.
    const transformation_definition* find_transformation_definition(const std::string& source_name,
                                                                    const std::string& target_name) const;
    const geo2::transformation* find_transformation(const std::string& source_name,
                                                    const std::string& target_name) const;
    // The first definition joining the two indices either way; -1 when none.
    std::int32_t find_transformation_definition_index(std::int32_t a, std::int32_t b) const;
    // The first definition whose name holds every word; -1 when none.
    std::int32_t find_transformation_definition_by_words(const StringList& words) const;
    // Only the name of a definition is changed from outside; the datum names
    // and indices stay the manager's.
    void set_transformation_definition_name(std::size_t i, const std::string& name);

    // ---- projection and engineering datum ------------------------------------
    // Both empty the horizontal system item and reset the projection first.
    void set_projection(const projection& p);
    void set_projection(std::unique_ptr<map_projection> p);
    void set_map_projection(std::unique_ptr<map_projection> p) { projection_.set_map_projection(std::move(p)); }
    void set_projection_grid_shift(std::unique_ptr<shift_grid> shift) { projection_.set_grid_shift(std::move(shift)); }
    // Empties the horizontal system item.
    void set_engineering_datum(const engineering_datum& datum);
    // Null clears the local grid.
    void set_local_grid(std::unique_ptr<local_grid_base> grid) { engineering_.set_local_grid(std::move(grid)); }
    void reset_projection();
    void reset_engineering_datum();
    const projection& get_projection() const { return projection_; }
    projection& get_projection() { return projection_; }
    const map_projection* get_map_projection() const { return projection_.get_map_projection(); }
    const shift_grid* get_projection_grid_shift() const { return projection_.grid_shift(); }
    const engineering_datum& get_engineering_datum() const { return engineering_; }
    const local_grid_base* get_local_grid() const { return engineering_.local_grid(); }
    // A copy of the map projection; null without one.
    std::unique_ptr<map_projection> clone_projection() const;
    // The member when the datum is the current one, else null.
    const projection* projection_for_datum(const std::string& datum_name) const;
    const projection* projection_for_datum(std::int32_t datum_index) const;
    const map_projection* map_projection_for_datum(const std::string& datum_name) const;
    const map_projection* map_projection_for_datum(std::int32_t datum_index) const;
    const shift_grid* projection_grid_shift_for_datum(const std::string& datum_name) const;
    const shift_grid* projection_grid_shift_for_datum(std::int32_t datum_index) const;
    const engineering_datum* engineering_datum_for_datum(const std::string& datum_name) const;
    const engineering_datum* engineering_datum_for_datum(std::int32_t datum_index) const;
    const local_grid_base* local_grid_for_datum(const std::string& datum_name) const;
    const local_grid_base* local_grid_for_datum(std::int32_t datum_index) const;

    // ---- what the writers read ---------------------------------------------
    // The time-dependent definitions' new coordinate epoch (0: the current
    // date); the number changed.
    std::int32_t set_observation_epoch(double epoch);
    // The coordinate epoch of definition i in mode 1; 0 otherwise.
    double observation_epoch(std::size_t index) const;
    // The grid and height-model files of the definitions.
    const model_file_list& referenced_files() const { return files_; }

    // ---- operation_owner ---------------------------------------------------
    // Types 0, 4-7 and 14 among the transformation operations, 1 among the
    // datum operations, others among the datum's conversion; null for a
    // negative datum or when none has a side of (datum, kind).
    operation* find_operation(std::int32_t type, std::uint16_t kind, std::int32_t datum_index) override;
    operation* find_operation(std::int32_t type, std::uint16_t kind, const std::string& datum_name) override;
    // Any type: datum operations, transformation operations, then the conversion.
    operation* find_operation(std::uint16_t kind, std::int32_t datum_index) override;
    operation* find_operation(std::uint16_t kind, const std::string& datum_name) override;
    // By the operation's source datum (its target's when it has none).
    operation* find_operation_of_type(std::int32_t type, std::int32_t datum_index) override;
    operation* find_operation_of_type(std::int32_t type, const std::string& datum_name) override;
    // Within the position's datum, along the stored path, then within the
    // datum reached; the kind in internal units. A position left in another
    // datum than asked (no path) keeps its point and datum and is marked
    // 0x0100. Whether it reached the datum with a valid result.
    bool convert_to(position_item& p, std::int32_t datum_index, std::uint16_t kind) override;
    bool convert_to(position_item& p, const std::string& datum_name, std::uint16_t kind) override;
    void set_coverage_policy(std::int32_t mode) override { coverage_policy_.set_mode(mode); }
    error_policy& coverage_policy() override { return coverage_policy_; }
    void set_input_policy(std::int32_t mode) override { input_policy_.set_mode(mode); }
    error_policy& input_policy() override { return input_policy_; }

    // ---- conversions through the source and result positions ---------------
    // The point in the units of kind; an unchanged source (within its
    // tolerance, same datum and kind) keeps the last result.
    void set_source(const vertex<double>& point, std::int32_t datum_index, std::uint16_t kind);
    void set_source(const vertex<double>& point, const std::string& datum_name, std::uint16_t kind);
    void set_source_position(const position_item& p);
    // The kind in internal units; nothing while the result stands.
    void compute_result(std::int32_t datum_index, std::uint16_t kind);
    void convert_within_datum(const vertex<double>& point, std::int32_t datum_index, std::uint16_t kind_in,
                              std::uint16_t kind_out);
    // The result in the units of kind; whether it is valid (state 1 to 255).
    bool get_result(vertex<double>& out, std::int32_t datum_index, std::uint16_t kind);
    bool get_result(vertex<double>& out, std::int32_t datum_index, std::uint16_t kind, std::uint16_t& state);
    bool get_result(vertex<double>& out, const std::string& datum_name, std::uint16_t kind);
    // The result for the position's datum and kind into its point; the state
    // word is ORed into its own.
    bool get_result_into(position_item& p);
    // Both positions with datum and kind in internal units, the caller's
    // unit bits apart; whether both datums are known.
    bool prepare_conversion(const std::string& source_name, std::int32_t source_datum, std::uint16_t source_kind,
                            const std::string& target_name, std::int32_t target_datum, std::uint16_t target_kind,
                            conversion_request& request) const;
    bool prepare_conversion(const std::string& source_name, std::uint16_t source_kind, const std::string& target_name,
                            std::uint16_t target_kind, conversion_request& request) const;
    bool prepare_conversion(std::int32_t source_code, std::uint16_t source_kind, std::int32_t target_code,
                            std::uint16_t target_kind, conversion_request& request) const;
    // The point from the request's source to its target, in the caller's units.
    bool convert(vertex<double>& out, const vertex<double>& point, const conversion_request& request);
    // The stored path run on the position when it is to leave its datum or
    // kind class; false when no path was run.
    bool apply_datum_path(position_item& p, std::int32_t datum_index, std::uint16_t kind);

    // ---- geometry at a point -------------------------------------------------
    // Cached at the last point: reused within a million times the source
    // tolerance; 0, and (1, 1), when unavailable.
    double convergence(const vertex<double>& point, std::uint16_t kind);
    std::pair<double, double> scale_factors(const vertex<double>& point, std::uint16_t kind);
    double cached_convergence() const;
    std::pair<double, double> cached_scale_factors() const;
    // Geographic points in radians. The map projection's convergence plus
    // the local grid's rotation in [-pi, pi); 0 without a map projection.
    double grid_convergence(const vertex<double>& geographic) const;
    // The convergence of the line from a to b.
    double grid_convergence(const vertex<double>& a, const vertex<double>& b) const;
    // The map projection's (k, h) times the local grid's scales; (1, 1) without one.
    std::pair<double, double> scale_pair(const vertex<double>& geographic) const;
    // The scale of the line from a to b times the local grid's; 1 without one.
    double point_scale(const vertex<double>& a, const vertex<double>& b) const;
    // On the current datum's ellipsoid after converting to its geographic
    // radians; not-a-numbers when a conversion fails or there is no datum.
    geodesic_point geodesic_direct(const vertex<double>& point, std::uint16_t kind, double distance, double azimuth);
    geodesic_point geodesic_direct(const vertex<double>& geographic, double distance, double azimuth) const;
    geodesic_line geodesic_inverse(const vertex<double>& a, const vertex<double>& b, std::uint16_t kind);
    geodesic_line geodesic_inverse(const vertex<double>& a, const vertex<double>& b) const;
    geodesic_line geodesic_inverse(const vertex<double>& a, const vertex<double>& b, std::int32_t datum_index) const;
    // The false origin, the local grid's origin or the natural origin by
    // the kind, in its units; z is 0.
    vertex<double> origin(std::uint16_t kind) const;
    // A UTM zone on the current datum's ellipsoid becomes the projection
    // (zones outside 1 to 60 on meridian 0); the map projection.
    const map_projection* set_utm_zone(std::int32_t zone, bool north);

    // ---- life cycle --------------------------------------------------------
    // Appends the other's datums (names clashing ignoring case dropped),
    // definitions, vertical datums and files, takes its projection and
    // engineering datum, then rebuilds or prepares.
    void copy_contents(const coordinate_manager& other);
    // Empties everything but the manager's name and authority, the
    // engineering datum's name and the two positions.
    void clear();
    // Once: settles the current datum, links the definitions and the vertical
    // datums, and takes units from the projection and the current datum when
    // unset. False when a reference does not resolve.
    bool prepare();
    bool is_prepared() const { return prepared_; }
    // The operations of every datum, definition, projection, engineering
    // and vertical datum with their CRS names, ids and owner, the conversions
    // inside each datum and the paths between datums; whether the
    // conversions link. False, nothing built, without a current datum.
    bool rebuild();
    // One path from every datum to every datum: a breadth-first search over
    // the definitions that hold an operation, in definition order.
    void build_transformation_paths();
    // The stored path; null for negative indices or when none leads there.
    datum_transformation* find_datum_path(std::int32_t from, std::int32_t to);
    const datum_transformation* find_datum_path(std::int32_t from, std::int32_t to) const;
    void rebuild_if_built();
    void build_if_needed();
    // name_index from the datums; the current index from the current datum
    // item's name, returned.
    std::int32_t rebuild_name_map();
    // The datums, definitions, current and secondary datum; the rest stays.
    void clear_datums();
    void clear_vertical_datums();
    void clear_operation_lists();
    // The cached points of every operation and the conversion caches.
    void reset_operations();
    // The definitions' datum indices by name (ignoring case) and their grid
    // files, the projection's grid files and the geoid files; false when a
    // datum name does not resolve.
    bool link_transformation_definitions();
    void collect_geoid_files(model_file_list& list) const;

    // What rebuild makes; none of it owned.
    const std::vector<operation*>& datum_operations() const { return datum_operations_; }
    const std::vector<operation*>& transformation_operations() const { return transformation_operations_; }
    const datum_conversion_map& datum_conversions() const { return datum_conversions_; }
    const position_item& source_position() const { return source_position_; }
    const position_item& result_position() const { return result_position_; }

private:
    // The look-up tables of names and pairs: open addressing, one block per
    // table, where a node per entry made each added datum allocate four times.
    template <class Key, class Value>
    using index_map = boost::unordered_flat_map<Key, Value>;

    // Operations exist for the contents.
    bool built() const { return !datum_operations_.empty() || !transformation_operations_.empty(); }
    // datum_index of the current datum item's name; -1 for an empty name.
    std::int32_t index_of_current_item() const;
    // The last entry, appended by add_datum_in_place: indexed when read and
    // its name is new, else dropped.
    std::int32_t keep_last_datum(bool read);
    // Enters the last entry in the name indexes; its index.
    std::int32_t index_last_datum();
    // Refills the look-up maps after datums or definitions changed; a later
    // entry of the same exact name wins in name_index.
    void refill_name_index();
    void reindex_datums();
    void reindex_links();
    void rename_references(const std::string& old_name, const std::string& new_name);
    // Both operation lists, the paths and the conversions, whose operations
    // may belong to the entries about to go.
    void drop_operations();
    void add_shift_files(const shift_grid* shift);
    void invalidate_convergence();
    // The source step with the point in internal units.
    void set_internal_source(const vertex<double>& point, std::int32_t datum_index, std::uint16_t kind);
    // Recomputes the convergence cache at the point; whether it holds.
    bool refresh_convergence(const vertex<double>& point, std::uint16_t kind);
    bool convergence_cache_hit(const vertex<double>& point, std::uint16_t kind);
    template <class Test>
    operation* find_in_lists(std::int32_t type, std::int32_t datum_index, Test&& test) const;
    vertical_datum* current_vertical_datum_entry();
    vertical_datum* vertical_datum_entry(std::int32_t datum_index) {
        return const_cast<vertical_datum*>(find_vertical_datum(datum_index));
    }
    void copy_settings(const coordinate_manager& other);
    // Every operation the manager's members hold names this manager.
    void adopt_operations();
    // A definition's end: the exact name, else by its words; -1 otherwise.
    std::int32_t definition_end_index(const std::string& name) const;
    // The first definition joining a and b that holds an operation.
    std::int32_t first_operational_definition(std::int32_t a, std::int32_t b) const;
    std::int32_t wgs84_word_index() const;
    std::int32_t itrf_word_index() const;
    // The link members after datum i was found as WGS 84 in this mode.
    void note_wgs84_found(std::int32_t i, std::int32_t mode);
    std::int32_t add_reference_datum(geodetic_datum datum, bool wgs84, bool& added, bool& joined);
    void add_null_definition(const std::string& source, const std::string& target);
    using link_key_iterator = index_map<std::pair<std::string, std::string>, std::size_t>::iterator;
    // Appends link at the index key (just entered in link_index_) holds and
    // enters it in pair_index_; on failure key is taken out again.
    void append_definition(link_key_iterator key, transformation_definition&& link, std::int32_t source,
                           std::int32_t target);
    // The matching datum's name for -2 (WGS 84) and -3 (GRS 80); empty when none.
    std::string reference_datum_name(std::int32_t code) const;

    bool prepared_ = false;
    std::vector<geodetic_datum> datums_;
    std::vector<transformation_definition> links_;
    std::vector<vertical_datum> vertical_datums_;
    projection projection_;
    engineering_datum engineering_;
    index_map<std::string, std::int32_t> name_index_;
    std::vector<operation*> datum_operations_;
    std::vector<operation*> transformation_operations_;
    datum_transformation_map datum_paths_;
    datum_conversion_map datum_conversions_;
    position_item source_position_;
    position_item result_position_;
    // Convergence, scale x, scale y of the last point; NaN when not known.
    std::array<double, 3> convergence_cache_{};
    authorized_alias_item current_item_;
    authorized_alias_item horizontal_item_;
    std::int32_t current_index_ = -1;
    std::int32_t secondary_index_ = -1;
    std::int32_t wgs84_index_ = -1;
    std::int32_t link_mode_ = -1;
    std::int32_t link_datum_index_ = -1;
    error_policy input_policy_;
    error_policy coverage_policy_;
    model_file_list files_;
    // The first datum of each name ignoring case, and the definition of each
    // (source, target) pair, so that reading a catalogue of many CRSs costs
    // in step with its size. Only looked up, never walked: hashed.
    index_map<std::string, std::int32_t> folded_index_;
    index_map<std::pair<std::string, std::string>, std::size_t> link_index_;
    // The first definition between each two datum indices (either order),
    // for find_transformation_definition_index; refilled on its next use
    // once any definition's indices may have changed.
    void definition_indices_changed() const { pair_index_stale_ = true; }
    mutable index_map<std::pair<std::int32_t, std::int32_t>, std::int32_t> pair_index_;
    mutable bool pair_index_stale_ = true;
    // The positions in vertical_datums_ under each reference datum index and
    // each lower-cased reference datum name, so that find_vertical_datum
    // checks only the entries that can match. It may hold stale positions
    // (each candidate is checked in full) but never lacks one: entries
    // appended are keyed on the next lookup, an entry whose reference the
    // manager changes is keyed again (key_vertical_datum), and a change to
    // many, or to the order, drops it (vertical_datums_changed). A copy or
    // a move starts empty.
    struct vertical_lookup {
        index_map<std::int32_t, std::vector<std::size_t>> by_index;
        index_map<std::string, std::vector<std::size_t>> by_name;
        std::size_t keyed = 0;
        bool valid = false;
        vertical_lookup() = default;
        vertical_lookup(const vertical_lookup&) {}
        vertical_lookup& operator=(const vertical_lookup&) {
            valid = false;
            return *this;
        }
    };
    void vertical_datums_changed() const { vertical_lookup_.valid = false; }
    void key_vertical_datum(std::size_t position) const;
    void update_vertical_lookup() const;
    mutable vertical_lookup vertical_lookup_;
};

template <class Fill>
std::int32_t coordinate_manager::add_datum_in_place(Fill&& fill) {
    // Appending to a full list moves it, refused or not: the datum is read
    // aside then, and added only once known.
    if (datums_.size() == datums_.capacity()) {
        geodetic_datum datum;
        return fill(datum) ? add_datum(std::move(datum)) : -1;
    }
    geodetic_datum& entry = datums_.emplace_back();
    bool read = false;
    try {
        read = fill(entry);
    } catch (...) {
        datums_.pop_back();
        throw;
    }
    return keep_last_datum(read);
}

}  // namespace Orv::geo2
