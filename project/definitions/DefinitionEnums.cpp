/*
 * Translates the numeric codes of definition records into the texts shown to users, and reads the
 * names of the records themselves. Dense code ranges are looked up in arrays indexed by the code,
 * sparse ones go through switches, and two functions fetch their text from the product resources
 * by id. Unknown codes do not fail: they get a fallback text or a text built from the number. The
 * functions keep no state between calls and return strings of their own, so a result does not
 * depend on the record it came from.
 */
#include "project/definitions/DefinitionEnums.h"

#include "foundation/records/ObjDef.h"
#include "platform/resources/ProductResources.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"

#include <algorithm>
#include <array>
#include <cctype>

using Orv::Project::FieldText;

namespace {

constexpr const char* kUndefined = "Undefined";

// Texts of the codes 0..N-1 (null: no text of its own).
template <std::size_t N>
std::string TextOf(const std::array<const char*, N>& texts, std::int32_t code, const char* fallback) {
    // The sign is tested before the cast, because a negative code would turn into a huge index. A
    // null entry inside the range takes the fallback just like a code outside it.
    if (code >= 0 && static_cast<std::size_t>(code) < N && texts[static_cast<std::size_t>(code)])
        return texts[static_cast<std::size_t>(code)];
    return fallback;
}

std::string Upper(std::string text, bool upperCase) {
    // The cast back to char follows a call on unsigned char, since toupper is undefined for
    // negative values other than EOF, which plain char can produce for non-ASCII text.
    if (upperCase)
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The position is the system type code, so new types go at the end and the array size grows with
// them. Entry 0 is null and reads as "Undefined". Entry 36, "Dredging Sensor", has to agree with
// kSysTypeDredgingSensor below.
constexpr std::array<const char*, 48> kSystemTypes{
    nullptr,
    "Singlebeam Echosounder",
    "USBL System",
    "Pitch Roll Heave Sensor",
    "Streamer Compass",
    "Gyro Compass",
    "Auxiliary Seismic Channel",
    "Streamer Depth Sensor",
    "Gun Array Depth Sensor",
    "Gun Array Pressure Sensor",
    "Surface Navigation System",
    "Satellite Navigation System",
    "Position Navigation System",
    "Differential Corrections System",
    "External Header System",
    "Output System",
    "Offset System",
    "Closure Output System",
    "Time Synchronization System",
    "P5/94 Generator",
    "Multibeam Echosounder",
    "Gun Controller",
    "Tide Gauge",
    "Miscellaneous System",
    "Layback System",
    "Sidescan Sonar (old)",
    "Multi-Transducer Echosounder",
    "Sidescan Sonar",
    "Eventing System",
    "Dredging System",
    "Speed Log",
    "Underwater Sensor",
    "AIS System",
    "ARPA System",
    "Sound Velocity Profile System",
    "Magnetometer",
    "Dredging Sensor",
    "Bundle Gyro Compass",
    "Bundle Depth Sensor",
    "Bundle Auxiliary Sensor",
    "Rotation Angle Sensor",
    "Computed Attitude",
    "Acceleration Velocity Sensor",
    "PPS Pulse System",
    "Sub Bottom Profiling",
    "Acoustic Doppler Current Profiler",
    "Computed Height",
    "Forward Looking Sonar",
};

// The position is the observation type code. The nulls hold the places of 14 to 19 and 24 to 29;
// removing one would shift the later texts to wrong codes. The switch in ObsGroupText and
// kObsTypeRovAltitude use the same numbering.
constexpr std::array<const char*, 115> kObsTypes{
    "Undefined",                            // 0
    "Range",
    "Hyperbolic (Phase Difference)",
    "Hyperbolic (Time Difference)",
    "Pseudo-Range (Common Clock Bias)",
    "Pseudo-Range (Clock Bias per Range)",  // 5
    "Differential Observation",
    "Composite Observation",
    "Angle",
    "Direction",
    "Bearing (Magnetic)",                   // 10
    "Bearing (True)",
    "Differential Bearing (True)",
    "Bearing (Grid)",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 14..19
    "GPS Pseudo-Range",                     // 20
    "GPS Code Phase",
    "GPS Carrier Phase",
    "GPS Doppler Frequency",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 24..29
    "Latitude",                             // 30
    "Longitude",
    "Height",
    "Differential Correction",
    "Fix Number",
    "Ephemerides",                          // 35
    "Cycle Time",
    "Offset (X)",
    "Offset (Y)",
    "Offset (Z)",
    "Height Aiding",                        // 40
    "Ionospheric Data",
    "Meteo Data",
    "USBL (dX)",
    "USBL (dY)",
    "USBL (dZ)",                            // 45
    "Pitch",
    "Roll",
    "Heave",
    "Vertical Angle",
    "Singlebeam",                           // 50
    "ROV Depth",
    "ROV Altitude",
    "P5/94 Code",
    "Multibeam",
    "Gun Control",                          // 55
    "Speed",
    "Course",
    "Heartbeat Time",
    "Tide",
    "Layback Old",                          // 60
    "Generic",
    "Sidescan Old",
    "Raw Data",
    "Multibeam (dX)",
    "Multibeam (dZ)",                       // 65
    "Delta Position",
    "Position Speed",
    "Easting",
    "Northing",
    "Revolution",                           // 70
    "Squat",
    "Froude",
    "Multi-Transducer",
    "Sidescan",
    "Generic Event",                        // 75
    "Dredging",
    "Vertical Speed",
    "AIS Target",
    "ARPA Target",
    "Magnetic Field",                       // 80
    "Sound Velocity",
    "Density",
    "Mixture Velocity",
    "Status",
    "Flag",                                 // 85
    "Weight",
    "Volume",
    "Draft",
    "Device Control",
    "Echosounder Raw Samples",              // 90
    "Pressure",
    "Rotation (X)",
    "Rotation (Y)",
    "Rotation (Z)",
    "Rate-of-Turn",                         // 95
    "Water Column Data",
    "Layback",
    "Multibeam Snippets",
    "Acceleration (X)",
    "Acceleration (Y)",                     // 100
    "Acceleration (Z)",
    "Velocity (X)",
    "Velocity (Y)",
    "Velocity (Z)",
    "Rate-of-Turn (X)",                     // 105
    "Rate-of-Turn (Y)",
    "Rate-of-Turn (Z)",
    "Easting Speed",
    "Northing Speed",
    "PPS Timetag",                          // 110
    "PPS Pulse",
    "SBP Data",
    "ADCP Speed",
    "FLS Data",                             // 114
};

// Gives one shared text for the components of a vector or position, such as 46, 47 and 48 for
// pitch, roll and heave. Null means the type has no group, which tells the caller to use the
// type's own text.
const char* ObsGroupText(std::int32_t type) {
    switch (type) {
        case 30: case 31: case 32: case 68: case 69: return "Position";
        case 37: case 38: case 39: return "Offset (X, Y, Z)";
        case 43: case 44: case 45: return "USBL (dX, dY, dZ)";
        case 46: case 47: case 48: return "Pitch, Roll and Heave";
        case 92: case 93: case 94: return "Rotation (X, Y, Z)";
        default: return nullptr;
    }
}

constexpr std::int32_t kObsTypeRovAltitude = 52;
constexpr std::int32_t kSysTypeDredgingSensor = 36;

}  // namespace

// The name field need not hold a NUL, so the read is bounded by the field's size. The result is
// copied out of the record, and a null record gives an empty name.
std::string GetDefinitionName(const sObsDef* d) { return d ? std::string(FieldText(d->name)) : std::string(); }
std::string GetDefinitionName(const sNodeDef* d) { return d ? std::string(FieldText(d->name)) : std::string(); }
std::string GetDefinitionName(const sObjDef* d) { return d ? std::string(FieldText(d->name)) : std::string(); }

std::string GetCoordinateTypeText(std::int32_t code, bool upperCase) {
    const char* text = kUndefined;
    switch (code) {
        case 0: text = "Geographic"; break;
        case 1: text = "Local Grid"; break;
        case 2: text = "ECEF X,Y,Z"; break;
        case 9: text = "Projection"; break;
        default: break;
    }
    return Upper(text, upperCase);
}

std::string GetCoordinateTypeShortText(std::int32_t code, bool upperCase) {
    const char* text = "???";
    switch (code) {
        case 0: text = "Geo"; break;
        case 1: text = "Grid"; break;
        case 2: text = "ECEF"; break;
        case 9: text = "Proj"; break;
        default: break;
    }
    return Upper(text, upperCase);
}

// Codes -3 to 0 have names of their own, so the first numbered text belongs to code 1 and reads
// "Datum2". A code below -3 also falls through to the number: -4 gives "Datum-3".
std::string GetDatumReferenceText(std::int32_t code, bool upperCase) {
    switch (code) {
        case -3: return Upper("GRS80", upperCase);
        case -2: return Upper("WGS84", upperCase);
        case -1: return Upper("Auto", upperCase);
        case 0: return Upper("Survey", upperCase);
        default: break;
    }
    // Datums are numbered from 1 for the user; computed in 64 bits so that
    // the largest code does not overflow.
    return Upper("Datum" + std::to_string(static_cast<std::int64_t>(code) + 1), upperCase);
}

std::string GetHeightReferenceText(std::int32_t code, bool upperCase) {
    switch (code) {
        case 0: return Upper("Datum", upperCase);
        case 1: return Upper("Geoid", upperCase);
        case 2: return Upper("Level", upperCase);
        case 9: return Upper("Setup", upperCase);
        // The number is the code itself, not shifted by one as for datums: 3 gives "Height3".
        default: return Upper("Height" + std::to_string(code), upperCase);
    }
}

std::string GetFilterTypeText(std::int32_t code) {
    static constexpr std::array<const char*, 3> kTexts{"Mean Filter", "Median Filter", "Gate Filter"};
    return TextOf(kTexts, code, kUndefined);
}

// Describes the kind of choice, so code 1 stands for choosing by id and not for the object with id
// 1. GetVesselObjectText handles actual ids.
std::string GetVesselObjectChoiceText(std::int32_t code) {
    switch (code) {
        case 0: return "Own Vessel Object";
        case 1: return "Vessel Object Id";
        case -1: return "Master Vessel Object";
        case -2: return "Mean of All Objects";
        default: return kUndefined;
    }
}

std::string GetVesselObjectText(std::int32_t choice, const sObjDef* object) {
    if (!object) return "???";
    // Tested before the numbered text, so an id that matches the record shows its name: choice 7
    // with object id 7 gives the name, while choice 7 with object id 3 gives "Vessel Object 7".
    if (choice == 0 || choice == object->id) return GetDefinitionName(object);
    if (choice >= 1) return "Vessel Object " + std::to_string(choice);
    // Only negative choices get here: -1 and -2 have texts, and lower ones give "Undefined".
    return GetVesselObjectChoiceText(choice);
}

std::string GetObjectTypeText(std::int32_t code) {
    switch (code) {
        case 0: return "Vessel";
        case 1: return "Streamer";
        case 2: return "Gun Array";
        case 3: return "Towed Object";
        case 10: return "Survey Vessel";
        case 11: return "ROV, AUV, Towhead";
        case 12: return "Dredging Tool";
        case 13: return "Pipe Bundle";
        case 14: return "Towed Fish";
        case 15: return "Link Tool";
        case 20: return "Benchmark";
        case 21: return "Anchor";
        case 101: return "Earth";
        case 102: return "Space";
        default: return kUndefined;
    }
}

std::string GetSystemTypeText(std::int32_t code) { return TextOf(kSystemTypes, code, kUndefined); }

std::string GetNodeTypeText(std::int32_t code) {
    static constexpr std::array<const char*, 6> kTexts{"Undefined",        "DCS Station",   "Fixed Node",
                                                       "Constrained Node", "Variable Node", "Satellite Vehicle"};
    return TextOf(kTexts, code, kUndefined);
}

// Looks for the text in three steps, from the most specific to the general. With group set, type
// 68 gives "Position"; without it, "Easting". Type 54 has no group and gives "Multibeam" either
// way.
std::string GetObsTypeText(std::int32_t type, bool group, std::int32_t systemType) {
    // The same observation type reads differently on a dredging sensor, so this comes before the
    // table, which would answer "ROV Altitude". It applies whether or not group is set.
    if (type == kObsTypeRovAltitude && systemType == kSysTypeDredgingSensor) return "Hopper Level";
    if (group) {
        if (const char* text = ObsGroupText(type)) return text;
    }
    return TextOf(kObsTypes, type, kUndefined);
}

std::string GetTideStrategyTypeText(std::int32_t code) {
    // Starts as the id for unknown codes, which GetResourceCodeText uses as well. The ids follow
    // no order that could be computed from the code, so each case names its own.
    unsigned id = 20154;
    switch (code) {
        case -9: id = 20115; break;
        case -3: id = 20465; break;
        case -2: id = 20101; break;
        case -1: id = 20082; break;
        case 0: id = 20461; break;
        case 1: id = 20100; break;
        case 2: id = 20464; break;
        default: break;
    }
    return KRES_GetString(id);
}

std::string GetResourceCodeText(std::int32_t code) {
    unsigned id = 20154;
    if (code >= 3 && code <= 10) {
        // Codes 3 to 10 map to consecutive ids, 20467 to 20474, so those resource strings must
        // stay in code order. The range test above keeps negative codes away from the unsigned
        // cast.
        id = static_cast<unsigned>(code) + 20464;
    } else {
        switch (code) {
            case -1: id = 20157; break;
            case 0: id = 20151; break;
            case 1: id = 20082; break;
            case 2: id = 20466; break;
            case 11: id = 20484; break;
            case 12: id = 20482; break;
            case 13: id = 20496; break;
            default: break;
        }
    }
    return KRES_GetString(id);
}
