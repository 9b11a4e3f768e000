#pragma once
// One EPSG reader over the fixture dataset for the CRS definition suites,
// and the WKT texts they share.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2::test {

inline const std::string wgs84_geogcs =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

inline const std::string ed50_geogcs_body =
    R"(DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297],TOWGS84[-87,-98,-121,0,0,0,0]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433])";

// UTM zone 31N parameters on WGS 84 under the given name.
inline std::string utm31_projcs(const std::string& name) {
    return R"(PROJCS[")" + name + R"(",)" + wgs84_geogcs +
           R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],)"
           R"(PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],)"
           R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])";
}

class CrsDefinitionSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { data_ = new test_reader(); }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    static epsg_database& reader() { return data_->reader; }
    static CrsDefinition Definition(const std::string& text) { return CrsDefinition(&reader(), text); }
    // The dataset's text of a code, on one line as the definitions store it.
    static std::string EpsgText(epsg_code code, bool towgs84) {
        std::string note;
        return wkt::wkt_object(reader().crs_wkt(code, towgs84, 0, note)).to_string(false);
    }

private:
    static inline test_reader* data_ = nullptr;
};

}  // namespace Orv::geo2::test
