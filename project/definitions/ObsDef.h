#pragma once
// The observation definition record: what one quantity that a system
// delivers is. 240 bytes, little-endian, the same in memory, in the host's
// command buffer and in the project block file (block 40).

#include <cstddef>
#include <cstdint>

struct sObsDef {
    std::int32_t id;              // > 0 for a valid definition, unique in a list
    std::int32_t pairKey;         // 0 none; a derived definition carries the negated key of its partner
    std::int32_t systemId;
    char name[61];                // at most 60 characters and a NUL
    std::uint8_t storeFlag;       // in memory only: 0 in every stored record
    std::uint8_t option1;
    std::uint8_t option2;
    std::int32_t nodeId;
    std::int32_t toNodeId;        // second node; -1 or 0 for none
    std::int32_t type;            // observation type code
    std::int32_t unit;            // unit-type code of the values
    std::int32_t reference;
    std::int32_t refNodeId;       // 0: the same node as nodeId
    std::int32_t reserved0;
    double parameter;
    double nominalVelocity;       // the velocity with which the device measured
    double velocity;              // the propagation velocity to apply
    double offset;                // additive correction, observation units
    double offset2;               // second additive correction
    double scale;                 // observation to internal units; 0: no scaling
    double quadratic;             // second-order coefficient; 0: none
    float stdDev;                 // a priori standard deviation, observation units
    float parameter2;
    char slotId1[11];             // at most 10 characters and a NUL
    char slotId2[11];
    char tag[14];                 // at most 13 characters and a NUL
    float typeParameter;
    std::int32_t reserved[8];
};

static_assert(sizeof(sObsDef) == 240, "observation definition record is 240 bytes");
static_assert(offsetof(sObsDef, pairKey) == 4);
static_assert(offsetof(sObsDef, systemId) == 8);
static_assert(offsetof(sObsDef, name) == 12);
static_assert(offsetof(sObsDef, storeFlag) == 73);
static_assert(offsetof(sObsDef, option1) == 74);
static_assert(offsetof(sObsDef, option2) == 75);
static_assert(offsetof(sObsDef, nodeId) == 76);
static_assert(offsetof(sObsDef, toNodeId) == 80);
static_assert(offsetof(sObsDef, type) == 84);
static_assert(offsetof(sObsDef, unit) == 88);
static_assert(offsetof(sObsDef, reference) == 92);
static_assert(offsetof(sObsDef, refNodeId) == 96);
static_assert(offsetof(sObsDef, reserved0) == 100);
static_assert(offsetof(sObsDef, parameter) == 104);
static_assert(offsetof(sObsDef, nominalVelocity) == 112);
static_assert(offsetof(sObsDef, velocity) == 120);
static_assert(offsetof(sObsDef, offset) == 128);
static_assert(offsetof(sObsDef, offset2) == 136);
static_assert(offsetof(sObsDef, scale) == 144);
static_assert(offsetof(sObsDef, quadratic) == 152);
static_assert(offsetof(sObsDef, stdDev) == 160);
static_assert(offsetof(sObsDef, parameter2) == 164);
static_assert(offsetof(sObsDef, slotId1) == 168);
static_assert(offsetof(sObsDef, slotId2) == 179);
static_assert(offsetof(sObsDef, tag) == 190);
static_assert(offsetof(sObsDef, typeParameter) == 204);
static_assert(offsetof(sObsDef, reserved) == 208);

// Observation types this layer tests by number.
inline constexpr std::int32_t kObsTypeTrueBearing = 11;
inline constexpr std::int32_t kObsTypeDifferentialCorrection = 33;
inline constexpr std::int32_t kObsTypeRovDepth = 51;
inline constexpr std::int32_t kObsTypeMultibeam = 54;
inline constexpr std::int32_t kObsTypeDraft = 88;
inline constexpr std::int32_t kObsTypePressure = 91;
inline constexpr std::int32_t kObsTypeLayback = 97;

// Singlebeam, multibeam, sidescan (old and new), multi-transducer, dredging,
// magnetic field and ADCP speed.
bool IsEchosounderLikeObsType(std::int32_t type);
