#include "geo2/setup/LibrarySetup.h"

#include "geo2/predefined/GeodesySingletons.h"

namespace Orv::geo2 {

namespace {
bool g_initialised = false;
}

void initialize() {
    if (g_initialised) return;
    geoid_model_registry_instance()->load();
    shift_model_registry_instance()->load();
    predefined_catalogue_instance()->load();
    g_initialised = true;
}

void shutdown() {
    if (!g_initialised) return;
    predefined_catalogue_instance()->clear();
    geoid_model_registry_instance()->clear();
    shift_model_registry_instance()->clear();
    g_initialised = false;
}

void reload_catalogues() {
    shift_model_registry_instance()->clear();
    geoid_model_registry_instance()->clear();
    geoid_model_registry_instance()->load();
    shift_model_registry_instance()->load();
}

void reload_resource_folders() {}

bool is_initialised() { return g_initialised; }

}  // namespace Orv::geo2
