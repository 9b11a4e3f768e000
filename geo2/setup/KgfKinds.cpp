/*
 * Maps each kgf file kind to its extension and display name, finds the kind of a path and builds
 * the filter texts of file dialogs. Both lookups go through one pair of tables, where an unknown
 * kind falls back to the plain entry. The file test and the mask filter walk the kinds in one
 * fixed order, and the filters take their patterns from one shared function.
 */
#include "geo2/setup/KgfKinds.h"

#include <array>
#include <filesystem>
#include <locale>
#include <map>

#include "foundation/files/WidePath.h"

namespace Orv::geo2 {

namespace {

// The order every search goes by.
constexpr std::array<std::int32_t, 9> kKinds{kgf_kind_line_planning, kgf_kind_background, kgf_kind_design_model,
                                             kgf_kind_annotation,    kgf_kind_vertical_model, kgf_kind_shift_model,
                                             kgf_kind_area,          kgf_kind_contour,        kgf_kind_plain};

// Both maps need an entry for the plain kind: `lookup` falls back on it with `at`, which throws
// when the key is missing.
struct kind_tables {
    std::map<std::int32_t, std::string> extensions;
    std::map<std::int32_t, std::string> names;
};

// Made on first use; a function-local static is made once even when threads
// ask at the same moment.
const kind_tables& tables() {
    static const kind_tables t{{{kgf_kind_line_planning, "kgfline"},
                                {kgf_kind_background, "kgfback"},
                                {kgf_kind_design_model, "kgfdes"},
                                {kgf_kind_annotation, "kgfanno"},
                                {kgf_kind_vertical_model, "kgfvom"},
                                {kgf_kind_shift_model, "kgfhom"},
                                {kgf_kind_area, "kgfarea"},
                                {kgf_kind_contour, "kgfcont"},
                                {kgf_kind_plain, "kgf"}},
                               {{kgf_kind_line_planning, "Line Planning"},
                                {kgf_kind_background, "Background"},
                                {kgf_kind_design_model, "Design Model"},
                                {kgf_kind_annotation, "Annotation"},
                                {kgf_kind_vertical_model, "Vertical Model"},
                                {kgf_kind_shift_model, "Shift Model"},
                                {kgf_kind_area, "Area"},
                                {kgf_kind_contour, "Contour or Sounding"},
                                {kgf_kind_plain, "KGF"}}};
    return t;
}

// A combined mask such as 3 is no key of the tables either, so it gives the plain text.
std::string lookup(const std::map<std::int32_t, std::string>& table, std::int32_t kind) {
    const auto it = table.find(kind);
    return it != table.end() ? it->second : table.at(kgf_kind_plain);
}

// Folds one char at a time under the global locale, which a default `std::locale` copies.
bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    const std::locale locale;
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ctype.tolower(a[i]) != ctype.tolower(b[i])) return false;
    return true;
}

}  // namespace

std::string kgf_kind_extension(std::int32_t kind) { return lookup(tables().extensions, kind); }

std::string kgf_kind_name(std::int32_t kind) { return lookup(tables().names, kind); }

std::int32_t kgf_kind_of_file(const std::u16string& path) {
    const std::filesystem::path p(Orv::path_to_narrow(path));
    // A name such as ".kgfline", whose only dot comes first, has no extension for std::filesystem
    // and so counts as plain.
    if (!p.has_extension()) return kgf_kind_plain;
    // `extension()` keeps its dot, which the table texts lack. For "name." it is the dot alone,
    // leaving an empty text that matches no kind.
    const std::string extension = p.extension().string().substr(1);
    for (const std::int32_t kind : kKinds)
        if (equal_ignoring_case(extension, kgf_kind_extension(kind))) return kind;
    return kgf_kind_plain;
}

std::string kgf_extension_pattern(const std::string& extension) {
    return " (*." + extension + ")|*." + extension + "|";
}

std::string kgf_kind_pattern(std::int32_t kind) { return kgf_extension_pattern(kgf_kind_extension(kind)); }

std::string kgf_kind_filter(std::int32_t kind, const std::string& description) {
    return description + kgf_kind_pattern(kind) + "|";
}

// A mask of 5 (1 + 4) gives "Line Planning Files (*.kgfline)|*.kgfline|Design Model Files
// (*.kgfdes)|*.kgfdes||"; a mask of 0 gives just "|".
std::string kgf_kinds_filter(std::int32_t mask) {
    std::string out;
    for (const std::int32_t kind : kKinds)
        if ((mask & kind) == kind) out += kgf_kind_name(kind) + " Files" + kgf_kind_pattern(kind);
    return out + "|";
}

}  // namespace Orv::geo2
