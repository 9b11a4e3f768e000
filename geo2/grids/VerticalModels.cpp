/*
 * Holds the definitions of vertical shift models and turns them into height operations. A
 * definition is filled by typed setters or by texts replayed from a parameter list; both store the
 * value and mark the parameter as set. The geoid registry picks a prototype by interpolation or
 * file kind, clones it, puts the definition over it, looks up the folder and builds the shift from
 * the result. Vertical models add a reference datum on top: one carries a constant offset, the
 * other owns a geoid and asks it for the operation. The registry is one shared object made on
 * first use and made again after a release.
 */
#include "geo2/grids/VerticalModels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "foundation/files/FileHelpers.h"
#include "foundation/text/StringUtils.h"
#include "geo2/grids/FixedShiftOperation.h"
#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/GeoidModelProperties.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/OperationType.h"
#include "geo2/grids/ShiftGrid.h"

namespace Orv::geo2 {

namespace {

// Largest difference at which two fixed offsets still count as equal.
constexpr double kLengthTolerance = 1e-4;  // metres
constexpr double kZeroTolerance = 2.220446049250313e-16;  // the double epsilon

// The limit is absolute and strict: 1e-15 is not zero here. A NaN is not near zero either, since
// the comparison is false for it.
bool near_zero(double v) { return std::fabs(v) < kZeroTolerance; }

// The decimal number at the start of the text (no hexadecimal forms, no
// infinity or NaN: the texts come from files), else the fallback.
double decimal_or(const std::string& text, double fallback) {
    double v = fallback;
    return Orv::read_decimal(text.data(), text.data() + text.size(), v) != nullptr ? v : fallback;
}

// A unit of usable factor with a name.
bool usable_unit(const unit_of_measure& u) { return u.factor() > factor_tolerance && !u.name().empty(); }

}  // namespace

// The other constructors delegate here first, so their setters work on a complete object that
// already has the default maximum and accuracy.
grid_model_item::grid_model_item()
    : geodetic_model_item(std::string()),
      parameter_item(grid_model_parameter_count),
      max_value_(grid_max_value_m),
      accuracy_(grid_default_accuracy_m) {}

grid_model_item::grid_model_item(const std::string& name, std::int32_t orv_id) : grid_model_item() {
    set_name(name);
    set_orv_id(orv_id, false);
}

grid_model_item::grid_model_item(std::int32_t model_type, const datum_ellipsoid& ellipsoid) : grid_model_item() {
    set_model_type(model_type, false);
    set_ellipsoid(ellipsoid, false);
}

// Marks the shift method as set whatever its code is, including the -1 that vertical_model passes
// for its models.
grid_model_item::grid_model_item(std::int32_t model_type, std::int32_t shift_method) : grid_model_item() {
    set_model_type(model_type, false);
    set_shift_method(shift_method, false);
}

grid_model_item::grid_model_item(const grid_model_item& other)
    : geodetic_model_item(other),
      parameter_item(other),
      max_value_(other.max_value_),
      accuracy_(other.accuracy_) {
    copy_fields(other);
}

// The update comes last, once the fields are all in place, because a class that derives state from
// them refreshes it there. The copy constructor makes no such call, so a copy starts without that
// refresh.
grid_model_item& grid_model_item::operator=(const grid_model_item& other) {
    if (&other == this) return *this;
    geodetic_model_item::operator=(other);
    parameter_item::operator=(other);
    copy_fields(other);
    update();
    return *this;
}

void grid_model_item::copy_fields(const grid_model_item& other) {
    ellipsoid_ = other.ellipsoid_;
    target_ellipsoid_ = other.target_ellipsoid_;
    source_name_ = other.source_name_;
    target_name_ = other.target_name_;
    model_datum_name_ = other.model_datum_name_;
    folder_ = other.folder_;
    file_name_ = other.file_name_;
    file_format_ = other.file_format_;
    file_unit_ = other.file_unit_;
    shift_method_ = other.shift_method_;
    interpolation_ = other.interpolation_;
    shift_option_ = other.shift_option_;
    // Writers of definitions list the factors of every copy.
    if (!near_zero(other.factors_.z)) {
        // A source whose height factor is zero leaves the factors here as they are, in line with
        // set_factors. Otherwise the mark is set even if the source never had it.
        factors_ = other.factors_;
        mark_set(static_cast<id_t>(p_factors));
    }
    data_mask_ = other.data_mask_;
    max_value_ = other.max_value_;
    accuracy_ = other.accuracy_;
    model_type_ = other.model_type_;
    orv_id_ = other.orv_id_;
}

// Compares values, not which parameters are marked as set, so the factor mark that copying adds
// does not make a copy differ from its source. The source, target and model datum names take no
// part.
bool grid_model_item::operator==(const grid_model_item& o) const {
    if (status() != o.status() || name() != o.name()) return false;
    if (authority_code() != o.authority_code() || authority_name() != o.authority_name()) return false;
    if (!method_item::operator==(o)) return false;
    if (!angular_unit().equals(o.angular_unit(), factor_tolerance)) return false;
    if (!linear_unit().equals(o.linear_unit(), factor_tolerance)) return false;
    if (!area_equals(o.area())) return false;
    if (ellipsoid_ != o.ellipsoid_ || target_ellipsoid_ != o.target_ellipsoid_) return false;
    if (folder_ != o.folder_ || file_name_ != o.file_name_) return false;
    if (file_format_ != o.file_format_ || file_unit_ != o.file_unit_ || shift_method_ != o.shift_method_ ||
        interpolation_ != o.interpolation_ || shift_option_ != o.shift_option_)
        return false;
    // Exact, so that a NaN is never equal.
    if (!(factors_.x == o.factors_.x && factors_.y == o.factors_.y && factors_.z == o.factors_.z)) return false;
    if (!(data_mask_ == o.data_mask_ && max_value_ == o.max_value_ && accuracy_ == o.accuracy_)) return false;
    return model_type_ == o.model_type_ && orv_id_ == o.orv_id_;
}

// Ids outside the range are ignored. The mark is set before parameter_changed runs, so a handler
// already sees the parameter as set. Notification reaches it just for the special ids: with notify
// on, a new accuracy is marked and nothing more.
void grid_model_item::mark_parameter(std::int32_t id, bool notify) {
    const auto pid = static_cast<id_t>(id);
    if (!in_range(pid)) return;
    mark_set(pid);
    if (notify && is_special(pid)) parameter_changed(pid);
}

// A stored 0 means no id, and then an authority named ORV supplies its code: stored 0 with
// authority ORV 1234 gives 1234, while another authority name gives 0. A stored -1 is returned as
// it is, without the fallback.
std::int32_t grid_model_item::orv_id() const {
    if (orv_id_ != 0) return orv_id_;
    if (authority_code() >= 0 && authority_name() == "ORV") return authority_code();
    return 0;
}

void grid_model_item::set_orv_id(std::int32_t id, bool notify) {
    orv_id_ = id;
    // An authority that already has a code is kept, so giving an ORV id to a definition from
    // another authority does not rename it.
    if (authority_code() < 0) authority_ = geo2::authority("ORV", id);
    mark_parameter(p_orv_id, notify);
}

void grid_model_item::set_orv_id_from_text(const std::string& text, bool notify) {
    set_orv_id(Orv::string_to_int(text, 0), notify);
}

void grid_model_item::set_ellipsoid(const datum_ellipsoid& e, bool notify) {
    ellipsoid_ = e;
    mark_parameter(p_ellipsoid, notify);
}

void grid_model_item::set_ellipsoid_by_name(const std::string& name, bool notify) {
    set_ellipsoid(datum_ellipsoid::from_name(name), notify);
}

// Writes the same field as set_ellipsoid and differs only in the parameter it marks, so the later
// of the two calls decides the ellipsoid for both.
void grid_model_item::set_source_ellipsoid(const datum_ellipsoid& e, bool notify) {
    ellipsoid_ = e;
    mark_parameter(p_source_ellipsoid, notify);
}

void grid_model_item::set_source_ellipsoid_by_name(const std::string& name, bool notify) {
    set_source_ellipsoid(datum_ellipsoid::from_name(name), notify);
}

void grid_model_item::set_target_ellipsoid(const datum_ellipsoid& e, bool notify) {
    target_ellipsoid_ = e;
    mark_parameter(p_target_ellipsoid, notify);
}

void grid_model_item::set_target_ellipsoid_by_name(const std::string& name, bool notify) {
    set_target_ellipsoid(datum_ellipsoid::from_name(name), notify);
}

void grid_model_item::set_source_ellipsoid_name(const std::string& name, bool notify) {
    source_name_ = name;
    mark_parameter(p_source_name, notify);
}

void grid_model_item::set_target_ellipsoid_name(const std::string& name, bool notify) {
    target_name_ = name;
    mark_parameter(p_target_name, notify);
}

void grid_model_item::set_model_datum_name(const std::string& name, bool notify) {
    model_datum_name_ = name;
    mark_parameter(p_model_datum_name, notify);
}

void grid_model_item::set_folder(const std::string& folder, bool notify) {
    folder_ = folder;
    mark_parameter(p_folder, notify);
}

void grid_model_item::set_file_name(const std::string& name, bool notify) {
    file_name_ = name;
    mark_parameter(p_file_name, notify);
}

std::string grid_model_item::file_path() const { return Orv::join_path(folder_, file_name_); }

// The format brings its default file unit, which also replaces the horizontal unit. Whoever wants
// another unit must set it after the format, or it is overwritten here. Just the format is marked,
// not the file unit.
void grid_model_item::set_file_format(std::int32_t code, bool notify) {
    file_format_ = code;
    file_unit_ = default_file_unit(code);
    use_horizontal_unit(file_unit_to_measure(file_unit_));
    mark_parameter(p_file_format, notify);
}

void grid_model_item::set_file_format_by_name(const std::string& name, bool notify) {
    set_file_format(file_format_from_name(name), notify);
}

std::string grid_model_item::file_format_name() const { return file_format_to_name(file_format_); }

void grid_model_item::set_file_unit(std::int32_t code, bool notify) {
    file_unit_ = code;
    use_horizontal_unit(file_unit_to_measure(code));
    mark_parameter(p_file_unit, notify);
}

void grid_model_item::set_file_unit_by_name(const std::string& name, bool notify) {
    set_file_unit(file_unit_from_name(name), notify);
}

void grid_model_item::set_file_unit_from_measure(const unit_of_measure& unit, bool notify) {
    const unit_of_measure given = unit;  // unit may be one of our own
    use_horizontal_unit(given);
    // Works on the unit as it was handed in; by now the horizontal unit may have been exchanged
    // for its predefined equivalent.
    file_unit_ = file_unit_from_measure(given);
    mark_parameter(p_file_unit, notify);
}

std::string grid_model_item::file_unit_name() const { return file_unit_to_name(file_unit_); }

void grid_model_item::set_shift_method(std::int32_t code, bool notify) {
    shift_method_ = code;
    mark_parameter(p_shift_method, notify);
}

void grid_model_item::set_shift_method_by_name(const std::string& name, bool notify) {
    set_shift_method(shift_method_from_name(name), notify);
}

std::string grid_model_item::shift_method_name() const { return shift_method_to_name(shift_method_); }

// The option shares the mark of the shift method, having no parameter id of its own. The parameter
// texts carry the method's name but not the option, so it does not survive a round trip through a
// list.
void grid_model_item::set_shift_option(std::int32_t option, bool notify) {
    shift_option_ = option;
    mark_parameter(p_shift_method, notify);
}

void grid_model_item::set_interpolation(std::int32_t code, bool notify) {
    interpolation_ = code;
    mark_parameter(p_interpolation, notify);
}

void grid_model_item::set_interpolation_by_name(const std::string& name, bool notify) {
    set_interpolation(interpolation_from_name(name), notify);
}

std::string grid_model_item::interpolation_name() const { return interpolation_to_name(interpolation_); }

void grid_model_item::set_factors(double x, double y, double z, bool notify) {
    // A height factor of zero rejects the whole call: x and y stay as they were too, and nothing
    // is marked.
    if (near_zero(z)) return;
    factors_ = {x, y, z};
    mark_parameter(p_factors, notify);
}

void grid_model_item::set_data_mask(double mask, bool notify) {
    // Zero cannot be a mask. It stands for the default, so a mask text that cannot be read, which
    // set_text turns into 0.0, also ends up as grid_mask_value.
    data_mask_ = near_zero(mask) ? grid_mask_value : mask;
    mark_parameter(p_data_mask, notify);
}

void grid_model_item::set_max_value(double value, bool notify) {
    max_value_ = value;
    mark_parameter(p_max_value, notify);
}

void grid_model_item::set_accuracy(double accuracy, bool notify) {
    accuracy_ = accuracy;
    mark_parameter(p_accuracy, notify);
}

void grid_model_item::set_model_type(std::int32_t type, bool notify) {
    // Unlike the other setters, this one does nothing for an unchanged value, so setting the type
    // the item already has leaves the parameter unmarked.
    if (type == model_type_) return;
    model_type_ = type;
    mark_parameter(p_model_type, notify);
}

void grid_model_item::set_model_type_by_name(const std::string& name, bool notify) {
    // The model lists and WKT write the type names with underscores
    // ("Geoid_Height_Model"), the name table with spaces.
    std::string spaced = name;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    set_model_type(model_type_from_name(spaced), notify);
}

// Callers may pass angular_ itself to have it resolved again, hence the address test before the
// assignment.
void grid_model_item::use_horizontal_unit(const unit_of_measure& unit) {
    if (&unit != &angular_) angular_ = unit;
    // Resolving: a named unit of no type stays, any other becomes its
    // predefined equivalent.
    check_angular_unit(angular_.type());
    // The vertical unit is derived only while it lacks a usable factor or a name. One chosen
    // earlier through use_vertical_unit therefore survives later changes of file format or file
    // unit.
    if (!usable_unit(linear_)) {
        linear_ = linear_unit_or_meter(angular_);
        check_linear_unit(linear_.type());
    }
}

void grid_model_item::use_vertical_unit(const unit_of_measure& unit) {
    if (&unit != &linear_) linear_ = unit;
    check_linear_unit(linear_.type());
}

// Replaces both units from the file unit, whereas use_horizontal_unit would keep a vertical unit
// that is already usable.
void grid_model_item::set_default_units() {
    angular_ = file_unit_to_measure(file_unit_);
    check_angular_unit(angular_.type());
    linear_ = linear_unit_or_meter(angular_);
    check_linear_unit(linear_.type());
}

void grid_model_item::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

// Of the factors only the height factor counts as the parameter's value. An id without a numeric
// value gives 0.0, which cannot be told from a stored zero.
double grid_model_item::value(id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case p_factors: return factors_.z;
        case p_data_mask: return data_mask_;
        case p_max_value: return max_value_;
        case p_accuracy: return accuracy_;
        default: return 0.0;
    }
}

// Returns 1 when the value was taken and 0 when the id is not numeric or the height factor is
// zero. A new height factor keeps the x and y factors. A zero mask returns 1 although the default
// mask is what gets stored.
int grid_model_item::set_value(id_t id, double value, int flag) {
    const bool notify = flag != 0;
    switch (static_cast<std::int32_t>(id)) {
        case p_factors:
            if (near_zero(value)) return 0;
            set_factors(factors_.x, factors_.y, value, notify);
            return 1;
        case p_data_mask: set_data_mask(value, notify); return 1;
        case p_max_value: set_max_value(value, notify); return 1;
        case p_accuracy: set_accuracy(value, notify); return 1;
        default: return 0;
    }
}

int grid_model_item::set_text(id_t id, const std::string& text, int flag) {
    const bool notify = flag != 0;
    const std::int32_t n = static_cast<std::int32_t>(id);
    if (!in_range(id)) return 0;
    // Numeric parameters leave the method here through set_value, and the rest are handled by id
    // below. A factor text without a number becomes 1.0, which set_value accepts, where 0.0 would
    // be refused.
    switch (kind(id) % 10) {
        case 1:
        case 2: return set_value(id, decimal_or(text, 0.0), flag);
        case 3: return set_value(id, decimal_or(text, 1.0), flag);
        default: break;
    }
    // The range test after this switch relies on the order of the ids: those from p_name to
    // p_method_code and from p_horizontal_unit_name to p_vertical_unit_factor must stay together,
    // since their cases store the text without a marking setter. An id added inside either range
    // is marked there as well.
    switch (n) {
        case p_orv_id: set_orv_id_from_text(text, notify); break;
        case p_name: set_name(text); break;
        case p_status: set_status(static_cast<status_type_t>(Orv::string_to_int(text, 0))); break;
        case p_authority_name: authority_.set_name(text); break;
        case p_authority_code: authority_.set_code(Orv::string_to_int(text, 0)); break;
        case p_method_authority:
            // Name and code arrive as separate parameters, so each one rebuilds the authority with
            // the other half it already has, and their order does not matter.
            set_method_authority(geo2::authority(text, method_item::method_authority().code()));
            break;
        case p_method_code:
            set_method_authority(geo2::authority(method_item::method_authority().name(), Orv::string_to_int(text, 0)));
            break;
        case p_ellipsoid: set_ellipsoid_by_name(text, notify); break;
        case p_source_ellipsoid: set_source_ellipsoid_by_name(text, notify); break;
        case p_target_ellipsoid: set_target_ellipsoid_by_name(text, notify); break;
        case p_source_name: set_source_ellipsoid_name(text, notify); break;
        case p_target_name: set_target_ellipsoid_name(text, notify); break;
        case p_model_datum_name: set_model_datum_name(text, notify); break;
        case p_folder: set_folder(text, notify); break;
        case p_file_name: set_file_name(text, notify); break;
        case p_file_format: set_file_format_by_name(text, notify); break;
        case p_file_unit: set_file_unit_by_name(text, notify); break;
        case p_shift_method: set_shift_method_by_name(text, notify); break;
        case p_interpolation: set_interpolation_by_name(text, notify); break;
        case p_horizontal_unit_name: angular_.set_name(text); break;
        case p_vertical_unit_name: linear_.set_name(text); break;
        case p_horizontal_unit_factor:
        case p_vertical_unit_factor: {
            const double factor = decimal_or(text, 1.0);
            unit_of_measure& u = n == p_horizontal_unit_factor ? angular_ : linear_;
            // A factor too close to zero leaves the unit's factor unchanged, yet the parameter is
            // still marked and the call returns 1. A text without a number counts as 1.0 and is
            // stored.
            if (std::fabs(factor) > factor_tolerance) u.set_factor(factor);
            break;
        }
        case p_model_type: set_model_type_by_name(text, notify); break;
        default: return 0;
    }
    // The texts stored here directly mark their bit themselves.
    if ((n >= p_name && n <= p_method_code) || (n >= p_horizontal_unit_name && n <= p_vertical_unit_factor))
        mark_parameter(n, notify);
    return 1;
}

// Authorities and units are judged by their content, not by a mark. A horizontal unit that came
// along with set_file_format thus counts as set, although that setter marks only the format. An
// authority needs both a code of 0 or more and a name.
bool grid_model_item::is_set(id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case p_authority_name:
        case p_authority_code: return authority_code() >= 0 && !authority_name().empty();
        case p_method_authority:
        case p_method_code: {
            const geo2::authority a = method_item::method_authority();
            return a.code() >= 0 && !a.name().empty();
        }
        case p_horizontal_unit_name:
        case p_horizontal_unit_factor: return usable_unit(angular_);
        case p_vertical_unit_name:
        case p_vertical_unit_factor: return usable_unit(linear_);
        default: return parameter_item::is_set(id);
    }
}

std::string grid_model_item::text(id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        // Gives the stored id, without the fallback to the authority that orv_id() applies.
        case p_orv_id: return Orv::int_to_string(orv_id_);
        case p_name: return name();
        case p_status: return Orv::int_to_string(static_cast<std::int32_t>(status()));
        case p_authority_name: return authority_name();
        case p_authority_code: return Orv::int_to_string(authority_code());
        case p_method_authority: return method_item::method_authority().name();
        case p_method_code: return Orv::int_to_string(method_item::method_authority().code());
        case p_ellipsoid:
        case p_source_ellipsoid: return ellipsoid_.name();
        case p_target_ellipsoid: return target_ellipsoid_.name();
        case p_source_name: return source_name_;
        case p_target_name: return target_name_;
        case p_model_datum_name: return model_datum_name_;
        case p_folder: return folder_;
        case p_file_name: return file_name_;
        case p_file_format: return file_format_name();
        case p_file_unit: return file_unit_name();
        case p_shift_method: return shift_method_name();
        case p_interpolation: return interpolation_name();
        // Only the height factor is written, so the x and y factors are not part of a parameter
        // list. Factors use the precision 15; the mask, maximum and accuracy pass through text
        // with the coarser 4.
        case p_factors: return Orv::double_to_string(factors_.z, 15);
        case p_data_mask: return Orv::double_to_string(data_mask_, 4);
        case p_max_value: return Orv::double_to_string(max_value_, 4);
        case p_horizontal_unit_name: return angular_.name();
        case p_horizontal_unit_factor: return Orv::double_to_string(angular_.factor(), 15);
        case p_vertical_unit_name: return linear_.name();
        case p_vertical_unit_factor: return Orv::double_to_string(linear_.factor(), 15);
        case p_accuracy: return Orv::double_to_string(accuracy_, 4);
        case p_model_type: return model_type_to_name(model_type_);
        default: return "unknown parameter";
    }
}

// The last digit selects the parsing in set_text: 1 reads a number with fallback 0, 3 a number
// with fallback 1, and 0 leaves the text to the switch over the ids.
std::int32_t grid_model_item::kind(id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case p_factors: return 3;
        case p_data_mask:
        case p_max_value:
        case p_accuracy: return 1;
        default: return 0;
    }
}

bool grid_model_item::is_special(id_t id) const {
    switch (static_cast<std::int32_t>(id)) {
        case p_ellipsoid:
        case p_source_ellipsoid:
        case p_target_ellipsoid:
        case p_folder:
        case p_file_name: return true;
        default: return false;
    }
}

// Clears the list first, then writes the parameters in ascending id order, leaving out those that
// are not set.
void grid_model_item::collect_parameters(geoid_model_properties& list) const {
    list.clear();
    for (std::int32_t id = 0; id < grid_model_parameter_count; ++id)
        if (has_parameter(id)) list.set(id, parameter_text(id));
}

// Only the file name of the path counts; its folder is dropped and looked up again among the
// folders of the data kind. Both tests come before the first setter, so a false result leaves the
// definition untouched.
bool grid_model_item::locate_model_file(const std::string& path, std::int32_t data_kind) {
    if (!is_tin_model_file(path)) return false;
    const std::string name = ::ExtractFileName(path);
    const std::string folder = settings::locate(name, data_kind);
    if (folder.empty()) return false;
    set_file_name(name, false);
    set_folder(folder, false);
    // The two setters ran without notification, so a single update follows once name and folder
    // fit together.
    update();
    return true;
}

bool grid_model_item::locate_geoid_file(const std::string& path) { return locate_model_file(path, settings::geoid); }

bool grid_model_item::locate_shift_file(const std::string& path) { return locate_model_file(path, settings::shift); }

grid_model_parameters::grid_model_parameters(bool no_id) {
    // -1 differs from the unset 0: orv_id() returns it directly instead of consulting the
    // authority, and geoid_model treats a negative id as none.
    if (no_id) set_orv_id(-1, false);
}

grid_model_parameters::grid_model_parameters(const geoid_model_properties& list) { apply_parameters(list); }

// Entries take effect in the order of the list. Since a file format replaces the file unit, a unit
// entry has to follow the format entry to last.
void grid_model_parameters::apply_parameters(const geoid_model_properties& list) {
    for (const auto& [id, text] : list.pairs()) set_parameter_text(id, text, false);
}

geoid_model_properties grid_model_parameters::parameters() const {
    geoid_model_properties list;
    collect_parameters(list);
    return list;
}

// ---- vertical models --------------------------------------------------------------

vertical_model::vertical_model(std::int32_t model_type) : grid_model_item(model_type, std::int32_t{-1}) {}

vertical_model::vertical_model(std::int32_t model_type, const std::string& name, std::int32_t index)
    : vertical_model(model_type) {
    reference_datum_.set_name(name);
    reference_datum_.set_index(index);
}

// The reference datum takes its name from the ellipsoid and is given no index here.
vertical_model::vertical_model(std::int32_t model_type, const datum_ellipsoid& ellipsoid)
    : grid_model_item(model_type, ellipsoid), reference_datum_(ellipsoid.name()) {}

vertical_model::vertical_model(const vertical_model& other)
    : operation_builder(other), grid_model_item(other), reference_datum_(other.reference_datum_) {}

vertical_model& vertical_model::operator=(const vertical_model& other) {
    if (&other == this) return *this;
    grid_model_item::operator=(other);
    reference_datum_ = other.reference_datum_;
    return *this;
}

// The qualified call spells out what happens in any case: the derived parts are already destroyed,
// so a derived reset can no longer run.
vertical_model::~vertical_model() { vertical_model::reset(); }

// Clears just the model type and the reference datum; the remaining fields of the definition keep
// their values. The type is written directly, so no parameter is marked.
void vertical_model::reset() {
    model_type_ = 0;
    reference_datum_ = authorized_index_item();
}

// An equal index is enough even if the names differ, and different indexes still match through an
// equal name: 5 \"A\" equals 5 \"B\" and also 7 \"A\". An index of -1 means none and never matches
// by itself.
bool vertical_model::equals(const vertical_model& other) const {
    if (model_type() != other.model_type()) return false;
    const authorized_index_item& a = reference_datum_;
    const authorized_index_item& b = other.reference_datum_;
    // Two references without index or name never describe the same datum.
    if (a.index() != -1 && a.index() == b.index()) return true;
    return !a.name().empty() && a.name() == b.name();
}

std::string vertical_model::method_name() const {
    std::string stored = grid_model_item::method_name();
    return stored.empty() ? default_method_name() : stored;
}

// An accuracy of zero, a negative one or a NaN fails the comparison and gives the default.
double vertical_model::effective_accuracy() const { return accuracy() > 0.0 ? accuracy() : grid_default_accuracy_m; }

// NaN stands for no offset. Such a model is not valid, makes no operation and equals no other
// model, not even its own copy.
fixed_vertical_offset::fixed_vertical_offset()
    : vertical_model(model_fixed_height_offset), offset_(std::numeric_limits<double>::quiet_NaN()) {}

fixed_vertical_offset::fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index)
    : vertical_model(model_fixed_height_offset, name, index), offset_(offset_m) {
    use_vertical_unit(unit_of_measure::meter());
}

// The offset is kept in metres whatever the unit: 10 in a unit of factor 0.3048 is stored as
// 3.048.
fixed_vertical_offset::fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name,
                                             std::int32_t index)
    : fixed_vertical_offset(value * unit.factor(), name, index) {
    // Has to come after the delegated constructor, which has just set metres as the vertical unit.
    use_vertical_unit(unit);
}

fixed_vertical_offset& fixed_vertical_offset::operator=(const fixed_vertical_offset& other) {
    if (&other == this) return *this;
    vertical_model::operator=(other);
    offset_ = other.offset_;
    return *this;
}

// Turns the stored metres back into the unit of the model: 3.048 with the factor 0.3048 gives 10
// again.
double fixed_vertical_offset::value() const { return offset_ / value_unit().factor(); }

void fixed_vertical_offset::reset() {
    offset_ = std::numeric_limits<double>::quiet_NaN();
    vertical_model::reset();
}

// Both the reference datum and the offset must agree. Offsets of 46.60000 and 46.60005 differ by
// 0.00005 and are equal; 46.6000 and 46.6003 are not.
bool fixed_vertical_offset::equals(const vertical_model& other) const {
    const auto* o = dynamic_cast<const fixed_vertical_offset*>(&other);
    // A NaN offset compares unequal to every offset.
    return o != nullptr && vertical_model::equals(other) && std::fabs(o->offset_ - offset_) <= kLengthTolerance;
}

void fixed_vertical_offset::clone(std::unique_ptr<vertical_model>& out) const {
    out = std::make_unique<fixed_vertical_offset>(*this);
}

bool fixed_vertical_offset::is_valid() const { return std::isfinite(offset_); }

// Returns 0 in exactly the case where new_operation leaves its result empty.
std::int32_t fixed_vertical_offset::operation_type() const { return is_valid() ? operation_fixed_shift : 0; }

void fixed_vertical_offset::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out.reset();
    if (!is_valid()) return;
    const authorized_index_item& r = reference_datum();
    // The offset goes in with its sign turned: an offset of 2.5 gives the shift (0, 0, -2.5).
    out = std::make_unique<fixed_shift_operation>(vertex<double>{0.0, 0.0, -offset_}, r.name(), r.index());
}

// ---- geoids --------------------------------------------------------------------------

geoid::geoid() = default;

geoid::geoid(const grid_model_item& definition) : grid_model_item(definition) {}

// The shift is not copied. The new geoid makes its own when new_operation or rebuild_shift first
// needs it.
geoid::geoid(const geoid& other) : operation_builder(other), grid_model_item(other) {}

geoid& geoid::operator=(const geoid& other) {
    if (&other == this) return *this;
    // Dropped before the base assignment, because that ends in update, which would otherwise
    // configure a shift made for the old definition. The next new_operation makes a fresh one.
    shift_.reset();
    grid_model_item::operator=(other);
    return *this;
}

geoid::~geoid() = default;

void geoid::release_shift() { shift_.reset(); }

// Replaces an existing shift as well, so this is the call to make after the definition has
// changed; update alone configures the old shift again.
void geoid::rebuild_shift() {
    shift_ = make_shift();
    update();
}

void geoid::update() {
    if (shift_) configure(*shift_);
}

void geoid::configure(geo2::shift& s) const {
    switch (file_unit()) {
        case 0: s.coordinate_kind = 0x0112; break;  // radians
        case 1:                                     // degrees
        case 2: s.coordinate_kind = 0x0212; break;  // seconds
        case 3:                                     // metres
        case 4: s.coordinate_kind = 0x1014; break;  // units
        default: s.coordinate_kind = 0; break;
    }
}

// Although const, the first call makes the shift and keeps it for later ones, so threads sharing
// one geoid must not race on that call. If no shift can be made, the result stays empty and the
// next call tries again.
void geoid::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out.reset();
    if (!shift_) {
        shift_ = make_shift();
        if (shift_) configure(*shift_);
    }
    if (shift_) shift_->new_operation(out);
}

// Asks a shift that already exists and does not make one: a newly copied geoid answers 0 until
// new_operation or rebuild_shift has run.
std::int32_t geoid::operation_type() const { return shift_ ? shift_->operation_type() : 0; }

bool geoid::equals(const geoid& other) const { return grid_model_item::operator==(other); }

// ---- the registry of geoid kinds --------------------------------------------------------

namespace {

constexpr std::size_t kRegistryBuckets = 8;

// Made on first use, destroyed by release.
std::unique_ptr<geoid_cache>& registry_slot() {
    static std::unique_ptr<geoid_cache> slot;
    return slot;
}

// The prototype name of a definition: its interpolation, else "tin" for a
// TIN file format or file name.
std::string prototype_key(const grid_model_parameters& p) {
    // The interpolation decides first, the file format and the file name only when it has no name.
    // A bilinear definition with a .kgf file stays \"bilinear\", while \"Model.KGF\" without an
    // interpolation gives \"tin\". If nothing matches, the key is empty, and the default
    // prototypes hold no such name.
    std::string key = interpolation_to_name(p.interpolation());
    if (key.empty() && p.has_parameter(grid_model_item::p_file_format)) {
        const std::string format = Orv::to_lower(p.file_format_name());
        if (Orv::string_contains(format, "kgf", false) || Orv::string_contains(format, "pro", false)) key = "tin";
    }
    if (key.empty() && p.has_parameter(grid_model_item::p_file_name)) {
        const std::string file = Orv::to_lower(p.file_name());
        if (Orv::string_contains(file, ".kgfvom", false) || Orv::string_contains(file, ".kgf", false) ||
            Orv::string_contains(file, ".pro", false))
            key = "tin";
    }
    key = Orv::to_lower(key);
    return key == "pro" ? "tin" : key;
}

}  // namespace

geoid_cache::geoid_cache() : prototypes_(kRegistryBuckets) {}

geoid_cache::~geoid_cache() = default;

geoid_cache& geoid_cache::instance() {
    std::unique_ptr<geoid_cache>& slot = registry_slot();
    if (!slot) {
        // The slot must be filled before the defaults are registered: clear and register_prototype
        // call instance() themselves and would recurse without end on an empty slot.
        slot.reset(new geoid_cache());
        register_defaults();
    }
    return *slot;
}

// Null when the definition has no ORV id or no prototype fits it. Otherwise the caller owns a new
// geoid with its shift already built; the prototype in the registry stays unchanged.
std::unique_ptr<geoid> geoid_cache::get(const grid_model_parameters& p) {
    if (!p.has_orv_id()) return nullptr;
    const geoid* prototype = find(prototype_key(p));
    if (prototype == nullptr) return nullptr;
    std::unique_ptr<geoid> g = prototype->clone();
    // Assigns the definition part alone. The clone keeps the concrete class of the prototype,
    // which decides the kind of shift, and takes its parameters from the caller.
    static_cast<grid_model_item&>(*g) = p;
    bool search = g->has_parameter(grid_model_item::p_file_name) && !g->has_parameter(grid_model_item::p_folder);
    // Engine projects of old are read from their kgf vertical-model export,
    // wherever a geoid folder holds it.
    const std::string file = g->file_name();
    if (Orv::string_contains(file, ".pro", true)) {
        // Cuts at the last dot, so \"north.v2.pro\" becomes \"north.v2.kgfvom\". The folder given
        // for the project is emptied, since the export is searched for in the geoid folders.
        g->set_file_name(file.substr(0, file.rfind('.')) + ".kgfvom", false);
        g->set_folder(std::string(), false);
        search = true;
    }
    if (search) {
        const std::string folder = settings::locate(g->file_name(), settings::geoid);
        // A file that is not found does not make get fail: the geoid is still returned, with the
        // folder as it was.
        if (!folder.empty()) g->set_folder(folder, false);
    }
    // Comes last so that the shift is made from the final file name and folder; the setters above
    // ran without notification.
    g->rebuild_shift();
    return g;
}

// Stores a clone, so the caller keeps its own object, and replaces a prototype of the same name.
// Names should be in lower case, because get looks up lower-case keys.
void geoid_cache::register_prototype(const std::string& name, const geoid& g) {
    instance().prototypes_[name] = g.clone();
}

// The pointer belongs to the registry. It is no longer valid after clear, release or another
// registration under the same name, so clone the geoid to keep it.
geoid* geoid_cache::find(const std::string& name) {
    const auto& prototypes = instance().prototypes_;
    const auto it = prototypes.find(name);
    return it == prototypes.end() ? nullptr : it->second.get();
}

// Leaves the registry in place but empty, and the defaults do not come back by themselves. After
// release, by contrast, the next use makes a new registry with the defaults.
void geoid_cache::clear() { instance().prototypes_ = prototype_map(kRegistryBuckets); }

void geoid_cache::release() { registry_slot().reset(); }

void geoid_cache::register_defaults() {
    // Prototypes registered by others go too, so custom ones must be registered again after this
    // call.
    clear();
    register_prototype("bilinear", geoid_grid_bilinear());
    register_prototype("spline", geoid_grid_spline());
    register_prototype("tin", geoid_tin());
}

// ---- geoid models ----------------------------------------------------------------------

geoid_model::geoid_model() : vertical_model(model_geoid) {}

// If the registry has nothing for the definition, the model is still constructed, but without a
// geoid, and then yields no operation.
geoid_model::geoid_model(const grid_model_parameters& p, const std::string& name, std::int32_t index,
                         std::int32_t model_type)
    : vertical_model(model_type, name, index), geoid_(geoid_cache::get(p)) {
    use_vertical_unit(unit_of_measure::meter());
}

geoid_model::geoid_model(std::unique_ptr<geoid> g, const std::string& name, std::int32_t index,
                         std::int32_t model_type)
    : vertical_model(model_type, name, index), geoid_(std::move(g)) {
    use_vertical_unit(unit_of_measure::meter());
}

// Clones the given geoid, which stays with the caller; the constructor taking a unique_ptr takes
// ownership instead. Null gives a model without a geoid.
geoid_model::geoid_model(const geoid* g, const std::string& name, std::int32_t index, std::int32_t model_type)
    : vertical_model(model_type, name, index), geoid_(g != nullptr ? g->clone() : nullptr) {
    use_vertical_unit(unit_of_measure::meter());
}

// The WKT object is not used. The index is -1, so equals can match the reference datum by its name
// only.
geoid_model::geoid_model(const geoid& g, const std::string& name, const wkt::const_wkt_object_interface*,
                         std::int32_t kind)
    : geoid_model(&g, name, -1, kind) {}

geoid_model::geoid_model(const geoid_model& other)
    : vertical_model(other), geoid_(other.geoid_ ? other.geoid_->clone() : nullptr) {}

geoid_model& geoid_model::operator=(const geoid_model& other) {
    if (&other == this) return *this;
    geoid_.reset();
    vertical_model::reset();
    vertical_model::operator=(other);
    if (other.geoid_) geoid_ = other.geoid_->clone();
    return *this;
}

geoid_model::~geoid_model() = default;

void geoid_model::set_geoid(std::unique_ptr<geoid> g) { geoid_ = std::move(g); }

void geoid_model::set_geoid(const geoid* g, bool force) {
    if (!force && g == geoid_.get()) return;
    // With force set, g may be the geoid held here: the clone is finished before the assignment
    // destroys the old object.
    geoid_ = g != nullptr ? g->clone() : nullptr;
}

void geoid_model::set_parameters(const grid_model_parameters& p) {
    // Only the id is compared. A definition with the same id but other parameters keeps the
    // present geoid. With a different id the geoid is replaced, and the model is left without one
    // if the registry finds nothing.
    if (geoid_ && geoid_->orv_id() == p.orv_id()) return;
    geoid_ = geoid_cache::get(p);
}

void geoid_model::set_reference_name(const std::string& name) { reference_datum().set_name(name); }

// An id of 0 counts as present; only negative ids and a missing geoid mean none, and orv_id() then
// gives -1.
bool geoid_model::has_orv_id() const { return geoid_ && geoid_->orv_id() >= 0; }

std::int32_t geoid_model::orv_id() const { return has_orv_id() ? geoid_->orv_id() : -1; }

bool geoid_model::has_file_name() const { return geoid_ && !geoid_->file_name().empty(); }

std::string geoid_model::file_name() const { return has_file_name() ? geoid_->file_name() : std::string(); }

std::string geoid_model::display_name() const {
    return geoid_ && !geoid_->name().empty() ? geoid_->name() : reference_datum().name();
}

// The geoid's accuracy wins when it is positive; otherwise the value stored in the model itself is
// used.
double geoid_model::accuracy() const {
    return geoid_ && geoid_->accuracy() > 0.0 ? geoid_->accuracy() : grid_model_item::accuracy();
}

void geoid_model::reset() {
    geoid_.reset();
    vertical_model::reset();
}

bool geoid_model::equals(const vertical_model& other) const {
    const auto* o = dynamic_cast<const geoid_model*>(&other);
    if (o == nullptr || !vertical_model::equals(other)) return false;
    // The geoids are compared only when both models have one; if either is missing, the matching
    // type and reference datum decide.
    return geoid_ && o->geoid_ ? geoid_->equals(*o->geoid_) : true;
}

void geoid_model::clone(std::unique_ptr<vertical_model>& out) const { out = std::make_unique<geoid_model>(*this); }

void geoid_model::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out.reset();
    if (!geoid_) return;
    geoid_->new_operation(out);
    if (!out) return;
    const authorized_index_item& r = reference_datum();
    // Both sides of the operation get the same reference datum, by name and by index. This is done
    // only after the geoid has delivered an operation, as out may still be empty before.
    out->set_crs_names(r.name(), r.name(), false);
    out->set_crs_ids(r.index(), r.index(), false);
}

std::int32_t geoid_model::operation_type() const { return geoid_ ? geoid_->operation_type() : 0; }

}  // namespace Orv::geo2
