// The transformation elements of the WKT writer: TOWGS84, the Helmert
// PARAM_MT forms, polynomials, geographic offsets and Molodensky, the Norway
// offshore interpolation and the grid transformations with their grid_shift.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <locale>
#include <string>
#include <vector>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/wkt/WktNumberFormat.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = vocab::wkt;
namespace hm = vocab::helmert;
namespace mt = vocab::method;
namespace poly = vocab::polynomial;
namespace grd = vocab::grid;

// The absolute limit below which a value counts as zero; where it is held against a sum of
// squares, it amounts to a length of about 1.5e-8.
constexpr double tiny = 2.220446049250313e-16;
// Radians in one arcsecond, pi / 648000.
constexpr double arcsecond_factor = 4.84813681109536e-06;

std::string text(std::string_view s) { return std::string(s); }

// Code 0 counts as stored; a negative code or an empty name makes the callers fall back to a code
// of their own or write none.
bool stored_authority(const authority& a) { return a.code() >= 0 && !a.name().empty(); }

// A Helmert part that changes nothing is no Helmert part: the reader gives
// every grid and polynomial one, and the text stays the one it read.
bool has_helmert(const transformation_matrix* m) { return m != nullptr && !m->is_null(); }

// Asks the item's set flag, not the value, to decide whether an accuracy parameter is written at
// all.
bool accuracy_set(const transformation& t) { return t.is_set(transformation_item::accuracy_id); }

// The seven Helmert values in the matrix's length, angle and scale units.
using value_writer = void (wkt_writer::*)(const std::string&, double, const unit_of_measure&, wkt_object&) const;
// Both name lists follow the order translations, rotations, scale, which add_seven_values relies
// on when it pairs a name with a value and a unit by index.
constexpr std::string_view seven_names[7] = {hm::dx, hm::dy, hm::dz, hm::ex, hm::ey, hm::ez, hm::ppm};
constexpr std::string_view rate_names[7] = {hm::rate_dx, hm::rate_dy, hm::rate_dz, hm::rate_ex,
                                            hm::rate_ey, hm::rate_ez, hm::rate_ppm};

// The member pointer lets one loop write the plain values through add_unit_parameter and the
// yearly rates through add_rate_parameter, with identical order and units.
void add_seven_values(const wkt_writer& writer, const std::string_view (&names)[7], const vertex<double>& d,
                      const vertex<double>& r, double scale, const transformation_matrix& m, value_writer add,
                      wkt_object& node) {
    const double values[7] = {d.x, d.y, d.z, r.x, r.y, r.z, scale};
    for (int i = 0; i < 7; ++i) {
        // Indices 0 to 2 are lengths, 3 to 5 angles and 6 the scale.
        const unit_of_measure& unit = i < 3 ? m.linear_unit() : i < 6 ? m.angular_unit() : m.scale_unit();
        (writer.*add)(text(names[i]), values[i], unit, node);
    }
}


// The stand-alone Helmert names by stored method code.
struct helmert_method {
    // Any of the three codes leads to the same name and the same set of parameters. The flags say
    // whether the evaluation point is written and whether the rotations, together with the scale,
    // are.
    std::int32_t codes[3];
    std::string_view name;
    bool evaluation_point;
    bool rotations;
};

constexpr helmert_method helmert_methods[] = {
    {{1031, 1035, 9603}, mt::geocentric_translation, false, false},
    {{1032, 1038, 9607}, mt::coordinate_frame, false, true},
    {{1033, 1037, 9606}, mt::position_vector, false, true},
    {{1034, 1039, 9636}, mt::molodensky_badekas_coordinate_frame, true, true},
    {{1061, 1062, 1063}, mt::molodensky_badekas_position_vector, true, true},
};

// The pointer refers to the constant table and stays valid. Null means a code outside it, on which
// write_helmert gives up rather than write a name that does not fit the authority.
const helmert_method* find_helmert_method(std::int32_t code) {
    for (const helmert_method& m : helmert_methods)
        for (const std::int32_t c : m.codes)
            if (c == code) return &m;
    return nullptr;
}

// The written table of a polynomial: dim × dim, u^i·v^j at i·dim + j. The
// triangular lists (general and reversible, u^i·v^j at k(k + 1)/2 + j with
// k = i + j) go into the table of their degree with zeros above the
// diagonal, so that nothing is dropped or moved; other lists keep the
// row-by-row layout of the square that fits.
struct polynomial_table {
    // A dim of 0 with empty tables is the result for a polynomial without A coefficients.
    std::size_t dim = 0;
    std::vector<double> a;
    std::vector<double> b;
};

// For degree 2 the table is 3 × 3. The term u^2 has k = 2 and list index 3 and moves to position
// 6; v^2 has list index 5 and moves to position 2; u^1·v^2 is of degree 3, is in no list, and
// stays 0 at position 5.
polynomial_table tabulate(const transformation_polynomial& p) {
    const std::vector<double>& a = p.a_coefficients();
    const std::vector<double>& b = p.b_coefficients();
    polynomial_table t;
    const std::int32_t variant = p.variant();
    // A negative degree or an empty A list goes on to the square layout, because no triangular
    // table can be sized from it.
    if ((variant == 0 || variant == 1) && p.degree() >= 0 && !a.empty()) {
        const std::size_t degree = static_cast<std::size_t>(p.degree());
        t.dim = degree + 1;
        t.a.assign(t.dim * t.dim, 0.0);
        t.b.assign(t.dim * t.dim, 0.0);
        for (std::size_t i = 0; i < t.dim; ++i)
            for (std::size_t j = 0; i + j <= degree; ++j) {
                const std::size_t k = i + j;
                const std::size_t index = k * (k + 1) / 2 + j;
                // A list shorter than its degree asks for leaves the remaining cells at 0, and A
                // and B may differ in length.
                if (index < a.size()) t.a[i * t.dim + j] = a[index];
                if (index < b.size()) t.b[i * t.dim + j] = b[index];
            }
        return t;
    }
    // The square root is only a first guess; the two loops correct a rounding error in either
    // direction, so that dim is the largest number whose square does not exceed the list length.
    // Nine coefficients give 3.
    t.dim = static_cast<std::size_t>(std::sqrt(static_cast<double>(a.size())));
    while (t.dim * t.dim > a.size()) --t.dim;
    while ((t.dim + 1) * (t.dim + 1) <= a.size()) ++t.dim;
    t.a.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(t.dim * t.dim));
    // The A list alone sets the size: a shorter B list is filled up with zeros and a longer one is
    // cut to the same table, so both can be written with one dim.
    t.b.assign(t.dim * t.dim, 0.0);
    for (std::size_t k = 0; k < t.b.size() && k < b.size(); ++k) t.b[k] = b[k];
    return t;
}

// The constant term gets the plain suffix "0"; for i = 1 and j = 2 the exponents follow the two
// variable names, as in u1v2 when those are u and v.
std::string coefficient_suffix(std::size_t i, std::size_t j) {
    if (i == 0 && j == 0) return "0";
    return text(poly::u) + std::to_string(i) + text(poly::v) + std::to_string(j);
}

}  // namespace

// Gives the name that write_transformation uses to choose between the NADCON, NTv2 and general
// grid writers, and that write_grid_shift puts into the file format parameter.
std::string shift_format_name(const shift_grid& s) { return file_format_to_name(s.file_format); }

// Keeps the later divisions by factor() and the written unit name from resting on a unit that was
// never set.
unit_of_measure usable_unit_or(const unit_of_measure& unit, const unit_of_measure& fallback) {
    return unit.is_valid() ? unit : fallback;
}

// Chooses the form by transformation class, and the cast then confirms that the object really has
// that type. Whenever the result is false the node is empty. It is not const because the
// time-dependent Helmert also changes the writer's settings.
bool wkt_writer::write_transformation(const transformation* t, bool as_towgs84, wkt_object& node) {
    node.clear();
    if (t == nullptr) return false;
    switch (t->transformation_class()) {
    case 0:
        node = make_named_node(kw::param_mt, text(mt::null));
        return true;
    case 1: {
        // Must come before the plain matrix cast, which succeeds for this derived type too and
        // would lose the rates. A time-dependent transformation becomes a PARAM_MT even when
        // TOWGS84 is asked for, since TOWGS84 has no place for rates.
        if (const auto* epoch = dynamic_cast<const transformation_matrix_epoch*>(t))
            return write_time_dependent_helmert(epoch, node);
        const auto* m = dynamic_cast<const transformation_matrix*>(t);
        if (m == nullptr) return false;
        if (!as_towgs84) return write_helmert(m, node, false);
        // TOWGS84 names no units, so everything is converted to the fixed ones: metres, arcseconds
        // and parts per million. With a unit of factor 1000, a shift of 0.1 is written as 100.
        const double length = m->linear_unit().factor();
        const double angle = m->angular_unit().factor() / arcsecond_factor;
        // Coordinate Frame rotations turn round into Position Vector ones.
        const double sign = m->rotation_convention() == 0 ? -1.0 : 1.0;
        // A scale unit of 1e-6 keeps the value; one of 1e-9 turns 5 into 0.005.
        double scale = m->scale_difference() * (m->scale_unit().factor() / 1e-6);
        // Rounding remains near zero are written as a plain 0.
        if (std::fabs(scale) <= tiny) scale = 0.0;
        node.set_keyword(text(kw::towgs84));
        for (const double v : {m->translations().x * length, m->translations().y * length,
                               m->translations().z * length, sign * m->rotations().x * angle,
                               sign * m->rotations().y * angle, sign * m->rotations().z * angle, scale})
            node.add_number(format_number(v, -1));
        return true;
    }
    case 2: {
        // Without a grid there is neither a file nor a format to name, so nothing is written.
        const auto* g = dynamic_cast<const transformation_grid*>(t);
        if (g == nullptr || g->grid_shift() == nullptr) return false;
        // NADCON and NTv2 have methods of their own that name the files directly; every other
        // format goes through the general grid shift node.
        const std::string format = shift_format_name(*g->grid_shift());
        if (format == mt::nadcon) return write_nadcon(g, node);
        if (format == mt::ntv2) return write_ntv2(g, node);
        return write_grid_transformation(g, node);
    }
    case 3: {
        const auto* p = dynamic_cast<const transformation_polynomial*>(t);
        if (p == nullptr) return false;
        node = make_named_node(kw::param_mt, text(mt::polynomial_transformation));
        // Embedded, the Helmert part adds its parameters to this node without a name, accuracy or
        // authority, so the only AUTHORITY is the polynomial's own, added last.
        if (has_helmert(p->helmert())) write_helmert(p->helmert(), node, true);
        write_polynomial_coefficients(p, node);
        wkt_object area;
        if (write_area(degree_area(p->polynomial_area()), area)) node.add_child(area);
        if (accuracy_set(*p)) add_accuracy_parameter(p->accuracy(), p->linear_unit(), node);
        // The stored authority wins; without one a positive method code is taken as an EPSG code,
        // and otherwise the node ends without an AUTHORITY.
        const authority stored = p->method_authority();
        if (stored_authority(stored))
            add_authority(stored, node);
        else if (p->method_code() > 0)
            add_authority(authority("EPSG", p->method_code()), node);
        return true;
    }
    case 4: {
        const auto* g = dynamic_cast<const transformation_geographic*>(t);
        if (g == nullptr) return false;
        // These fallbacks serve the division below as well as the written unit, so the two always
        // agree.
        const unit_of_measure length = usable_unit_or(g->linear_unit(), unit_of_measure::meter());
        const unit_of_measure angle = usable_unit_or(g->angular_unit(), unit_of_measure::degree());
        const vertex<double> d = g->offsets();
        std::string name;
        switch (g->variant()) {
        // The height offset alone decides between the two names; the DZ parameter is written in
        // both cases.
        case 0: name = text(std::fabs(d.z) <= tiny ? mt::geographic_offset_2d : mt::geographic_offset_3d); break;
        case 1: name = text(mt::standard_molodensky); break;
        case 2: name = text(mt::abridged_molodensky); break;
        case 3: name = text(mt::iterative_molodensky); break;
        // An unknown variant leaves before the node is made, so it stays empty.
        default: return false;
        }
        node = make_named_node(kw::param_mt, name);
        // The offsets are held in radians and metres: each is written in the
        // unit that follows it.
        if (g->variant() == 0) {
            // With degrees, an offset of 0.0001 radians is divided by about 0.0174533 and written
            // as 0.00573.
            add_unit_parameter(text(hm::ex), d.x / angle.factor(), angle, node);
            add_unit_parameter(text(hm::ey), d.y / angle.factor(), angle, node);
            add_unit_parameter(text(hm::dz), d.z / length.factor(), length, node);
        } else {
            add_unit_parameter(text(hm::dx), d.x / length.factor(), length, node);
            add_unit_parameter(text(hm::dy), d.y / length.factor(), length, node);
            add_unit_parameter(text(hm::dz), d.z / length.factor(), length, node);
        }
        if (accuracy_set(*g)) add_accuracy_parameter(g->accuracy(), length, node);
        if (g->method_code() > 0) add_authority(authority("EPSG", g->method_code()), node);
        return true;
    }
    default: {
        // Reached by every class number not handled above; the cast decides whether it is the one
        // type that can be written here.
        const auto* n = dynamic_cast<const norway_offshore_transformation*>(t);
        if (n == nullptr) return false;
        node = make_named_node(kw::param_mt, text(mt::norway_offshore_interpolation));
        add_number_parameter(text(mt::option), n->variant(), node);
        if (accuracy_set(*n)) add_accuracy_parameter(n->accuracy(), n->linear_unit(), node);
        add_authority(authority("EPSG", 9620), node);
        return true;
    }
    }
}

std::string wkt_writer::transformation_wkt(const transformation* t, bool as_towgs84) {
    wkt_object node;
    return render(write_transformation(t, as_towgs84, node), node);
}

// Works in two modes. Stand-alone, it builds a named PARAM_MT and closes it with accuracy and
// AUTHORITY. Embedded, it appends bare parameters to the caller's node, which must already exist
// and is not cleared; polynomials, NADCON and NTv2 use it that way.
bool wkt_writer::write_helmert(const transformation_matrix* m, wkt_object& node, bool embedded) const {
    if (m == nullptr) return false;
    const unit_of_measure& length = m->linear_unit();
    const unit_of_measure& angle = m->angular_unit();
    const vertex<double>& p = m->evaluation_point();
    const vertex<double>& r = m->rotations();
    bool with_point = false;
    bool with_rotations = true;
    // Settled together with the name but held back until the end, because the AUTHORITY follows
    // the parameters.
    authority written;
    if (!embedded) {
        // The qualified call takes method_item's own version, whatever the matrix class may
        // override.
        const authority stored = m->method_item::method_authority();
        std::string name;
        if (stored_authority(stored)) {
            const helmert_method* method = find_helmert_method(stored.code());
            if (method == nullptr) {
                node.clear();
                return false;
            }
            name = text(method->name);
            // Under a stored method the table decides what is written, not the values: code 9636
            // writes the evaluation point even when it is at the origin.
            with_point = method->evaluation_point;
            with_rotations = method->rotations;
            written = stored;
        } else {
            const bool position_vector = m->rotation_convention() == 1;
            // Without a stored method the values choose it. The point is tested first, so a matrix
            // with an evaluation point is a Molodensky-Badekas one even when its rotations are
            // zero.
            with_point = p.x * p.x + p.y * p.y + p.z * p.z > tiny;
            std::int32_t code = 0;
            if (with_point) {
                name = text(position_vector ? mt::molodensky_badekas_position_vector
                                            : mt::molodensky_badekas_coordinate_frame);
                code = position_vector ? 1063 : 9636;
            } else if (r.x * r.x + r.y * r.y + r.z * r.z <= tiny && std::fabs(m->scale_difference()) <= tiny) {
                // Only with rotations and scale difference both negligible do the three
                // translations say everything, and the other four parameters are left out.
                name = text(mt::geocentric_translation);
                code = 9603;
                with_rotations = false;
            } else {
                name = text(position_vector ? mt::position_vector : mt::coordinate_frame);
                code = position_vector ? 9606 : 9607;
            }
            // The codes assigned above are all in helmert_methods, so a matrix that takes this
            // authority as its stored one finds the same method name again.
            written = authority("EPSG", code);
        }
        node = make_named_node(kw::param_mt, name);
    }
    // The forms 1 and 2 are marked in the text, embedded or not; any other form is written without
    // a mark.
    if (m->matrix_form() == 1) add_string_parameter(text(hm::matrix), text(hm::helmert_ra), node);
    if (m->matrix_form() == 2) add_string_parameter(text(hm::matrix), text(hm::variant_rc), node);
    if (with_point) {
        add_unit_parameter(text(hm::cx), p.x, length, node);
        add_unit_parameter(text(hm::cy), p.y, length, node);
        add_unit_parameter(text(hm::cz), p.z, length, node);
    }
    const vertex<double>& d = m->translations();
    add_unit_parameter(text(hm::dx), d.x, length, node);
    add_unit_parameter(text(hm::dy), d.y, length, node);
    add_unit_parameter(text(hm::dz), d.z, length, node);
    if (with_rotations) {
        // Embedded, the rotations are always in the Position Vector sense.
        const double sign = embedded && m->rotation_convention() == 0 ? -1.0 : 1.0;
        // The stand-alone name tells the rotation sense, so the values keep their sign. Embedded
        // there is no such name: a Coordinate Frame rotation of 0.5 is written as -0.5, while
        // stand-alone it stays 0.5.
        add_unit_parameter(text(hm::ex), sign * r.x, angle, node);
        add_unit_parameter(text(hm::ey), sign * r.y, angle, node);
        add_unit_parameter(text(hm::ez), sign * r.z, angle, node);
        add_unit_parameter(text(hm::ppm), m->scale_difference(), m->scale_unit(), node);
    }
    // Both heights are filled by the call and written only when it reports them, in the same
    // length unit as the translations.
    double source = 0.0, target = 0.0;
    if (m->heights(source, target)) {
        add_unit_parameter(text(hm::src_height), source, length, node);
        add_unit_parameter(text(hm::tgt_height), target, length, node);
    }
    if (!embedded) {
        if (accuracy_set(*m)) add_accuracy_parameter(m->accuracy(), length, node);
        add_authority(written, node);
    }
    return true;
}

std::string wkt_writer::helmert_wkt(const transformation_matrix* m) const {
    wkt_object node;
    return render(write_helmert(m, node, false), node);
}

// Writes the state at the reference epoch, the yearly rates and the epochs, not the values at the
// evaluation epoch. That epoch goes into the writer's settings instead, which is why the method is
// not const.
bool wkt_writer::write_time_dependent_helmert(const transformation_matrix_epoch* m, wkt_object& node) {
    node.clear();
    if (m == nullptr) return false;
    const bool position_vector = m->rotation_convention() == 1;
    node = make_named_node(kw::param_mt, text(position_vector ? mt::time_dependent_position_vector : mt::time_dependent_coordinate_frame));
    const unit_of_measure& length = m->linear_unit();
    // The values come first and then the rates, in the same order and from the same three units of
    // the matrix.
    add_seven_values(*this, seven_names, m->translation_at_reference(), m->rotation_at_reference(),
                     m->scale_at_reference(), *m, &wkt_writer::add_unit_parameter, node);
    add_seven_values(*this, rate_names, m->translation_rate(), m->rotation_rate(), m->scale_rate(), *m,
                     &wkt_writer::add_rate_parameter, node);
    const std::int32_t mode = m->epoch_mode();
    // In mode 0 no epoch is taken from the matrix: the reference epoch is written as 0 and
    // settings.t becomes 0 as well. Only modes 1 and 3 add the coordinate epoch as a further
    // parameter.
    add_unit_parameter(text(hm::t_0), mode == 0 ? 0.0 : m->reference_epoch(), unit_of_measure::year(), node);
    if (mode == 1 || mode == 3)
        add_unit_parameter(text(hm::t_trans), m->coordinate_epoch(), unit_of_measure::year(), node);
    // These two settings outlive the call: t is overwritten each time, whereas a name that is
    // already there is kept.
    settings.t = mode == 0 ? 0.0 : m->evaluation_epoch();
    if (settings.name.empty()) settings.name = text(vocab::metadata::time_dependent_name);
    if (accuracy_set(*m)) add_accuracy_parameter(m->accuracy(), length, node);
    const authority stored = m->method_item::method_authority();
    // Unlike write_helmert, a stored authority is taken over without a look at the method table;
    // only the fallback code depends on the rotation sense.
    add_authority(stored_authority(stored) ? stored : authority("EPSG", position_vector ? 1053 : 1056), node);
    return true;
}

// Always writes the full seven parameters, even when rotations and scale are zero, and ignores a
// stored method authority. Name and code follow the rotation convention alone, and rotations keep
// their sign because the name tells the sense.
bool wkt_writer::write_seven_parameter_helmert(const transformation_matrix* m, wkt_object& node) const {
    node.clear();
    if (m == nullptr) return false;
    const bool position_vector = m->rotation_convention() == 1;
    node = make_named_node(kw::param_mt, text(position_vector ? mt::position_vector : mt::coordinate_frame));
    add_seven_values(*this, seven_names, m->translations(), m->rotations(), m->scale_difference(), *m,
                     &wkt_writer::add_unit_parameter, node);
    if (accuracy_set(*m)) add_accuracy_parameter(m->accuracy(), m->linear_unit(), node);
    add_authority(authority("EPSG", position_vector ? 1033 : 1032), node);
    return true;
}

// Appends to the node without clearing it, since write_transformation has already put the name and
// perhaps a Helmert part there.
bool wkt_writer::write_polynomial_coefficients(const transformation_polynomial* p, wkt_object& node) const {
    if (p == nullptr) return false;
    const vertex<double>& origin = p->origin();
    // An origin component within tiny of zero is not written. The values go out as they are held,
    // labelled with degrees for x and y and metres for z.
    if (std::fabs(origin.x) > tiny) add_unit_parameter(text(poly::x_offset), origin.x, unit_of_measure::degree(), node);
    if (std::fabs(origin.y) > tiny) add_unit_parameter(text(poly::y_offset), origin.y, unit_of_measure::degree(), node);
    if (std::fabs(origin.z) > tiny) add_unit_parameter(text(poly::z_offset), origin.z, unit_of_measure::meter(), node);
    add_number_parameter(text(poly::src_factor), p->src_factor(), node);
    add_number_parameter(text(poly::tgt_factor), p->tgt_factor(), node);
    // The table size is written ahead of the coefficients, and both lists share it.
    const polynomial_table table = tabulate(*p);
    add_number_parameter(text(poly::dim), static_cast<double>(table.dim), node);
    // All A coefficients, then all B coefficients, each row by row.
    std::vector<wkt_object> held;
    // The B nodes wait here while the A nodes go straight into the node, so one walk over the
    // table is enough for both.
    held.reserve(table.b.size());
    // A negative precision level counts as 0 for the coefficients.
    const balanced_precision policy(std::max(precision_level(), 0));
    for (std::size_t i = 0; i < table.dim; ++i)
        for (std::size_t j = 0; j < table.dim; ++j) {
            // With dim 3, i = 1 and j = 2 give cell 5, and the suffix carries the same two
            // exponents.
            const std::size_t k = i * table.dim + j;
            const std::string suffix = coefficient_suffix(i, j);
            node.add_child(make_parameter_node(text(poly::a_coefficients) + suffix, table.a[k], policy));
            held.push_back(make_parameter_node(text(poly::b_coefficients) + suffix, table.b[k], policy));
        }
    for (const wkt_object& b : held) node.add_child(b);
    return true;
}

// Gives the origin, factors, size and coefficients only; there is no PARAM_MT name, Helmert part,
// area or authority around them.
std::string wkt_writer::polynomial_wkt(const transformation_polynomial* p) const {
    wkt_object node;
    return render(write_polynomial_coefficients(p, node), node);
}

// Checks grid and format again, so it can also be called without write_transformation. A mismatch
// returns before the node is cleared and leaves its content alone.
bool wkt_writer::write_nadcon(const transformation_grid* g, wkt_object& node) const {
    if (g == nullptr || g->grid_shift() == nullptr || shift_format_name(*g->grid_shift()) != mt::nadcon) return false;
    node.clear();
    node = make_named_node(kw::param_mt, upper_classic(text(mt::nadcon)));
    if (has_helmert(g->matrix())) write_helmert(g->matrix(), node, true);
    const shift_grid& s = *g->grid_shift();
    // The latitude file is the grid's second file and the longitude file its first, yet latitude
    // is written first; swapping the members would exchange the two shifts.
    add_string_parameter(text(grd::latitude_difference_file), s.second_file, node);
    add_string_parameter(text(grd::longitude_difference_file), s.first_file, node);
    if (accuracy_set(*g)) add_accuracy_parameter(g->accuracy(), g->linear_unit(), node);
    add_authority_or(g->method_authority(), authority("EPSG", 9613), node);
    return true;
}

// Follows the same pattern as write_nadcon, but one file holds both the latitude and the longitude
// differences, so only first_file is written.
bool wkt_writer::write_ntv2(const transformation_grid* g, wkt_object& node) const {
    if (g == nullptr || g->grid_shift() == nullptr || shift_format_name(*g->grid_shift()) != mt::ntv2) return false;
    node.clear();
    node = make_named_node(kw::param_mt, upper_classic(text(mt::ntv2)));
    if (has_helmert(g->matrix())) write_helmert(g->matrix(), node, true);
    add_string_parameter(text(grd::latitude_and_longitude_difference_file), g->grid_shift()->first_file, node);
    if (accuracy_set(*g)) add_accuracy_parameter(g->accuracy(), g->linear_unit(), node);
    add_authority_or(g->method_authority(), authority("EPSG", 9615), node);
    return true;
}

// With a source projection the result is a CONCAT_MT whose children run in order of application:
// the projection, the grid shift, the inverse of the target projection. Without one the node gets
// no keyword and holds the shift as its child.
bool wkt_writer::write_grid_transformation(const transformation_grid* g, wkt_object& node) const {
    node.clear();
    if (g == nullptr || g->grid_shift() == nullptr) return false;
    // A projection with its semi-axes, each in the ellipsoid's own unit.
    const auto projection_node = [this](const map_projection& p, std::string_view keyword, const std::string& name) {
        wkt_object out;
        out.set_keyword(text(keyword));
        out.add_string(name);
        write_projection(p, out, false);
        const datum_ellipsoid& e = p.ellipsoid();
        const unit_of_measure& unit = e.unit();
        // The semi-axes are divided by the unit's factor, as 6378137 with a factor of 1000 becomes
        // 6378.137.
        add_unit_parameter(text(vocab::ellipsoid_parameter::semi_major), e.a() / unit.factor(), unit, out);
        add_unit_parameter(text(vocab::ellipsoid_parameter::semi_minor), e.b() / unit.factor(), unit, out);
        return out;
    };
    const map_projection* source = g->source_projection();
    if (source != nullptr) {
        node.set_keyword(text(kw::concat_mt));
        node.add_child(projection_node(*source, kw::param_mt, projection_method_name(*source)));
    }
    wkt_object shift;
    if (write_grid_shift(g->grid_shift(), shift)) {
        // Accuracy and authority describe the grid shift and therefore go into its node, not into
        // the surrounding CONCAT_MT.
        if (accuracy_set(*g)) add_accuracy_parameter(g->accuracy(), g->linear_unit(), shift);
        add_authority(g->method_authority(), shift);
        node.add_child(shift);
    }
    // A target projection is written only together with a source projection, because without one
    // there is no CONCAT_MT to hold it.
    if (source != nullptr && g->target_projection() != nullptr)
        node.add_child(projection_node(*g->target_projection(), kw::inverse_mt, g->target_projection()->name()));
    return true;
}

// Builds the node in a local and hands it over at the very end, so every failure on the way leaves
// the caller with an empty node instead of half a grid shift.
bool wkt_writer::write_grid_shift(const shift_grid* s, wkt_object& node) const {
    node.clear();
    if (s == nullptr) return false;
    wkt_object out = make_named_node(kw::param_mt, text(mt::grid_shift));
    // Only the low four bits tell the kind: 0x12 gives 2, geographic, and 0x14 gives 4,
    // topocentric. Any other kind has no name here and fails.
    const int kind = s->coordinate_kind & 0x0F;
    if (kind != 2 && kind != 4) return false;
    add_string_parameter(text(grd::coordinates), text(kind == 2 ? grd::geographic : grd::topocentric), out);
    // 0 is bilinear and 1 spline; any other value is refused rather than written as one of the
    // two.
    if (s->interpolation != 0 && s->interpolation != 1) return false;
    add_string_parameter(text(grd::interpolation_method), text(s->interpolation == 0 ? grd::bilinear : grd::spline),
                         out);
    add_string_parameter(text(grd::file_format), shift_format_name(*s), out);
    const std::string_view factor_names[3] = {grd::x_factor, grd::y_factor, grd::z_factor};
    for (std::size_t i = 0; i < 3; ++i)
        if (std::fabs(s->unit_factors[i] - 1.0) > tiny) add_number_parameter(text(factor_names[i]), s->unit_factors[i], out);
    // The first file decides: when it is set, the grid is horizontal and both its files are
    // written, longitude or easting before latitude or northing. A geoid file counts only when
    // there is no first file, and a grid with neither fails.
    if (!s->first_file.empty()) {
        add_string_parameter(text(kind == 4 ? grd::easting_difference_file : grd::longitude_difference_file),
                             s->first_file, out);
        add_string_parameter(text(kind == 4 ? grd::northing_difference_file : grd::latitude_difference_file),
                             s->second_file, out);
    } else if (!s->third_file.empty()) {
        add_string_parameter(text(grd::geoid_model_file), s->third_file, out);
    } else {
        return false;
    }
    node = out;
    return true;
}

// Renders the bare grid shift; accuracy and authority are missing because
// write_grid_transformation adds them from the transformation, which is not known here.
std::string wkt_writer::grid_shift_wkt(const shift_grid* s) const {
    wkt_object node;
    return render(write_grid_shift(s, node), node);
}

}  // namespace Orv::geo2::wkt
