/*
 * Turns one StationSpec into the byte payload of a simplified or a full harmonics header record,
 * and computes the height the calculators give for that same payload. A test adds the payload to
 * its header list and compares what the station set publishes with that height, so both sides go
 * through the same record parser and calculator. Agreement therefore shows that the right record,
 * time, unit and options reached the calculator, not that the tidal theory is right. The payload
 * starts out as zeros at its full size and the fields are then written at fixed offsets, so
 * whatever isn't written reads as 0.
 */
#pragma once
// Tide header records, nodes and observation definitions as the host sends
// them, for the tide handler's tests.

#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"
#include "tides/TideCalculators.h"
#include "tides/TideStation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace TideTest {

// The fields both record types share, and the constants of each.
struct StationSpec {
    std::int32_t key = 1;              // +0
    std::int32_t meanLevelOption = 0;  // +4
    std::int32_t headerKey = 0;        // +12: the node's number finds it
    // Up to 16 characters reach the payload; PutCommon drops the rest.
    std::string name;                  // +20
    std::int32_t latitudeDegrees = 50;  // +100, 'N'
    std::int32_t longitudeDegrees = 1;  // +116, 'E'
    std::int32_t zoneHours = 0;        // +144
    std::int32_t unitFlag = 0;         // +148, 1 = feet
    std::int32_t number = 100;         // +152
    char suffix = '-';                 // +156
    double meanLevel = 0.0;            // +160

    // Simplified: M2, S2, K1, O1 and two shallow-water terms.
    std::array<double, 4> phases{100.0, 140.0, 200.0, 180.0};
    std::array<double, 4> amplitudes{1.2, 0.4, 0.1, 0.08};
    std::array<double, 2> shallowPhases{30.0, 60.0};
    std::array<double, 2> shallowCoefficients{0.01, 0.002};
    // Full harmonics: the constituents given, the rest 0.
    struct Constituent {
        // The slot is also the position in the payload's arrays, so the enumerator's value decides
        // where g and h land.
        Orv::Tides::CHTT::Harmonic slot;
        double g;
        double h;
    };
    std::vector<Constituent> fullConstituents{{Orv::Tides::CHTT::Harmonic::M2, 95.0, 1.1},
                                              {Orv::Tides::CHTT::Harmonic::S2, 130.0, 0.35},
                                              {Orv::Tides::CHTT::Harmonic::K1, 210.0, 0.12},
                                              {Orv::Tides::CHTT::Harmonic::O1, 170.0, 0.07}};
    std::array<double, 12> seasonal{};
};

// Copies the bytes in the machine's own order and does not grow the vector: offset plus size must
// lie within the size already allocated.
inline void Put(std::vector<std::uint8_t>& p, std::size_t offset, const void* value, std::size_t size) {
    std::memcpy(p.data() + offset, value, size);
}
// Callers name the type explicitly, because it fixes how many bytes are written: 4 for the
// integers and 8 for the doubles. A deduced type could spill into the neighbouring field.
template <typename T>
void PutValue(std::vector<std::uint8_t>& p, std::size_t offset, T value) {
    Put(p, offset, &value, sizeof value);
}

// Fills the part up to offset 168 that both record types share, the mean level being its last
// eight bytes. The vector must already have its full size.
inline void PutCommon(std::vector<std::uint8_t>& p, const StationSpec& s) {
    PutValue<std::int32_t>(p, 0, s.key);
    PutValue<std::int32_t>(p, 4, s.meanLevelOption);
    PutValue<std::int32_t>(p, 12, s.headerKey);
    // No terminator is written. A shorter name is ended by the zeros already there, while one of
    // 16 characters fills offsets 20 to 35 completely.
    std::memcpy(p.data() + 20, s.name.data(), std::min<std::size_t>(s.name.size(), 16));
    PutValue<std::int32_t>(p, 100, s.latitudeDegrees);
    p[112] = 'N';
    PutValue<std::int32_t>(p, 116, s.longitudeDegrees);
    p[128] = 'E';
    PutValue<std::int32_t>(p, 132, 2024);
    PutValue<std::int32_t>(p, 136, 1);
    PutValue<std::int32_t>(p, 140, 1);
    PutValue<std::int32_t>(p, 144, s.zoneHours);
    PutValue<std::int32_t>(p, 148, s.unitFlag);
    PutValue<std::int32_t>(p, 152, s.number);
    p[156] = static_cast<std::uint8_t>(s.suffix);
    PutValue<double>(p, 160, s.meanLevel);
}

// The arrays follow each other without gaps: phases at 168, amplitudes at 200, shallow-water
// phases at 232 and coefficients at 248, then twelve seasonal values from 264 to 360.
inline std::vector<std::uint8_t> SimplifiedPayload(const StationSpec& s) {
    std::vector<std::uint8_t> p(Orv::Tides::SimplifiedAttRecord::kSize, 0);
    PutCommon(p, s);
    for (std::size_t i = 0; i < 4; ++i) {
        PutValue<double>(p, 168 + 8 * i, s.phases[i]);
        PutValue<double>(p, 200 + 8 * i, s.amplitudes[i]);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        PutValue<double>(p, 232 + 8 * i, s.shallowPhases[i]);
        PutValue<double>(p, 248 + 8 * i, s.shallowCoefficients[i]);
    }
    for (std::size_t i = 0; i < 12; ++i) PutValue<double>(p, 264 + 8 * i, s.seasonal[i]);
    return p;
}

inline std::vector<std::uint8_t> FullHarmonicsPayload(const StationSpec& s) {
    std::vector<std::uint8_t> p(Orv::Tides::FullHarmonicsAttRecord::kSize, 0);
    PutCommon(p, s);
    // The g and h arrays lie apart and share the slot as index. Between 168 and 624 there is room
    // for 57 doubles, so a slot of 57 would put its g on top of the h of slot 0. A constituent
    // listed twice keeps the later values.
    for (const auto& c : s.fullConstituents) {
        const auto slot = static_cast<std::size_t>(c.slot);
        PutValue<double>(p, 168 + 8 * slot, c.g);
        PutValue<double>(p, 624 + 8 * slot, c.h);
    }
    for (std::size_t i = 0; i < 12; ++i) PutValue<double>(p, 1496 + 8 * i, s.seasonal[i]);
    return p;
}

// The node argument is the node's id, not its number. Texts longer than their field are cut by
// SetFieldText, and slot ids left out stay empty, so two such definitions have equal slot ids.
inline sObsDef ObsDef(std::int32_t id, std::int32_t type, std::int32_t node, const std::string& name,
                      const std::string& slot1 = {}, const std::string& slot2 = {}) {
    sObsDef d{};
    d.id = id;
    d.systemId = 4;
    d.type = type;
    d.nodeId = node;
    Orv::Project::SetFieldText(d.name, name);
    Orv::Project::SetFieldText(d.slotId1, slot1);
    Orv::Project::SetFieldText(d.slotId2, slot2);
    return d;
}

// The id is what definitions refer to, and the number is what header records are matched by. Tests
// give them different values so that mixing them up shows.
inline sNodeDef NodeDef(std::int32_t id, std::int32_t number) {
    sNodeDef n{};
    n.id = id;
    n.number = number;
    Orv::Project::SetFieldText(n.name, "Node " + std::to_string(number));
    return n;
}

// What the calculators predict for a station of these records at `mjd` (UTC)
// in the requested unit (1 metres, 2 feet).
inline double SimplifiedHeight(const StationSpec& s, double mjd, int unit) {
    const auto station = Orv::Tides::CTideStation::FromSimplifiedAttPayload(SimplifiedPayload(s));
    Orv::Tides::CSimplifiedTideCalculator c(station.GetAdmiraltyEntry(), station.GetTimeZone(), station.GetLatitude(),
                                            station.GetLongitude());
    return c.Compute(mjd, s.meanLevelOption, unit);
}

inline double FullHeight(const StationSpec& s, double mjd, int unit) {
    const auto station = Orv::Tides::CTideStation::FromFullHarmonicsAttPayload(FullHarmonicsPayload(s));
    Orv::Tides::CFullHarmonicTideCalculator c(station.GetHarmonicsEntry(), station.GetTimeZone(),
                                              station.GetLatitude(), station.GetLongitude());
    return c.Compute(mjd, s.meanLevelOption, unit);
}

}  // namespace TideTest
