#pragma once
// WKT tasks for callers outside the geodesy library, over the EPSG dataset,
// the model registries, the WKT reader and writer and the coordinate manager:
// check that a definition makes a working coordinate manager, compose a
// compound CRS, find model and transformation WKT by code, freeze a
// time-dependent Helmert transformation at an epoch, repair projection names,
// number geoid models, read the transformations to exclude. Each call builds
// what it needs and releases it. A missing definition is an empty text, an
// empty tree or false; exceptions of the dataset reader, the reader and the
// writer pass through, except from validate_wkt.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {
class coordinate_manager;
class epsg_database;
class geoid_model_registry;
class shift_model_registry;
}  // namespace Orv::geo2

namespace Orv::geo2::wkt {

// The file of EPSG transformation codes to leave out, in the public settings folder.
inline constexpr const char* transformation_exclusion_list_file = "transformation_exclusion_list.dat";

// Empty when the definition makes a coordinate manager whose model files are
// all present; otherwise the missing or unreadable files, or why the manager
// could not be made (also for a definition without any datum). Never throws.
std::string validate_wkt(const wkt_object& definition);

// The dataset's compound CRS of the two, else a COMPD_CS named
// "<horizontal> + <vertical>" around their WKT; an empty tree when either is
// unknown.
wkt_object compound_crs_wkt(epsg_database& db, std::int64_t horizontal_code, std::int64_t vertical_code);

// The first GEOGCS of candidates_text with the EPSG code of crs_text's
// leading GEOGCS (its AUTHORITY, else identified), on one line; else empty.
std::string find_matching_geogcs(epsg_database& db, const std::string& crs_text, const std::string& candidates_text);

// The shift model's WKT (its GEOGCS of replaced_crs_code exchanged for
// new_crs_code when both are given), else the geoid model's, else the
// dataset's transformation.
std::string shift_model_wkt(epsg_database& db, geoid_model_registry& geoids, shift_model_registry& shifts, int code,
                            int new_crs_code, int replaced_crs_code);
// The geoid model's WKT, else the dataset's height-model transformation.
std::string height_model_wkt(epsg_database& db, geoid_model_registry& geoids, int code);

// The text's first TRANSFORM alone, on one line, with each direct GEOGCS of
// EPSG code replaced_crs_code replaced by the dataset's CRS new_crs_code;
// empty without a TRANSFORM or when the dataset has no WKT for the new code.
std::string replace_transform_geogcs(epsg_database& db, const std::string& text, int new_crs_code,
                                     int replaced_crs_code);

// The whole text on one line with its first PROJECTION named as WKT names
// the EPSG method of its AUTHORITY, else with blanks made underscores. The
// dataset, the process-wide one by default, is asked for only when the
// PROJECTION carries an EPSG AUTHORITY.
std::string repair_projection_name(const std::string& text);
std::string repair_projection_name(const std::string& text, const std::function<epsg_database*()>& database);

// The time-dependent Helmert PARAM_MT of the first TRANSFORM holding one
// replaced by replacement, the TRANSFORM's EPSG AUTHORITY kept last; false
// when there is none or a removal fails.
bool replace_time_dependent_parameters(wkt_object& root, const wkt_object& replacement);
// The text's first time-dependent Helmert transformation written as the
// static Helmert it is at the epoch (0: the current date); false, the text
// unchanged, when there is none.
bool freeze_time_dependent_helmert(std::string& text, const double& epoch);
// The text frozen as above, read into a coordinate manager and written
// back in its WGS 84 form with repaired projection names; false, the text
// unchanged, when there is nothing to freeze or the frozen text does not
// read or write.
bool freeze_and_rewrite(std::string& text, const double& epoch);

// For the vertical datums of datum indices 0 to count - 1: each geoid model
// whose geoid has no maker's id but a file the registry knows gets the
// registry's id. The number of vertical datums.
int assign_geoid_model_ids(coordinate_manager& manager, geoid_model_registry& geoids);

// The codes of the exclusion list file: one per line, the first
// comma-separated field; "#" lines and empty lines skipped, a field that is
// no int (or beyond the int range) gives 0. False, codes empty, when the
// file cannot be opened.
bool load_transformation_exclusion_list(std::set<int>& codes);

}  // namespace Orv::geo2::wkt
