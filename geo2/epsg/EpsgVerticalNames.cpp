// Height system names as other software writes them in VERT_CS and
// VERT_DATUM nodes, turned into EPSG codes: keyword groups for the
// well-known systems, then the reader's name caches.

#include <array>
#include <cctype>
#include <string_view>

#include "geo2/epsg/EpsgDatabase.h"

namespace Orv::geo2 {
namespace {

// One test on the lowered name: a substring, or (first_token) equality with
// the part before the first blank or underscore. An empty text always holds.
struct term {
    std::string_view text;
    bool first_token = false;
};

// Both terms must hold.
struct alternative {
    // An empty `a` marks an unused slot of the array; an empty `b` leaves an alternative that
    // rests on one term alone.
    term a = {};
    term b = {};
};

// `code` is final, `variant` carries a datum whose CRS still depends on direction and unit, and
// `generic` leaves the decision to the name caches.
enum class result { code, generic, variant };

struct outcome {
    result kind = result::generic;
    std::int32_t code = 0;  // a fixed code, or the datum of a variant
};

struct refinement {
    // Compared as written, unlike a term's text, so it must be in lower case or it can never
    // match.
    std::string_view text;  // contained in the lowered name
    outcome then;
};

// The first alternative that holds fires the group; the first refinement
// contained decides, else `otherwise`.
struct keyword_group {
    std::array<alternative, 5> when;
    std::array<refinement, 4> refinements;
    outcome otherwise;
};

// Serves short keywords that also occur inside longer words: token("nap") holds for "NAP height"
// but not for "Snap height", where a substring test would.
constexpr term token(std::string_view text) { return term{text, true}; }
constexpr outcome fixed(std::int32_t code) { return outcome{result::code, code}; }
constexpr outcome variant_of(std::int32_t datum) { return outcome{result::variant, datum}; }
constexpr outcome generic{};

// "reference des altitudes francaises" as it reads after a lossy conversion
// to UTF-8: the two e of the first word and the c of the last replaced.
constexpr std::string_view mangled_french_name =
    "r\xEF\xBF\xBD"
    "f\xEF\xBF\xBD"
    "rence des altitudes fran\xEF\xBF\xBD"
    "aises";

// Vertical CRS codes.
constexpr std::array<keyword_group, 22> crs_groups{{
    {{{{{"egm"}}, {{"earth gravitational model"}}}}, {{{"08", fixed(3855)}, {"96", fixed(5773)}, {"84", fixed(5798)}}},
     generic},
    {{{{{"ordnance"}}, {{"odn"}}, {{"newlyn"}}, {{"osgm"}}, {{"ostn"}}}},
     {{{"orkney", fixed(5740)}, {"offshore", fixed(7707)}}},
     fixed(5701)},
    {{{{{"poolbeg"}}}}, {}, variant_of(5152)},
    {{{{{"belfast"}}}}, {}, fixed(5732)},
    {{{{{"taw"}, {"dng"}}}}, {}, fixed(5710)},
    {{{{{"north american vertical datum"}}, {{"national geodetic vertical datum"}}, {{"navd"}}, {{"ngvd"}}}},
     {{{"29", variant_of(5102)}, {"88", variant_of(5103)}}},
     generic},
    {{{{{"canadian geodetic vertical datum"}}, {{"cgvd"}}}}, {{{"28", fixed(5713)}}}, fixed(6647)},
    {{{{{"lallemand"}}}}, {}, fixed(5719)},
    {{{{{"ngf"}, {"ign"}}}}, {{{"69", fixed(5720)}, {"78", fixed(5721)}}}, generic},
    {{{{{"raf"}, {"09"}}, {{"reference des altitudes francaises"}}, {{mangled_french_name}}, {{"francaises"}}}},
     {},
     fixed(5720)},
    {{{{{"rac"}, {"09"}}}}, {}, fixed(5721)},
    {{{{{"european vertical reference frame"}}, {{"evrf"}}}}, {{{"2007", fixed(5621)}, {"2000", fixed(5730)}}}, generic},
    {{{{{"australia"}}, {{"ahd"}}}}, {{{"tasmania", fixed(5712)}}}, fixed(5711)},
    {{{{{"dvr"}}, {{"danish"}}}}, {}, fixed(5799)},
    {{{{{"jgd"}}, {{"jsld"}}, {{"japan"}}}},
     {{{"69", fixed(5723)}, {"72", fixed(6693)}, {"00", fixed(6694)}, {"11", fixed(6695)}}},
     generic},
    {{{{{"shd"}}, {{"singapore"}}}}, {}, fixed(6916)},
    {{{{{"n60"}}, {{"finn"}, {"60"}}}}, {}, fixed(5717)},
    {{{{token("nap")}, {{"amsterdam"}}}}, {}, fixed(5709)},
    {{{{{"dhhn"}}, {{"deutsche"}}}}, {{{"92", fixed(5783)}, {"85", fixed(5784)}}}, generic},
    {{{{{"rh"}, {"00"}}, {{"rh"}, {"70"}}}}, {{{"2000", fixed(5613)}, {"70", fixed(5718)}, {"00", fixed(5615)}}}, generic},
    {{{{{"nn"}}, {{"normalnull"}}}}, {{{"2000", fixed(5941)}, {"54", fixed(5776)}}}, generic},
    {{{{{"fvr09"}}, {{"faroe"}}}}, {}, fixed(5317)},
}};

// Vertical datum codes. "NZVD" is the one keyword written in capitals; it is
// compared lowered like the name.
constexpr std::array<keyword_group, 22> datum_groups{{
    {{{{{"egm"}}, {{"earth gravitational model"}}}}, {{{"08", fixed(1027)}, {"96", fixed(5171)}, {"84", fixed(5203)}}},
     generic},
    {{{{{"ordnance"}}, {{"odn"}}, {{"newlyn"}}, {{"osgm"}}, {{"ostn"}}}},
     {{{"orkney", fixed(5138)}, {"offshore", fixed(1164)}}},
     fixed(5101)},
    {{{{{"poolbeg"}}}}, {}, fixed(5152)},
    {{{{{"belfast"}}, {{"lough"}}}}, {}, fixed(5131)},
    {{{{{"taw"}, {"dng"}}}}, {}, fixed(5110)},
    {{{{{"north american vertical datum"}}, {{"national geodetic vertical datum"}}, {{"navd"}}, {{"ngvd"}}}},
     {{{"29", fixed(5102)}, {"88", fixed(5103)}}},
     generic},
    {{{{{"canadian geodetic vertical datum"}}, {{"cgvd"}}}}, {{{"28", fixed(5114)}}}, fixed(1127)},
    {{{{{"lallemand"}}}}, {}, fixed(5118)},
    {{{{{"nivellement general de la france"}, {"ign"}}, {{"ngf"}, {"ign"}}}},
     {{{"69", fixed(5119)}, {"78", fixed(5120)}}},
     generic},
    {{{{{"raf"}, {"09"}}, {{"reference des altitudes francaises"}}, {{mangled_french_name}}, {{"francaises"}}}},
     {},
     fixed(5119)},
    {{{{{"rac"}, {"09"}}}}, {}, fixed(5120)},
    {{{{{"european vertical reference frame"}}, {{"evrf"}}}}, {{{"2007", fixed(5215)}, {"2000", fixed(5129)}}}, generic},
    {{{{{"australia"}}, {{"ahd"}}}}, {{{"tasmania", fixed(5112)}}}, fixed(5111)},
    {{{{{"dvr"}}, {{"danish"}}, {{"dansk"}}}}, {{{"normal", fixed(5132)}, {"nul", fixed(5132)}, {"null", fixed(5132)}}},
     fixed(5206)},
    {{{{{"jgd"}}, {{"jsld"}}, {{"japan"}}}},
     {{{"69", fixed(5122)}, {"72", fixed(1129)}, {"00", fixed(1130)}, {"11", fixed(1131)}}},
     generic},
    {{{{{"shd"}}, {{"singapore"}}}}, {}, fixed(1140)},
    {{{{token("n60")}, {{"helsinki"}}}}, {}, fixed(5116)},
    {{{{token("nap")}, {{"amsterdam"}}}}, {}, fixed(5109)},
    {{{{{"dhhn"}}, {{"deutsche"}}}},
     {{{"92", fixed(5181)}, {"85", fixed(5182)}, {"16", fixed(1170)}, {"12", fixed(1161)}}},
     generic},
    {{{{{"prvd"}}, {{"puerto rico"}}}}, {}, fixed(1123)},
    {{{{{"rikets"}}}}, {{{"2000", fixed(5208)}, {"70", fixed(5117)}, {"00", fixed(5209)}}}, generic},
    {{{{{"NZVD"}}, {{"zealand"}}}}, {{{"09", fixed(1039)}, {"16", fixed(1169)}}}, generic},
}};

std::string lowered(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and bytes of UTF-8 text can be
    // negative as plain char, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct prepared_name {
    // Must stay declared before first_token: members are initialised in declaration order, and
    // first_token is cut from lower.
    std::string lower;
    std::string first_token;

    // Without a blank or underscore find_first_of gives npos and substr takes the entire name;
    // "NAP_height" gives "nap", and a name starting with a blank gives an empty token.
    explicit prepared_name(const std::string& name)
        : lower(lowered(name)), first_token(lower.substr(0, lower.find_first_of(" _"))) {}

    bool contains(std::string_view part) const { return lower.find(part) != std::string::npos; }
    bool ends_with(std::string_view end) const {
        // The size test comes first because the unsigned subtraction would wrap for a name shorter
        // than the ending, and compare would then throw out_of_range.
        return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
    }
    bool holds(const term& t) const {
        if (t.text.empty()) return true;
        if (t.first_token) return first_token == lowered(std::string(t.text));
        return contains(lowered(std::string(t.text)));
    }
};

// The decision of the first group that fires; generic when none does.
template <std::size_t N>
outcome match_groups(const std::array<keyword_group, N>& groups, const prepared_name& name) {
    for (const keyword_group& group : groups) {
        bool fires = false;
        for (const alternative& alt : group.when) {
            // Without this skip an unused slot, whose two empty terms both hold, would fire the
            // group for every name.
            if (alt.a.text.empty()) continue;
            if (name.holds(alt.a) && name.holds(alt.b)) {
                fires = true;
                break;
            }
        }
        if (!fires) continue;
        // Tried in table order, so a longer text must precede one it contains: "RH2000" meets
        // "2000" first and gives 5613, while "00" ahead of it would give 5615.
        for (const refinement& r : group.refinements) {
            if (!r.text.empty() && name.contains(r.text)) return r.then;
        }
        // Returning here keeps later groups from seeing the name, even when this group's answer is
        // generic; a group's place in the table is therefore its priority.
        return group.otherwise;
    }
    return generic;
}

// Expects the lowered name, so "(ftUS)" is found as "(ftus)". The first test that holds wins, and
// a name without a unit counts as metres.
epsg_code unit_of_height_name(const prepared_name& name) {
    const auto ends_any = [&](std::initializer_list<std::string_view> ends) {
        for (const std::string_view e : ends) {
            if (name.ends_with(e)) return true;
        }
        return false;
    };
    if (ends_any({"(m)", "_m", " m"}) || name.contains("meter") || name.contains("metre")) return 9001;
    if (name.contains("br36")) return 9095;
    // Has to precede the plain foot test: "US survey foot" contains "foot" too and would otherwise
    // give 9002 instead of 9003.
    if (ends_any({"(ftus)", "_ftus", " ftus"}) || name.contains("usft") || name.contains("survey")) return 9003;
    if (ends_any({"(ft)", "_ft", " ft"}) || name.contains("feet") || name.contains("foot")) return 9002;
    return 9001;
}

}  // namespace

// Tries the keyword table, then the CRS of a datum with direction and unit, and last the cache of
// CRS names. "NAVD88 depth (ftUS)" fires the group with "navd", whose refinement "88" yields datum
// 5103; "depth" makes the direction DOWN, the ending makes the unit 9003, and those three select
// the CRS.
epsg_code epsg_database::vertical_crs_code_from_name(const std::string& name) {
    guard hold(mutex_);
    const prepared_name prepared(name);
    outcome decided = match_groups(crs_groups, prepared);
    // A fixed code ignores direction and unit: "EGM96 depth" gives 5773 just as "EGM96 height"
    // does.
    if (decided.kind == result::code) return decided.code;
    epsg_code datum = decided.code;
    // For a variant the code already is the datum, so only the generic case looks it up; the cache
    // gets the name as passed in, not lowered.
    if (decided.kind == result::generic) datum = code_by_name(name_map::vertical_datums, name);
    if (datum != 0) {
        const std::string direction = prepared.contains("depth") ? "DOWN" : "UP";
        const epsg_code crs = vertical_crs_of_datum(datum, direction, unit_of_height_name(prepared));
        if (crs != 0) return crs;
    }
    // Reached when no datum was found, or when the query for its CRS with that direction and unit
    // gave 0.
    return code_by_name(name_map::vertical_crs, name);
}

// datum_groups holds no variant rows, so whatever is not a fixed code is generic and goes to the
// cache. A name that is a variant for the CRS lookup is settled here: "NAVD88" gives 5103 at once.
epsg_code epsg_database::vertical_datum_code_from_name(const std::string& name) {
    guard hold(mutex_);
    const outcome decided = match_groups(datum_groups, prepared_name(name));
    if (decided.kind == result::code) return decided.code;
    return code_by_name(name_map::vertical_datums, name);
}

}  // namespace Orv::geo2
