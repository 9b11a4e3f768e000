// Grid shift readers: NADCON and NTv2 PARAM_MT parameter lists, horizontal
// offset PARAM_MT nodes, and the CONCAT_MT that applies a grid shift between
// a map projection and its inverse. The grid files are not opened here.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/wkt/reader/ReaderChildren.h"
#include "geo2/wkt/reader/WktReader.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;

// The spacing between 1.0 and the next double, used here as the threshold below which an accuracy
// counts as zero, and so as not given.
constexpr double kDoubleEpsilon = 2.220446049250313e-16;

double number(const wkt_parameter& p) { return Orv::string_to_double(p.value, 0.0); }

// Both spellings are accepted in the NADCON and NTv2 lists. The CONCAT_MT walk below does not use
// this test and looks up "transformation_accuracy" alone.
bool is_accuracy(const std::string& name) { return name == "transformation_accuracy" || name == "accuracy"; }

// The grid transformation of a NADCON or NTv2 shift with the Helmert part
// of the same list, in the slot; the accuracy only when it is set.
void put_grid_transformation(wkt_reader& reader, const wkt_parameter_list& parameters, std::int32_t variant,
                             const shift_grid& shift, double accuracy, std::unique_ptr<transformation>& out) {
    // The method name is fixed, so the Helmert part gets position vector flag 1. The builder
    // returns null for an empty list, which both callers have already refused. A list with files
    // but no matrix values still yields a matrix, a plain translation.
    auto helmert = reader.build_parameterized_transformation(parameters, "position_vector");
    transformation_grid::parts record;
    record.variant = variant;
    // The shift is a local of the calling reader and is passed by const reference, so the record
    // takes its own copy instead of pointing at an object that ends with that call.
    record.shift = shift.clone_grid();
    record.matrix = std::move(helmert);
    auto grid = std::make_unique<transformation_grid>(std::move(record));
    // Zero is the "not given" value here, so a written accuracy of 0 is dropped just like a
    // missing one, while 0.05 is passed on.
    if (std::fabs(accuracy) > kDoubleEpsilon) grid->set_accuracy(accuracy, false);
    out = std::move(grid);
}

}  // namespace

// Collects the two file names and the accuracy in one pass, in whatever order they appear; a
// repeated name overwrites the earlier value. The whole list then goes on to
// put_grid_transformation, which reads the Helmert parameters from it again. The slot is written
// only on success.
bool wkt_reader::read_nadcon_shift(const wkt_parameter_list& parameters, std::unique_ptr<transformation>& out,
                                   const authority&) {
    if (parameters.empty()) return add_error_message("Not enough parameters in NADCON shift.");
    shift_nadcon shift;
    double accuracy = 0.0;
    for (const wkt_parameter& p : parameters) {
        // The longitude file goes in the first slot and the latitude file in the second, whatever
        // their order in the text. read_grid_shift uses the same order, with easting first and
        // northing second, so swapping them here would exchange the two axes.
        if (p.name == "latitude_difference_file")
            shift.second_file = p.value;
        else if (p.name == "longitude_difference_file")
            shift.first_file = p.value;
        else if (is_accuracy(p.name))
            accuracy = number(p);
    }
    if (shift.first_file.empty() || shift.second_file.empty())
        return add_error_message("Empty or no files specified in NADCON shift.");
    // Variant 2 needs both names to pass the HPGN test; a pair in which only one passes gets
    // variant 1.
    const std::int32_t variant = names_hpgn(shift.first_file) && names_hpgn(shift.second_file) ? 2 : 1;
    put_grid_transformation(*this, parameters, variant, shift, accuracy, out);
    return true;
}

// Works like read_nadcon_shift, except that one file carries both differences, so only the first
// slot is filled and checked. Here the authority matters as well: it selects the variant.
bool wkt_reader::read_ntv2_shift(const wkt_parameter_list& parameters, std::unique_ptr<transformation>& out,
                                 const authority& definition_authority) {
    if (parameters.empty()) return add_error_message("Not enough parameters in NTv2 shift.");
    shift_ntv2 shift;
    double accuracy = 0.0;
    for (const wkt_parameter& p : parameters) {
        if (p.name == "latitude_and_longitude_difference_file")
            shift.first_file = p.value;
        else if (is_accuracy(p.name))
            accuracy = number(p);
    }
    if (shift.first_file.empty()) return add_error_message("Empty or no file specified in NTv2 shift.");
    // The variant follows the authority of the definition and not the file: method 9282 keeps its
    // own number, and any other authority gives 3.
    const std::int32_t variant = authority_is_method_9282(definition_authority) ? 9282 : 3;
    put_grid_transformation(*this, parameters, variant, shift, accuracy, out);
    return true;
}

// Two results are needed to tell the cases apart. With present false there is no horizontal offset
// node among the children; with present true and a false return there is one, but it could not be
// read. Only the first matching child is tried, so a later one does not make up for a failure.
bool wkt_reader::read_correction_grid_shift(const std::vector<wkt_object>& children, shift_grid& shift,
                                            bool& present) {
    present = false;
    for (const wkt_object& child : children) {
        if (!child.keyword_is(kw::param_mt) || child.value_count() == 0) continue;
        if (!is_horizontal_offset_model_name(child.value_string(0))) continue;
        present = true;
        return read_grid_shift(child, shift);
    }
    return false;
}

// Everything is gathered in locals and copied to the shift at the end, so a false return leaves
// the caller's object as it was. Names that match no branch are ignored, and a list without any
// file name is still accepted, with mask 0.
bool wkt_reader::read_grid_shift(const const_wkt_object_interface& node, shift_grid& shift) {
    if (node.value_count() == 0 || !is_horizontal_offset_model_name(node.value_string(0))) return false;
    const wkt_parameter_list parameters = child_parameters(node);
    if (parameters.empty()) return false;

    std::uint16_t mask = 0;
    std::uint16_t kind = 0;
    std::string interpolation;
    std::string format;
    std::array<std::string, 3> files;
    std::array<double, 3> factors{1.0, 1.0, 1.0};
    for (const wkt_parameter& p : parameters) {
        // An empty value rejects the whole node, even under a name that the branches below would
        // ignore.
        if (p.value.empty()) return false;
        const std::string& name = p.name;
        // Names are matched by their beginning, so a suffix after "coordinates" is tolerated. The
        // value must match exactly, and an unknown coordinate kind fails the read instead of
        // leaving kind at 0.
        if (text_begins_with(name, "coordinates")) {
            if (p.value == "topocentric")
                kind = 0x1014;
            else if (p.value == "geographic")
                kind = 0x0212;
            else
                return false;
        } else if (Orv::string_contains(name, "difference_file", true)) {
            // The low four bits stand for the horizontal difference files and the high four for
            // the geoid file. The mask is assigned, not combined, so the last file parameter in
            // the list decides it.
            mask = 0x0F;
            if (text_begins_with(name, "easting_and_northing_difference_file") ||
                text_begins_with(name, "latitude_and_longitude_difference_file")) {
                // One file holds both components, so both slots name it. Code that compares the
                // two slots, such as ostn_variant, then works the same for one combined file and
                // for a pair.
                files[0] = p.value;
                files[1] = p.value;
            } else if (text_begins_with(name, "easting_difference_file") ||
                       text_begins_with(name, "longitude_difference_file")) {
                files[0] = p.value;
            } else if (text_begins_with(name, "northing_difference_file") ||
                       text_begins_with(name, "latitude_difference_file")) {
                files[1] = p.value;
            }
        } else if (text_begins_with(name, "geoid_model_file")) {
            mask = 0xF0;
            files[2] = p.value;
        } else if (text_begins_with(name, "interpolation_method")) {
            interpolation = p.value;
        } else if (text_begins_with(name, "file_format")) {
            format = p.value;
        } else if (text_begins_with(name, "x_factor")) {
            factors[0] = number(p);
        } else if (text_begins_with(name, "y_factor")) {
            factors[1] = number(p);
        } else if (text_begins_with(name, "z_factor")) {
            factors[2] = number(p);
        }
    }
    // From here nothing can fail. Factors that were not written stay 1.0, and an interpolation or
    // format that was not written reaches its lookup as an empty string.
    shift.component_mask = mask;
    shift.coordinate_kind = kind;
    shift.interpolation = interpolation_from_name(interpolation);
    shift.file_format = file_format_from_name(format);
    shift.first_file = files[0];
    shift.second_file = files[1];
    shift.third_file = files[2];
    shift.unit_factors = factors;
    return true;
}

namespace {

// The walk of a CONCAT_MT's children: the first two projections made and
// the grid shift of the last horizontal offset child read.
struct grid_chain {
    std::unique_ptr<map_projection> first;
    std::unique_ptr<map_projection> second;
    std::unique_ptr<shift_grid> shift = make_shift_grid();
    // -1.0 means that no accuracy was read. Unlike the NADCON and NTv2 readers, this lets a
    // written accuracy of 0 reach the transformation.
    double accuracy = -1.0;
    bool has_authority = false;
    authority method_authority;
    bool shift_read = false;
};

// A template because visit_children may hand over different child containers. Children that are
// neither PARAM_MT nor INVERSE_MT, or that have no value, are skipped; the first value decides
// whether the child is a projection or a grid shift.
template <class Children>
void walk_grid_chain(wkt_reader& reader, const Children& children, const unit_of_measure& linear_unit,
                     grid_chain& chain) {
    for (const auto& child : children) {
        if (!(child.keyword_is(kw::param_mt) || child.keyword_is(kw::inverse_mt)) || child.value_count() == 0)
            continue;
        const std::string name = child.value_string(0);
        if (is_projection_name(name)) {
            const wkt_parameter_list parameters = child_parameters(child);
            if (parameters.empty()) continue;
            // Both axes are converted to metres before the flattening is derived from them. For
            // example, 6378137 and 6356752.3142 give an inverse flattening a / (a - b) of about
            // 298.2572.
            const double a = parameters.get("semi_major").value_in(unit_of_measure::meter());
            const double b = parameters.get("semi_minor").value_in(unit_of_measure::meter());
            const ellipsoid shape = ellipsoid::from_axes(a, b);
            const datum_ellipsoid e(name, a, shape.inverse_flattening());
            auto p = reader.make_map_projection(e, name, parameters, unit_of_measure::degree(), linear_unit,
                                                unit_of_measure::unity());
            // A projection that cannot be made takes up no slot, so the next usable one moves into
            // its place.
            if (!p) continue;
            authority pa;
            if (wkt_read_authority(child.children(), pa)) p->set_authority(pa);
            // Order in the text decides the roles: the first projection becomes the source and the
            // second the target. Any further projection is destroyed at the end of this pass.
            if (!chain.first)
                chain.first = std::move(p);
            else if (!chain.second)
                chain.second = std::move(p);
        } else if (is_horizontal_offset_model_name(name)) {
            // The flag reflects the last horizontal offset child, so a failure there blocks the
            // transformation even if an earlier child was read.
            chain.shift_read = reader.read_grid_shift(child, *chain.shift);
            if (!chain.shift_read) {
                reader.add_error_message("Grid shift was present, but could not be created.");
                continue;
            }
            const wkt_parameter_list parameters = child_parameters(child);
            if (parameters.find("transformation_accuracy") != parameters.end())
                chain.accuracy = number(parameters.get("transformation_accuracy"));
            authority sa;
            if (wkt_read_authority(child.children(), sa)) {
                chain.method_authority = sa;
                chain.has_authority = true;
            }
        }
    }
}

// Both files must belong to the same release. An OSTN15 easting file with an OSTN02 northing file
// passes neither test and gives 0.
std::int32_t ostn_variant(const shift_grid& shift) {
    const std::string& east = shift.first_file;
    const std::string& north = shift.second_file;
    if (names_ostn15(east) && names_ostn15(north)) return 7953;
    if (names_ostn02(east) && names_ostn02(north)) return 7952;
    return 0;
}

}  // namespace

// Clears the slot first, so after a failure the caller holds null and not an older transformation.
// The children are walked into a grid_chain, and a transformation is built only if that chain is
// complete.
bool wkt_reader::read_grid_transformation(const const_wkt_object_interface& given,
                                          std::unique_ptr<transformation>& out) {
    out.reset();
    const const_wkt_object_interface& node = unwrap_root(given);
    if (node.keyword_is(kw::concat_mt)) {
        grid_chain chain;
        // Used for the projections when the CONCAT_MT has no UNIT child of its own.
        unit_of_measure linear_unit(1.0, 0);
        if (const auto* unit = node.child(kw::unit)) wkt_read_unit(*unit, linear_unit);
        visit_children(node, [&](const auto& children) { walk_grid_chain(*this, children, linear_unit, chain); });
        // All three parts are required: two projections and a shift whose last read succeeded.
        // Anything less falls through to the error message at the end.
        if (chain.first && chain.second && chain.shift_read) {
            transformation_grid::parts record;
            // Must come before the shift is moved into the record below, since chain.shift is null
            // after that.
            record.variant = ostn_variant(*chain.shift);
            record.source_projection = std::move(chain.first);
            record.shift = std::move(chain.shift);
            record.target_projection = std::move(chain.second);
            auto grid = std::make_unique<transformation_grid>(std::move(record));
            if (chain.accuracy != -1.0) grid->set_accuracy(chain.accuracy, false);
            if (chain.has_authority) grid->set_method_authority(chain.method_authority);
            out = std::move(grid);
        }
    }
    if (out) return true;
    return add_error_message("Construction of grid transformation failed.");
}

}  // namespace Orv::geo2::wkt
