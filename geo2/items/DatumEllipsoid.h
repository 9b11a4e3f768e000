#pragma once
// The catalogue form of a reference ellipsoid: the geometry with a name, an
// authority, the unit its axes are presented in (held in metres) and an
// area of use. The built-in catalogue holds twelve EPSG ellipsoids; it is
// built afresh by every look-up, so nothing is shared between threads. A
// look-up that finds nothing gives a = b = -1.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "geo2/items/Ellipsoid.h"
#include "geo2/items/GeodeticItems.h"

namespace Orv::geo2 {

class datum_ellipsoid : public ellipsoid, public geodetic_item {
public:
    // WGS 84.
    datum_ellipsoid();
    datum_ellipsoid(const std::string& name, double a, double inverse_flattening);
    datum_ellipsoid(const std::string& name, const ellipsoid& geometry);
    // The catalogue entry of the code, else the unnamed a = b = -1.
    explicit datum_ellipsoid(std::int32_t epsg_code);
    datum_ellipsoid(const datum_ellipsoid&) = default;
    datum_ellipsoid& operator=(const datum_ellipsoid&) = default;

    // "meter".
    void reset_unit() override;
    // "World", EPSG 1262.
    void reset_area() override;

    // The geometry alone.
    bool operator==(const datum_ellipsoid& other) const { return ellipsoid::operator==(other); }
    bool operator!=(const datum_ellipsoid& other) const { return !(*this == other); }

    // Mode 0: the geometries are equal; 3: equal within the tolerance; 2: the
    // name holds the text (every word); any other mode: the name test and
    // then the tolerance. Letter case is ignored.
    bool matches(const std::string& text, const ellipsoid& other, std::int32_t mode, double tolerance) const;
    bool matches(const StringList& words, const ellipsoid& other, std::int32_t mode, double tolerance) const;
    bool is_wgs84(std::int32_t mode, double tolerance) const;
    bool is_grs80(std::int32_t mode, double tolerance) const;

    // "unknown parameter" for an id outside the ellipsoid's set.
    std::string parameter_text(std::int32_t id) const;

    static std::vector<datum_ellipsoid> predefined();
    // The ellipsoid a datum or ellipsoid name stands for.
    static datum_ellipsoid from_name(const std::string& text);

    static datum_ellipsoid wgs_84();
    static datum_ellipsoid grs_1980();
    static datum_ellipsoid airy_1830();
    static datum_ellipsoid airy_modified_1849();
    static datum_ellipsoid bessel_1841();
    static datum_ellipsoid clarke_1866();
    static datum_ellipsoid clarke_1880_ign();
    static datum_ellipsoid clarke_1880_rgs();
    static datum_ellipsoid clarke_1880_arc();
    static datum_ellipsoid everest_1830_1967();
    static datum_ellipsoid international_1924();
    static datum_ellipsoid krassowsky_1940();

private:
    static datum_ellipsoid entry(const char* name, const ellipsoid& geometry, std::int32_t code);
    // Unnamed or named by the text, a = b = -1.
    static datum_ellipsoid placeholder(const std::string& name);
};

}  // namespace Orv::geo2
