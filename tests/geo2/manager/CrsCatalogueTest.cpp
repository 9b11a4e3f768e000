#include "geo2/manager/CrsCatalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Orv::geo2::CrsCatalogue;

const std::string kWgs84 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]]";

TEST(CrsCatalogueTest, InstanceIsOneCatalogue) { EXPECT_EQ(&CrsCatalogue::instance(), &CrsCatalogue::instance()); }

TEST(CrsCatalogueTest, ValidWktComesBackAsItIsAndIsRemembered) {
    CrsCatalogue catalogue;
    EXPECT_EQ(catalogue.normalise_and_register(kWgs84, CrsCatalogue::flag_save), kWgs84);
    EXPECT_EQ(catalogue.cached_count(), 1u);
    // The second call is answered from what was remembered.
    EXPECT_EQ(catalogue.normalise_and_register(kWgs84, 0), kWgs84);
    EXPECT_EQ(catalogue.cached_count(), 1u);
    EXPECT_EQ(catalogue.message(), "");
}

TEST(CrsCatalogueTest, UnparsableTextGivesNothingAndTheMessage) {
    CrsCatalogue catalogue;
    for (const std::string text : {"", "   ", "not wkt", "GEOGCS[\"open\",DATUM[\"x\"", "\x01\x02KDB"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(catalogue.normalise_and_register(text, 0), "");
        EXPECT_EQ(catalogue.message(), "Could not parse WKT string. It may be an invalid WKT string. ");
    }
    // The failure is remembered too; a later success leaves the message.
    const std::size_t remembered = catalogue.cached_count();
    EXPECT_EQ(catalogue.normalise_and_register("not wkt", 0), "");
    EXPECT_EQ(catalogue.cached_count(), remembered);
    EXPECT_EQ(catalogue.normalise_and_register(kWgs84, 0), kWgs84);
    EXPECT_EQ(catalogue.message(), "Could not parse WKT string. It may be an invalid WKT string. ");
}

}  // namespace
