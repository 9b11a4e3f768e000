#pragma once
// The height models of the vertical datums: a file-backed model definition,
// the vertical model base with its reference datum, the fixed height offset
// and the geoid model. The models build their operations; the height
// computations come with the grid readers, and until then those operations
// give no result (geo_error).

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/DatumItems.h"
#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

// Model type codes.
inline constexpr std::int32_t model_geoid = 1;               // "Geoid Model"
inline constexpr std::int32_t model_fixed_height_offset = 2;  // "Fixed Height Offset"
inline constexpr std::int32_t model_grid_shift = 3;           // "Grid Shift Model"
inline constexpr std::int32_t model_geoid_height = 11;        // "Geoid Height Model"
inline constexpr std::int32_t model_height_correction = 12;   // "Height Correction Model"

// The definition of a model backed by a data file.
class grid_model_item : public geodetic_model_item, public parameter_item<grid_model_parameter_id_t> {
public:
    grid_model_item(std::int32_t model_type, const std::string& name);

    std::string file_name() const { return file_name_; }
    void set_file_name(const std::string& name) { file_name_ = name; }
    std::int32_t model_type() const { return model_type_; }
    // The explicit id, else the authority code when the authority is "ORV", else 0.
    std::int32_t orv_id() const;
    void set_orv_id(std::int32_t id) { orv_id_ = id; }

    // Both units from the model's own settings: degrees across, metres up.
    void set_default_units() override;
    void reset_area() override;

    // The parameter interface addresses the model's fields by id; not built yet.
    double value(grid_model_parameter_id_t) const override { return 0.0; }
    int set_value(grid_model_parameter_id_t, double, int) override { return -1; }
    int set_text(grid_model_parameter_id_t, const std::string&, int) override { return -1; }
    std::string text(grid_model_parameter_id_t) const override { return std::string(); }
    std::int32_t kind(grid_model_parameter_id_t) const override { return 0; }
    bool is_special(grid_model_parameter_id_t) const override { return false; }

private:
    std::int32_t model_type_;
    std::int32_t orv_id_ = 0;
    std::string file_name_;
};

class vertical_model : public operation_builder, public grid_model_item {
public:
    vertical_model(std::int32_t model_type, const std::string& name, std::int32_t index);

    // Both describe the same model.
    virtual bool equals(const vertical_model& other) const = 0;
    virtual void clone(std::unique_ptr<vertical_model>& out) const = 0;
    virtual bool is_valid() const = 0;

    // The datum the heights refer to: name and index.
    const authorized_index_item& reference_datum() const { return reference_datum_; }
    authorized_index_item& reference_datum() { return reference_datum_; }

    void update() override {}

private:
    authorized_index_item reference_datum_;
};

class fixed_vertical_offset : public vertical_model {
public:
    fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index);
    // value x the unit's factor.
    fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name, std::int32_t index);

    double offset() const { return offset_; }

    bool equals(const vertical_model& other) const override;
    void clone(std::unique_ptr<vertical_model>& out) const override;
    bool is_valid() const override;
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 13; }  // "operation_fixed_shift"

private:
    double offset_;
};

class geoid : public named_item {
public:
    explicit geoid(const std::string& name) : named_item(name) {}
    virtual std::unique_ptr<geoid> clone() const { return std::make_unique<geoid>(*this); }
};

// The geoids in use, shared by name.
class geoid_cache {
public:
    // The cached geoid of g's name; g is copied in when there is none yet.
    static std::shared_ptr<const geoid> get(const geoid& g);
};

class geoid_model : public vertical_model {
public:
    // Holds the cache's geoid for g instead of g, which is deleted. The
    // model type is one of the geoid types (1, 11, 12).
    geoid_model(std::unique_ptr<geoid> g, const std::string& name, std::int32_t index,
                std::int32_t model_type = model_geoid);
    // A clone of g; none when g is null.
    geoid_model(const geoid* g, const std::string& name, std::int32_t index, std::int32_t model_type = model_geoid);

    const geoid* held_geoid() const { return geoid_.get(); }

    bool equals(const vertical_model& other) const override;
    void clone(std::unique_ptr<vertical_model>& out) const override;
    bool is_valid() const override { return geoid_ != nullptr; }
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 10; }  // "operation_grid_height"

private:
    std::shared_ptr<const geoid> geoid_;
};

// A triangulated model file: ".kgfvom" or ".pro".
bool is_tin_model_file(const std::string& name);

}  // namespace Orv::geo2
