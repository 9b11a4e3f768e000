// PROJ's WKT1 texts as independent input: the read-only tree writes the same
// one-line and indented text as the mutable tree of the same text, and
// converts to a tree strictly equal to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/WktObject.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ProjWkt.h"

namespace {

using Orv::geo2::wkt::const_wkt_object;
using Orv::geo2::wkt::wkt_object;

TEST(ConstWktObjectProj, SameTextsAndTreeAsTheMutableTree) {
    if (!OrvTest::ProjinfoAvailable()) return OrvTest::SkipOrFailUnderCi("no projinfo (package proj-bin)");
    const std::vector<std::string> codes = OrvTest::ProjEpsgCrsSample(300, 20261216);
    ASSERT_FALSE(codes.empty()) << "projinfo --list-crs gave no EPSG CRS";
    const std::vector<OrvTest::ProjWkt1Texts> one_lines = OrvTest::ProjWkt1OfEach(codes, true);
    const std::vector<OrvTest::ProjWkt1Texts> layouts = OrvTest::ProjWkt1OfEach(codes, false);
    std::size_t compared = 0;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::string& code = codes[k];
        const OrvTest::ProjWkt1Texts& one_line = one_lines[k];
        const OrvTest::ProjWkt1Texts& laid_out = layouts[k];
        for (const std::string* text : {&one_line.gdal, &one_line.esri, &laid_out.gdal, &laid_out.esri}) {
            if (text->empty()) continue;  // not expressible in that WKT1 form
            ++compared;
            const wkt_object tree(*text);
            const const_wkt_object doc(*text);
            ASSERT_GT(doc.child_count(), 0u) << code << "\n" << *text;
            EXPECT_EQ(doc.to_string(false), tree.to_string(false)) << code;
            EXPECT_EQ(doc.to_string(true), tree.to_string(true)) << code;
            EXPECT_TRUE(doc.to_wkt_object() == tree) << code;
            EXPECT_TRUE(doc.equals(const_wkt_object(*text), true)) << code;
        }
    }
    EXPECT_GE(compared, codes.size());
}

}  // namespace
