#include "geo2/setup/LibrarySetup.h"

#include "geo2/predefined/GeodesySingletons.h"

namespace Orv::geo2 {

void initialize() {
    geoid_model_registry_instance()->load();
    shift_model_registry_instance()->load();
    predefined_catalogue_instance()->load();
}

}  // namespace Orv::geo2
