#pragma once
// The project's two vertical references as one record (the chart datum
// header record, 1192 bytes) and the helpers of the project database that
// initialise, compare, copy and normalise them.

#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct GeoidModelPair {
    std::int32_t value0;                 //    0
    std::int32_t value4;                 //    4
    std::int32_t value8;                 //    8: -999 by default
    std::int32_t value12;                //   12
    VerticalReference reference1;        //   16
    VerticalReference reference2;        //  592
    std::int32_t value1168;              // 1168
    std::uint8_t block1172[16];          // 1172
    std::int32_t value1188;              // 1188
};
static_assert(sizeof(GeoidModelPair) == 1192, "vertical reference pair is 1192 bytes");
static_assert(offsetof(GeoidModelPair, reference1) == 16);
static_assert(offsetof(GeoidModelPair, reference2) == 592);
static_assert(offsetof(GeoidModelPair, value1188) == 1188);

// True for 0, 1, 900, 1000 and 1900: codes that name no model grid.
bool IsNonGridModelCode(std::int32_t code);

// Zero; height datum `code`, both model datums max(code, 0), geoid code 0,
// level code 1000.
void InitGeoidModelRecord(VerticalReference& record, std::int32_t code);
// Zero; value8 -999, both references as InitGeoidModelRecord.
void InitGeoidModelPair(GeoidModelPair& pair, std::int32_t code);

std::string GeoidFileNameOf(const VerticalReference& record, bool nameOnly);
std::string LevelFileNameOf(const VerticalReference& record, bool nameOnly);

// Same geoid and level codes, the same file names (folder and case ignored)
// for the line models 900 and 1900, offsets within 0.001.
bool GeoidModelRecordsEqual(const VerticalReference& a, const VerticalReference& b);
bool GeoidModelPairsEqual(const GeoidModelPair& a, const GeoidModelPair& b);

// Where the codes agree and the normalised file names (without folder)
// differ, takes the other's; true when anything was written.
bool AdoptNormalisedFileNames(VerticalReference& record, const VerticalReference& other);
bool AdoptNormalisedFileNamesPair(GeoidModelPair& pair, const GeoidModelPair& other);

// NormalizeGeoidModelRecord of both references with nameOnly set.
void NormalizeGeoidModelPair(GeoidModelPair& pair);
// Copies the whole record, then normalises both references.
void CopyGeoidModelPair(GeoidModelPair& destination, const GeoidModelPair& source);
