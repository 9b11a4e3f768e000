/*
 * Prepares, compares and copies vertical reference records, singly and as a pair of two. The pair
 * functions mostly hand each half to the single-record function. File names are compared in the
 * normalised form built by GeoidFileNameOf and LevelFileNameOf, not as stored. A copy is
 * normalised straight after its bytes are taken over.
 */
#include "legacy_geodesy_base/geoid/GeoidModelSettings.h"

#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool IsNonGridModelCode(std::int32_t code)
{
    return code == 0 || code == 1 || code == GEOID_LINES || code == kNoLevelModel || code == LEVEL_LINES;
}

void InitGeoidModelRecord(VerticalReference& r, std::int32_t code)
{
    std::memset(&r, 0, sizeof r);
    r.heightDatum = code;
    // A negative code survives in heightDatum only: -5 gives heightDatum -5, but geoidDatum and
    // levelDatum 0.
    r.geoidDatum = std::max(code, 0);
    r.geoidModelCode = 0;
    r.levelDatum = std::max(code, 0);
    r.levelModelCode = kNoLevelModel;
}

void InitGeoidModelPair(GeoidModelPair& pair, std::int32_t code)
{
    std::memset(&pair, 0, sizeof pair);
    pair.value8 = -999;
    InitGeoidModelRecord(pair.reference1, code);
    InitGeoidModelRecord(pair.reference2, code);
}

std::string GeoidFileNameOf(const VerticalReference& r, bool nameOnly)
{
    return MakeVerticalOffsetModelFileName(ModelFileNameText(r.geoidFileName), nameOnly);
}

std::string LevelFileNameOf(const VerticalReference& r, bool nameOnly)
{
    return MakeVerticalOffsetModelFileName(ModelFileNameText(r.levelFileName), nameOnly);
}

bool GeoidModelRecordsEqual(const VerticalReference& a, const VerticalReference& b)
{
    if (a.geoidModelCode != b.geoidModelCode) return false;
    if (a.geoidModelCode == GEOID_LINES &&
        !Orv::strings_equal(GeoidFileNameOf(a, true), GeoidFileNameOf(b, true), true))
        return false;
    if (a.levelModelCode != b.levelModelCode) return false;
    if (a.levelModelCode == LEVEL_LINES &&
        !Orv::strings_equal(LevelFileNameOf(a, true), LevelFileNameOf(b, true), true))
        return false;
    // The offsets count whatever the codes are. A NaN offset makes the records unequal, even to
    // themselves.
    return std::fabs(a.verticalOffset - b.verticalOffset) <= 0.001;
}

bool GeoidModelPairsEqual(const GeoidModelPair& a, const GeoidModelPair& b)
{
    // Of the pair's own fields only value0 is compared; differences in value4, value8 and the
    // later ones go unnoticed.
    return a.value0 == b.value0 && GeoidModelRecordsEqual(a.reference1, b.reference1) &&
           GeoidModelRecordsEqual(a.reference2, b.reference2);
}

bool AdoptNormalisedFileNames(VerticalReference& r, const VerticalReference& other)
{
    bool changed = false;
    if (r.geoidModelCode == other.geoidModelCode) {
        const std::string theirs = GeoidFileNameOf(other, true);
        // This comparison is case-sensitive, so a name differing only in case is replaced although
        // GeoidModelRecordsEqual ignores case.
        if (GeoidFileNameOf(r, true) != theirs) {
            SetModelFileNameText(r.geoidFileName, theirs);
            changed = true;
        }
    }
    if (r.levelModelCode == other.levelModelCode) {
        const std::string theirs = LevelFileNameOf(other, true);
        if (LevelFileNameOf(r, true) != theirs) {
            SetModelFileNameText(r.levelFileName, theirs);
            changed = true;
        }
    }
    return changed;
}

bool AdoptNormalisedFileNamesPair(GeoidModelPair& pair, const GeoidModelPair& other)
{
    // Both calls run before the results are combined; a direct || would skip the second reference
    // once the first had changed.
    const bool first = AdoptNormalisedFileNames(pair.reference1, other.reference1);
    const bool second = AdoptNormalisedFileNames(pair.reference2, other.reference2);
    return first || second;
}

void NormalizeGeoidModelPair(GeoidModelPair& pair)
{
    NormalizeGeoidModelRecord(pair.reference1, true);
    NormalizeGeoidModelRecord(pair.reference2, true);
}

void CopyGeoidModelPair(GeoidModelPair& destination, const GeoidModelPair& source)
{
    // memmove keeps the copy defined when source and destination are the same record or overlap.
    std::memmove(&destination, &source, sizeof destination);
    NormalizeGeoidModelPair(destination);
}
