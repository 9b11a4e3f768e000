#pragma once
// The dataset and set-ups of the transform manager suites: a free-standing
// manager over a catalogue the suite makes, and, for the entry functions
// that reach the process-wide manager, geodetic settings pointing at
// temporary folders that hold the dataset (used in a fresh process, before
// the first instance).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "geo2/grids/GridSettings.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/manager/CrsHandle.h"
#include "geo2/manager/CrsTransformManager.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "tests/geo2/epsg/EpsgTestReader.h"
#include "tests/geo2/manager/CatalogueFixture.h"
#include "tests/geo2/manager/CrsDefinitionFixture.h"
#include "tests/geo2/predefined/FreshProcess.h"

namespace Orv::geo2::test {

// The catalogue's dataset with the fathom, the nautical mile and NAVD88 heights.
inline epsg_dataset_builder manager_dataset() {
    epsg_dataset_builder b = catalogue_dataset();
    add_unit(b, 9014, "fathom", "length", 9001, 1.8288, 1.0);
    add_unit(b, 9030, "nautical mile", "length", 9001, 1852.0, 1.0);
    b.add("epsg_datum", {{"datum_code", std::int64_t{5103}},
                         {"datum_name", std::string("North American Vertical Datum 1988")},
                         {"datum_type", std::string("vertical")},
                         {"deprecated", std::int64_t{0}}});
    add_crs(b, 5703, "NAVD88 height", "vertical", std::int64_t{6499}, std::int64_t{5103});
    add_usage(b, 2190, "epsg_coordinatereferencesystem", 5703, 1262, 1024);
    return b;
}

inline const std::string navd88_vert_cs =
    R"(VERT_CS["NAVD88 height",VERT_DATUM["North American Vertical Datum 1988",2005,AUTHORITY["EPSG","5103"]],)"
    R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Up",UP],AUTHORITY["EPSG","5703"]])";

inline const std::string utm31n_wkt = utm31_projcs("WGS 84 / UTM zone 31N");

// Zone 60 north on WGS 84, whose rasters reach over the antimeridian.
inline std::string utm_projcs(const std::string& name, double central_meridian, double false_northing) {
    return R"(PROJCS[")" + name + R"(",)" + wgs84_geogcs +
           R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],)"
           R"(PARAMETER["central_meridian",)" +
           std::to_string(central_meridian) +
           R"(],PARAMETER["scale_factor",0.9996],)"
           R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",)" +
           std::to_string(false_northing) + R"(],UNIT["metre",1]])";
}

inline std::string polar_stereographic(const std::string& name, double latitude_of_origin) {
    return R"(PROJCS[")" + name + R"(",)" + wgs84_geogcs +
           R"(,PROJECTION["Polar_Stereographic"],PARAMETER["latitude_of_origin",)" +
           std::to_string(latitude_of_origin) +
           R"(],PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],)"
           R"(PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1]])";
}

// A geographic CRS on a datum of no EPSG record.
inline std::string own_geographic(const std::string& name, double radius) {
    return R"(GEOGCS[")" + name + R"(",DATUM["D_)" + name + R"(",SPHEROID["S_)" + name + R"(",)" +
           std::to_string(radius) + R"(,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
}

// One reader for the suite; a catalogue in a folder of its own and a
// manager over both for each test.
class ManagerSuite : public shared_reader_suite<manager_dataset> {
protected:
    temp_folder folder;
    std::unique_ptr<CrsCatalogue> catalogue = make_set_up_catalogue(&reader(), nullptr, folder);
    TransformManager manager{&reader(), nullptr, catalogue.get()};

    CrsHandle handle(const std::string& text) {
        CrsHandle h;
        manager.find_or_create_handle(h, text);
        return h;
    }
};

// The geodetic settings of a fresh process: the program folder is a
// temporary one whose "setup" folder holds the dataset and an empty
// directory file, and the application-data folder holds the user file.
class instance_environment {
public:
    explicit instance_environment(const epsg_dataset_builder& dataset = manager_dataset()) {
        const std::string setup = root_.file("setup");
        std::filesystem::create_directories(setup);
        ok_ = dataset.write_database(setup + "/" + epsg_dataset_file_name, &error_);
        write_bytes(setup + "/ogc_names_directory", header_2);
        write_bytes(root_.file("user_coords.dat"), header_1);
        settings::clear_folders();
        settings::set_scope_folder(settings::program, root_.path());
        settings::set_scope_folder(settings::appdata, root_.path());
        settings::set_data_folder(settings::setup, "setup");
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    temp_folder root_;
    std::string error_;
    bool ok_ = false;
};

// The check in a fresh process over the test dataset; its problems, or the
// dataset's, as text.
template <typename Check>
void in_process_with_dataset(Check check) {
    expect_in_fresh_process([check] {
        const instance_environment environment;
        if (!environment.ok()) return "the dataset was not written: " + environment.error() + "\n";
        return check();
    });
}

}  // namespace Orv::geo2::test
