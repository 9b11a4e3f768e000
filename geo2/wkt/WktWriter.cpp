/*
 * Builds WKT nodes for authorities, units, ellipsoids, prime meridians, areas, metadata and geoid
 * models. The write functions fill a node and tell by their result whether it counts; the add
 * functions hang such a node under a parent and leave out what was not written. The text functions
 * pass both node and result to render, which turns false into an empty string. The precision level
 * and the option shape the output throughout, while the clock matters only to a metadata timestamp
 * that was not given.
 */
#include "geo2/wkt/WktWriter.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <locale>
#include <stdexcept>

#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/wkt/WktNumberFormat.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;
namespace meta = Orv::geo2::vocab::metadata;

}  // namespace

wkt_object make_named_node(std::string_view keyword, const std::string& name) {
    wkt_object node;
    node.set_keyword(std::string(keyword));
    // The name becomes value 0, the place where wkt_read_unit looks for it; callers append their
    // numbers behind it.
    node.add_string(name);
    return node;
}

std::string upper_classic(std::string s) {
    const std::locale& classic = std::locale::classic();
    // This is the toupper of <locale>, which takes a plain char, so bytes above 127 need no cast
    // to unsigned char. "ntv2" becomes "NTV2".
    for (char& c : s) c = std::toupper(c, classic);
    return s;
}

wkt_object make_parameter_node(const std::string& name, double value, const precision& policy) {
    wkt_object node = make_named_node(kw::parameter, name);
    node.add_number(format_wkt_number(value, policy));
    return node;
}

void add_axis(const std::string& name, const std::string& direction, wkt_object& parent) {
    wkt_object node = make_named_node(kw::axis, name);
    // Added as a number although it is a word, because add_string would put it in quotes, as it
    // does with the code of an AUTHORITY.
    node.add_number(direction);
    parent.add_child(node);
}

wkt_clock wkt_clock::system() {
    return {[] { return std::time(nullptr); },
            [](std::time_t t, std::tm& out) { return localtime_r(&t, &out) != nullptr; }};
}

wkt_clock wkt_clock::fixed(std::time_t now, std::int32_t utc_offset_seconds) {
    return {[now] { return now; },
            [utc_offset_seconds](std::time_t t, std::tm& out) {
                // Moving the instant and then reading it as UTC gives the zone's wall clock
                // without touching the process's time zone: instant 0 with an offset of 3600 reads
                // 01:00:00 on 1 January 1970.
                const std::time_t shifted = t + utc_offset_seconds;
                return gmtime_r(&shifted, &out) != nullptr;
            }};
}

std::string wkt_writer::format_number(double x, int decimals) const {
    return format_wkt_number(x, decimals, std::max(precision_level_, 0));
}

std::string wkt_writer::reformat_number(const std::string& text) const {
    return format_wkt_number(Orv::string_to_double(text, 0.0), balanced_precision(precision_level_));
}

bool wkt_writer::write_authority(const authority& a, wkt_object& node) const {
    node.clear();
    // The node is cleared first, so a refusal leaves nothing of an earlier use. A code of 0, which
    // is what reading a code that is no number yields, counts as no authority.
    if (a.code() <= 0 || a.name().empty()) return false;
    node = make_named_node(kw::authority, a.name());
    node.add_string(std::to_string(a.code()));
    return true;
}

bool wkt_writer::write_unit(const unit_of_measure& unit, wkt_object& node) const {
    node.clear();
    // Only a unit with neither a name nor a factor other than 1 is dropped. A nameless unit with
    // factor 0.5 is still written, under a placeholder name, so that its factor survives.
    if (unit.name().empty() && unit.factor() == 1.0) return false;
    const std::string& name = unit.name();
    node = make_named_node(kw::unit, name == "metre" ? std::string("meter") : name.empty() ? "***UNKNOWN NAME***" : name);
    // Sixteen fixed decimals, because small factors need them: a degree comes out as
    // 0.0174532925199433, fifteen significant digits.
    node.add_number(format_number(unit.factor(), 16));
    add_authority(unit.item_authority(), node);
    return true;
}

bool wkt_writer::write_ellipsoid(const datum_ellipsoid& e, wkt_object& node) const {
    node = make_named_node(kw::spheroid, e.name());
    // The extended form gives the axis in the ellipsoid's own unit: 6378206.4 with a factor of
    // 0.3048 becomes 20925874.015748. This condition and the one guarding add_unit below must stay
    // the same, or a reader would take the axis in the wrong unit.
    if (option_ == 1)
        node.add_number(format_number(e.a() / e.unit().factor(), 6));
    else
        node.add_number(format_number(e.a(), 4));
    node.add_number(format_number(e.inverse_flattening(), 10));
    if (option_ == 1) add_unit(e.unit(), node);
    add_authority(e.item_authority(), node);
    return true;
}

bool wkt_writer::write_prime_meridian(const datum_meridian& meridian, const unit_of_measure&,
                                      wkt_object& node) const {
    node = make_named_node(kw::primem, meridian.name());
    // The stored longitude is in radians, so dividing by the degree's factor turns 1.5707963 into
    // about 90. The -1 asks for balanced formatting instead of fixed decimals.
    node.add_number(format_number(meridian.longitude() / unit_of_measure::degree().factor(), -1));
    add_authority(meridian.item_authority(), node);
    return true;
}

std::string wkt_writer::authority_wkt(const authority& a) const {
    wkt_object node;
    // render takes the node by reference, so it sees the filled node whichever argument is
    // evaluated first. The other text functions rely on this too.
    return render(write_authority(a, node), node);
}

std::string wkt_writer::unit_wkt(const unit_of_measure& unit) const {
    wkt_object node;
    return render(write_unit(unit, node), node);
}

std::string wkt_writer::ellipsoid_wkt(const datum_ellipsoid& e) const {
    wkt_object node;
    return render(write_ellipsoid(e, node), node);
}

std::string wkt_writer::prime_meridian_wkt(const datum_meridian& meridian, const unit_of_measure& angular_unit) const {
    wkt_object node;
    return render(write_prime_meridian(meridian, angular_unit, node), node);
}

void wkt_writer::add_authority_or(const authority& a, const authority& fallback, wkt_object& parent) const {
    wkt_object written;
    if (write_authority(a, written))
        parent.add_child(written);
    else
        add_authority(fallback, parent);
}

void wkt_writer::add_authority(const authority& a, wkt_object& parent) const {
    wkt_object node;
    if (write_authority(a, node)) parent.add_child(node);
}

void wkt_writer::add_unit(const unit_of_measure& unit, wkt_object& parent) const {
    wkt_object node;
    if (write_unit(unit, node)) parent.add_child(node);
}

void wkt_writer::add_string_parameter(const std::string& name, const std::string& text, wkt_object& parent) const {
    wkt_object node = make_named_node(kw::parameter, name);
    node.add_string(text);
    parent.add_child(node);
}

void wkt_writer::add_number_parameter(const std::string& name, double value, wkt_object& parent) const {
    parent.add_child(make_parameter_node(name, value, balanced_precision(std::max(precision_level_, 0))));
}

void wkt_writer::add_unit_parameter(const std::string& name, double value, const unit_of_measure& unit,
                                    wkt_object& parent) const {
    // The value is written as given; nothing here divides it by the unit's factor, so the caller
    // passes it already in that unit. The unit also steers how many digits are kept.
    wkt_object node = make_parameter_node(name, value, unit_based_precision(unit, precision_level_));
    add_unit(unit, node);
    parent.add_child(node);
}

void wkt_writer::add_rate_parameter(const std::string& name, double value, const unit_of_measure& unit,
                                    wkt_object& parent) const {
    // With the default level of 3 this asks for level 6.
    wkt_object node = make_parameter_node(name, value, unit_based_precision(unit, precision_level_ + 3));
    add_unit(unit, node);
    parent.add_child(node);
}

void wkt_writer::add_parameter_with_optional_unit(const std::string& name, double value,
                                                  const unit_of_measure& unit, wkt_object& parent) const {
    wkt_object node = make_parameter_node(name, value, unit_based_precision(unit, precision_level_));
    // Without option 1 the value is still rounded to suit the unit, although no UNIT then names
    // it.
    if (option_ == 1) add_unit(unit, node);
    parent.add_child(node);
}

bool wkt_writer::write_area(const degree_area& area, wkt_object& node) const {
    // Written as a negation so that a NaN bound, which fails every comparison, is refused too. A
    // box of no width or height passes, but one from west 170 to east -170 does not.
    if (!(area.east() >= area.west() && area.north() >= area.south())) return false;
    node = make_named_node(kw::area, area.name().empty() ? std::string("Area") : area.name());
    // BBOX has no name, so make_named_node will not do: it would put a string before the four
    // bounds.
    wkt_object box;
    box.set_keyword(std::string(kw::bbox));
    for (const unit::degrees bound : {area.west(), area.east(), area.south(), area.north()})
        box.add_number(format_number(bound.value(), -1));
    node.add_child(box);
    add_authority(area.item_authority(), node);
    return true;
}

bool wkt_writer::write_metadata(const wkt_settings& settings, wkt_object& node) const {
    node.clear();
    node.set_keyword(std::string(kw::metadata));
    node.add_string(settings.name);
    // The keyword and name are already in the node here, so a caller has to go by the result and
    // not by whether the node is empty.
    if (settings.version == 0.0) return false;
    add_number_parameter(std::string(meta::version), settings.version, node);
    // The code has a meaning only within its source, so without a source it is left out even when
    // set.
    if (!settings.source.empty()) {
        add_string_parameter(std::string(meta::source), settings.source, node);
        add_number_parameter(std::string(meta::code), settings.code, node);
    }
    std::string timestamp = settings.timestamp;
    if (timestamp.empty()) {
        std::tm local{};
        // The clock is consulted only when no timestamp was given. Both functions are tested
        // before use, since calling an empty std::function would throw std::bad_function_call
        // instead of this error.
        if (!clock.now || !clock.to_local || !clock.to_local(clock.now(), local))
            throw std::runtime_error("could not convert calendar time to local time");
        // A four-digit year makes 19 characters and a terminator, which fits with room to spare.
        // The text carries no zone or offset.
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        timestamp = text;
    }
    add_string_parameter(std::string(meta::timestamp), timestamp, node);
    // Zero stands for a time that was not set.
    if (settings.t != 0.0) add_unit_parameter(std::string(meta::t), settings.t, unit_of_measure::year(), node);
    const degree_area& area = settings.area_of_use;
    wkt_object area_node;
    // The name is tested here because write_area would call a nameless area "Area" and write it.
    // An inverted box costs only the AREA; the rest of the metadata is still written.
    if (!area.name().empty() && write_area(area, area_node)) node.add_child(area_node);
    if (!settings.comment.empty()) add_string_parameter(std::string(meta::comment), settings.comment, node);
    return true;
}

std::string wkt_writer::metadata_wkt(const wkt_settings& settings) const {
    wkt_object node;
    return render(write_metadata(settings, node), node);
}

std::string wkt_writer::area_wkt(const degree_area& area) const {
    wkt_object node;
    return render(write_area(area, node), node);
}

void wkt_writer::add_unit_only_parameter(const std::string& name, const unit_of_measure& unit,
                                         wkt_object& parent) const {
    wkt_object node = make_named_node(kw::parameter, name);
    add_unit(unit, node);
    parent.add_child(node);
}

void wkt_writer::add_accuracy_parameter(double value, const unit_of_measure& unit, wkt_object& parent) const {
    // A value of 0 is a real accuracy and is written; only negative ones are skipped.
    if (value < 0.0) return;
    wkt_object node = make_named_node(kw::parameter, std::string(vocab::grid::transformation_accuracy));
    node.add_number(format_number(value, -1));
    add_unit(unit, node);
    parent.add_child(node);
}

bool wkt_writer::write_geoid_model(const geoid_model& model, wkt_object& node) const {
    namespace grid = vocab::grid;
    node.clear();
    // Must precede the next statement, which dereferences the held geoid.
    if (!model.is_valid()) return false;
    const grid_model_item& g = model.held_geoid()->parameters();
    // The model's own settings stand over its grid's: the reader puts the
    // accuracy and authority on the model, the grid keeps the file's.
    const grid_model_item& own = model;
    // Mask and accuracy are chosen separately: a model that sets only its accuracy still takes the
    // mask from its grid.
    const grid_model_item& mask_from = own.has_parameter(grid_model_item::p_data_mask) ? own : g;
    const grid_model_item& accuracy_from = own.has_parameter(grid_model_item::p_accuracy) ? own : g;
    node = make_named_node(kw::param_mt, std::string(model.model_type() == model_height_correction
                                                    ? vocab::model_kind::height_correction_model
                                                    : vocab::model_kind::geoid_height_model));
    add_string_parameter(std::string(grid::geoid_model_name), g.name(), node);
    add_string_parameter(std::string(grid::geoid_model_file), g.file_name(), node);
    add_string_parameter(std::string(grid::model_datum_name), model.reference_datum().name(), node);
    add_string_parameter(std::string(grid::file_format), upper_classic(g.file_format_name()), node);
    add_string_parameter(std::string(grid::file_type), std::string(grid::binary), node);
    add_unit_only_parameter(std::string(grid::file_unit), g.angular_unit(), node);
    add_string_parameter(std::string(grid::interpolation_method), g.interpolation_name(), node);
    if (mask_from.has_parameter(grid_model_item::p_data_mask))
        add_number_parameter(std::string(grid::data_mask), mask_from.data_mask(), node);
    if (accuracy_from.has_parameter(grid_model_item::p_accuracy))
        add_accuracy_parameter(accuracy_from.accuracy(), g.linear_unit(), node);
    add_string_parameter(std::string(grid::orv_id), std::to_string(g.orv_id()), node);
    // The linear unit is a direct child of the PARAM_MT, while the angular one appears only inside
    // the file unit parameter above.
    add_unit(g.linear_unit(), node);
    add_authority_or(model.model_method_authority(), g.method_authority(), node);
    return true;
}

std::string wkt_writer::geoid_model_wkt(const geoid_model& model) const {
    wkt_object node;
    return render(write_geoid_model(model, node), node);
}

}  // namespace Orv::geo2::wkt
