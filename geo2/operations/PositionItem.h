#pragma once
// A coordinate with the identity of its reference system: the system's name
// and id, the coordinate kind, the point, a second triple carried with it,
// whether a point is stored, and the half-width of the box within which two
// points count as the same.

#include <cstdint>
#include <string>

#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

// Set when a point is stored; the operations OR it into the mask.
inline constexpr std::uint16_t mask_point = 0x000F;
// A result that exists but is doubtful: an input the operation refused.
inline constexpr std::uint16_t mask_doubtful = 0x0100;
// Outside the area of use of the operation that produced the point.
inline constexpr std::uint16_t mask_outside_area = 0x0400;
// Every mark of a doubtful result; a result with any of them is not valid.
inline constexpr std::uint16_t mask_marks = 0x0F00;

class position_item {
public:
    position_item() = default;
    position_item(const std::string& name, std::uint16_t kind);
    position_item(const std::string& name, std::uint16_t kind, const vertex<double>& point);
    position_item(const std::string& name, std::int32_t crs_id, std::uint16_t kind);
    position_item(const std::string& name, std::int32_t crs_id, std::uint16_t kind, const vertex<double>& point);
    position_item(const std::string& name, std::int32_t crs_id, std::uint16_t kind, const vertex<double>& point,
                  const vertex<double>& extra);
    position_item(const position_item&) = default;
    position_item& operator=(const position_item&) = default;
    position_item& operator=(position_item&&) noexcept = default;
    virtual ~position_item() = default;

    // Zero the point and mask first; this form keeps crs_id.
    void set(const std::string& name, std::uint16_t kind);
    void set(const std::string& name, std::uint16_t kind, const vertex<double>& point);
    void set(const std::string& name, std::int32_t crs_id, std::uint16_t kind);
    void set(const std::string& name, std::int32_t crs_id, std::uint16_t kind, const vertex<double>& point);
    void set(const std::string& name, std::int32_t crs_id, std::uint16_t kind, const vertex<double>& point,
             const vertex<double>& extra);

    // Everything but the name: a converted result replacing a position in place.
    void assign_values(const position_item& other);
    // Point and mask only.
    void clear();
    // All but the name.
    void reset();

    // Each coordinate strictly within the tolerance (times max(factor, 1)).
    bool is_near(const vertex<double>& p) const;
    bool is_near(const vertex<double>& p, double factor) const;
    // By id when both have one, else by name; the kinds compatible.
    bool matches(const position_item& other) const;
    bool matches(const std::string& name, std::uint16_t kind) const;
    bool matches(std::int32_t id, std::uint16_t kind) const;
    // As matches, without the kind.
    bool same_crs(const position_item& other) const;
    bool has_name(const std::string& name) const { return crs_name == name; }
    bool has_crs_id(std::int32_t id) const { return crs_id == id; }
    // Degrees to radians or back for x, y of point and extra and the
    // tolerance; true when the unit bytes of the kinds then agree.
    bool convert_angle_unit(std::uint16_t wanted_kind);
    // "(x,y,z)" with 15 decimals.
    std::string to_string() const;

    // A stored point; status flags in the high byte void it.
    bool holds_point() const { return set_mask >= 1 && set_mask <= 255; }

    static double default_tolerance(std::uint16_t kind);
    static bool kinds_compatible(std::uint16_t a, std::uint16_t b) { return a == b || a == kind_any || b == kind_any; }

    std::string crs_name;
    std::int32_t crs_id = -1;
    std::uint16_t kind = 0;
    vertex<double> point;
    vertex<double> extra;
    std::uint16_t set_mask = 0;
    double tolerance = 0.0;
};

}  // namespace Orv::geo2
