#pragma once
// A world for the geoid model tests: the search folders of the test's own,
// a registry of the test's own, a chosen model source, and the model
// catalogue written where the layer looks for it and writes it.

#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <fstream>
#include <iterator>
#include <string>

namespace LegacyTest {

class GeoidTestWorld {
public:
    explicit GeoidTestWorld(int source) : previousSource_(SetGeoidModelSource(source)) {}
    ~GeoidTestWorld() { SetGeoidModelSource(previousSource_); }
    GeoidTestWorld(const GeoidTestWorld&) = delete;
    GeoidTestWorld& operator=(const GeoidTestWorld&) = delete;

    // The catalogue in the shared geodesy folder: the first one searched and
    // the one written.
    std::string CataloguePath() const { return folders.SharedGeo() + "/Geoid/GEOIDMODELS.xml"; }
    void WriteCatalogue(const std::string& text) const { SearchFolders::Touch(CataloguePath(), text); }
    std::string ReadCatalogue() const {
        std::ifstream in(CataloguePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A model file in the program's geodesy folder.
    std::string ModelFile(const std::string& name) const {
        return SearchFolders::Touch(folders.ProgramGeo() + "/Geoid/" + name);
    }

    OrvTest::RegistryTestStore registry;
    SearchFolders folders;

private:
    int previousSource_;
};

// The catalogue frame: root, both marker comments, and the models given.
inline std::string CatalogueText(const std::string& geoidModels, const std::string& levelModels) {
    return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
           "<GEOIDMODELS version=\"2.0\" date=\"2014-05-01\">\r\n" +
           geoidModels +
           "\t<!-- GEOID_LINES = 900 (local geoid models of a project follow) -->\r\n" + levelModels +
           "\t<!-- LEVEL_LINES = 1900 -->\r\n"
           "</GEOIDMODELS>\r\n";
}

}  // namespace LegacyTest
