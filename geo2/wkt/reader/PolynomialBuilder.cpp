#include "geo2/wkt/reader/PolynomialBuilder.h"

#include "foundation/text/StringUtils.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/wkt/reader/MatrixBuilders.h"
#include "geo2/wkt/reader/ReaderChildren.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

constexpr const char* poly_warning = "Warning: unidentified parameter in poly list.";

bool is_polynomial_variant_authority(const authority& a) {
    return (a.name() == "ORV" && a.code() == 54) || (a.name() == "EPSG" && a.code() == 1041);
}

// The first AREA child, read into the area; false when there is none or it does not read.
bool read_first_area_child(const const_wkt_object_interface& node, degree_area& area) {
    bool read = false;
    visit_children(node, [&](const auto& children) {
        for (const auto& child : children)
            if (child.keyword_is(kw::area)) {
                read = read_area_of_use(child, area);
                return;
            }
    });
    return read;
}

}  // namespace

bool fold_polynomial_table(const std::vector<double>& table, std::int32_t dimension, std::vector<double>& list) {
    if (dimension <= 0) {
        list.clear();
        return true;
    }
    const std::size_t d = static_cast<std::size_t>(dimension);
    const std::size_t degree = d - 1;
    std::vector<double> folded((degree + 1) * (degree + 2) / 2, 0.0);
    for (std::size_t i = 0; i < d; ++i)
        for (std::size_t j = 0; j < d; ++j) {
            const double value = table[i * d + j];
            const std::size_t k = i + j;
            if (k <= degree)
                folded[k * (k + 1) / 2 + j] = value;
            else if (value != 0.0)
                return false;
        }
    list = std::move(folded);
    return true;
}

bool wkt_reader::read_polynomial_coefficient(const wkt_parameter& p, std::int32_t dimension,
                                             std::vector<double>& table) {
    const std::string& name = p.name;
    if (name.size() <= 1) return false;
    const std::int64_t cells = static_cast<std::int64_t>(dimension) * dimension;
    std::int64_t index = -1;
    if (name.size() == 2) {
        index = 0;
    } else {
        const std::size_t u = name.find('u');
        const std::size_t v = name.find('v');
        if (u == std::string::npos || v == std::string::npos) return false;
        const std::int32_t i = u < v ? Orv::string_to_int(name.substr(u + 1, v - u - 1), -1) : -1;
        const std::int32_t j = Orv::string_to_int(name.substr(v + 1), -1);
        if (i >= 0 && i < dimension && j >= 0 && j < dimension) index = static_cast<std::int64_t>(i) * dimension + j;
    }
    // Outside the table, or before "dim" sized it: nowhere to go.
    if (index < 0 || index >= cells || static_cast<std::size_t>(index) >= table.size())
        return add_error_message(poly_warning);
    table[static_cast<std::size_t>(index)] = Orv::string_to_double(p.value, 0.0);
    return true;
}

void wkt_reader::read_polynomial_value(const wkt_parameter& p, polynomial_parameters& set) {
    const std::string& name = p.name;
    const double number = Orv::string_to_double(p.value, 0.0);
    if (name == "x_offset") {
        set.offsets.x = number;
    } else if (name == "y_offset") {
        set.offsets.y = number;
    } else if (name == "z_offset") {
        set.offsets.z = number;
    } else if (name == "factor" || name == "src_factor") {
        set.source_factor = number;
    } else if (name == "tgt_factor") {
        set.target_factor = number;
    } else if (name == "dim") {
        const std::int32_t dimension = Orv::string_to_int(p.value, 0);
        // The file sizes both tables: a negative or huge value is refused
        // rather than allocated.
        if (dimension < 0 || dimension > max_polynomial_dimension) {
            add_error_message(poly_warning);
            return;
        }
        // Entries keep their index, not their row and column.
        const std::size_t cells = static_cast<std::size_t>(dimension) * static_cast<std::size_t>(dimension);
        set.dimension = dimension;
        set.a_table.resize(cells, 0.0);
        set.b_table.resize(cells, 0.0);
    } else if (name.starts_with('a')) {
        read_polynomial_coefficient(p, set.dimension, set.a_table);
    } else if (name.starts_with('b')) {
        read_polynomial_coefficient(p, set.dimension, set.b_table);
    } else {
        add_error_message(poly_warning);
    }
}

bool wkt_reader::read_polynomial_transformation(const const_wkt_object_interface& given,
                                                std::unique_ptr<transformation_polynomial>& out,
                                                const authority& definition_authority) {
    out.reset();
    const const_wkt_object_interface& node = unwrap_root(given);
    if (node.keyword_is(kw::param_mt) && node.value_count() > 0 &&
        node.value_string(0) == "polynomial_transformation") {
        std::int32_t variant = is_polynomial_variant_authority(definition_authority) ? 1041 : 0;
        degree_area area(std::string(), unit::degrees(-180.0), unit::degrees(180.0), unit::degrees(-90.0),
                         unit::degrees(90.0));
        if (read_first_area_child(node, area) && Orv::strings_equal(area.name(), "Ireland", true)) variant = 1041;

        const wkt_parameter_list parameters = child_parameters(node);
        const area_of_use<double> bounds = area.converted(1.0);
        polynomial_parameters set;
        for (const wkt_parameter& p : parameters) read_polynomial_value(p, set);

        // The general polynomial takes its coefficients as one triangular
        // list; the OSi/OSNI one takes the table as it is.
        std::vector<double> a = set.a_table;
        std::vector<double> b = set.b_table;
        bool usable = true;
        if (variant == 0 && (!fold_polynomial_table(set.a_table, set.dimension, a) ||
                             !fold_polynomial_table(set.b_table, set.dimension, b))) {
            add_error_message(poly_warning);
            usable = false;
        }
        if (usable) {
            std::unique_ptr<transformation_matrix> helmert = build_parameterized_transformation(parameters,
                                                                                               "position_vector");
            out = std::make_unique<transformation_polynomial>(variant, a, b, set.offsets.x, set.offsets.y,
                                                              set.offsets.z, set.source_factor, set.target_factor,
                                                              bounds, std::move(helmert));
        }
    }
    if (out) return true;
    message += "Failed to create polynomial transformation.";
    return false;
}

}  // namespace Orv::geo2::wkt
