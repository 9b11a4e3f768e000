#pragma once
// A set-up folder of its own for each test, where it writes the predefined
// definitions file the library reads from there.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "geo2/grids/GridSettings.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2::test {

class predefined_file_test : public ::testing::Test {
protected:
    void SetUp() override {
        settings::clear_folders();
        settings::set_data_folder(settings::setup, folder_.path());
    }
    void TearDown() override { settings::clear_folders(); }
    void write(const std::string& body) { std::ofstream(folder_.file("predefined_info.wkt"), std::ios::binary) << body; }

    temp_folder folder_;
};

}  // namespace Orv::geo2::test
