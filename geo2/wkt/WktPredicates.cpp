#include "geo2/wkt/WktPredicates.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/items/Vocabulary.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;
namespace an = Orv::geo2::vocab::authority_name;

bool keyword_is_any(const wkt_object& node, std::initializer_list<std::string_view> keywords) {
    return std::any_of(keywords.begin(), keywords.end(), [&node](std::string_view k) { return node.keyword_is(k); });
}

bool is_method(const authority& a, std::int32_t orv_code, std::int32_t epsg_code) {
    return (a.name() == an::orv && a.code() == orv_code) || (a.name() == an::epsg && a.code() == epsg_code);
}

}  // namespace

bool wkt_is_geodetic_crs(const wkt_object& node) {
    return keyword_is_any(node, {kw::compd_cs, kw::fitted_cs, kw::geoccs, kw::geogcs, kw::projcs});
}

bool wkt_is_crs(const wkt_object& node) {
    return wkt_is_geodetic_crs(node) || keyword_is_any(node, {kw::vert_cs, kw::local_cs});
}

bool wkt_is_vertical_crs(const wkt_object& node) { return node.keyword_is(kw::vert_cs); }

bool wkt_is_geodetic_or_vertical_crs(const wkt_object& node) {
    return wkt_is_geodetic_crs(node) || wkt_is_vertical_crs(node);
}

bool wkt_is_transform(const wkt_object& node) { return node.keyword_is(kw::transform); }

bool authority_is_method_1041(authority a) { return is_method(a, 54, 1041); }
bool authority_is_method_9282(authority a) { return is_method(a, 59, 9282); }
bool authority_is_method_9281_or_9282(authority a) {
    // ORV 159 is EPSG 9281, ORV 59 EPSG 9282.
    return is_method(a, 159, 9281) || is_method(a, 59, 9282);
}

bool contains_code(const int* first, const int* last, int code) { return std::find(first, last, code) != last; }

bool names_ostn15(const std::string& file_name) { return Orv::string_contains(file_name, "ostn15", true); }
bool names_ostn02(const std::string& file_name) { return Orv::string_contains(file_name, "ostn02", true); }
bool names_hpgn(const std::string& file_name) { return Orv::string_contains(file_name, "hpgn", true); }

void trim_right(std::string& text) {
    // The space class of the classic locale; bytes of UTF-8 sequences are never in it.
    text.erase(text.find_last_not_of(" \t\n\v\f\r") + 1);
}

}  // namespace Orv::geo2::wkt
