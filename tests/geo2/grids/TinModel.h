#pragma once
// Helpers of the TIN tests: meshes from point and triangle lists, outlines,
// a scoped text setting, and engine projects on disk for the ".pro" reader.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cad/model/PlainGeometry.h"
#include "foundation/text/Utf.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/TinLoader.h"
#include "platform/cad_pro/ProReader.h"

namespace OrvTinTest {

using point3 = Orv::vertex3d<double, double>;

inline Orv::geo2::tin_mesh Mesh(std::vector<point3> points, std::vector<Orv::cg::triangle> triangles = {}) {
    Orv::geo2::tin_mesh m;
    m.vertices = std::move(points);
    m.triangles = std::move(triangles);
    return m;
}

inline Orv::cg::contour Ring(std::vector<Orv::vertex2d<double>> points, bool hole = false) {
    Orv::cg::contour c;
    c.points = std::move(points);
    c.hole = hole;
    return c;
}

// A named value of the geodetic settings for a scope.
class ScopedSetting {
public:
    ScopedSetting(const std::string& key, const std::string& value)
        : key_(key), saved_(Orv::geo2::settings::value(key)) {
        Orv::geo2::settings::set_value(key, Orv::utf8_to_utf16(value));
    }
    ~ScopedSetting() { Orv::geo2::settings::set_value(key_, saved_); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    std::string key_;
    std::u16string saved_;
};

// An engine project that the reader serves: a file on disk (the loaders
// check that it exists) registered with the reader under its path.
class ScopedProject {
public:
    ScopedProject(const std::filesystem::path& path, Orv::cad::pro::project p) : path_(path) {
        std::ofstream(path_) << "project";
        Orv::cad::pro::stand_in::add_project(path_, std::move(p));
    }
    ~ScopedProject() { Orv::cad::pro::stand_in::remove_project(path_); }
    ScopedProject(const ScopedProject&) = delete;
    ScopedProject& operator=(const ScopedProject&) = delete;
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace OrvTinTest
