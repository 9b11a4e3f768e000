#pragma once
// The height models of the vertical datums: a file-backed model definition,
// the vertical model base with its reference datum, the fixed height offset,
// the geoid with the registry its kinds are made from, and the geoid model.
// The concrete geoids are in GeoidGrids.h.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "geo2/grids/GeoidModelProperties.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/DatumItems.h"
#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Operation.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

namespace wkt {
class const_wkt_object_interface;
}

class shift;

// Model type codes.
inline constexpr std::int32_t model_geoid = 1;               // "Geoid Model"
inline constexpr std::int32_t model_fixed_height_offset = 2;  // "Fixed Height Offset"
inline constexpr std::int32_t model_grid_shift = 3;           // "Grid Shift Model"
inline constexpr std::int32_t model_geoid_height = 11;        // "Geoid Height Model"
inline constexpr std::int32_t model_height_correction = 12;   // "Height Correction Model"

// The definition of a model backed by a data file: its catalogue identity
// and 28 numbered parameters, each with a bit that records it was given.
// Setters take a trailing notify flag; only the ellipsoids (7, 8, 9) and the
// file location (13, 14) reach the change hook (update), and only when asked.
class grid_model_item : public geodetic_model_item, public parameter_item<grid_model_parameter_id_t> {
public:
    using id_t = grid_model_parameter_id_t;

    // Parameter ids.
    enum : std::int32_t {
        p_orv_id = 0,
        p_name = 1,
        p_status = 2,
        p_authority_name = 3,
        p_authority_code = 4,
        p_method_authority = 5,
        p_method_code = 6,
        p_ellipsoid = 7,
        p_source_ellipsoid = 8,
        p_target_ellipsoid = 9,
        p_source_name = 10,
        p_target_name = 11,
        p_model_datum_name = 12,
        p_folder = 13,
        p_file_name = 14,
        p_file_format = 15,
        p_file_unit = 16,
        p_shift_method = 17,
        p_interpolation = 18,
        p_factors = 19,
        p_data_mask = 20,
        p_max_value = 21,
        p_horizontal_unit_name = 22,
        p_horizontal_unit_factor = 23,
        p_vertical_unit_name = 24,
        p_vertical_unit_factor = 25,
        p_accuracy = 26,
        p_model_type = 27
    };

    // WGS 84 for both ellipsoids, factors 1, the maximum value and the
    // accuracy from the grid settings of the moment; no bit set.
    grid_model_item();
    // The name, then the ORV id without notification.
    grid_model_item(const std::string& name, std::int32_t orv_id);
    // The model type (bit 27 only when not 0) and the model ellipsoid (bit 7).
    grid_model_item(std::int32_t model_type, const datum_ellipsoid& ellipsoid);
    // The model type as above and the shift method (bit 17, also for -1).
    grid_model_item(std::int32_t model_type, std::int32_t shift_method);
    // The factors are copied, with bit 19 set, only when the source's z is
    // not zero; else they start at 1.
    grid_model_item(const grid_model_item& other);
    // The copy rules; a zero z in the source keeps the target's factors. Ends
    // with the change hook; self-assignment does nothing.
    grid_model_item& operator=(const grid_model_item& other);
    ~grid_model_item() override = default;

    // Identity, method, units, area box, ellipsoid geometries, file, codes,
    // numbers (exact; NaN never equal), model type and explicit id. Not
    // compared: the bits, the texts of ids 10 to 12, the area's name.
    bool operator==(const grid_model_item& other) const;
    bool operator!=(const grid_model_item& other) const { return !(*this == other); }

    // 0: an item without authority code (negative) takes "ORV" with the id.
    void set_orv_id(std::int32_t id, bool notify = false);
    void set_orv_id_from_text(const std::string& text, bool notify = false);
    // The explicit id, else the authority code when the authority is "ORV", else 0.
    std::int32_t orv_id() const;
    std::int32_t explicit_orv_id() const { return orv_id_; }

    // 7 and 8 are one field, the model ellipsoid; 9 the target ellipsoid.
    // By name: the ellipsoid that a datum or ellipsoid name gives.
    void set_ellipsoid(const datum_ellipsoid& e, bool notify = false);
    void set_ellipsoid_by_name(const std::string& name, bool notify = false);
    const datum_ellipsoid& model_ellipsoid() const { return ellipsoid_; }
    void set_source_ellipsoid(const datum_ellipsoid& e, bool notify = false);
    void set_source_ellipsoid_by_name(const std::string& name, bool notify = false);
    const datum_ellipsoid& source_ellipsoid() const { return ellipsoid_; }
    void set_target_ellipsoid(const datum_ellipsoid& e, bool notify = false);
    void set_target_ellipsoid_by_name(const std::string& name, bool notify = false);
    const datum_ellipsoid& target_ellipsoid() const { return target_ellipsoid_; }

    // 10 to 12: plain texts.
    void set_source_ellipsoid_name(const std::string& name, bool notify = false);
    std::string source_ellipsoid_name() const { return source_name_; }
    void set_target_ellipsoid_name(const std::string& name, bool notify = false);
    std::string target_ellipsoid_name() const { return target_name_; }
    void set_model_datum_name(const std::string& name, bool notify = false);
    std::string model_datum_name() const { return model_datum_name_; }

    // 13 and 14.
    void set_folder(const std::string& folder, bool notify = false);
    const std::string& folder() const { return folder_; }
    void set_file_name(const std::string& name, bool notify = false);
    std::string file_name() const { return file_name_; }
    std::string file_path() const;

    // 15: the format's default file unit comes along and is applied as the
    // horizontal unit; only bit 15 is set.
    void set_file_format(std::int32_t code, bool notify = false);
    void set_file_format_by_name(const std::string& name, bool notify = false);
    std::int32_t file_format() const { return file_format_; }
    std::string file_format_name() const;

    // 16: the unit of the code is applied as the horizontal unit. From a
    // measure: the unit itself is applied, the code is that of the equal
    // predefined file unit, -1 when none.
    void set_file_unit(std::int32_t code, bool notify = false);
    void set_file_unit_by_name(const std::string& name, bool notify = false);
    void set_file_unit_from_measure(const unit_of_measure& unit, bool notify = false);
    std::int32_t file_unit() const { return file_unit_; }
    std::string file_unit_name() const;

    // 17; the shift option has no id of its own and marks 17.
    void set_shift_method(std::int32_t code, bool notify = false);
    void set_shift_method_by_name(const std::string& name, bool notify = false);
    std::int32_t shift_method() const { return shift_method_; }
    std::string shift_method_name() const;
    void set_shift_option(std::int32_t option, bool notify = false);
    std::int32_t shift_option() const { return shift_option_; }

    // 18.
    void set_interpolation(std::int32_t code, bool notify = false);
    void set_interpolation_by_name(const std::string& name, bool notify = false);
    std::int32_t interpolation() const { return interpolation_; }
    std::string interpolation_name() const;
    // 0 for spline interpolation, else -1.
    std::int32_t spline_mode() const { return interpolation_ == 1 ? 0 : -1; }

    // 19: a z within the double epsilon of zero does nothing at all.
    void set_factors(double x, double y, double z, bool notify = false);
    const vertex<double>& factors() const { return factors_; }
    // 20: a mask within the double epsilon of zero is the grid_mask_value setting.
    void set_data_mask(double mask, bool notify = false);
    double data_mask() const { return data_mask_; }
    // 21.
    void set_max_value(double value, bool notify = false);
    double max_value() const { return max_value_; }
    // 26, metres.
    void set_accuracy(double accuracy, bool notify = false);
    double accuracy() const { return accuracy_; }
    // 27: an unchanged type marks nothing; an unknown name is 0.
    void set_model_type(std::int32_t type, bool notify = false);
    void set_model_type_by_name(const std::string& name, bool notify = false);
    std::int32_t model_type() const { return model_type_; }

    // The horizontal unit (the unit of the file's positions), resolved; an
    // invalid vertical unit follows it when it is a length, else metre.
    virtual void use_horizontal_unit(const unit_of_measure& unit);
    // The vertical unit, resolved.
    virtual void use_vertical_unit(const unit_of_measure& unit);
    // Both units from the file unit code: the horizontal one its unit, the
    // vertical one that when a length, else metre.
    void set_default_units() override;
    // "World", EPSG 1262, the whole world.
    void reset_area() override;

    // The generic parameter operations. set_value and set_text answer 1 when
    // the id was taken, 0 when it was ignored; a non-zero flag notifies.
    double value(id_t id) const override;
    int set_value(id_t id, double value, int flag) override;
    int set_text(id_t id, const std::string& text, int flag) override;
    // Authorities (3 to 6) and units (22 to 25) answer from their fields,
    // the other ids from their bits.
    bool is_set(id_t id) const override;
    // "unknown parameter" outside 0 to 27.
    std::string text(id_t id) const override;
    // 3 (scale) for 19, 1 (length) for 20, 21 and 26, else 0.
    std::int32_t kind(id_t id) const override;
    bool is_special(id_t id) const override;

    bool has_parameter(std::int32_t id) const { return is_set(static_cast<id_t>(id)); }
    bool set_parameter_text(std::int32_t id, const std::string& text, bool notify) {
        return set_text(static_cast<id_t>(id), text, notify ? 1 : 0) != 0;
    }
    std::string parameter_text(std::int32_t id) const { return text(static_cast<id_t>(id)); }

    // Sets the bit of an id in range; with notify, the hook for the ids that notify.
    void mark_parameter(std::int32_t id, bool notify);
    // {id, text} of every given parameter, in id order.
    void collect_parameters(geoid_model_properties& list) const;

    // A TIN model file (".kgfvom", ".pro") found by its name in the folders of
    // the data kind becomes the model's file and folder, with one change
    // hook at the end; false, nothing changed, otherwise.
    bool locate_model_file(const std::string& path, std::int32_t data_kind);
    bool locate_geoid_file(const std::string& path);
    bool locate_shift_file(const std::string& path);

protected:
    datum_ellipsoid ellipsoid_;
    datum_ellipsoid target_ellipsoid_;
    std::string source_name_;
    std::string target_name_;
    std::string model_datum_name_;
    std::string folder_;
    std::string file_name_;
    std::int32_t file_format_ = -1;
    std::int32_t file_unit_ = -1;
    std::int32_t shift_method_ = -1;
    std::int32_t interpolation_ = -1;
    std::int32_t shift_option_ = -1;
    vertex<double> factors_{1.0, 1.0, 1.0};
    double data_mask_ = 0.0;
    double max_value_;
    double accuracy_;
    std::int32_t model_type_ = 0;
    std::int32_t orv_id_ = 0;

private:
    void copy_fields(const grid_model_item& other);
};

// A grid model definition on its own, with no model behind it.
class grid_model_parameters : public grid_model_item {
public:
    grid_model_parameters() = default;
    // With no_id: explicit ORV id -1, so the authority "ORV" -1 (the model
    // registries' empty record).
    explicit grid_model_parameters(bool no_id);
    grid_model_parameters(const grid_model_parameters&) = default;
    grid_model_parameters& operator=(const grid_model_parameters&) = default;
    // Each pair set from its text, in list order.
    explicit grid_model_parameters(const geoid_model_properties& list);

    // Each pair set from its text without notification, in list order.
    void apply_parameters(const geoid_model_properties& list);
    geoid_model_properties parameters() const;
    bool has_orv_id() const { return orv_id() != -1; }
    void update() override {}
};

// The height model of a vertical datum: a model definition that builds the
// datum's height operation, and the datum it refers to, whose name and index
// become the CRS name and id on both sides of every operation it builds.
class vertical_model : public operation_builder, public grid_model_item {
public:
    // The model type and shift method -1; the default datum reference.
    explicit vertical_model(std::int32_t model_type);
    // As above, with the reference's name and index.
    vertical_model(std::int32_t model_type, const std::string& name, std::int32_t index);
    // The model type and ellipsoid; the reference is named after the ellipsoid.
    vertical_model(std::int32_t model_type, const datum_ellipsoid& ellipsoid);
    // The definition and the reference; no operation.
    vertical_model(const vertical_model& other);
    // The definition (ending with the change hook) and the reference.
    vertical_model& operator=(const vertical_model& other);
    ~vertical_model() override;

    // Model type 0 (no bit, no hook) and the default reference.
    virtual void reset();
    // Same model type, and the same reference: equal indices other than -1,
    // or this reference's name not empty and equal.
    virtual bool equals(const vertical_model& other) const;
    virtual void clone(std::unique_ptr<vertical_model>& out) const = 0;
    virtual bool is_valid() const = 0;
    // No vertical model of this library uses it.
    virtual bool extra_flag() const { return false; }
    virtual std::string default_method_name() const { return std::string(); }
    // The stored method name, else default_method_name.
    std::string method_name() const override;
    // The accuracy when above 0, else the grid_default_accuracy_m setting.
    double effective_accuracy() const;

    // The datum the heights refer to: name and index.
    const authorized_index_item& reference_datum() const { return reference_datum_; }
    authorized_index_item& reference_datum() { return reference_datum_; }

    void update() override = 0;

private:
    authorized_index_item reference_datum_;
};

// A constant height offset: heights of the reference become h minus the
// offset. NaN means no offset.
class fixed_vertical_offset : public vertical_model {
public:
    fixed_vertical_offset();
    // The vertical unit is metre.
    fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index);
    // value x the unit's factor; the unit stays the vertical unit, so that
    // the writers give the offset back in it.
    fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name, std::int32_t index);
    fixed_vertical_offset(const fixed_vertical_offset&) = default;
    fixed_vertical_offset& operator=(const fixed_vertical_offset& other);

    // Metres.
    double offset() const { return offset_; }
    // The offset in its value unit, the model's second unit; the parameter
    // query by id stays callable beside it.
    double value() const;
    using vertical_model::value;
    const unit_of_measure& value_unit() const { return linear_unit(); }
    // A copy of the name of the datum the offset refers to.
    std::string datum_name() const { return reference_datum().name(); }

    // Offset NaN, then the model's reset.
    void reset() override;
    // Another fixed offset of the same reference within 1e-4 m.
    bool equals(const vertical_model& other) const override;
    void clone(std::unique_ptr<vertical_model>& out) const override;
    // A finite offset: an infinite one would make every height infinite.
    bool is_valid() const override;
    // A fixed shift of (0, 0, -offset) in the reference's CRS, or none.
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override;
    void update() override {}

private:
    double offset_;
};

// A geoid: a model definition read from a grid or TIN file, with the shift
// definition built from it. Its operation is that shift's height operation.
class geoid : public operation_builder, public grid_model_item {
public:
    geoid();
    // The definition copied; no shift.
    explicit geoid(const grid_model_item& definition);
    geoid(const geoid& other);
    // The shift goes, then the definition is assigned (its hook finds no shift).
    geoid& operator=(const geoid& other);
    ~geoid() override;

    // A new height operation of the shift, which is made first when there
    // is none; none when no shift can be made.
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    // The shift's; 0 without one.
    std::int32_t operation_type() const override;
    // The definitions are equal.
    virtual bool equals(const geoid& other) const;
    virtual std::unique_ptr<geoid> clone() const = 0;
    // A new, empty shift of this geoid's kind.
    virtual std::unique_ptr<geo2::shift> make_shift() const = 0;

    geo2::shift* shift() const { return shift_.get(); }
    void release_shift();
    // A new shift from make_shift, configured from the definition.
    void rebuild_shift();
    // Configures the shift from the definition, when there is one.
    void update() override;

    // The definition part.
    const grid_model_item& parameters() const { return *this; }
    grid_model_item& parameters() { return *this; }

protected:
    // What the hook writes into the shift: here the coordinate kind of the
    // file unit.
    virtual void configure(geo2::shift& s) const;

private:
    // Made on the first operation request when the geoid has none yet.
    mutable std::unique_ptr<geo2::shift> shift_;
};

// The geoid prototypes, one per interpolation ("bilinear", "spline",
// "tin"), from which new geoids are made for model definitions. Made on
// first use; callers use it from one thread at a time.
class geoid_cache {
public:
    // A new geoid for the definition, owned by the caller, with its file
    // found and its shift built; none without an ORV id or without a
    // prototype for its interpolation (else for its file format or name).
    static std::unique_ptr<geoid> get(const grid_model_parameters& p);
    // Stores a clone under the name as given (so only lower-case names are
    // found by get), replacing an earlier entry of that name.
    static void register_prototype(const std::string& name, const geoid& g);
    // The stored prototype of the exact name, or null.
    static geoid* find(const std::string& name);
    // No prototypes: get makes none until some are registered again.
    static void clear();
    // Destroys the registry; the next use makes it anew with the defaults.
    static void release();
    // Only the three default prototypes.
    static void register_defaults();
    // The registry, made with the default prototypes on first use.
    static geoid_cache& instance();

    geoid_cache(const geoid_cache&) = delete;
    geoid_cache& operator=(const geoid_cache&) = delete;
    ~geoid_cache();

private:
    using prototype_map = std::unordered_map<std::string, std::unique_ptr<geoid>>;
    geoid_cache();
    prototype_map prototypes_;
};

// The geoid model of a vertical datum: one geoid, whose operations it
// places in the datum's reference CRS.
class geoid_model : public vertical_model {
public:
    // Model type 1, no geoid.
    geoid_model();
    // The geoid geoid_cache::get makes of the definition, possibly none.
    geoid_model(const grid_model_parameters& p, const std::string& name, std::int32_t index,
                std::int32_t model_type = model_geoid);
    // Takes g over. The model type is one of the geoid types (1, 11, 12).
    geoid_model(std::unique_ptr<geoid> g, const std::string& name, std::int32_t index,
                std::int32_t model_type = model_geoid);
    // A clone of g; none when g is null.
    geoid_model(const geoid* g, const std::string& name, std::int32_t index, std::int32_t model_type = model_geoid);
    // A clone of g; the node it was read from is not kept yet. Kind 11 or 12.
    geoid_model(const geoid& g, const std::string& name, const wkt::const_wkt_object_interface* node,
                std::int32_t kind);
    geoid_model(const geoid_model& other);
    geoid_model& operator=(const geoid_model& other);
    ~geoid_model() override;

    const geoid* held_geoid() const { return geoid_.get(); }
    // Holds g from now on; the geoid held before is deleted.
    void set_geoid(std::unique_ptr<geoid> g);
    // A clone of g replaces the held geoid; null deletes it. Without force
    // the geoid already held stays as it is.
    void set_geoid(const geoid* g, bool force);
    // Keeps the held geoid when it has the definition's ORV id; else the
    // geoid geoid_cache::get makes of it.
    void set_parameters(const grid_model_parameters& p);
    virtual void set_reference_name(const std::string& name);

    // Of the held geoid.
    bool has_orv_id() const;
    std::int32_t orv_id() const;
    bool has_file_name() const;
    std::string file_name() const;
    // The geoid's name, else the reference's.
    std::string display_name() const;
    // The geoid's accuracy when above 0, else the model's own.
    double accuracy() const;

    // Deletes the geoid, then the model's reset.
    void reset() override;
    // Another geoid model of the same type and reference whose geoid, when
    // both hold one, is equal.
    bool equals(const vertical_model& other) const override;
    void clone(std::unique_ptr<vertical_model>& out) const override;
    bool is_valid() const override { return geoid_ != nullptr; }
    // The geoid's operation in the reference's CRS on both sides.
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override;
    void update() override {}

private:
    std::unique_ptr<geoid> geoid_;
};

}  // namespace Orv::geo2
