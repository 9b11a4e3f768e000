#pragma once
// The process-wide objects of the geodesy library: the EPSG reader, the two
// model registries, the predefined catalogue, the tidal datum table and the
// four model lists the registries and the catalogue wrap. Each is created on
// the first call of its accessor, once even when threads call at the same
// moment, and lives until the process ends; the objects it is made from are
// created first. A creation that throws rethrows to the caller, and the next
// call tries again. Creating a list reads nothing: lists load on request.

#include <memory>
#include <string>

#include "geo2/predefined/ModelRegistries.h"
#include "geo2/predefined/PredefinedInfo.h"

namespace Orv::geo2 {

namespace wkt {
class tidal_datum_table;
}

inline constexpr const char* epsg_dataset_file_name = "EPSGGeodeticDatasetV10.sqlite3";

// Never null.
epsg_database* epsg_database_instance();
geoid_model_registry* geoid_model_registry_instance();
shift_model_registry* shift_model_registry_instance();
predefined_catalogue* predefined_catalogue_instance();
wkt::tidal_datum_table* tidal_datum_table_instance();
geoid_model_list* wkt_geoid_list_instance();
geoid_model_list* xml_geoid_list_instance();
shift_model_list* shift_list_instance();
predefined_list* predefined_list_instance();

// Backslashes made forward slashes, then each "//" made "/" in one pass
// from the left (three slashes in a row become two).
std::string normalize_dataset_path(const std::string& path);

// The factories the accessors create their objects with. The dataset is
// found among the setup folders; without one the reader stays unopened.
std::unique_ptr<epsg_database> make_epsg_database();
std::unique_ptr<geoid_model_registry> make_geoid_model_registry(geoid_model_list* wkt_models,
                                                                geoid_model_list* xml_models);
std::unique_ptr<shift_model_registry> make_shift_model_registry(shift_model_list* models);
std::unique_ptr<predefined_catalogue> make_predefined_catalogue(epsg_database* database,
                                                                geoid_model_registry* geoid_registry,
                                                                shift_model_registry* shift_registry,
                                                                predefined_list* definitions);
std::unique_ptr<wkt::tidal_datum_table> make_tidal_datum_table(epsg_database* database);
std::unique_ptr<geoid_model_list> make_wkt_geoid_list();
std::unique_ptr<geoid_model_list> make_xml_geoid_list();
std::unique_ptr<shift_model_list> make_shift_list();
std::unique_ptr<predefined_list> make_predefined_list();

namespace detail {
// Test hook: called by every factory first with its accessor's name
// ("epsg_database_instance", ...); it may throw to fail the creation.
using singleton_factory_hook = void (*)(const char* accessor);
void set_singleton_factory_hook(singleton_factory_hook hook);
}  // namespace detail

}  // namespace Orv::geo2
