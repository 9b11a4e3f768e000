#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "geo2/grids/TinLoader.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;

TEST(TinLoaders, KgfFilesCannotBeReadYet) {
    const OrvTest::TestFolder folder("tin_kgf");
    const std::string path = folder.File("model.kgfvom");
    std::ofstream(path) << "kgf";
    kgf::kgf_loader reader;
    reader.set_file_name(path);
    tin_mesh mesh;
    tin_areas areas;
    EXPECT_FALSE(reader.load(mesh, areas));
    EXPECT_FALSE(reader.loaded);
}

}  // namespace
