#pragma once
// The height reference of a coordinate system: a datum tied to a horizontal
// reference datum, owning the ordered list of height models that turn
// heights of the reference datum into heights of this one. Its operation
// applies the operations of all models in list order; a cached operation is
// kept in step with the list: it always refers to exactly the current
// operations of the datum's own models.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/grids/VerticalModels.h"
#include "geo2/items/DatumItems.h"
#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class vertical_datum_operation;

class vertical_datum : public operation_builder, public geodetic_item, public datum_item, public datums_item {
public:
    using model_list = std::vector<std::unique_ptr<vertical_model>>;

    vertical_datum();
    explicit vertical_datum(const std::string& name);
    // Clones the models; the cached operation stays with the source.
    vertical_datum(const vertical_datum& other);
    vertical_datum& operator=(const vertical_datum& other);
    ~vertical_datum() override;

    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 2; }
    // Every model gets the status too.
    void set_status(status_type_t status) override;
    // "meter".
    void reset_unit() override;
    // "World", EPSG 1262.
    void reset_area() override;

    void set_reference_datum_name(const std::string& name) { reference_datum_.set_name(name); }
    std::string reference_datum_name() const { return reference_datum_.name(); }
    void set_reference_datum_index(std::int32_t index) { reference_datum_.set_index(index); }
    std::int32_t reference_datum_index() const { return reference_datum_.index(); }
    // The datum's and the models' reference names equal to old_name (case-sensitive).
    void rename_reference_datum(const std::string& old_name, const std::string& new_name);

    const model_list& models() const { return models_; }

    // Each returns the stored clone, or null for an invalid model or, but
    // for fixed offsets, one equal to a stored model.
    vertical_model* add_vertical_model(const vertical_model& model);
    vertical_model* add_geoid_model(std::unique_ptr<geoid> g, const std::string& name, std::int32_t index,
                                    std::int32_t model_type);
    vertical_model* add_geoid_model(const geoid* g, const std::string& name, std::int32_t index,
                                    std::int32_t model_type);
    vertical_model* add_fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index);
    vertical_model* add_fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name,
                                              std::int32_t index);
    // Replaces every fixed offset by this one.
    vertical_model* set_fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index);
    vertical_model* set_fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name,
                                              std::int32_t index);
    // Removes the offset equal to the old one, if any, and adds the new one.
    vertical_model* replace_fixed_vertical_offset(double new_offset_m, double old_offset_m, const std::string& name,
                                                  std::int32_t index);
    vertical_model* replace_fixed_vertical_offset(double new_value, double old_value, const unit_of_measure& unit,
                                                  const std::string& name, std::int32_t index);

    vertical_model* find_vertical_model(const vertical_model& model) const;
    vertical_model* find_fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index) const;
    vertical_model* find_fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name,
                                               std::int32_t index) const;
    // TIN models by file name, the others by model id; both by reference datum.
    vertical_model* find_model(std::int32_t model_id, const std::string& file_name, const std::string& reference_name,
                               std::int32_t reference_index) const;

    // i = -1: the sum of all fixed offsets; i >= 0: the i-th fixed offset; 0 when none. Metres.
    double fixed_vertical_offset(int i) const;
    double fixed_vertical_offset_in(int i, const unit_of_measure& unit) const;

    void remove_vertical_model(const vertical_model* model);
    void remove_models_of_type(std::int32_t model_type);
    std::size_t erase_model(std::size_t position);
    // Deletes all models, then adds the non-null ones of the list.
    void assign_models(const model_list& models);
    // Resets the reference datum, the datum part and the datums entries and
    // deletes all models; the item part stays.
    void clear();

    // Fills empty names from the models.
    void make_names();

    // The heights are depths: the CRS's axis points down.
    bool depth_axis() const { return depth_axis_; }
    void set_depth_axis(bool depth) { depth_axis_ = depth; }

private:
    vertical_datum_operation* cached_vertical_operation() const;
    // Drops the model's operation from the cached one, then deletes the model.
    void delete_model(std::unique_ptr<vertical_model>& model);
    void delete_models();

    authorized_index_item reference_datum_;
    model_list models_;
    bool depth_axis_ = false;
};

}  // namespace Orv::geo2
