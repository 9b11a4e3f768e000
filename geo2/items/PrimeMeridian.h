#pragma once
// The zero of longitude of a geodetic datum: the bare longitude east of
// Greenwich in radians, and its catalogue form with a name, an authority,
// the unit the longitude is defined in (the stored value is radians always)
// and an area of use. The catalogue of sixteen is built afresh by every
// look-up. A longitude of 2π marks a meridian without a defined longitude.

#include <cstdint>
#include <string>
#include <vector>

#include "geo2/items/GeodeticItems.h"

namespace Orv::geo2 {

// The longitude of a meridian that is not defined.
inline constexpr double undefined_meridian_longitude = 6.283185307179586;

class prime_meridian {
public:
    explicit prime_meridian(double longitude) : longitude_(longitude) {}
    prime_meridian(const prime_meridian&) = default;
    prime_meridian& operator=(const prime_meridian&) = default;
    virtual ~prime_meridian() = default;

    double longitude() const { return longitude_; }

    // Closer than 0.1 mm on the equator.
    bool operator==(const prime_meridian& other) const;
    bool operator!=(const prime_meridian& other) const { return !(*this == other); }
    bool equals(const prime_meridian& other, double tolerance) const;

private:
    double longitude_;
};

class datum_meridian : public prime_meridian, public geodetic_item {
public:
    // Greenwich.
    datum_meridian();
    datum_meridian(const std::string& name, double longitude);
    datum_meridian(const std::string& name, const prime_meridian& meridian);
    // Longitude undefined.
    explicit datum_meridian(const std::string& name);
    // The catalogue entry of the code, else an unnamed undefined meridian.
    explicit datum_meridian(std::int32_t epsg_code);
    datum_meridian(const datum_meridian&) = default;
    datum_meridian& operator=(const datum_meridian&) = default;

    // "degree".
    void reset_unit() override;
    // "World", EPSG 1262.
    void reset_area() override;

    // The longitudes alone.
    bool operator==(const datum_meridian& other) const { return prime_meridian::operator==(other); }
    bool operator!=(const datum_meridian& other) const { return !(*this == other); }

    // "unknown parameter" for an id outside the meridian's set.
    std::string parameter_text(std::int32_t id) const;

    static std::vector<datum_meridian> predefined();
    // The entry whose name the text holds, the longest such name winning;
    // else a meridian of that name with the longitude undefined.
    static datum_meridian from_name(const std::string& text);

    static datum_meridian greenwich();
    static datum_meridian lisbon();
    static datum_meridian paris();
    static datum_meridian bogota();
    static datum_meridian madrid();
    static datum_meridian rome();
    static datum_meridian bern();
    static datum_meridian jakarta();
    static datum_meridian ferro();
    static datum_meridian brussels();
    static datum_meridian stockholm();
    static datum_meridian athens();
    static datum_meridian oslo();
    static datum_meridian paris_rgs();
    static datum_meridian copenhagen();
    static datum_meridian amsterdam();

private:
    static datum_meridian entry(const char* name, double radians, const unit_of_measure& unit,
                                const char* authority_name, std::int32_t code);
    // A packed DDD.MMSSsss value in the sexagesimal dms unit of EPSG.
    static datum_meridian sexagesimal_entry(const char* name, double packed, const char* authority_name,
                                            std::int32_t code);
};

}  // namespace Orv::geo2
