#include "geo2/wkt/ShiftModelInfo.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/path.hpp>

#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "geo2/wkt/ModelInfoParameters.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2::wkt {

namespace {

// The file name without folder and last extension; backslashes separate.
std::string stem_of(const std::string& file) {
    return boost::filesystem::path(portable_path_text(file)).stem().string();
}

// The text without the suffix, when it ends with it (case-sensitive).
bool drop_suffix(std::string& text, const char* suffix) {
    if (!text.ends_with(suffix)) return false;
    text.resize(text.size() - std::char_traits<char>::length(suffix));
    return true;
}

}  // namespace

shift_model_info::shift_model_info(const std::string& text) { (void)read(text); }

void shift_model_info::clear() { *this = shift_model_info(); }

bool shift_model_info::read(const std::string& text) {
    const const_wkt_object document(text);
    const const_wkt_object_node* t = document.find("TRANSFORM");
    if (!t) return false;
    transform_name = t->name();
    display_name = transform_name;
    transform_code = wkt_epsg_code(*t);
    const const_wkt_object_node* orv = t->child("AUTHORITY", "ORV");
    if (orv && !read_orv_id_text(orv->value_string(1), orv_id, orv_id_is_number)) return false;

    bool first_geogcs = true;
    for (const const_wkt_object_node& c : t->children()) {
        if (c.keyword_is("GEOGCS")) {
            datum_ellipsoid e = detail::crs_ellipsoid(&c);
            if (first_geogcs) {
                source_crs_code = wkt_epsg_code(c);
                source_crs_name = c.name();
                source_ellipsoid = e;
            } else {
                target_crs_code = wkt_epsg_code(c);
                target_crs_name = c.name();
                target_ellipsoid = e;
            }
            first_geogcs = false;
        } else if (c.keyword_is("PARAM_MT") || c.keyword_is("CONCAT_MT")) {
            // A CONCAT_MT without a grid shift step names no method.
            const const_wkt_object_node* w = c.keyword_is("PARAM_MT") ? &c : c.child("PARAM_MT", "grid_shift");
            if (!w) continue;
            method_name = w->name();
            method_code = wkt_epsg_code(*w);
            if (const auto* a = w->child("PARAMETER", "transformation_accuracy")) {
                accuracy = a->value_double(1);
                has_accuracy = true;
            } else {
                has_accuracy = false;
            }
            for (const const_wkt_object_node& p : w->children()) {
                const std::string name = p.name();
                // Any letter case, as the parameter rules compare names.
                if (p.keyword_is("PARAMETER") && name.size() > 4 && boost::algorithm::icontains(name, "_file")) {
                    grid_file = grid_file_from_parameter(p.value_string(1), name);
                    break;
                }
            }
        }
    }

    if (target_crs_code != 0) {
        wkt_text = text;
        return true;
    }
    // A local model: its PROJCS, renamed after the model, with the grid
    // step and the model's ORV id.
    const const_wkt_object_node* d = document.find("PROJCS");
    if (!d) return true;
    projected_crs_name = d->name();
    if (const auto* a = d->child("AUTHORITY", "EPSG")) projected_crs_code = a->value_int(1);
    const const_wkt_object_node* l = document.find("PARAM_MT");
    if (!l) return true;
    wkt_object w = d->to_wkt_object();
    w.set_string(0, d->name() + " - " + display_name);
    w.remove(w.child("AUTHORITY", "EPSG"));
    wkt_object* p = w.find("PROJCS");  // w itself
    if (!p) p = &w;
    p->add_child(l->to_wkt_object());
    if (orv) p->add_child(orv->to_wkt_object());
    wkt_text = w.to_string();
    return true;
}

bool shift_model_info::uses_grid_file(const std::string& file) const {
    return boost::algorithm::iequals(grid_file_base_name(file), grid_file);
}

std::string shift_model_info::export_wkt() const {
    if (transform_code == 0) return wkt_text;
    wkt_object tree(wkt_text);
    wkt_object* t = tree.find("TRANSFORM");
    if (!t) return wkt_text;
    t->remove(t->find("AUTHORITY", "ORV"));
    return tree.to_string();
}

grid_model_parameters shift_model_info::to_grid_model_parameters() const {
    if (orv_id == uint128{}) return grid_model_parameters(true);
    grid_model_parameters p = detail::model_parameters(*this, model_grid_shift, grid_file);
    if (detail::is_defined(source_ellipsoid))
        p.set_source_ellipsoid(source_ellipsoid);
    else if (!source_crs_name.empty())
        p.set_ellipsoid_by_name(source_crs_name);
    // The same setter as the source's: a target name found here replaces it.
    if (detail::is_defined(target_ellipsoid))
        p.set_target_ellipsoid(target_ellipsoid);
    else if (!target_crs_name.empty())
        p.set_ellipsoid_by_name(target_crs_name);
    if (!source_crs_name.empty()) p.set_source_ellipsoid_name(source_crs_name);
    if (!target_crs_name.empty()) p.set_target_ellipsoid_name(target_crs_name);
    if (!projected_crs_name.empty()) p.set_model_datum_name(projected_crs_name);
    detail::set_named_world_area(p, area_name);
    return p;
}

std::string shift_model_info::grid_file_from_parameter(const std::string& file, const std::string& parameter_name) {
    using boost::algorithm::iequals;
    if (iequals(parameter_name, "latitude_difference_file") || iequals(parameter_name, "longitude_difference_file"))
        return stem_of(file);
    if (iequals(parameter_name, "easting_difference_file")) {
        std::string stem = stem_of(file);
        if (!drop_suffix(stem, "E") && !drop_suffix(stem, "X")) drop_suffix(stem, "X2C");
        return stem;
    }
    if (iequals(parameter_name, "northing_difference_file")) {
        std::string stem = stem_of(file);
        if (!drop_suffix(stem, "N") && !drop_suffix(stem, "Y")) drop_suffix(stem, "Y2C");
        return stem;
    }
    // latitude_and_longitude_difference_file and any other name.
    return file;
}

std::string shift_model_info::grid_file_base_name(const std::string& file) {
    using boost::algorithm::iends_with;
    if (iends_with(file, ".las") || iends_with(file, ".los")) return stem_of(file);
    if (iends_with(file, ".bin") || iends_with(file, ".grd")) {
        std::string stem = stem_of(file);
        if (!drop_suffix(stem, "E") && !drop_suffix(stem, "X") && !drop_suffix(stem, "N") && !drop_suffix(stem, "Y") &&
            !drop_suffix(stem, "X2C"))
            drop_suffix(stem, "Y2C");
        return stem;
    }
    // ".gsb" and anything else.
    return file;
}

}  // namespace Orv::geo2::wkt
