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

}  // namespace Orv::geo2::test
