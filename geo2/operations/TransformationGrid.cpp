#include "geo2/operations/TransformationGrid.h"

#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/ProjectionOperation.h"
#include "geo2/operations/TransformationGridOperation.h"
#include "geo2/operations/TransformationMatrixOperation.h"

namespace Orv::geo2 {

namespace {

constexpr std::int32_t grid_class = 2;
constexpr std::int32_t geographic_degrees = 0x0212;

struct grid_method {
    std::int32_t variant;
    std::int32_t code;
    const char* name;
};

constexpr grid_method grid_methods[] = {
    {1, 9613, "NADCON"}, {2, 9613, "NADCON"}, {3, 9615, "NTv2"},
    {7952, 9633, "OSTN"}, {7953, 9633, "OSTN"}, {9282, 9615, "NTv2"},
};

const grid_method* find_grid_method(std::int32_t variant) {
    for (const grid_method& m : grid_methods)
        if (m.variant == variant) return &m;
    return nullptr;
}

// name + extension, unless the name holds the extension already.
std::string with_extension(const std::string& name, const std::string& extension) {
    return Orv::string_contains(name, extension, true) ? name : name + extension;
}

std::unique_ptr<transformation_grid> make_ostn(std::int32_t variant, const map_projection* projection,
                                               const shift_grid& s) {
    if (projection == nullptr) return nullptr;
    auto grid = std::make_unique<transformation_grid>(variant, &s, nullptr);
    std::unique_ptr<map_projection> p = clone_projection(*projection);
    if (!p) return nullptr;
    p->set_ellipsoid(datum_ellipsoid::grs_1980(), true);
    grid->set_source_projection(p.get());
    p->set_ellipsoid(datum_ellipsoid::airy_1830(), true);
    grid->set_target_projection(p.get());
    return grid;
}

}  // namespace

transformation_grid::transformation_grid(std::int32_t variant) : transformation(grid_class, 0, 0.0, 0.0, 0.0, 1.0) {
    set_variant(variant, false);
}

transformation_grid::transformation_grid(std::int32_t variant, const shift* s, const transformation* m)
    : transformation(grid_class, geographic_degrees, 0.0, 0.0, 0.0, 1.0) {
    set_variant(variant, false);
    set_shift(s);
    set_matrix(m);
}

transformation_grid::transformation_grid(parts record)
    : transformation(grid_class, geographic_degrees, 0.0, 0.0, 0.0, 1.0),
      shift_(std::move(record.shift)),
      source_projection_(std::move(record.source_projection)),
      target_projection_(std::move(record.target_projection)),
      matrix_(std::move(record.matrix)) {
    set_variant(record.variant, false);
    if (shift_) set_coordinate_kind(shift_->coordinate_kind, true);
}

transformation_grid::transformation_grid(const transformation_grid& other) : transformation(other) {
    set_source_projection(other.source_projection_.get());
    set_shift(other.shift_.get());
    set_target_projection(other.target_projection_.get());
    set_matrix(other.matrix_.get());
}

transformation_grid::~transformation_grid() {
    matrix_.reset();
    target_projection_.reset();
    source_projection_.reset();
    shift_.reset();
}

void transformation_grid::set_shift(const shift* s) {
    if (s == shift_.get()) return;
    if (s == nullptr) {
        shift_.reset();
        return;
    }
    // A shift of another family than the grids is kept as a grid shift of
    // its fields.
    std::unique_ptr<shift_grid> copy;
    if (const auto* grid = dynamic_cast<const shift_grid*>(s)) copy = grid->clone_grid();
    else copy = std::make_unique<shift_grid>(*s);
    set_shift(std::move(copy));
}

void transformation_grid::set_shift(std::unique_ptr<shift_grid> s) {
    if (s.get() == shift_.get()) {
        s.release();  // already held
        return;
    }
    shift_ = std::move(s);
    if (shift_) set_coordinate_kind(shift_->coordinate_kind, true);
}

void transformation_grid::set_source_projection(const transform* p) {
    if (p == source_projection_.get()) return;
    source_projection_ = p ? clone_projection(*p) : nullptr;
}

void transformation_grid::set_target_projection(const transform* p) {
    if (p == target_projection_.get()) return;
    target_projection_ = p ? clone_projection(*p) : nullptr;
}

void transformation_grid::set_matrix(const transformation* m) {
    if (m == matrix_.get()) return;
    matrix_ = (m == nullptr || m->is_null()) ? nullptr : clone_matrix(*m);
}

void transformation_grid::set_matrix(std::unique_ptr<transformation> m) {
    if (m.get() == matrix_.get()) {
        m.release();  // already held
        return;
    }
    if (m == nullptr || m->is_null()) {
        matrix_.reset();
        return;
    }
    auto* helmert = dynamic_cast<transformation_matrix*>(m.get());
    if (helmert) m.release();
    matrix_.reset(helmert);
}

void transformation_grid::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out.reset();
    if (!shift_) return;
    std::unique_ptr<transformation_grid_operation> op;
    if (shift_->coordinate_kind & kind_bit_projected) {
        if (!source_projection_ || !target_projection_) return;
        auto first = std::make_unique<projection_operation>(*source_projection_);
        auto second = std::make_unique<projection_operation>(*target_projection_);
        std::unique_ptr<geo2::operation> shift_op;
        shift_->new_operation(shift_op);
        std::unique_ptr<transformation_matrix_operation> matrix;
        if (matrix_) matrix = std::make_unique<transformation_matrix_operation>(*matrix_);
        op = std::make_unique<transformation_grid_operation>(std::move(first), std::move(shift_op), std::move(second),
                                                             std::move(matrix));
    } else {
        std::unique_ptr<geo2::operation> shift_op;
        shift_->new_operation(shift_op);
        std::unique_ptr<transformation_matrix_operation> matrix;
        if (matrix_) matrix = std::make_unique<transformation_matrix_operation>(*matrix_);
        op = std::make_unique<transformation_grid_operation>(std::move(shift_op), std::move(matrix));
    }
    op->set_crs_ids(source_datum().index(), target_datum().index(), false);
    out = std::move(op);
}

void transformation_grid::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_grid>(*this);
}

void transformation_grid::make_transform(std::unique_ptr<transform>& out) const {
    out.reset();
    if (!shift_) out = std::make_unique<identity>();
}

std::int32_t transformation_grid::method_code() const {
    const grid_method* m = find_grid_method(variant());
    return m ? m->code : -1;
}

std::string transformation_grid::own_method_name() const {
    const grid_method* m = find_grid_method(variant());
    return m ? m->name : "unknown transformation";
}

std::unique_ptr<transformation_matrix> clone_matrix(const transformation& t) {
    std::unique_ptr<transformation> copy;
    t.clone(copy);
    auto* matrix = dynamic_cast<transformation_matrix*>(copy.get());
    if (!matrix) return nullptr;
    copy.release();
    return std::unique_ptr<transformation_matrix>(matrix);
}

std::unique_ptr<projection_operation> make_projection_operation(std::unique_ptr<map_projection> projection) {
    if (!projection) return nullptr;
    return std::make_unique<projection_operation>(*projection);
}

std::unique_ptr<transformation_grid> make_nadcon_transformation(const std::string& base) {
    if (base.empty()) return nullptr;
    shift_nadcon s;
    s.first_file = with_extension(base, ".los");
    s.second_file = with_extension(base, ".las");
    const std::int32_t variant = Orv::string_contains(base, "hpgn", true) ? 2 : 1;
    return std::make_unique<transformation_grid>(variant, &s, nullptr);
}

std::unique_ptr<transformation_grid> make_ntv2_transformation(const std::string& name) {
    if (name.empty()) return nullptr;
    shift_ntv2 s;
    s.first_file = with_extension(name, ".gsb");
    return std::make_unique<transformation_grid>(3, &s, nullptr);
}

std::unique_ptr<transformation_grid> make_ostn02_transformation(const map_projection* projection) {
    return make_ostn(7952, projection, shift_ostn02());
}

std::unique_ptr<transformation_grid> make_ostn15_transformation(const map_projection* projection) {
    return make_ostn(7953, projection, shift_ostn15());
}

std::unique_ptr<transformation_grid> make_rdnaptrans_transformation(const std::string& name,
                                                                   const transformation_matrix* helmert,
                                                                   const geodetic_datum* source,
                                                                   const geodetic_datum* target) {
    std::unique_ptr<transformation_grid> ntv2 = make_ntv2_transformation(name.empty() ? "rdtrans2018" : name);
    if (!ntv2) return nullptr;
    ntv2->set_variant(9282, false);
    auto grid = std::make_unique<transformation_grid>(*ntv2);
    std::unique_ptr<transformation_matrix> fixed =
        transformation_matrix::make_fixed_height_helmert(helmert, source, target);
    if (fixed && !fixed->is_null()) grid->set_matrix(std::unique_ptr<transformation>(std::move(fixed)));
    else grid->set_matrix(static_cast<const transformation*>(nullptr));
    return grid;
}

}  // namespace Orv::geo2
