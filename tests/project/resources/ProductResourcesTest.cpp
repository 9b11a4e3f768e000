/*
 * Checks that the text table covers a list of ids, that an unknown id gives a visible placeholder
 * instead of an empty string, and that a formatted argument comes out unchanged.
 */
#include "platform/resources/ProductResources.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductResources, EveryIdTheProjectCodeReadsHasAText) {
    std::vector<unsigned> ids = {20082, 20100, 20101, 20115, 20151, 20154, 20157, 20461, 20482, 20484, 20496,
                                 20016, 42167, 42168, 42170, 42329, 42333, 42337, 42339, 42351, 42352, 42353,
                                 42806, 42808, 43320, 42820, 42347, 42348};
    // Both ends of these ranges belong to them: this one adds the eleven ids 20464 to 20474.
    for (unsigned id = 20464; id <= 20474; ++id) ids.push_back(id);
    for (unsigned id = 20000; id <= 20014; ++id) ids.push_back(id);
    for (unsigned id = 20060; id <= 20066; ++id) ids.push_back(id);
    for (unsigned id : ids) {
        EXPECT_TRUE(Orv::Platform::HasResourceString(id)) << id;
        EXPECT_FALSE(KRES_GetString(id).empty()) << id;
        EXPECT_EQ(Orv::Platform::LoadResourceString(id), KRES_GetString(id));
    }
}

TEST(ProductResources, UnknownIdsShowAFallback) {
    EXPECT_FALSE(Orv::Platform::HasResourceString(12345));
    EXPECT_EQ(KRES_GetString(12345), "[missing text 12345]");
}

TEST(ProductResources, FormattingInsertsTheArgumentAsData) {
    // The path holds %s and %d on purpose. They must come out as they are, which shows that the
    // argument is not itself read as a format.
    const std::string text = Orv::Platform::FormatResourceString(42347, "C:\\100%s\\p%d.orv");
    EXPECT_EQ(text, "The header definitions block is missing in the file 'C:\\100%s\\p%d.orv'.");
    EXPECT_EQ(Orv::Platform::FormatResourceString(99999, "x"), "[missing text 99999]");
}

}  // namespace
