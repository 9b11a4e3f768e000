// The WKT writer's engineering CRSs (a FITTED_CS around the CRS their local
// grid is fitted to), vertical datums with their chains of height models,
// and the transformation definitions between two datums of a manager.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <boost/algorithm/string/erase.hpp>

#include "geo2/datums/EngineeringDatum.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = vocab::wkt;

// write_local_grid multiplies the grid's azimuths by this, so pi/2 is written as 90 with a degree
// unit.
constexpr double degrees_per_radian = 57.29577951308232;
// The vertical datum's entry that names its height transformation.
constexpr int height_transformation_entry = datums_item::entry_count - 1;

// 32-bit FNV-1a.
std::uint32_t fnv1a(const std::string& bytes) {
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        // The cast keeps a byte of 0x80 or above from being sign-extended, which would flip the
        // upper 24 bits of the hash where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Kinds that write_vertical_datum casts to geoid_model; a kind added here must be held by that
// class, or its models are skipped there.
bool is_geoid_kind(std::int32_t kind) {
    return kind == model_geoid || kind == model_geoid_height || kind == model_height_correction;
}

}  // namespace

// Takes the name from the manager, then from the datum, and last from the grid's signature. The
// children are, in order, the datum (only under option 1), the grid and the base CRS. Use the node
// only on true: a missing or unwritable grid returns false after the FITTED_CS has been started.
bool wkt_writer::write_engineering_crs(coordinate_manager& manager, const engineering_datum& datum,
                                       const wkt_object& base_crs, wkt_object& node) {
    node.clear();
    std::string name = manager.get_name(coordinate_manager::component_engineering, true);
    if (name.empty()) name = datum.name();
    if (name.empty()) {
        name = "Local Grid " + local_grid_signature(datum);
        // Storing the generated name changes the manager, and the name stays there even if the
        // grid then fails to be written.
        manager.set_name(coordinate_manager::component_engineering, name);
    }
    node = make_named_node(kw::fitted_cs, name);
    wkt_object grid;
    // The grid goes into its own node first, so a failure is known before a child is added and the
    // datum can still precede it.
    if (datum.local_grid() == nullptr || !write_local_grid(*datum.local_grid(), grid)) return false;
    if (option_ == 1) {
        wkt_object datum_node = make_named_node(kw::datum, datum.datum().name());
        add_authority(datum.datum().item_authority(), datum_node);
        node.add_child(datum_node);
    }
    node.add_child(grid);
    node.add_child(base_crs);
    return true;
}

// Hashes the grid's WKT with its fixed words taken out, so grids that write the same text get the
// same signature and hence the same generated name. Without a grid the result is empty.
std::string wkt_writer::local_grid_signature(const engineering_datum& datum) const {
    if (datum.local_grid() == nullptr) return std::string();
    wkt_object node;
    std::string text = write_local_grid(*datum.local_grid(), node) ? node.to_string(indent_) : std::string();
    // Order matters: "PARAM_MT" must go before "_", or it would no longer match.
    // PARAMETER["x_local",5] shrinks to x5.
    for (const char* removed : {"PARAMETER", "PARAM_MT", "[", "]", "local", "global", "scale", "rotation", "_",
                                "engineering", "\"", ","})
        boost::algorithm::erase_all(text, removed);
    // Eight zero-padded digits and the terminating null.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(fnv1a(text)));
    return digits;
}

// The suffix completes the parameter names: "local" gives x_local, y_local and, if asked for,
// z_local.
void wkt_writer::add_coordinates(const std::string& suffix, const vertex<double>& v, bool with_z,
                                 wkt_object& parent) const {
    add_number_parameter("x_" + suffix, v.x, parent);
    add_number_parameter("y_" + suffix, v.y, parent);
    if (with_z) add_number_parameter("z_" + suffix, v.z, parent);
}

// Builds the parameters in a separate node that replaces the caller's only on success, so an
// unknown calculation method leaves that node as it was.
bool wkt_writer::write_local_grid(const local_grid_base& grid, wkt_object& node) const {
    wkt_object fresh = make_named_node(kw::param_mt, "engineering");
    add_coordinates("local", grid.local_origin(), true, fresh);
    add_coordinates("global", grid.global_origin(), true, fresh);
    switch (grid.calculation_method()) {
        // Method 1 describes the fit by an azimuth on each side and a scale for each horizontal
        // axis.
        case 1: {
            const vertex<double> scale = grid.scale();
            add_unit_parameter("azimuth_local", grid.local_azimuth() * degrees_per_radian, unit_of_measure::degree(),
                               fresh);
            add_unit_parameter("azimuth_global", grid.global_azimuth() * degrees_per_radian,
                               unit_of_measure::degree(), fresh);
            add_number_parameter("x_scale", scale.x, fresh);
            add_number_parameter("y_scale", scale.y, fresh);
            break;
        }
        // Method 2 describes the fit by a second pair of points instead, in x and y only, named
        // x_local_to, x_global_to and so on.
        case 2:
            add_coordinates("local_to", grid.local_to(), false, fresh);
            add_coordinates("global_to", grid.global_to(), false, fresh);
            break;
        default: return false;
    }
    node = std::move(fresh);
    return true;
}

std::string wkt_writer::local_grid_wkt(const local_grid_base& grid) const {
    wkt_object node;
    return render(write_local_grid(grid, node), node);
}

// Writes the height models, then the CRS they refer to, then the vertical CRS. The result is built
// aside, so the node is empty after a false return, which an empty chain or a model of an
// unsupported kind causes. A model that cannot be written is left out without failing the datum.
bool wkt_writer::write_vertical_datum(const vertical_datum& datum, coordinate_manager& manager, wkt_object& node) {
    node.clear();
    if (datum.models().empty()) return false;
    const authorized_index_item& transformation_entry = datum.entry(height_transformation_entry);
    wkt_object out = make_named_node(kw::transform, transformation_entry.name());

    std::vector<wkt_object> models;
    std::string datum_name;
    const geoid_model* last_geoid = nullptr;
    for (const auto& model : datum.models()) {
        if (model == nullptr) continue;
        wkt_object written;
        if (is_geoid_kind(model->model_type())) {
            const auto* g = dynamic_cast<const geoid_model*>(model.get());
            if (g == nullptr) continue;
            // The last geoid decides the grid unit below, while the datum name comes from the
            // first model that has one; in a chain of two geoids these can be different models.
            last_geoid = g;
            if (write_geoid_model(*g, written)) models.push_back(written);
            if (datum_name.empty()) datum_name = g->reference_datum().name();
        } else if (model->model_type() == model_fixed_height_offset) {
            const auto* offset = dynamic_cast<const fixed_vertical_offset*>(model.get());
            if (offset == nullptr) continue;
            if (write_vertical_offset_model(*offset, written)) models.push_back(written);
            if (datum_name.empty()) datum_name = offset->datum_name();
        } else {
            // One unsupported kind rejects the whole chain, since leaving it out would describe a
            // different height transformation.
            return false;
        }
    }
    // A single model stands directly under the transform; several are wrapped in one concatenation
    // that keeps the chain's order.
    if (models.size() == 1) {
        out.add_child(models.front());
    } else if (models.size() > 1) {
        wkt_object concat;
        concat.set_keyword(std::string(kw::concat_mt));
        for (const wkt_object& m : models) concat.add_child(m);
        out.add_child(concat);
    }

    if (!datum_name.empty()) {
        wkt_object crs;
        // The name is looked up in the manager. If it is unknown there, the manager's first datum
        // stands in, and without one no CRS is written.
        if (const geodetic_datum* entry = manager.find_datum(datum_name)) {
            // A model whose grid is in metres lies on the projected plane.
            const std::int32_t file_unit =
                last_geoid != nullptr && last_geoid->held_geoid() != nullptr
                    ? last_geoid->held_geoid()->parameters().file_unit()
                    : -1;
            // With no geoid held, file_unit is -1 and p stays null, so the geographic CRS is
            // written; the same happens when the manager has no projection for the datum.
            const projection* p =
                file_unit == 3 || file_unit == 4 ? manager.projection_for_datum(datum_name) : nullptr;
            if (p != nullptr ? write_projected_crs(manager, *p, *entry, nullptr, crs, true)
                             : write_geographic_crs(*entry, nullptr, crs, true))
                out.add_child(crs);
        } else if (const geodetic_datum* first = manager.get_datum(0)) {
            if (write_geographic_crs(*first, nullptr, crs, true)) out.add_child(crs);
        }
    }
    wkt_object vertical;
    if (write_vertical_crs(datum, vertical, true)) out.add_child(vertical);
    add_authority(transformation_entry.item_authority(), out);
    node = std::move(out);
    return true;
}

std::string wkt_writer::vertical_datum_wkt(const vertical_datum& datum, coordinate_manager& manager) {
    wkt_object node;
    return render(write_vertical_datum(datum, manager, node), node);
}

// An invalid offset returns false with the node empty. The offset and its accuracy are written in
// the same unit, which is also added as a node of its own.
bool wkt_writer::write_vertical_offset_model(const fixed_vertical_offset& offset, wkt_object& node) const {
    node.clear();
    if (!offset.is_valid()) return false;
    const unit_of_measure& unit = offset.value_unit();
    node = make_named_node(kw::param_mt, "Vertical_Offset");
    add_unit_parameter("vertical_offset", offset.value(), unit, node);
    // Accuracy is written only if the model has that parameter, so an absent one does not appear
    // as a number.
    if (offset.has_parameter(grid_model_item::p_accuracy)) add_accuracy_parameter(offset.accuracy(), unit, node);
    add_unit(unit, node);
    // EPSG 9616, the Vertical Offset method, is passed as the fallback for a model without its own
    // method authority.
    add_authority_or(offset.model_method_authority(), authority("EPSG", 9616), node);
    return true;
}

std::string wkt_writer::vertical_offset_model_wkt(const fixed_vertical_offset& offset) const {
    wkt_object node;
    return render(write_vertical_offset_model(offset, node), node);
}

// Both datums are looked up by name in the manager, and the CRSs are written from what it holds,
// not from the definition's own copies. If either is missing the result is false, with the node
// already partly filled, so use it only on true.
bool wkt_writer::write_transformation_definition(coordinate_manager& manager,
                                                 const transformation_definition& definition, wkt_object& node) {
    node = make_named_node(kw::transform, definition.name());
    wkt_object transformation_node;
    // Written before the CRSs so that a failure ends early, but added after them: the order is
    // source, target, transformation.
    if (!write_transformation(definition.transformation(), false, transformation_node)) return false;
    const geodetic_datum* source = manager.find_datum(definition.source_datum().name());
    const geodetic_datum* target = manager.find_datum(definition.target_datum().name());
    wkt_object crs;
    // Source must come before target, as only their position tells the two CRSs apart.
    if (source != nullptr && write_geographic_crs(*source, nullptr, crs, true)) node.add_child(crs);
    if (target != nullptr && write_geographic_crs(*target, nullptr, crs, true)) node.add_child(crs);
    if (source == nullptr || target == nullptr) return false;
    node.add_child(transformation_node);
    add_authority(definition.item_authority(), node);
    return true;
}

std::string wkt_writer::transformation_definition_wkt(coordinate_manager& manager,
                                                      const transformation_definition& definition) {
    wkt_object node;
    return render(write_transformation_definition(manager, definition, node), node);
}

}  // namespace Orv::geo2::wkt
