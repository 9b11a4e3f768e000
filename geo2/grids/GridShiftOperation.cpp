#include "geo2/grids/GridShiftOperation.h"

#include <cmath>
#include <exception>
#include <string>
#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/DatumOperations.h"

namespace Orv::geo2 {

namespace {

// Degree grids are read in radians.
std::uint16_t grid_side_kind(std::uint16_t kind) {
    return (kind & kind_bit_degrees) ? static_cast<std::uint16_t>((kind & ~kind_bit_degrees) | kind_bit_radians)
                                     : kind;
}

std::int32_t grid_method(std::int32_t code) { return code == 0 || code == 1 ? code : -1; }

// A spline grid falls back to bilinear, never to spline again.
std::int32_t grid_fallback(std::int32_t method, std::int32_t fallback) {
    if (method != 1) return -1;
    const std::int32_t f = grid_method(fallback);
    return f == 1 ? -1 : f;
}

bool within(const vertex<double>& err, double t) { return std::fabs(err.x) <= t && std::fabs(err.y) <= t; }

constexpr std::int32_t max_refinements = 19;

}  // namespace

grid_shift_operation::grid_shift_operation(std::uint16_t kind, std::int32_t type, std::uint16_t component,
                                           std::int32_t interpolation_code, std::int32_t fallback_code,
                                           const std::string& format, const std::array<double, 3>& factors,
                                           double mask)
    : operation(grid_side_kind(kind), grid_side_kind(kind), std::string(), std::string(), type),
      format_name(format),
      interpolation(interpolation_code),
      fallback(fallback_code),
      unit_word(static_cast<std::uint16_t>((kind & (component == 0x0F ? 0xFF0F : 0xFFF0)) | component)),
      unit_factors(factors),
      data_mask(mask) {}

grid_shift_operation::grid_shift_operation(const grid_shift_operation& other)
    : operation(other),
      format_name(other.format_name),
      interpolation(other.interpolation),
      fallback(other.fallback),
      unit_word(other.unit_word),
      unit_factors(other.unit_factors),
      data_mask(other.data_mask) {}

template <class Reader, class Shift>
void grid_shift_operation::add_grid(const Reader& reader, Shift& grid, const std::string& parent) {
    double min = 0.0, max = 0.0, null = 0.0;
    bool null_active = false;
    if constexpr (std::is_same_v<Reader, grid_loader>) {
        min = reader.value_limits.min;
        max = reader.value_limits.max;
        null = reader.null_value;
        null_active = reader.null_active && null != 0.0;
    } else {
        min = reader.x_value_min();
        max = reader.x_value_max();
        null = reader.null_value();
        null_active = reader.null_active();
    }
    if (!(max > min)) {
        if (null_active) data_mask = null;
        if (data_mask != 0.0) {
            if constexpr (std::is_same_v<Shift, grid_height_shift>) {
                grid.missing_value = offset_height<double>{data_mask};
            } else {
                grid.missing_value = vertex<double>{data_mask, data_mask, 0.0};
            }
            grid.offsets.values().check = std::make_unique<grid_mask_check>(1.0, data_mask);
        }
    }
    auto& values = grid.offsets.values();
    values.method = grid_method(interpolation);
    values.fallback = grid_fallback(values.method, fallback);
    // A name already in the tree is one grid met twice.
    if (!grid.name.empty() && shifts.find_by_name(grid.name) != nullptr) return;
    shifts.add(grid, parent);
}

bounded_shift* grid_shift_operation::grid_at(std::size_t index) const {
    if (shifts.entries.empty()) return nullptr;
    return (index < shifts.entries.size() ? shifts.entries[index] : shifts.entries.front()).get();
}

bounded_shift* grid_shift_operation::grid_for(const vertex<double>& p) {
    if (bounded_shift* hit = shifts.find(p)) return hit;
    if (shifts.entries.size() < 2) return nullptr;
    // A windowed grid's area is the window it holds: ask each whether its
    // file covers the point, which moves the window there.
    for (const auto& e : shifts.entries) {
        vertex<double> probe = p;
        if (!e->prepare(probe)) continue;
        if (bounded_shift* inner = e->innermost(p)) return inner;
        return e.get();
    }
    return nullptr;
}

bool grid_shift_operation::prepare_grid_for(vertex<double>& p) {
    bounded_shift* grid = grid_for(p);
    return grid != nullptr && grid->prepare(p);
}

bool grid_shift_operation::apply_grids(bounded_shift* grid) {
    work_a_ = work_b_;
    const vertex<double> given = work_b_.point;
    if (grid != nullptr) {
        vertex<double> prepared = given;
        if (grid->prepare(prepared)) {
            try {
                vertex<double> applied;
                grid->apply(applied, prepared);
                // The preparation may have wrapped or snapped the point;
                // the shift goes back onto the given one.
                work_a_.point = {applied.x + (given.x - prepared.x), applied.y + (given.y - prepared.y),
                                 applied.z + (given.z - prepared.z)};
                work_a_.set_mask |= mask_point;
                work_b_ = work_a_;
                return true;
            } catch (const std::exception&) {
                // Not shifted: the policy below decides.
            }
        }
    }
    vertex<double> outcome;
    if (is_height()) {
        work_a_.set_mask |= mask_height_not_shifted;
        apply_failure_policy(outcome, given, true);
        work_a_.point.z = outcome.z;
    } else {
        work_a_.set_mask |= mask_position_not_shifted;
        work_a_.point = apply_failure_policy(outcome, given, false);
    }
    work_a_.set_mask |= mask_point;
    work_b_ = work_a_;
    return false;
}

position_item& grid_shift_operation::refuse(const position_item& p, position_item& out) {
    input_policy_.set_invalid_input(p, target_, *this);
    // Into a copy: a policy that throws leaves the stored side as it was.
    vertex<double> passed;
    input_policy_.apply(passed, p.point, false);
    out.point = passed;
    out.set_mask = static_cast<std::uint16_t>(
        out.set_mask | mask_point | (is_height() ? mask_height_not_shifted : mask_position_not_shifted));
    return out;
}

double grid_shift_operation::meridian_of(const position_item& side) const {
    if (!(side.kind & kind_bit_geographic) || !(side.kind & kind_bit_radians)) return 0.0;
    const operation* datum = side.crs_id >= 0
                                 ? find_operation(operation_geodetic_datum, kind_geographic, side.crs_id)
                                 : find_operation(operation_geodetic_datum, kind_geographic, side.crs_name);
    const auto* geodetic = dynamic_cast<const geodetic_datum_operation*>(datum);
    return geodetic != nullptr && geodetic->rotates() ? geodetic->rotation() : 0.0;
}

position_item& grid_shift_operation::forward(const position_item& p) {
    work_b_ = p;
    if (!bring_to(work_b_, source_)) return refuse(p, target_);
    if (cached_pair() && !forward_needed(work_b_.point)) return target_;
    store_point(source_, work_b_.point);
    work_b_.point.x += meridian_of(source_);
    apply_grids(grid_for(work_b_.point));
    work_b_.point.x -= meridian_of(target_);
    target_.point = work_b_.point;
    target_.set_mask = work_b_.set_mask;
    return target_;
}

position_item& grid_shift_operation::reverse(const position_item& p) {
    work_b_ = p;
    if (!bring_to(work_b_, target_)) return refuse(p, source_);
    if (cached_pair() && !reverse_needed(work_b_.point)) return source_;
    store_point(target_, work_b_.point);
    // At Greenwich longitudes from here to the result.
    work_b_.point.x += meridian_of(target_);
    const vertex<double> input = work_b_.point;
    const double t = target_.tolerance;
    if (is_height()) {
        if (apply_grids(grid_for(input))) {
            const vertex<double> shifted = work_b_.point;
            work_b_.point = {2.0 * input.x - shifted.x, 2.0 * input.y - shifted.y, 2.0 * input.z - shifted.z};
        }
    } else if (apply_grids(grid_for(input))) {
        // Fixed point of estimate - shift(estimate) = input.
        vertex<double> err{work_b_.point.x - input.x, work_b_.point.y - input.y, 0.0};
        if (!within(err, t)) {
            vertex<double> estimate = input;
            for (std::int32_t i = 0; i < max_refinements; ++i) {
                estimate.x -= err.x;
                estimate.y -= err.y;
                work_b_.point = {estimate.x, estimate.y, input.z};
                if (!apply_grids(grid_for(work_b_.point))) break;
                err = {work_b_.point.x - input.x, work_b_.point.y - input.y, 0.0};
                work_b_.point = {estimate.x, estimate.y, input.z};
                if (within(err, t)) break;
            }
        }
    }
    const bool unmarked = work_b_.set_mask != 0 && work_b_.set_mask < mask_position_not_shifted;
    source_.point = unmarked ? work_b_.point : input;
    source_.point.x -= meridian_of(source_);
    source_.set_mask = work_b_.set_mask;
    return source_;
}

namespace {

// Without the blanks and NULs around it.
std::string bare_name(const std::string& text) {
    constexpr std::string_view blanks(" \t\r\n\0", 5);
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The header names a system by a short name ("CH1903", "NTF"), padded to
// eight characters: the datum is that system when its CRS or datum name is
// that name, letter case aside.
bool names_system(const geodetic_datum& d, const datum_ellipsoid* system) {
    if (system == nullptr) return false;
    const std::string name = bare_name(system->name());
    if (name.empty()) return false;
    return Orv::strings_equal(bare_name(d.name()), name, true) ||
           Orv::strings_equal(bare_name(d.datum().name()), name, true);
}

}  // namespace

bool grid_shift_operation::fits_datums(const geodetic_datum& a, const geodetic_datum& b) const {
    constexpr double tolerance = 0.001;
    const bool reversed = target_ellipsoid_fits(a.ellipsoid(), tolerance) && source_ellipsoid_fits(b.ellipsoid(), tolerance);
    if (!reversed) return false;
    const bool forward = source_ellipsoid_fits(a.ellipsoid(), tolerance) && target_ellipsoid_fits(b.ellipsoid(), tolerance);
    if (!forward) return true;
    // One ellipsoid on both sides: only the names can turn the definition
    // round; without a name that says so it runs as defined.
    const datum_ellipsoid* from = source_system();
    const datum_ellipsoid* to = target_system();
    return names_system(b, from) && names_system(a, to) && !(names_system(a, from) && names_system(b, to));
}

// ---- position ------------------------------------------------------------------

grid_position_operation::grid_position_operation(std::uint16_t kind, std::int32_t interpolation_code,
                                                 std::int32_t fallback_code, const std::string& format,
                                                 const std::array<double, 3>& factors, double mask,
                                                 const std::string& first_file, const std::string& second_file)
    : grid_shift_operation(kind, grid_position_operation_type, 0x0F, interpolation_code, fallback_code, format,
                           factors, mask) {
    grid_2d_loader access;
    access.create(format_name, first_file, second_file);
    access.initialize(unit_word, unit_factors.data(), data_mask);
    build(access);
}

grid_position_operation::grid_position_operation(const grid_position_operation& other)
    : grid_shift_operation(other) {
    if (const grid_position_shift* first = other.position_grid_at(0)) build(first->access());
}

void grid_position_operation::build(const grid_2d_loader& source) {
    shifts.clear();
    if (!source.has_loader()) return;
    grid_2d_loader reader(source);
    reader.read_header();
    const std::int32_t count = reader.grid_count();
    for (std::int32_t i = 0; i < count; ++i) {
        grid_2d_loader copy(reader);
        copy.select_grid(static_cast<std::uint32_t>(i));
        grid_position_shift grid(copy);
        add_grid(grid.access(), grid, grid.access().parent_name());
    }
}

grid_position_shift* grid_position_operation::position_grid_at(std::size_t index) const {
    return dynamic_cast<grid_position_shift*>(grid_at(index));
}

grid_position_shift* grid_position_operation::position_shift_at(const vertex<double>& p) {
    return dynamic_cast<grid_position_shift*>(grid_for(p));
}

void grid_position_operation::set_window_edge(std::int32_t cells) {
    for (const auto& e : shifts.entries) {
        if (auto* g = dynamic_cast<grid_position_shift*>(e.get())) g->set_window_edge(cells);
    }
}

bool grid_position_operation::source_ellipsoid_fits(const ellipsoid& e, double tolerance) const {
    const grid_position_shift* first = position_grid_at(0);
    return first != nullptr && first->access().source_ellipsoid_matches(e, tolerance);
}

bool grid_position_operation::target_ellipsoid_fits(const ellipsoid& e, double tolerance) const {
    const grid_position_shift* first = position_grid_at(0);
    return first != nullptr && first->access().target_ellipsoid_matches(e, tolerance);
}

const datum_ellipsoid* grid_position_operation::source_system() const {
    const grid_position_shift* first = position_grid_at(0);
    return first != nullptr && first->access().has_loader() ? &first->access().source_ellipsoid() : nullptr;
}

const datum_ellipsoid* grid_position_operation::target_system() const {
    const grid_position_shift* first = position_grid_at(0);
    return first != nullptr && first->access().has_loader() ? &first->access().target_ellipsoid() : nullptr;
}

// ---- height --------------------------------------------------------------------

grid_height_operation::grid_height_operation(std::uint16_t kind, std::int32_t interpolation_code,
                                             std::int32_t fallback_code, const std::string& format,
                                             const std::array<double, 3>& factors, double mask,
                                             const std::string& third_file)
    : grid_shift_operation(kind, grid_height_operation_type, 0xF0, interpolation_code, fallback_code, format,
                           factors, mask) {
    std::unique_ptr<grid_loader> reader = grid_loader_registry::make_grid_loader(format_name);
    if (reader == nullptr) return;
    reader->reset();
    reader->set_unit_factor(unit_word, unit_factors[2], data_mask);
    reader->set_file_name(third_file);
    reader->read_header_and_size();
    build(*reader);
}

grid_height_operation::grid_height_operation(const grid_height_operation& other) : grid_shift_operation(other) {
    if (grid_height_shift* first = other.height_grid_at(0); first != nullptr && first->reader() != nullptr)
        build(*first->reader());
}

void grid_height_operation::build(const grid_loader& source) {
    shifts.clear();
    std::unique_ptr<grid_loader> reader = source.clone();
    reader->read_header_and_size();
    const std::int32_t count = reader->grid_count;
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<grid_loader> copy = reader->clone();
        copy->select_grid(static_cast<std::uint32_t>(i));
        grid_height_shift grid(*copy);
        add_grid(*grid.reader(), grid, grid.reader()->parent_name);
    }
}

grid_height_shift* grid_height_operation::height_grid_at(std::size_t index) const {
    return dynamic_cast<grid_height_shift*>(grid_at(index));
}

grid_height_shift* grid_height_operation::height_shift_at(const vertex<double>& p) {
    return dynamic_cast<grid_height_shift*>(grid_for(p));
}

void grid_height_operation::set_window_edge(std::int32_t cells) {
    for (const auto& e : shifts.entries) {
        if (auto* g = dynamic_cast<grid_height_shift*>(e.get())) g->set_window_edge(cells);
    }
}

bool grid_height_operation::source_ellipsoid_fits(const ellipsoid& e, double tolerance) const {
    grid_height_shift* first = height_grid_at(0);
    return first != nullptr && first->reader() != nullptr && first->reader()->source_ellipsoid.equals(e, tolerance);
}

bool grid_height_operation::target_ellipsoid_fits(const ellipsoid& e, double tolerance) const {
    grid_height_shift* first = height_grid_at(0);
    return first != nullptr && first->reader() != nullptr && first->reader()->target_ellipsoid.equals(e, tolerance);
}

const datum_ellipsoid* grid_height_operation::source_system() const {
    grid_height_shift* first = height_grid_at(0);
    return first != nullptr && first->reader() != nullptr ? &first->reader()->source_ellipsoid : nullptr;
}

const datum_ellipsoid* grid_height_operation::target_system() const {
    grid_height_shift* first = height_grid_at(0);
    return first != nullptr && first->reader() != nullptr ? &first->reader()->target_ellipsoid : nullptr;
}

}  // namespace Orv::geo2
