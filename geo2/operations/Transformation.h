#pragma once
// A datum transformation as a catalogue object that builds its operation and
// its transform, and the operation base of the datum transformations.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Vertex.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class transformation_item : public geodetic_method_item, public parameter_item<transformation_parameter_id_t> {
public:
    static constexpr transformation_parameter_id_t source_ellipsoid_id{6};
    static constexpr transformation_parameter_id_t target_ellipsoid_id{8};
    static constexpr transformation_parameter_id_t class_id{10};
    static constexpr transformation_parameter_id_t kind_id{11};
    static constexpr transformation_parameter_id_t offset_x_id{12};
    static constexpr transformation_parameter_id_t offset_y_id{13};
    static constexpr transformation_parameter_id_t offset_z_id{14};
    static constexpr transformation_parameter_id_t scale_id{15};
    static constexpr transformation_parameter_id_t accuracy_id{22};
    static constexpr transformation_parameter_id_t variant_id{23};
    static constexpr transformation_parameter_id_t option_id{24};

    transformation_item();
    // Marks the offsets and the scale (and the ellipsoids) set. A zero scale
    // keeps an inverse of 0.
    transformation_item(std::int32_t transformation_class, std::int32_t kind, double offset_x, double offset_y,
                        double offset_z, double scale);
    transformation_item(std::int32_t transformation_class, std::int32_t kind, const datum_ellipsoid& source,
                        const datum_ellipsoid& target, double offset_x, double offset_y, double offset_z,
                        double scale);
    // The inverse scale is recomputed from the scale.
    transformation_item(const transformation_item& other);
    transformation_item& operator=(const transformation_item& other);

    bool operator==(const transformation_item& other) const;
    bool operator!=(const transformation_item& other) const { return !(*this == other); }

    // Only the two ellipsoids notify. Until set, both are WGS 84.
    void set_source_ellipsoid(const datum_ellipsoid& e, bool notify);
    const datum_ellipsoid& source_ellipsoid() const { return held_or_default(source_ellipsoid_); }
    void set_target_ellipsoid(const datum_ellipsoid& e, bool notify);
    const datum_ellipsoid& target_ellipsoid() const { return held_or_default(target_ellipsoid_); }
    void set_transformation_class(std::int32_t value, bool notify);
    std::int32_t transformation_class() const { return transformation_class_; }
    void set_coordinate_kind(std::int32_t value, bool notify);
    std::int32_t coordinate_kind() const { return coordinate_kind_; }
    // x longitude, y latitude (radians), z height (metres).
    void set_offsets(double x, double y, double z, bool notify);
    vertex<double> offsets() const { return offsets_; }
    // A factor of magnitude at most 2.220446049250313e-16, or any factor
    // while the stored one is 0, is ignored: its inverse would be infinite.
    void set_scale_factor(double value, bool notify);
    double scale_factor() const { return scale_factor_; }
    double inverse_scale_factor() const { return inverse_scale_; }
    // The scale factor and its inverse change places exactly (a reversal).
    void swap_scale_factors() { std::swap(scale_factor_, inverse_scale_); }
    // Metres.
    void set_accuracy(double value, bool notify);
    double accuracy() const { return accuracy_; }
    // An unchanged value marks nothing.
    void set_variant(std::int32_t value, bool notify);
    std::int32_t variant() const { return variant_; }
    void set_option(std::int32_t value, bool notify);
    std::int32_t option() const { return option_; }

    double value(transformation_parameter_id_t id) const override;
    int set_value(transformation_parameter_id_t id, double value, int flag) override;
    int set_text(transformation_parameter_id_t id, const std::string& text, int flag) override;
    bool is_set(transformation_parameter_id_t id) const override;
    std::string text(transformation_parameter_id_t id) const override;
    std::int32_t kind(transformation_parameter_id_t id) const override;
    void update() override {}
    bool is_special(transformation_parameter_id_t id) const override { return id == 6 || id == 8; }

    // "World", EPSG 1262, the whole globe in radians.
    void reset_area() override;
    // By the high byte of the coordinate kind: radian, degree, grad; metre,
    // foot, US survey foot, survey unit. Any other leaves the units.
    void set_default_units() override;

private:
    void notify(transformation_parameter_id_t id, bool flag) {
        if (flag && is_special(id)) parameter_changed(id);
    }
    void store_scale(double value);
    static const datum_ellipsoid& held_or_default(const std::unique_ptr<datum_ellipsoid>& held);
    static void hold(std::unique_ptr<datum_ellipsoid>& held, const datum_ellipsoid& e);

    // Held only once set: most transformations keep the default pair, and
    // two ellipsoids in place made up half of every Helmert's size.
    std::unique_ptr<datum_ellipsoid> source_ellipsoid_;
    std::unique_ptr<datum_ellipsoid> target_ellipsoid_;
    std::int32_t transformation_class_ = 0;
    std::int32_t coordinate_kind_ = 0;
    vertex<double> offsets_;
    double scale_factor_ = 1.0;
    double inverse_scale_ = 1.0;
    double accuracy_ = 0.0;
    std::int32_t variant_ = 0;
    std::int32_t option_ = 0;
};

class transformation : public operation_builder, public transformation_item {
public:
    transformation() = default;
    // Class 0 with the coordinate kind, nothing marked set.
    explicit transformation(std::int32_t kind) { set_coordinate_kind(kind, false); }
    transformation(std::int32_t transformation_class, std::int32_t kind, double offset_x, double offset_y,
                   double offset_z, double scale)
        : transformation_item(transformation_class, kind, offset_x, offset_y, offset_z, scale) {}
    transformation(std::int32_t transformation_class, std::int32_t kind, const datum_ellipsoid& source,
                   const datum_ellipsoid& target, double offset_x, double offset_y, double offset_z, double scale)
        : transformation_item(transformation_class, kind, source, target, offset_x, offset_y, offset_z, scale) {}
    // The item and both datum entries; the builder's operation is not copied.
    transformation(const transformation&) = default;
    transformation& operator=(const transformation& other);

    const authorized_index_item& source_datum() const { return source_datum_; }
    const authorized_index_item& target_datum() const { return target_datum_; }
    authorized_index_item& source_datum() { return source_datum_; }
    authorized_index_item& target_datum() { return target_datum_; }

    virtual void clone(std::unique_ptr<transformation>& out) const = 0;
    virtual void make_transform(std::unique_ptr<transform>& out) const = 0;
    virtual bool is_null() const = 0;
    // Exchanges the two ellipsoids and the two datum entries.
    virtual void swap_direction();
    // The method as the transformation itself knows it.
    virtual std::int32_t method_code() const { return 0; }
    virtual std::string own_method_name() const { return std::string(); }

    // The stored method, else the transformation's own.
    std::string method_name() const override;
    geo2::authority method_authority() const override;

private:
    authorized_index_item source_datum_;
    authorized_index_item target_datum_;
};

// The transformations whose transform and operation come with their own
// computations: asked for either before then, they throw geo_error.
[[noreturn]] void throw_not_computed(const char* what);

}  // namespace Orv::geo2
