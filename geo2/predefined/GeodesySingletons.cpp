#include "geo2/predefined/GeodesySingletons.h"

#include <atomic>
#include <mutex>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/predefined/DefinitionFiles.h"
#include "geo2/wkt/TidalDatumTable.h"

namespace Orv::geo2 {

namespace {

std::atomic<detail::singleton_factory_hook> factory_hook{nullptr};

void run_factory_hook(const char* accessor) {
    if (const detail::singleton_factory_hook hook = factory_hook.load()) hook(accessor);
}

// The lock of a singleton's creation and the object it published.
template <typename T>
struct singleton_slot {
    std::mutex creating;
    std::atomic<T*> object{nullptr};
};

// The owning pointer of the accessor's object: a static made on the first
// run of its creation step, once the objects it depends on exist. Owners are
// destroyed in reverse order of construction, so a singleton goes before the
// ones it was made from.
template <auto Accessor, typename T>
T* keep(std::unique_ptr<T> made) {
    static std::unique_ptr<T> owner;
    owner = std::move(made);
    return owner.get();
}

// Created once under the slot's lock and published with release order; an
// exception from the creation leaves the slot empty for the next call.
// Not std::call_once: an exceptional call_once leaves the flag in a state
// that ThreadSanitizer's pthread_once never leaves, so the retry hung there.
template <typename T, typename Create>
T* instance_of(singleton_slot<T>& slot, Create create) {
    if (T* made = slot.object.load(std::memory_order_acquire)) return made;
    const std::lock_guard lock(slot.creating);
    T* made = slot.object.load(std::memory_order_relaxed);
    if (made == nullptr) {
        made = create();
        slot.object.store(made, std::memory_order_release);
    }
    return made;
}

std::vector<std::string> folders_of(std::int32_t kind) { return settings::existing_data_folders(kind); }

}  // namespace

namespace detail {
void set_singleton_factory_hook(singleton_factory_hook hook) { factory_hook.store(hook); }
}  // namespace detail

std::string normalize_dataset_path(const std::string& path) {
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    std::string out;
    out.reserve(slashed.size());
    for (std::size_t i = 0; i < slashed.size(); ++i) {
        out += slashed[i];
        if (slashed[i] == '/' && i + 1 < slashed.size() && slashed[i + 1] == '/') ++i;
    }
    return out;
}

std::unique_ptr<epsg_database> make_epsg_database() {
    run_factory_hook("epsg_database_instance");
    const std::string found = settings::find_file(epsg_dataset_file_name, settings::setup);
    return std::make_unique<epsg_database>(normalize_dataset_path(found));
}

std::unique_ptr<geoid_model_registry> make_geoid_model_registry(geoid_model_list* wkt_models,
                                                                geoid_model_list* xml_models) {
    run_factory_hook("geoid_model_registry_instance");
    return std::make_unique<geoid_model_registry>(wkt_models, xml_models);
}

std::unique_ptr<shift_model_registry> make_shift_model_registry(shift_model_list* models) {
    run_factory_hook("shift_model_registry_instance");
    return std::make_unique<shift_model_registry>(models);
}

std::unique_ptr<predefined_catalogue> make_predefined_catalogue(epsg_database* database,
                                                                geoid_model_registry* geoid_registry,
                                                                shift_model_registry* shift_registry,
                                                                predefined_list* definitions) {
    run_factory_hook("predefined_catalogue_instance");
    return std::make_unique<predefined_catalogue>(database, geoid_registry, shift_registry, definitions);
}

std::unique_ptr<wkt::tidal_datum_table> make_tidal_datum_table(epsg_database* database) {
    run_factory_hook("tidal_datum_table_instance");
    return std::make_unique<wkt::tidal_datum_table>(database);
}

std::unique_ptr<geoid_model_list> make_wkt_geoid_list() {
    run_factory_hook("wkt_geoid_list_instance");
    return std::make_unique<geoid_model_list>([] { return read_geoid_model_files(folders_of(settings::geoid)); });
}

std::unique_ptr<geoid_model_list> make_xml_geoid_list() {
    run_factory_hook("xml_geoid_list_instance");
    // The ".wkt" list as it stands: it is loaded first by the set-up.
    return std::make_unique<geoid_model_list>(
        [] { return load_xml_geoid_models(*epsg_database_instance(), *wkt_geoid_list_instance()); });
}

std::unique_ptr<shift_model_list> make_shift_list() {
    run_factory_hook("shift_list_instance");
    return std::make_unique<shift_model_list>([] {
        std::vector<std::string> folders = folders_of(settings::shift);
        const std::vector<std::string> nadcon = folders_of(settings::nadcon);
        folders.insert(folders.end(), nadcon.begin(), nadcon.end());
        return read_shift_model_files(folders);
    });
}

std::unique_ptr<predefined_list> make_predefined_list() {
    run_factory_hook("predefined_list_instance");
    return std::make_unique<predefined_list>([] { return read_predefined_info_file(); });
}

epsg_database* epsg_database_instance() {
    static singleton_slot<epsg_database> slot;
    return instance_of(slot, [] { return keep<&epsg_database_instance>(make_epsg_database()); });
}

geoid_model_list* wkt_geoid_list_instance() {
    static singleton_slot<geoid_model_list> slot;
    return instance_of(slot, [] { return keep<&wkt_geoid_list_instance>(make_wkt_geoid_list()); });
}

geoid_model_list* xml_geoid_list_instance() {
    static singleton_slot<geoid_model_list> slot;
    return instance_of(slot, [] { return keep<&xml_geoid_list_instance>(make_xml_geoid_list()); });
}

shift_model_list* shift_list_instance() {
    static singleton_slot<shift_model_list> slot;
    return instance_of(slot, [] { return keep<&shift_list_instance>(make_shift_list()); });
}

predefined_list* predefined_list_instance() {
    static singleton_slot<predefined_list> slot;
    return instance_of(slot, [] { return keep<&predefined_list_instance>(make_predefined_list()); });
}

geoid_model_registry* geoid_model_registry_instance() {
    static singleton_slot<geoid_model_registry> slot;
    return instance_of(slot, [] {
        geoid_model_list* xml_models = xml_geoid_list_instance();
        geoid_model_list* wkt_models = wkt_geoid_list_instance();
        return keep<&geoid_model_registry_instance>(make_geoid_model_registry(wkt_models, xml_models));
    });
}

shift_model_registry* shift_model_registry_instance() {
    static singleton_slot<shift_model_registry> slot;
    return instance_of(slot, [] {
        shift_model_list* models = shift_list_instance();
        return keep<&shift_model_registry_instance>(make_shift_model_registry(models));
    });
}

predefined_catalogue* predefined_catalogue_instance() {
    static singleton_slot<predefined_catalogue> slot;
    return instance_of(slot, [] {
        predefined_list* definitions = predefined_list_instance();
        shift_model_registry* shift_registry = shift_model_registry_instance();
        geoid_model_registry* geoid_registry = geoid_model_registry_instance();
        epsg_database* database = epsg_database_instance();
        return keep<&predefined_catalogue_instance>(
            make_predefined_catalogue(database, geoid_registry, shift_registry, definitions));
    });
}

wkt::tidal_datum_table* tidal_datum_table_instance() {
    static singleton_slot<wkt::tidal_datum_table> slot;
    return instance_of(slot, [] {
        epsg_database* database = epsg_database_instance();
        return keep<&tidal_datum_table_instance>(make_tidal_datum_table(database));
    });
}

}  // namespace Orv::geo2
