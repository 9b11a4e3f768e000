// The EPSG reader's fixed legacy tables.

#include <gtest/gtest.h>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgCacheAccess.h"

namespace Orv::geo2 {
namespace {

TEST(EpsgAliasTables, Sizes) {
    const epsg_database reader("");
    const epsg_cache_access look(reader);
    // The sizes are exact, so adding or removing an alias means changing the number here as well.
    EXPECT_EQ(look.datum_aliases().size(), 79u);
    EXPECT_EQ(look.prefixed_datum_aliases().size(), 32u);
    EXPECT_EQ(look.parameter_keywords().size(), 19u);
    EXPECT_EQ(look.unsupported_methods().size(), 14u);
}

// The datum name normaliser's order: the first table, then the second.
std::string datum_alias(const epsg_cache_access& look, const std::string& name) {
    // An alias in the first table hides one with the same key in the second, so swapping the two
    // searches could change the result for a shared key. An empty string means that neither table
    // has the name.
    const auto first = look.datum_aliases();
    if (auto at = first.find(name); at != first.end()) return at->second;
    const auto second = look.prefixed_datum_aliases();
    if (auto at = second.find(name); at != second.end()) return at->second;
    return std::string();
}

TEST(EpsgAliasTables, Lookups) {
    const epsg_database reader("");
    const epsg_cache_access look(reader);
    // Keys match byte for byte: the lower-case "os gb 1936" finds nothing. A full name that is
    // only the target of an alias is not a key itself, so it gives an empty result too.
    const std::pair<const char*, const char*> datums[] = {
        {"OS GB 1936", "Ordnance Survey of Great Britain 1936"},
        {"OSGB 1936", "Ordnance Survey of Great Britain 1936"},
        {"os gb 1936", ""},
        {"Amer. Samoa 1962", "American Samoa 1962"},
        {"Samoa Islands 1962", "American Samoa 1962"},
        {"D_SIRGAS", "Sistema de Referencia Geocentrico para las AmericaS 2000"},
        {"D_SIRGAS_2000", "Sistema de Referencia Geocentrico para las AmericaS 2000"},
        {"SIRGAS 2000", "Sistema de Referencia Geocentrico para las AmericaS 2000"},
        {"Naparima", "Naparima 1972"},
        {"Amoco Trinidad", "Naparima 1955"},
        {"D_NAD_1983_NSRS2007", "NAD83 (National Spatial Reference System 2007)"},
        {"D_Mporaloko", "M'poraloko"},
        // The key is the UTF-8 name (13 bytes); its doubly encoded form and
        // Latin-1 do not match.
        {"Hj\xC3\xB6rsey 1955", "Hjorsey 1955"},
        {"Hj\xC3\x83\xC2\xB6rsey 1955", ""},
        {"Hj\xF6rsey 1955", ""},
        {"Ordnance Survey of Great Britain 1936", ""},
    };
    for (const auto& [name, expected] : datums) EXPECT_EQ(datum_alias(look, name), expected) << name;
    // Two letters, two bytes for the accented one, four letters, a space and four digits make 13.
    // In Latin-1 it would be 12, and doubly encoded 15.
    EXPECT_EQ(std::string("Hj\xC3\xB6rsey 1955").size(), 13u);
    // Since the first table lacks this name, the match above must have come from the prefixed
    // table.
    EXPECT_EQ(look.datum_aliases().count("D_NAD_1983_NSRS2007"), 0u);

    const auto keywords = look.parameter_keywords();
    const std::pair<const char*, const char*> parameters[] = {
        {"Scale_Difference", "ppm"},
        {"Transformation_Reference_Epoch", "t_trans"},
        {"X_Axis_Translation", "dx"},
        {"Rate_OF_Change_OF_Scale_Difference", "rate_ppm"},
        {"Ordinate_3_OF_Evaluation_Point", "cz"},
    };
    for (const auto& [name, keyword] : parameters) {
        // Stops the test on a missing name before at() is called with it.
        ASSERT_EQ(keywords.count(name), 1u) << name;
        EXPECT_EQ(keywords.at(name), keyword);
    }
    // Parameter names are case-sensitive as well, so a caller has to pass the exact capitals of
    // the cleaned form.
    EXPECT_EQ(keywords.count("scale_difference"), 0u);
    EXPECT_EQ(keywords.count("transformation_reference_epoch"), 0u);
    // Every keyword names the parameter as the mode-4 clean of the dataset name.
    EXPECT_EQ(keywords.count(cleaned_epsg_name("Rate of change of X-axis translation", 4)), 1u);

    // The size test would not notice one code being swapped for another, but these checks catch it
    // for the three codes named.
    const auto methods = look.unsupported_methods();
    EXPECT_EQ(methods.count(9819), 1u);
    EXPECT_EQ(methods.count(9807), 0u);
    EXPECT_EQ(methods.count(9833), 0u);
}

}  // namespace
}  // namespace Orv::geo2
