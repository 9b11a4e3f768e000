#pragma once
// The Helmert family of datum transformations between geocentric Cartesian
// coordinates as catalogue definitions: geocentric translations (level 1),
// the seven-parameter transformation (level 2) and Molodensky-Badekas
// (level 3), and their time-dependent and time-specific forms. The level is
// the item's variant. Values stay in the units given with them; the affine
// transform and the chain node that evaluate them come with the Helmert
// computations.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/operations/Transformation.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

class geodetic_datum;

class transformation_matrix : public transformation {
public:
    // Level 0: no parameters; meter, arcsecond, part per million.
    transformation_matrix();
    // Level 1.
    transformation_matrix(double dx, double dy, double dz, const unit_of_measure& linear);
    // Level 2. position_vector: 0 coordinate frame, 1 position vector;
    // convention: 0 "affine_zyx", 1 "helmert_ra", 2 "variant_rc".
    transformation_matrix(double dx, double dy, double dz, double ex, double ey, double ez, double ppm,
                          const unit_of_measure& linear, const unit_of_measure& angular,
                          const unit_of_measure& scale, std::int32_t position_vector, std::int32_t convention);
    // Level 3: about the point (cx, cy, cz).
    transformation_matrix(double dx, double dy, double dz, double ex, double ey, double ez, double cx, double cy,
                          double cz, double ppm, const unit_of_measure& linear, const unit_of_measure& angular,
                          const unit_of_measure& scale, std::int32_t position_vector, std::int32_t convention);
    transformation_matrix(const transformation_matrix&) = default;

    const vertex<double>& translations() const { return translations_; }
    const vertex<double>& rotations() const { return rotations_; }
    const vertex<double>& evaluation_point() const { return evaluation_point_; }
    double scale_difference() const { return scale_difference_; }
    std::int32_t rotation_convention() const { return rotation_convention_; }
    std::int32_t matrix_form() const { return matrix_form_; }

    // Fixed ellipsoidal heights of both sides, in the linear unit.
    void set_heights(double source, double target);
    // The same in the given unit.
    void set_heights(double source, double target, const unit_of_measure& unit);
    // The stored heights; whether they are set.
    bool heights(double& source, double& target) const;
    bool heights(double& source, double& target, const unit_of_measure& unit) const;
    bool heights_set() const { return heights_set_; }

    // The unit setters keep the physical size of the values held in the unit.
    void set_linear_unit(const std::string& name, double factor) override;
    void set_linear_unit(const unit_of_measure& unit) override;
    void set_angular_unit(const std::string& name, double factor) override;
    void set_angular_unit(const unit_of_measure& unit) override;
    void set_scale_unit(const std::string& name, double factor) override;
    void set_scale_unit(const unit_of_measure& unit) override;
    // A negative factor marks the Position Vector convention.
    void check_angular_unit() override;
    void update() override { check_units(); }

    std::int32_t method_code() const override;
    std::string own_method_name() const override;
    virtual bool is_time_dependent() const { return false; }
    // The parameters of the reverse transformation.
    virtual void invert_parameters();
    // Type 0 with no translation, rotation, scale or heights; the evaluation
    // point, convention, form and units stay.
    virtual void reset();

    // A copy of helmert of type 9281 between the two datums' ellipsoids,
    // with the fixed heights 0 and 43 m on the Bessel 1841 side; null when
    // any argument is.
    static std::unique_ptr<transformation_matrix> make_fixed_height_helmert(const transformation_matrix* helmert,
                                                                            const geodetic_datum* source,
                                                                            const geodetic_datum* target);

    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 4; }  // "operation_transformation_matrix"
    void clone(std::unique_ptr<transformation>& out) const override;
    void make_transform(std::unique_ptr<transform>& out) const override;
    bool is_null() const override;
    void swap_direction() override;

protected:
    // Replaces the parameters in use (in their units); the time-dependent
    // form recomputes them.
    void set_parameters_in_use(const vertex<double>& translations, const vertex<double>& rotations,
                               double scale_difference);
    // Old factor / new factor over the values held in each unit.
    virtual void rescale_length(double ratio);
    virtual void rescale_angle(double ratio);
    virtual void rescale_scale(double ratio);

private:
    void take_units(const unit_of_measure& linear, const unit_of_measure& angular, const unit_of_measure& scale);
    template <class Set>
    void change_unit(unit_of_measure& unit, Set&& set, void (transformation_matrix::*rescale)(double));

    vertex<double> translations_;
    vertex<double> rotations_;
    vertex<double> evaluation_point_;
    double scale_difference_ = 0.0;
    double src_height_ = 0.0;
    double tgt_height_ = 0.0;
    bool heights_set_ = false;
    std::int32_t rotation_convention_ = 0;
    std::int32_t matrix_form_ = 0;
};

// Marks the transformations whose parameters change with time; holders
// recognise them by their dynamic type.
class epoch_item {
public:
    virtual ~epoch_item() = default;
};

// The Helmert parameters at a reference epoch with their yearly rates; the
// parameters of the base always hold at the evaluation epoch, so the
// transform and the operation are the base's. Epochs are decimal years.
// epoch_mode: 0 not time-dependent, 1 evaluated at the coordinates' epoch,
// 2 at the current date, 3 time-specific (the parameters hold at the
// reference epoch only and never move).
class transformation_matrix_epoch : public transformation_matrix, public epoch_item {
public:
    // Seven parameters (type 2) without rates.
    transformation_matrix_epoch(std::int32_t mode, double reference_epoch, const vertex<double>& translations,
                                const vertex<double>& rotations, double ppm, const unit_of_measure& linear,
                                const unit_of_measure& angular, const unit_of_measure& scale,
                                std::int32_t position_vector, std::int32_t convention);
    // Ten parameters (type 3) without rates: the time-specific form.
    transformation_matrix_epoch(std::int32_t mode, double reference_epoch, const vertex<double>& translations,
                                const vertex<double>& rotations, const vertex<double>& rotation_point, double ppm,
                                const unit_of_measure& linear, const unit_of_measure& angular,
                                const unit_of_measure& scale, std::int32_t position_vector, std::int32_t convention);
    // Seven parameters with rates; coordinate_epoch 0 means none is given.
    transformation_matrix_epoch(std::int32_t mode, double reference_epoch, double coordinate_epoch,
                                const vertex<double>& translations, const vertex<double>& rotations, double ppm,
                                const vertex<double>& rate_translations, const vertex<double>& rate_rotations,
                                double rate_ppm, const unit_of_measure& linear, const unit_of_measure& angular,
                                const unit_of_measure& scale, std::int32_t position_vector, std::int32_t convention);
    // Ten parameters with rates.
    transformation_matrix_epoch(std::int32_t mode, double reference_epoch, double coordinate_epoch,
                                const vertex<double>& translations, const vertex<double>& rotations,
                                const vertex<double>& rotation_point, double ppm,
                                const vertex<double>& rate_translations, const vertex<double>& rate_rotations,
                                double rate_ppm, const unit_of_measure& linear, const unit_of_measure& angular,
                                const unit_of_measure& scale, std::int32_t position_vector, std::int32_t convention);
    transformation_matrix_epoch(const transformation_matrix_epoch&) = default;

    std::int32_t epoch_mode() const { return epoch_mode_; }
    double reference_epoch() const { return reference_epoch_; }
    double coordinate_epoch() const { return coordinate_epoch_; }
    double evaluation_epoch() const { return evaluation_epoch_; }
    const vertex<double>& translation_at_reference() const { return translation_at_reference_; }
    const vertex<double>& rotation_at_reference() const { return rotation_at_reference_; }
    double scale_at_reference() const { return scale_at_reference_; }
    const vertex<double>& translation_rate() const { return translation_rate_; }
    const vertex<double>& rotation_rate() const { return rotation_rate_; }
    double scale_rate() const { return scale_rate_; }

    // The parameters in use at the evaluation epoch. They are recomputed
    // only when that epoch differs from the one they were last computed for
    // (the reference epoch after construction), so that the exact inverse
    // swap_direction leaves stays until the epoch changes, and a return to
    // the reference epoch gives the reference values again. Time-specific
    // parameters, and those without a reference epoch, never move.
    void update_parameters();
    void update() override { update_parameters(); }

    // The coordinate manager's rule for a new coordinate epoch (0: none,
    // evaluate at the current date); then the parameters are updated. False,
    // and nothing changed, in mode 0 or without a reference epoch.
    bool set_coordinate_epoch(double epoch);

    std::int32_t method_code() const override;
    std::string own_method_name() const override;
    bool is_time_dependent() const override { return true; }
    // The base inversion of the parameters in use, then the reference values
    // and the rates change sign.
    void invert_parameters() override;
    // Also the reference values and rates become 0; the mode and epochs stay.
    void reset() override;
    void clone(std::unique_ptr<transformation>& out) const override;

protected:
    void rescale_length(double ratio) override;
    void rescale_angle(double ratio) override;
    void rescale_scale(double ratio) override;

private:
    // The record gives the type code, the reference values, units,
    // convention and form.
    transformation_matrix_epoch(const transformation_matrix& record, std::int32_t mode, double reference_epoch,
                                double coordinate_epoch, const vertex<double>& rate_translations,
                                const vertex<double>& rate_rotations, double rate_ppm);
    void start_epochs(double coordinate_epoch);
    // 1 time-dependent, 3 time-specific, 0 neither (the base's answers).
    int epoch_kind() const;

    std::int32_t epoch_mode_ = 0;
    double reference_epoch_ = 0.0;
    double coordinate_epoch_ = 0.0;
    double evaluation_epoch_ = 0.0;
    vertex<double> translation_at_reference_;
    vertex<double> translation_rate_;
    vertex<double> rotation_at_reference_;
    vertex<double> rotation_rate_;
    double scale_at_reference_ = 0.0;
    double scale_rate_ = 0.0;
    double computed_epoch_ = 0.0;  // the epoch the parameters in use hold at
};

// The pseudo-RD datum transformation: the fixed-height Helmert of
// make_fixed_height_helmert, the way the coordinate database names it.
std::unique_ptr<transformation_matrix> make_pseudo_rd_transformation(const transformation_matrix* matrix,
                                                                     const geodetic_datum* source,
                                                                     const geodetic_datum* target);

class transformation_definition;

// The coordinate manager's epoch rules over its transformation definitions:
// every time-dependent one takes the epoch (its set_coordinate_epoch);
// returns how many changed.
std::int32_t set_coordinate_epoch(std::vector<transformation_definition>& definitions, double epoch);
// The coordinate epoch of the definition at index; 0 when it is not a
// time-dependent one in mode 1 with a reference epoch, or out of range.
double coordinate_epoch(const std::vector<transformation_definition>& definitions, std::size_t index);

}  // namespace Orv::geo2
