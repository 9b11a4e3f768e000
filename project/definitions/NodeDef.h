#pragma once
// The node definition record: a named point on a survey object, a fixed
// point ashore or a satellite vehicle. 128 bytes, little-endian, the same in
// memory, in the host's command buffer and in the project block file.
//
// CNodeDefList holds the records and the look-ups that the observation list
// uses; the node list's own services build on it.

#include "project/definitions/DefRecordList.h"

#include <cstddef>
#include <cstdint>

struct sNodeDef {
    std::int32_t id;              // > 0 for a valid node
    std::int32_t number;          // 1..9999
    std::int32_t vehicleNumber;   // satellite vehicle nodes
    char name[61];
    std::uint8_t unitsSet;        // 0: the unit bytes are not set
    std::uint8_t unit;            // unit-type code of the coordinates
    std::uint8_t coordinateKind;  // 0 geographic, 1 local grid, 2 ECEF, 9 projection
    std::int32_t type;
    std::int32_t objectId;        // owning object
    std::int32_t auxiliary;
    double x;
    double y;
    double z;
    float sigmaX;
    float sigmaY;
    float sigmaZ;
    std::int32_t reserved;
};

static_assert(sizeof(sNodeDef) == 128, "node definition record is 128 bytes");
static_assert(offsetof(sNodeDef, name) == 12);
static_assert(offsetof(sNodeDef, unitsSet) == 73);
static_assert(offsetof(sNodeDef, coordinateKind) == 75);
static_assert(offsetof(sNodeDef, type) == 76);
static_assert(offsetof(sNodeDef, objectId) == 80);
static_assert(offsetof(sNodeDef, x) == 88);
static_assert(offsetof(sNodeDef, sigmaX) == 112);
static_assert(offsetof(sNodeDef, reserved) == 124);

class CNodeDefList : public CDefRecordList<sNodeDef> {
public:
    // The record with that id; none for an id of 0 or less.
    sNodeDef* FindById(std::int32_t id) const {
        if (id <= 0) return nullptr;
        for (const auto& r : records_) {
            if (r->id == id) return r.get();
        }
        return nullptr;
    }
};
