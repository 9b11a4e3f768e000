#include "legacy_geodesy/shifts/Geo2Link.h"

#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/setup/LibrarySetup.h"
#include "foundation/logging/KLog.h"

#include <exception>
#include <string>

namespace {

class LibraryGeo2Link final : public Geo2Link {
public:
    bool IsUp() override { return Orv::geo2::is_initialised(); }
    std::uint64_t SetUpNumber() override { return Orv::geo2::initialisation_number(); }
    void Initialize() override { Orv::geo2::initialize(); }
    void Shutdown() override { Orv::geo2::shutdown(); }
    void ReloadResourceFolders() override { Orv::geo2::reload_resource_folders(); }
    void ReloadCatalogues() override { Orv::geo2::reload_catalogues(); }
    Orv::geo2::shift_model_registry* ShiftModels() override { return Orv::geo2::shift_model_registry_instance(); }
    Orv::geo2::geoid_model_registry* GeoidModels() override { return Orv::geo2::geoid_model_registry_instance(); }
};

LibraryGeo2Link& LibraryLink() {
    static LibraryGeo2Link link;
    return link;
}

Geo2Link* g_link = nullptr;
// The number of the set-up this layer made (through the link in use); 0
// when it made none. Other code may stop that set-up and make its own,
// which then is not the layer's to stop.
std::uint64_t g_started = 0;

bool OwnSetUpInForce(Geo2Link& link) { return g_started != 0 && link.IsUp() && link.SetUpNumber() == g_started; }

// geo2's exceptions stop here: the layer goes on without the catalogues.
template <class Call>
bool Guarded(const char* what, Call call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        const std::string text = std::string("geo2 ") + what + " failed: " + e.what();
        KLog::LogEx(1, KLog::Error, "%s", text.c_str());
    } catch (...) {
        const std::string text = std::string("geo2 ") + what + " failed";
        KLog::LogEx(1, KLog::Error, "%s", text.c_str());
    }
    return false;
}

}  // namespace

Geo2Link& CurrentGeo2Link() { return g_link != nullptr ? *g_link : LibraryLink(); }

Geo2Link* SetGeo2Link(Geo2Link* link) {
    Geo2Link* previous = g_link;
    g_link = link;
    g_started = 0;
    return previous;
}

void EnsureGeo2Initialized() {
    Geo2Link& link = CurrentGeo2Link();
    // Also when this layer started it and other code has stopped it since:
    // the layer's users still need it.
    if (link.IsUp()) return;
    if (Guarded("start-up", [&link] { link.Initialize(); }) && link.IsUp()) g_started = link.SetUpNumber();
}

void ReleaseGeo2() {
    Geo2Link& link = CurrentGeo2Link();
    if (OwnSetUpInForce(link)) Guarded("shut-down", [&link] { link.Shutdown(); });
    g_started = 0;
}

void RefreshGeo2() {
    Geo2Link& link = CurrentGeo2Link();
    if (!OwnSetUpInForce(link)) {
        EnsureGeo2Initialized();
        return;
    }
    Guarded("reload", [&link] {
        link.ReloadResourceFolders();
        link.ReloadCatalogues();
    });
}

bool IsGeoidModelRegistryLoaded() {
    try {
        const Orv::geo2::geoid_model_registry* registry = CurrentGeo2Link().GeoidModels();
        return registry != nullptr && !registry->empty();
    } catch (...) {
        return false;  // a registry that cannot be made holds nothing
    }
}

bool IsShiftModelRegistryLoaded() {
    try {
        const Orv::geo2::shift_model_registry* registry = CurrentGeo2Link().ShiftModels();
        return registry != nullptr && !registry->empty();
    } catch (...) {
        return false;  // a registry that cannot be made holds nothing
    }
}
