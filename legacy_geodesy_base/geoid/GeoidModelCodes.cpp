/*
 * Splits and joins combined geoid and level model codes, and brings stored vertical reference
 * records into their current form. Normalising handles the geoid half and then the level half: the
 * code decides whether the file name is cleared or kept, and a kept name goes through
 * MakeVerticalOffsetModelFileName. The fixed-size name fields are read and written through
 * ModelFileNameText and SetModelFileNameText, which respect the field's bounds.
 */
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"

#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <cstring>

bool IsGeoidLinesModel(std::int32_t code) { return code == GEOID_LINES; }
bool IsLevelLinesModel(std::int32_t code) { return code == LEVEL_LINES; }
bool IsGeoidModelCode(std::int32_t code) { return code >= 2 && code <= 998; }
bool IsLevelModelCode(std::int32_t code) { return code >= 1001 && code <= 1998; }

std::int32_t GetGeoidModelCode(std::int32_t combined) { return combined <= 0 ? combined : combined & 0xFFFF; }

std::int32_t GetLevelModelCode(std::int32_t combined)
{
    if (combined < 1000) return kNoLevelModel;
    // A plain level code is accepted as well as a combined one. The two cannot be confused, since
    // CombineModelCodes puts at least 1000 in the high half, making its results for positive geoid
    // codes 65536000 or more.
    if (combined < 2000) return combined;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(combined) >> 16);
}

std::int32_t MakeGeoidModelCodePart(std::int32_t code) { return code; }

std::int32_t MakeLevelModelCodePart(std::int32_t level)
{
    const std::int32_t part = level <= kNoLevelModel ? kNoLevelModel : level;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(part) << 16);
}

std::int32_t CombineModelCodes(std::int32_t geoid, std::int32_t level)
{
    // Without a geoid model the level is dropped: combining 0 with 1900 gives 0, from which
    // GetLevelModelCode reads 1000.
    if (geoid <= 0) return geoid;
    return (geoid & 0xFFFF) | MakeLevelModelCodePart(level);
}

std::string MakeVerticalOffsetModelFileName(const std::string& name, bool nameOnly)
{
    std::string path = name;
    Orv::replace_ending(path, ".pro", ".kgfvom");
    // The preferred separator here is '/', so turning backslashes into
    // forward slashes already gives the platform's form.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!nameOnly) return path;
    // Searching for '/' alone is enough because the backslashes are already replaced: "jobs\a.pro"
    // gives "a.kgfvom".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ModelFileNameText(const char (&field)[kModelFileNameField])
{
    const void* nul = std::memchr(field, 0, kModelFileNameField);
    return std::string(field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field)
                                  : kModelFileNameField);
}

bool SetModelFileNameText(char (&field)[kModelFileNameField], const std::string& text)
{
    std::memset(field, 0, kModelFileNameField);
    std::memcpy(field, text.data(), std::min(text.size(), kModelFileNameField - 1));
    return !text.empty();
}

namespace {

void NormalizeFileName(char (&field)[kModelFileNameField], bool nameOnly)
{
    const std::string stored = ModelFileNameText(field);
    const std::string normal = MakeVerticalOffsetModelFileName(stored, nameOnly);
    // Writing only on a change preserves whatever bytes follow the terminator. The new ending is
    // three characters longer, so an old name of 258 or more characters loses its tail at the 260
    // limit.
    if (normal != stored) SetModelFileNameText(field, normal);
}

}  // namespace

void NormalizeGeoidModelRecord(VerticalReference& r, bool nameOnly)
{
    if (!IsGeoidModelCode(r.geoidModelCode)) {
        std::memset(r.geoidFileName, 0, sizeof r.geoidFileName);
    } else {
        r.geoidDatum = UpgradeHeightReference(r.geoidDatum, r.geoidModelCode);
        NormalizeFileName(r.geoidFileName, nameOnly);
    }

    // Old codes must be mapped before the range test below; 900 is outside the level range, so
    // testing first would clear the file name of a local level line model.
    if (r.levelModelCode == 0) r.levelModelCode = kNoLevelModel;
    else if (r.levelModelCode == GEOID_LINES) r.levelModelCode = LEVEL_LINES;

    if (!IsLevelModelCode(r.levelModelCode)) {
        std::memset(r.levelFileName, 0, sizeof r.levelFileName);
    } else {
        r.levelDatum = UpgradeHeightReference(r.levelDatum, r.levelModelCode);
        NormalizeFileName(r.levelFileName, nameOnly);
    }
}

VerticalReference& CopyGeoidModelRecord(VerticalReference& destination, const VerticalReference& source,
                                        bool nameOnly)
{
    // memmove permits source and destination to be the same record.
    std::memmove(&destination, &source, sizeof destination);
    NormalizeGeoidModelRecord(destination, nameOnly);
    return destination;
}
