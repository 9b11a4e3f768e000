/*
 * Reads WKT nodes into unit and authority objects, handing results back through reference
 * parameters and success through the return value. wkt_read_unit drives the rest: it unwraps the
 * root, reads an AUTHORITY child and looks its code up in a sorted table. Failing that it tries
 * the table of names, and last takes the name and factor as written. Both tables are constant, so
 * calls share no changing state.
 */
#include "geo2/wkt/WktUnits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "foundation/text/StringUtils.h"
#include "geo2/items/Vocabulary.h"

namespace Orv::geo2::wkt {

namespace {

namespace kw = Orv::geo2::vocab::wkt;
using U = unit_of_measure;

// wkt_unit_of_code searches this by bisection, so a new row must go in at its place by code. Two
// codes may share a unit, as 9102 and 9122 do.
constexpr wkt_unit_code kCodes[] = {
    {1028, &U::part_per_billion}, {1031, &U::milliarcsecond}, {1033, &U::unknown},
    {9001, &U::meter},            {9002, &U::foot},           {9003, &U::us_survey_foot},
    {9014, &U::fathom},           {9030, &U::nautical_mile},  {9096, &U::yard},
    {9098, &U::link},             {9101, &U::radian},         {9102, &U::degree},
    {9103, &U::arcminute},        {9104, &U::arcsecond},      {9105, &U::grad},
    {9109, &U::microradian},      {9122, &U::degree},         {9201, &U::unity},
    {9202, &U::part_per_million},
};

// The names tried, in this order, when no known code decides.
struct named_unit {
    const char* name;
    bool contains;  // a part of the name rather than all of it
    unit_of_measure (*make)();
};
// The first hit wins. The "feet" row takes longer names too, such as "international feet", so a
// more exact row about feet belongs before it.
constexpr named_unit kNames[] = {
    {"Meters", false, &U::meter},          {"metres", false, &U::meter},   {"US Survey Feet", false, &U::us_survey_foot},
    {"feet", true, &U::foot},              {"degrees", false, &U::degree}, {"seconds", false, &U::arcsecond},
    {"radians", false, &U::radian},
};

}  // namespace

const const_wkt_object_interface& unwrap_root(const const_wkt_object_interface& node) {
    // The result refers into the given tree and lives no longer than it. One level is unwrapped,
    // not a chain.
    if (node.keyword_is("") && node.value_count() == 0 && node.first_child() != nullptr) return *node.first_child();
    return node;
}

std::span<const wkt_unit_code> wkt_unit_codes() { return kCodes; }

bool wkt_unit_of_code(std::int32_t code, unit_of_measure& out) {
    const auto it = std::lower_bound(std::begin(kCodes), std::end(kCodes), code,
                                     [](const wkt_unit_code& row, std::int32_t c) { return row.code < c; });
    // The search stops at the first code not below the one asked for: 9100 lands on the 9101 row
    // and 9300 past the end, hence both tests.
    if (it == std::end(kCodes) || it->code != code) return false;
    unit_of_measure u = it->make();
    // Stamping the code asked for keeps 9102 and 9122 apart, though both rows make a degree.
    u.set_authority(authority(std::string(vocab::authority_name::epsg), code));
    out = std::move(u);
    return true;
}

bool wkt_read_authority_node(const const_wkt_object_interface& node, authority& target) {
    if (!node.keyword_is(kw::authority) || node.value_count() != 2) return false;
    target = authority(node.value_string(0), node.value_int(1));
    return true;
}

bool wkt_read_unit(const const_wkt_object_interface& given, unit_of_measure& target) {
    const const_wkt_object_interface& node = unwrap_root(given);
    if (!node.keyword_is(kw::unit)) return false;

    authority read;
    const const_wkt_object_interface* authority_node = node.find(kw::authority);
    const bool has_authority = authority_node != nullptr && wkt_read_authority_node(*authority_node, read);
    // An authority with a code outside the table is not lost: it is kept in read and set on the
    // unit further down.
    if (has_authority && wkt_unit_of_code(read.code(), target)) return true;

    const std::string name = node.value_string(0);
    for (const named_unit& n : kNames) {
        const bool hit = n.contains ? Orv::string_contains(name, n.name, true) : Orv::strings_equal(name, n.name, true);
        if (hit) {
            // The predefined unit replaces target whole, so the factor and AUTHORITY written in
            // the node are not used.
            target = n.make();
            return true;
        }
    }

    // Has to come before the first setter, since target must stay unchanged on false.
    if (node.value_count() < 2) return false;
    // From here target is edited, not replaced: without a readable AUTHORITY it keeps the one it
    // came with.
    target.set_name(name);
    // A zero or vanishing factor is no factor: the old one stays.
    const double factor = node.value_double(1);
    if (std::fabs(factor) > factor_tolerance) target.set_factor(factor);
    if (has_authority) target.set_authority(read);
    return true;
}

}  // namespace Orv::geo2::wkt
