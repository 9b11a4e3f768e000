#pragma once
// Geoid and level model codes, the combined 32-bit model code, and the
// stored vertical reference record with the normalisation of its model file
// names.
//
// Codes: 0 or less no geoid model, 1 a manual offset, 2..998 geoid models
// (900 the local geoid line model), 1000 no level model, 1001..1998 level
// models (1900 the local level line model). A combined code holds the geoid
// code in its low and the level code in its high 16 bits.

#include "foundation/records/DefinitionRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::int32_t GEOID_LINES = 900;
inline constexpr std::int32_t LEVEL_LINES = 1900;
inline constexpr std::int32_t kNoLevelModel = 1000;

// Datum selectors of a vertical reference.
inline constexpr std::int32_t kDatumSurvey = 0;
inline constexpr std::int32_t kDatumGnss = -1;
inline constexpr std::int32_t kDatumWgs84 = -2;
inline constexpr std::int32_t kDatumGrs80 = -3;

inline constexpr std::size_t kModelFileNameField = 261;  // at most 260 characters and a NUL

// One vertical reference, 576 bytes (one half of the project's chart datum
// header record).
struct VerticalReference {
    std::int32_t heightDatum;                    //   0: datum selector the heights apply to
    std::int32_t geoidDatum;                     //   4: datum selector of the geoid model's positions
    std::int32_t geoidModelCode;                 //   8
    char geoidFileName[kModelFileNameField];     //  12
    std::uint8_t padding273[3];                  // 273
    std::int32_t levelDatum;                     // 276
    std::int32_t levelModelCode;                 // 280
    char levelFileName[kModelFileNameField];     // 284
    std::uint8_t padding545[7];                  // 545
    double verticalOffset;                       // 552: survey units
    double standardDeviation;                    // 560
    std::uint8_t reserved568[8];                 // 568
};
static_assert(sizeof(VerticalReference) == 576, "vertical reference record is 576 bytes");
static_assert(offsetof(VerticalReference, geoidFileName) == 12);
static_assert(offsetof(VerticalReference, levelDatum) == 276);
static_assert(offsetof(VerticalReference, levelFileName) == 284);
static_assert(offsetof(VerticalReference, verticalOffset) == 552);

bool IsGeoidLinesModel(std::int32_t code);
bool IsLevelLinesModel(std::int32_t code);
bool IsGeoidModelCode(std::int32_t code);
bool IsLevelModelCode(std::int32_t code);

// The combined code itself when <= 0, else its low 16 bits.
std::int32_t GetGeoidModelCode(std::int32_t combined);
// 1000 below 1000; the value itself below 2000; else its high 16 bits.
std::int32_t GetLevelModelCode(std::int32_t combined);
std::int32_t MakeGeoidModelCodePart(std::int32_t code);
// The level code shifted into the high 16 bits, 1000 for a level <= 1000.
std::int32_t MakeLevelModelCodePart(std::int32_t level);
// The geoid code itself when <= 0, else its low 16 bits with the level part.
std::int32_t CombineModelCodes(std::int32_t geoid, std::int32_t level);

// The selector -2 (WGS 84) becomes -3 (GRS 80) for the models whose
// positions are GRS 80; the same function as MapPendingModelStatus.
inline std::int32_t UpgradeHeightReference(std::int32_t selector, std::int32_t code)
{
    return MapPendingModelStatus(selector, code);
}

// A ".pro" ending (any case) becomes ".kgfvom"; backslashes become the
// platform's separator. The whole path, or with nameOnly its last element.
std::string MakeVerticalOffsetModelFileName(const std::string& name, bool nameOnly);

// Clears the file names of codes without a model, moves the level code 0 to
// 1000 and 900 to 1900, upgrades the model datum selectors and rewrites old
// file names; a name already in normal form is left byte for byte.
void NormalizeGeoidModelRecord(VerticalReference& record, bool nameOnly);
// Copies all 576 bytes, then normalises the copy.
VerticalReference& CopyGeoidModelRecord(VerticalReference& destination, const VerticalReference& source,
                                        bool nameOnly);

// The zero-terminated text of a file name field (at most 261 bytes read).
std::string ModelFileNameText(const char (&field)[kModelFileNameField]);
// At most 260 characters, the rest of the field zero; true when the text is
// not empty.
bool SetModelFileNameText(char (&field)[kModelFileNameField], const std::string& text);
