#pragma once
// The geodesy library's start-up and shut-down, with the resource folders of
// the installation and of the current project.
//
// Folders are UTF-8 text joined with "/", as the settings keep them. The
// known folders come from foundation/system/SystemInfo.h, the project's two
// folders from the current user's "Software\ORV" key of the registry.
//
// Nothing here takes a lock: set-up, shut-down and the reloads run on one
// thread at a time.

#include <cstdint>
#include <string>
#include <utility>

namespace Orv::geo2 {

// Loads the settings file and the grid tuning values, and releases the
// process-wide model caches.
class geo2_init {
public:
    geo2_init() = default;
    geo2_init(const geo2_init&) = delete;
    geo2_init& operator=(const geo2_init&) = delete;
    virtual ~geo2_init() = default;
    // settings::load, then read_grid_settings.
    virtual void load_settings();
    // The geoid prototypes, then the grid loader registry.
    virtual void release();
};

// The folders that feed the settings' path variables and, without a
// settings file, its scope folders.
struct resource_folders {
    std::string public_folder;    // "$PUBLIC_PATH$", scope 3
    std::string settings_folder;  // "$SETTINGS_PATH$", scope 4
    std::string fallback_folder;  // "$FALLBACK_PATH$", scope 5
    std::string program_folder;   // "$PROGRAM_PATH$", scope 6
    std::string project_folder;   // "$PROJECT_PATH$", scope 1
    std::string support_folder;   // "$SUPPORT_PATH$", scope 2
    std::string appdata_folder;   // "$APPDATA_PATH$", scope 7
};

// A number no earlier call of the process gave, counting from 1.
std::uint64_t next_initialisation_number();

// The set-up singleton's type.
class geo2_initializer : public geo2_init {
public:
    // Once set up: the caches, then the predefined definitions and the two
    // model registries; the flag is cleared. Otherwise nothing.
    void release() override;
    // The caches, the predefined definitions and the two model registries
    // emptied, set up or not (what a set-up that failed half-way loaded).
    void discard();
    // Points the settings at "settings.xml" in the settings folder and defines
    // the seven path variables; false when there is no such file (or any
    // other step fails), the variables defined so far kept.
    bool configure_settings(const resource_folders& folders);
    // The seven scope folders from the record, then the four data folders.
    void apply_resource_folders(const resource_folders& folders);

    bool initialised = false;
    // Tells this set-up from every other of the process.
    std::uint64_t number = next_initialisation_number();
};

// The known folders joined with their parts, the current directory and the
// project's folders; a step that fails leaves its fields and the later ones
// empty.
resource_folders make_resource_folders();

// The folder of "ProjectSettingsFile 9" and "ProjectSupportFolder 9" as
// stored, under the current user's "Software\ORV"; each empty when its
// value is missing or the key cannot be opened.
std::pair<std::string, std::string> read_project_folders();

// Sets the library up once per process: the resource folders, the settings
// with the grid tuning values, the geoid, shift and predefined catalogues,
// and the kgf TIN reader. The geoid models of the list file load on first
// need, after the ".wkt" ones, so that a model both describe is listed once,
// from its file. Once set up, a further call does nothing more than
// look at the folders. An error of a malformed settings file passes out,
// leaving the library not set up and nothing of the attempt loaded: a later
// call, with the file mended or removed, sets it up.
void initialize();

// Releases what set-up loaded and forgets the set-up; without one, releases
// the geoid prototypes and the grid loader registry only. The settings stay.
void shutdown();

// Empties and reloads the shift and geoid model registries.
void reload_catalogues();

// Reads the project's two folders again into the project and support scope
// folders; the path variables keep their values.
void reload_resource_folders();

// True once `initialize` has completed and until `shutdown`.
bool is_initialised();

// The number of the set-up in force, 0 while there is none: code that
// started geo2 tells its own set-up from one that other code made after
// stopping it.
std::uint64_t initialisation_number();

}  // namespace Orv::geo2
