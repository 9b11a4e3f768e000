#pragma once
// The run's own product folders for the geoid fuzz targets: a folder below
// the temporary folder, removed at exit, whose "docs" and "common" folders
// the environment names, so that the model catalogue searched first is the
// one the target writes there.
#include "legacy_geodesy/geoid/GeoidInfo.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace geoid_fuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// The catalogue's place below the run folder.
inline constexpr const char* kCatalogue = "docs/ORV/Shared/Geo/Geoid/GEOIDMODELS.xml";

inline std::filesystem::path& RunFolder() {
    static std::filesystem::path root;
    return root;
}

// The working folder is left first: a target may have made the run folder its own.
inline void RemoveRunFolder() {
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(RunFolder(), ec);
}

// "<temp>/<prefix><pid>" with its product folders, the model catalogue read
// from there on; with `ownTemporary` also a "tmp" folder for TMPDIR.
inline std::filesystem::path CreateRunFolder(const std::string& prefix, bool ownTemporary) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    RunFolder() = root;
    std::atexit(RemoveRunFolder);
    fs::create_directories((root / kCatalogue).parent_path());
    fs::create_directories(root / "common");
    if (ownTemporary) fs::create_directories(root / "tmp");
    ::setenv("ORV_COMMON_DOCUMENTS", (root / "docs").c_str(), 1);
    ::setenv("ORV_COMMON_PROGRAM_FILES", (root / "common").c_str(), 1);
    if (ownTemporary) ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    SetGeoidModelSource(0);
    return root;
}

// A catalogue of the given model blocks.
inline void WriteCatalogue(const std::filesystem::path& root, const std::string& models) {
    std::ofstream(root / kCatalogue, std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<GEOIDMODELS version=\"2.0\">\n" << models << "</GEOIDMODELS>\n";
}

}  // namespace geoid_fuzz
