#include "geo2/setup/LibrarySetup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "foundation/system/SystemInfo.h"
#include "foundation/text/StringUtils.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/TinLoader.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/Vocabulary.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "platform/registry/Registry.h"

namespace Orv::geo2 {

namespace {

constexpr const char* kMakerKey = "Software\\ORV";
constexpr const char* kProjectSettingsValue = "ProjectSettingsFile 9";
constexpr const char* kSupportFolderValue = "ProjectSupportFolder 9";

std::unique_ptr<geo2_initializer>& singleton() {
    static std::unique_ptr<geo2_initializer> held;
    return held;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

// The value's text up to its terminator, read whole whatever its length;
// empty when it is missing. The value's type is not looked at.
std::string read_text_value(const Platform::RegistryKey& key, const char* name) {
    std::uint32_t size = 0;
    if (key.QueryValue(name, nullptr, nullptr, &size) != Platform::ERROR_SUCCESS || size == 0) return {};
    std::vector<char> data(size, '\0');
    if (key.QueryValue(name, nullptr, data.data(), &size) != Platform::ERROR_SUCCESS) return {};
    const std::size_t used = std::min<std::size_t>(size, data.size());
    return std::string(data.data(), strnlen(data.data(), used));
}

// The path up to its last separator, either one counting.
std::string parent_folder(const std::string& path) {
    const std::size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

void set_program_and_common_folders(resource_folders& f, const std::string& common) {
    f.settings_folder = settings::join(common, "ORV/GeodeticResources/");
    f.fallback_folder = settings::join(common, "ORV/Geo/");
}

}  // namespace

// ---- geo2_init ----------------------------------------------------------------

void geo2_init::load_settings() {
    settings::load();
    read_grid_settings();
}

void geo2_init::release() {
    geoid_cache::release();
    grid_loader_registry::release();
}

// ---- geo2_initializer -------------------------------------------------------------

void geo2_initializer::release() {
    if (!initialised) return;
    discard();
}

void geo2_initializer::discard() {
    geoid_cache::release();
    grid_loader_registry::release();
    predefined_catalogue_instance()->clear();
    geoid_model_registry_instance()->clear();
    shift_model_registry_instance()->clear();
    initialised = false;
}

bool geo2_initializer::configure_settings(const resource_folders& folders) {
    try {
        // Always the plain file name: a path stored by an earlier set-up,
        // joined to the folder, would name no file.
        settings::init(folders.settings_folder, to_utf8(std::u16string(vocab::geo_settings::file)));
        settings::set_variable("$PUBLIC_PATH$", folders.public_folder);
        settings::set_variable("$SETTINGS_PATH$", folders.settings_folder);
        settings::set_variable("$FALLBACK_PATH$", folders.fallback_folder);
        settings::set_variable("$PROGRAM_PATH$", folders.program_folder);
        settings::set_variable("$SUPPORT_PATH$", folders.support_folder);
        settings::set_variable("$PROJECT_PATH$", folders.project_folder);
        settings::set_variable("$APPDATA_PATH$", folders.appdata_folder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void geo2_initializer::apply_resource_folders(const resource_folders& folders) {
    settings::set_scope_folder(settings::public_scope, folders.public_folder);
    settings::set_scope_folder(settings::settings_scope, folders.settings_folder);
    settings::set_scope_folder(settings::fallback, folders.fallback_folder);
    settings::set_scope_folder(settings::program, folders.program_folder);
    settings::set_scope_folder(settings::appdata, folders.appdata_folder);
    settings::set_scope_folder(settings::support, folders.support_folder);
    settings::set_scope_folder(settings::project, folders.project_folder);
    settings::set_data_folder(settings::geoid, "Geoid");
    settings::set_data_folder(settings::nadcon, "NadCon");
    settings::set_data_folder(settings::setup, "Setup");
    settings::set_data_folder(settings::shift, "Shift");
}

// ---- the resource folders ------------------------------------------------------------

std::pair<std::string, std::string> read_project_folders() {
    std::pair<std::string, std::string> out;
    Platform::RegistryKey key;
    if (Platform::RegistryKey::CurrentUser().OpenKey(kMakerKey, Platform::KEY_READ, key) != Platform::ERROR_SUCCESS)
        return out;
    out.first = parent_folder(read_text_value(key, kProjectSettingsValue));
    out.second = read_text_value(key, kSupportFolderValue);
    key.Close();
    return out;
}

resource_folders make_resource_folders() {
    resource_folders f;
    try {
        f.public_folder = settings::join(GetCommonDocumentsFolder(), "ORV/Shared/Geo/");
        set_program_and_common_folders(f, GetCommonProgramFilesFolder());
        f.appdata_folder = settings::join(GetLocalAppDataFolder(), "ORV/");
        // The 32-bit common program files are the same folder on this
        // platform; the retry is kept for the case where they are not.
        if (!is_folder(f.settings_folder)) set_program_and_common_folders(f, GetCommonProgramFilesFolder());
        f.program_folder = GetCurrentFolder();
        auto [project, support] = read_project_folders();
        f.project_folder = std::move(project);
        f.support_folder = std::move(support);
    } catch (const std::exception&) {
        // The fields set so far stand.
    }
    return f;
}

// ---- the interface ------------------------------------------------------------------

void initialize() {
    const resource_folders folders = make_resource_folders();
    std::unique_ptr<geo2_initializer>& held = singleton();
    if (held) return;
    // Made aside and held only once set up: a set-up that throws (a
    // malformed settings file) leaves nothing that would answer a later
    // call as done, and what it loaded so far is released.
    auto made = std::make_unique<geo2_initializer>();
    geo2_initializer& init = *made;
    try {
        const bool configured = init.configure_settings(folders);
        init.load_settings();
        // A settings file that was found gives the scope and data folders from
        // its own lists; the record then serves through the path variables only.
        if (!configured) init.apply_resource_folders(folders);
        geoid_model_registry_instance()->load();
        shift_model_registry_instance()->load();
        predefined_catalogue_instance()->load();
        kgf::kgf_loader().register_prototype();
    } catch (...) {
        init.discard();
        settings::reset();
        throw;
    }
    init.initialised = true;
    held = std::move(made);
}

void shutdown() {
    std::unique_ptr<geo2_initializer>& held = singleton();
    if (held) {
        held->release();
        held.reset();
        return;
    }
    geo2_init().release();
}

void reload_catalogues() {
    shift_model_registry_instance()->clear();
    geoid_model_registry_instance()->clear();
    geoid_model_registry_instance()->load();
    shift_model_registry_instance()->load();
}

void reload_resource_folders() {
    std::pair<std::string, std::string> folders;
    try {
        folders = read_project_folders();
    } catch (const std::exception&) {
        folders = {};
    }
    settings::set_scope_folder(settings::support, folders.second);
    settings::set_scope_folder(settings::project, folders.first);
}

bool is_initialised() {
    const std::unique_ptr<geo2_initializer>& held = singleton();
    return held && held->initialised;
}

std::uint64_t next_initialisation_number() {
    static std::uint64_t last = 0;
    return ++last;
}

std::uint64_t initialisation_number() {
    const std::unique_ptr<geo2_initializer>& held = singleton();
    return held && held->initialised ? held->number : 0;
}

}  // namespace Orv::geo2
