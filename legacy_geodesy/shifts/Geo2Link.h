#pragma once
// What the legacy layer calls of the geo2 library's start-up and model
// registries, behind one interface, so that tests can put a fake in geo2's
// place. Only declarations of geo2 here: legacy code that does not use geo2
// does not compile its headers.

#include <cstdint>

namespace Orv::geo2 {
class geoid_model_registry;
class shift_model_registry;
}  // namespace Orv::geo2

class Geo2Link {
public:
    virtual ~Geo2Link() = default;

    // geo2 is up: its initialiser exists and has completed its set-up.
    virtual bool IsUp() = 0;
    // The set-up in force, 0 while not up; each set-up of the process has
    // its own number.
    virtual std::uint64_t SetUpNumber() = 0;
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void ReloadResourceFolders() = 0;
    virtual void ReloadCatalogues() = 0;
    // The process-wide registries; null when there is none.
    virtual Orv::geo2::shift_model_registry* ShiftModels() = 0;
    virtual Orv::geo2::geoid_model_registry* GeoidModels() = 0;
};

// The link in use: geo2 itself unless a test put another in.
Geo2Link& CurrentGeo2Link();
// Puts a link in (null: geo2 itself again) and gives the previous one. The
// layer's record that it started geo2 begins afresh with the new link.
Geo2Link* SetGeo2Link(Geo2Link* link);

// The guards through which the layer starts, refreshes and stops geo2 once
// per process. geo2 is stopped only by the layer when the set-up in force is
// the one the layer made, so a geo2 that other code started (also after
// stopping the layer's) is never stopped here.
//
// Starts geo2 when it is not up (also when other code stopped the geo2 that
// this layer started).
void EnsureGeo2Initialized();
// Stops geo2 when the set-up in force is the one this layer made; the
// layer's record of having started it ends either way.
void ReleaseGeo2();
// When the set-up in force is the one this layer made: its resource
// folders and catalogues read again; otherwise as EnsureGeo2Initialized.
void RefreshGeo2();
// Whether the process-wide geoid (shift) model registry holds entries.
bool IsGeoidModelRegistryLoaded();
bool IsShiftModelRegistryLoaded();
