#pragma once
// Helpers of the TIN tests: meshes from point and triangle lists, outlines
// and a scoped text setting.

#include <cstdint>
#include <string>
#include <vector>

#include "cad/model/PlainGeometry.h"
#include "foundation/text/Utf.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/TinLoader.h"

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

}  // namespace OrvTinTest
