/*
 * Runs a table of calls to the kgf kind functions and compares each result, as text, with a fixed
 * string. Numeric results go through std::to_string, so that calls giving numbers and calls giving
 * text fit the same table. The expected texts show how the bits of a kind value choose names,
 * extensions and filter parts, with 4096 as the plain kgf kind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "geo2/setup/KgfKinds.h"

namespace Orv::geo2 {
namespace {

TEST(KgfKinds, KindsExtensionsAndFilterTexts) {
    // The lambdas delay the calls until the loop below. 48 is 16 + 32 and gives two filter parts,
    // lower bit first, before the closing bar; 0 gives the closing bar alone. 3 is not a single
    // kind and gets the plain KGF name.
    const struct {
        const char* what;
        std::function<std::string()> actual;
        std::string expected;
    } cases[] = {
        {"vertical model in upper case", [] { return std::to_string(kgf_kind_of_file(u"Model.KGFVOM")); }, "16"},
        {"plain kgf", [] { return std::to_string(kgf_kind_of_file(u"a.kgf")); }, "4096"},
        {"another extension", [] { return std::to_string(kgf_kind_of_file(u"a.dxf")); }, "4096"},
        {"no extension", [] { return std::to_string(kgf_kind_of_file(u"folder.kgfhom/plan")); }, "4096"},
        {"folder and last kind", [] { return std::to_string(kgf_kind_of_file(u"/d/x.y/c.KgfCont")); }, "128"},
        {"pattern of 16", [] { return kgf_kind_pattern(16); }, " (*.kgfvom)|*.kgfvom|"},
        {"filter of 32", [] { return kgf_kind_filter(32, "Shift Models"); }, "Shift Models (*.kgfhom)|*.kgfhom||"},
        {"extension pattern", [] { return kgf_extension_pattern("pro"); }, " (*.pro)|*.pro|"},
        {"filter of 48", [] { return kgf_kinds_filter(48); },
         "Vertical Model Files (*.kgfvom)|*.kgfvom|Shift Model Files (*.kgfhom)|*.kgfhom||"},
        {"filter of 0", [] { return kgf_kinds_filter(0); }, "|"},
        {"filter of 4096", [] { return kgf_kinds_filter(4096); }, "KGF Files (*.kgf)|*.kgf||"},
        {"filter of 1 and 4096", [] { return kgf_kinds_filter(4097); },
         "Line Planning Files (*.kgfline)|*.kgfline|KGF Files (*.kgf)|*.kgf||"},
        {"name of 3", [] { return kgf_kind_name(3); }, "KGF"},
        {"extension of 3", [] { return kgf_kind_extension(3); }, "kgf"},
        {"name of 128", [] { return kgf_kind_name(128); }, "Contour or Sounding"},
        {"extension of 4", [] { return kgf_kind_extension(4); }, "kgfdes"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;
}

}  // namespace
}  // namespace Orv::geo2
