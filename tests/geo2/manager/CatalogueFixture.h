/*
 * Builds the dataset, files and catalogue that the catalogue suites run on, and offers
 * null-tolerant helpers to inspect the resulting folder tree. catalogue_dataset extends the base
 * EPSG fixture with rows, while make_set_up_catalogue writes the two input files into a temporary
 * folder before it constructs the catalogue and runs its setup. The functions are inline, as are
 * the header strings, so several test units can include them without clashing definitions.
 */
#pragma once
// The EPSG fixture with every system of the catalogue's common defaults,
// and small helpers for the catalogue suites.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "geo2/manager/CrsCatalogue.h"
#include "tests/geo2/epsg/EpsgTestReader.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2::test {

// The fixture plus NAD27 and the UTM, polar and world systems of the
// default list, so that all 129 of them compose. The projected ones that
// are not UTM reuse a Transverse Mercator conversion: only their being
// composable matters here.
inline epsg_dataset_builder catalogue_dataset() {
    using i = std::int64_t;
    // Fills the datum position of add_crs for the projected systems, which take their datum
    // through the base system 4326; NAD27 passes its datum 6267 there instead.
    const sql_value n = sql_null;
    epsg_dataset_builder b = epsg_fixture();
    b.add("epsg_datum", {{"datum_code", i{6267}},
                         {"datum_name", std::string("North American Datum 1927")},
                         {"datum_type", std::string("geodetic")},
                         {"ellipsoid_code", i{7022}},
                         {"prime_meridian_code", i{8901}},
                         {"deprecated", i{0}}});
    add_crs(b, 4267, "NAD27", "geographic 2D", i{6422}, i{6267});
    // Adds 119 systems: 60 zones in two hemispheres, less the one skipped below.
    for (i zone = 1; zone <= 60; ++zone) {
        for (const bool south : {false, true}) {
            // North gives conversions 17001 to 17060 and south 17101 to 17160, so they cannot
            // collide, and neither can the usage numbers made by adding 70000. Zone 31 south
            // becomes conversion 17131 and system 32731.
            const i conversion = (south ? 17100 : 17000) + zone;
            const i crs = (south ? 32700 : 32600) + zone;
            if (crs == 32631) continue;  // in the fixture already
            const std::string z = std::to_string(zone) + (south ? "S" : "N");
            b.add("epsg_coordoperation", {{"coord_op_code", conversion},
                                          {"coord_op_name", "UTM zone " + z},
                                          {"coord_op_type", std::string("conversion")},
                                          {"coord_op_method_code", i{9807}},
                                          {"show_operation", i{1}},
                                          {"deprecated", i{0}}});
            // The reader knows conversions through their usages.
            add_usage(b, 70000 + conversion, "epsg_coordoperation", conversion, 1262);
            // The second value is the central meridian, six degrees further east for each zone:
            // -177 for zone 1, 3 for zone 31 and 177 for zone 60. The last is the false northing,
            // 10000000 in the south, which keeps northings there positive.
            const struct {
                i parameter;
                double value;
                i unit;
            } values[] = {{8801, 0.0, 9102},
                          {8802, -183.0 + 6.0 * static_cast<double>(zone), 9102},
                          {8805, 0.9996, 9201},
                          {8806, 500000.0, 9001},
                          {8807, south ? 10000000.0 : 0.0, 9001}};
            for (const auto& v : values)
                b.add("epsg_coordoperationparamvalue", {{"coord_op_code", conversion},
                                                        {"coord_op_method_code", i{9807}},
                                                        {"parameter_code", v.parameter},
                                                        {"parameter_value", v.value},
                                                        {"uom_code", v.unit}});
            add_crs(b, crs, "WGS 84 / UTM zone " + z, "projected", i{4400}, n, i{4326}, i{conversion});
        }
    }
    // Conversion 16031 is not one of those added by the loop, so these four rows rely on the base
    // fixture to supply it.
    add_crs(b, 5041, "WGS 84 / UPS North (E,N)", "projected", i{4400}, n, i{4326}, i{16031});
    add_crs(b, 5042, "WGS 84 / UPS South (E,N)", "projected", i{4400}, n, i{4326}, i{16031});
    add_crs(b, 3031, "WGS 84 / Antarctic Polar Stereographic", "projected", i{4400}, n, i{4326}, i{16031});
    add_crs(b, 32661, "WGS 84 / UPS North (N,E)", "projected", i{4400}, n, i{4326}, i{16031});
    return b;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// needs to tell them apart must check for itself.
inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are handed over before
// the function returns. Old content is replaced, and a failed write is not reported.
inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline const std::string header_1 = "<Brindlemox Coordinate System File Version - Version 1.000000>\n";
inline const std::string header_2 = "<Brindlemox Coordinate System File Version - Version 2.0>\n";

// A catalogue over an empty directory file ("ogc_names_directory") and an
// empty user file ("user_coords.dat") in the folder, set up.
inline std::unique_ptr<CrsCatalogue> make_set_up_catalogue(epsg_database* database, geoid_model_registry* models,
                                                           const temp_folder& folder) {
    // Both files must exist before ensure_setup runs, and they carry different header versions:
    // 2.0 for the directory, 1.000000 for the user file. Nothing is written to bx.dat here.
    write_bytes(folder.file("ogc_names_directory"), header_2);
    write_bytes(folder.file("user_coords.dat"), header_1);
    auto c = std::make_unique<CrsCatalogue>(database, models, folder.file("ogc_names_directory"),
                                            folder.file("user_coords.dat"), folder.file("bx.dat"));
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A failed
    // setup is recorded and the catalogue is still handed back.
    EXPECT_EQ(c->ensure_setup(), 0);
    return c;
}

// Names of a folder's sub-folders, in order.
inline std::vector<std::string> child_names(const CrsFolder* folder) {
    // A null folder gives an empty list, so a lookup that found nothing shows up as a failed
    // comparison and not as a crash.
    std::vector<std::string> names;
    if (folder != nullptr)
        for (const auto& c : folder->children) names.push_back(c->name);
    return names;
}

inline std::vector<std::string> entry_texts(const CrsFolder* folder) {
    std::vector<std::string> texts;
    if (folder != nullptr)
        for (const CrsEntry* e : folder->entries) texts.push_back(e->wkt);
    return texts;
}

// Returns the first match, still owned by its parent folder. Since null in gives null out, calls
// can be nested to walk down a path without a check at each level.
inline const CrsFolder* child_named(const CrsFolder* folder, const std::string& name) {
    if (folder == nullptr) return nullptr;
    for (const auto& c : folder->children)
        if (c->name == name) return c.get();
    return nullptr;
}

}  // namespace Orv::geo2::test
