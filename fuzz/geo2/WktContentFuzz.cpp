// The WKT content functions on texts taken from arbitrary bytes: the text
// content tests, the comparison of two texts and the geoid file list never
// throw, and hold what must hold whatever the text: a text is equivalent
// to itself with and without names, and a name found by the tree test is
// found in the text too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/wkt/WktContent.h"
#include "geo2/wkt/WktObject.h"

namespace {

using namespace Orv::geo2::wkt;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) { OrvFuzz::fail("fuzz_wkt_content", what, g_input); }

#define check(condition) ((condition) ? (void)0 : fail(#condition))

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    g_input = &input;
    // Two texts: split at the first NUL byte, else the text against itself.
    const std::size_t cut = input.find('\0');
    const std::string a = input.substr(0, cut);
    const std::string b = cut == std::string::npos ? a : input.substr(cut + 1);
    try {
        const bool grid = wkt_text_has_grid_shift(a);
        const bool height = wkt_text_has_height_model(a);
        const bool helmert = wkt_text_has_time_dependent_helmert(a);
        const wkt_object tree(a);
        if (wkt_has_grid_shift(tree)) check(grid);
        if (wkt_has_height_model(tree)) check(height);
        if (wkt_has_time_dependent_helmert(tree)) check(helmert);

        check(wkt_equivalent(a, a, true));
        check(wkt_equivalent(a, a, false));
        (void)wkt_equivalent(a, b, true);
        (void)wkt_equivalent(a, b, false);
        (void)wkt_geoid_model_files(b);
        (void)string_to_int_or_zero(b);

        wkt_object edited(b);
        wkt_object taken;
        (void)wkt_take_metadata(edited, taken);
        (void)wkt_set_metadata(edited, wkt_object("METADATA[\"m\"]"));
        (void)wkt_remove_epsg_authority(edited);
        (void)wkt_remove_orv_authority(edited);
        (void)wkt_remove_name_only(edited, "DATUM");
        (void)wkt_remove_authorities(edited);
    } catch (...) {
        fail("no exception");
    }
    return 0;
}
