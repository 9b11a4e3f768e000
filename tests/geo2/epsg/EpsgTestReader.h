#pragma once
// A reader over a dataset file written from a builder, for the suites that
// add their own rows to the fixture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2::test {

struct test_reader {
    fixture_dataset dataset;
    epsg_database reader;
    explicit test_reader(const epsg_dataset_builder& builder = epsg_fixture())
        : dataset(builder), reader(dataset.path) {}
};

// A suite whose tests share one reader over the dataset that Dataset builds.
template <epsg_dataset_builder (*Dataset)()>
class shared_reader_suite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { data_ = new test_reader(Dataset()); }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    epsg_database& reader() { return data_->reader; }

private:
    static inline test_reader* data_ = nullptr;
};

// A CRS row with the columns the look-ups read.
inline void add_crs(epsg_dataset_builder& b, std::int64_t code, const std::string& name, const std::string& kind,
                    sql_value cs, sql_value datum, sql_value base = sql_null, sql_value conversion = sql_null,
                    sql_value horizontal = sql_null, sql_value vertical = sql_null, std::int64_t deprecated = 0) {
    b.add("epsg_coordinatereferencesystem", {{"coord_ref_sys_code", code},
                                             {"coord_ref_sys_name", name},
                                             {"coord_ref_sys_kind", kind},
                                             {"coord_sys_code", cs},
                                             {"datum_code", datum},
                                             {"base_crs_code", base},
                                             {"projection_conv_code", conversion},
                                             {"cmpd_horizcrs_code", horizontal},
                                             {"cmpd_vertcrs_code", vertical},
                                             {"show_crs", std::int64_t{1}},
                                             {"deprecated", deprecated}});
}

inline void add_extent(epsg_dataset_builder& b, std::int64_t code, const std::string& name, double west, double east,
                       double south, double north) {
    b.add("epsg_extent", {{"extent_code", code},
                          {"extent_name", name},
                          {"bbox_south_bound_lat", south},
                          {"bbox_north_bound_lat", north},
                          {"bbox_west_bound_lon", west},
                          {"bbox_east_bound_lon", east},
                          {"deprecated", std::int64_t{0}}});
}

inline void add_usage(epsg_dataset_builder& b, std::int64_t code, const std::string& table, std::int64_t object,
                      std::int64_t extent, std::int64_t scope = 1024) {
    b.add("epsg_usage", {{"usage_code", code},
                         {"object_table_name", table},
                         {"object_code", object},
                         {"extent_code", extent},
                         {"scope_code", scope}});
}

}  // namespace Orv::geo2::test
