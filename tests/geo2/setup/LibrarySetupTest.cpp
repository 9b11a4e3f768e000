#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "geo2/grids/GridSettings.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/setup/LibrarySetup.h"
#include "tests/geo2/predefined/FreshProcess.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2 {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The data folders of one program scope folder: a ".wkt" geoid model, a
// geoid model list file, a shift model, two predefined definitions and the
// dataset.
TEST(LibrarySetup, InitializeLoadsTheCatalogues) {
    test::expect_in_fresh_process([] {
        test::problems p;
        const test::temp_folder root;
        const fs::path base(root.path());
        write(base / "geoid" / "g.wkt",
              R"(TRANSFORM["G",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","G"],)"
              R"(PARAMETER["geoid_model_file","g.gtx"]],GEOGCS["NAD83",AUTHORITY["EPSG","4269"]],)"
              R"(VERT_CS["MSL height",AUTHORITY["EPSG","5714"]],AUTHORITY["ORV","3"]])");
        write(base / "geoid" / "GEOIDMODELS.xml",
              "<?xml version=\"1.0\"?>\n<GEOIDMODELS>\n<GeoidModel id=\"12\"><GeoidName>L</GeoidName>"
              "<GeoidFile>l.gtx</GeoidFile><FileDatum>NAD83</FileDatum><CalcOption>bilinear</CalcOption>"
              "</GeoidModel>\n</GEOIDMODELS>\n");
        write(base / "shift" / "s.wkt",
              R"(TRANSFORM["S",GEOGCS["NAD27",AUTHORITY["EPSG","4267"]],GEOGCS["NAD83",AUTHORITY["EPSG","4269"]],)"
              R"(PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file","s.gsb"]],AUTHORITY["ORV","41"]])");
        write(base / "setup" / "predefined_info.wkt", "5|4326|0|0|Five|w|41|3\n6|4326|0|0|Six|w|0|0\n");
        // The list file's models take their CRSs from the dataset.
        const test::fixture_dataset dataset;
        fs::copy_file(dataset.path, base / "setup" / epsg_dataset_file_name);
        settings::clear_folders();
        settings::set_scope_folder(settings::program, root.path());
        settings::set_data_folder(settings::geoid, "geoid");
        settings::set_data_folder(settings::shift, "shift");
        settings::set_data_folder(settings::setup, "setup");

        initialize();
        p.check(wkt_geoid_list_instance()->loaded() && geoid_model_registry_instance()->file_models().size() == 1,
                "the .wkt geoid models loaded");
        p.check(!xml_geoid_list_instance()->loaded(), "the list file's models wait for their first query");
        p.check(shift_model_registry_instance()->all_models().size() == 1, "the shift models loaded");
        predefined_catalogue* catalogue = predefined_catalogue_instance();
        p.check(catalogue->size() == 2, "both definitions listed");
        p.check(catalogue->find_by_code(5) && catalogue->find_by_name("Six"), "the catalogue indexed");

        // A second start-up reads nothing again and keeps the indexes.
        initialize();
        p.check(catalogue->size() == 2 && catalogue->find_by_code(6), "a second start-up changes nothing");
        p.check(geoid_model_registry_instance()->all_models().size() == 2 && xml_geoid_list_instance()->loaded(),
                "the list file's model after the .wkt one");
        settings::clear_folders();
        return p.text();
    });
}

}  // namespace
}  // namespace Orv::geo2
