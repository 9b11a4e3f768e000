#pragma once
// A coordinate manager read from WKT text, the reader's message shown when
// the text does not read.

#include <gtest/gtest.h>

#include <string>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/reader/WktReader.h"

namespace OrvTest {

inline Orv::geo2::coordinate_manager read_manager(const std::string& text) {
    Orv::geo2::coordinate_manager manager;
    Orv::geo2::wkt::wkt_reader reader;
    EXPECT_TRUE(reader.read_coordinate_manager(text, manager, true)) << reader.message;
    return manager;
}

}  // namespace OrvTest
