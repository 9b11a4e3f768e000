// PROJ's WKT1 texts of a sample of EPSG CRSs as independent input: the tree
// writes each one-line text back byte for byte, and projinfo's own layout
// reads to the same tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo2/wkt/WktObject.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ProjWkt.h"

namespace {

using Orv::geo2::wkt::wkt_object;

TEST(WktObjectProj, EpsgTextsRoundTrip) {
    if (!OrvTest::ProjinfoAvailable()) return OrvTest::SkipOrFailUnderCi("no projinfo (package proj-bin)");
    const std::vector<std::string> codes = OrvTest::ProjEpsgCrsSample(300, 20261215);
    ASSERT_FALSE(codes.empty()) << "projinfo --list-crs gave no EPSG CRS";
    const std::vector<OrvTest::ProjWkt1Texts> one_lines = OrvTest::ProjWkt1OfEach(codes, true);
    const std::vector<OrvTest::ProjWkt1Texts> layouts = OrvTest::ProjWkt1OfEach(codes, false);
    std::size_t compared = 0;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::string& code = codes[k];
        const OrvTest::ProjWkt1Texts& one_line = one_lines[k];
        const OrvTest::ProjWkt1Texts& laid_out = layouts[k];
        const std::pair<const std::string*, const std::string*> forms[] = {{&one_line.gdal, &laid_out.gdal},
                                                                          {&one_line.esri, &laid_out.esri}};
        for (const auto& [line, lines] : forms) {
            if (line->empty()) continue;  // not expressible in that WKT1 form
            ++compared;
            const wkt_object tree(*line);
            EXPECT_EQ(tree.to_string(false), *line) << code;
            if (!lines->empty()) {
                EXPECT_EQ(wkt_object(*lines), tree) << code << "\n" << *lines;
            }
        }
    }
    EXPECT_GE(compared, codes.size());
}

}  // namespace
