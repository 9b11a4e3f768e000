#pragma once
// Older object and height records embed a fixed tide definition; the tide
// settings hold strategies and sources instead, and an object refers to its
// strategy by id. The converter turns the embedded definitions of one
// stream into strategies and sources, reusing a strategy while the stream's
// definitions stay the same as its first one.

#include <cstddef>
#include <cstdint>
#include <memory>

class CAdjDefList;
class CNodeDefList;
class CObsDefList;

namespace Orv::Tides {
class CTideSettings;
class CTideSourceBase;
class CTideSourceCollection;
class CTideStrategyBase;
class CTideStrategyCollection;
}  // namespace Orv::Tides

inline constexpr std::size_t kLegacyTidePathSize = 261;
inline constexpr int kLegacyTideSlots = 4;

#pragma pack(push, 1)
struct LegacyTideDefinition {
    std::int32_t type = -1;   // 1 gauge, 2 closest, -1 disabled, -2 file, -3 computed, -9 MWLM; 0 is -1
    std::int32_t option1 = 0;
    float option2 = 0.0F;
    std::int32_t option3 = 0;  // closest only
    std::int32_t sources[kLegacyTideSlots] = {};  // observation ids (gauge) or node ids (file)
    char paths[kLegacyTideSlots][kLegacyTidePathSize] = {};  // per slot (file)
    float computedValue = 0.0F;
    std::int32_t computedInt1 = 0;
    std::int32_t computedInt2 = 0;
};
#pragma pack(pop)
static_assert(sizeof(LegacyTideDefinition) == 1088, "legacy tide definition is 1088 bytes");
static_assert(offsetof(LegacyTideDefinition, sources) == 16);
static_assert(offsetof(LegacyTideDefinition, paths) == 32);
static_assert(offsetof(LegacyTideDefinition, computedValue) == 1076);

// True when any field the converter uses differs (paths as texts).
bool LegacyTideDefinitionDiffers(const LegacyTideDefinition& a, const LegacyTideDefinition& b);

// Both append the item, renumbering it first when its id is 0 or in use;
// they return its id.
std::uint32_t AddSourceWithUniqueId(Orv::Tides::CTideSourceCollection& sources,
                                    std::unique_ptr<Orv::Tides::CTideSourceBase> source);
int AddStrategyWithUniqueId(Orv::Tides::CTideStrategyCollection& strategies,
                            std::unique_ptr<Orv::Tides::CTideStrategyBase> strategy);

class TideDefinitionConverter {
public:
    TideDefinitionConverter() = default;
    // The lists and settings are borrowed; one converter serves one stream.
    TideDefinitionConverter(const CNodeDefList* nodes, const CObsDefList* observations,
                            const CAdjDefList* adjustments, Orv::Tides::CTideSettings* settings);
    void Init(const CNodeDefList* nodes, const CObsDefList* observations, const CAdjDefList* adjustments,
              Orv::Tides::CTideSettings* settings);

    // The id of the definition's strategy; 0 when a list or the settings
    // are missing or no strategy could be built.
    int Convert(const LegacyTideDefinition& definition);

private:
    void ApplyTimeout(Orv::Tides::CTideStrategyBase& strategy) const;

    bool firstCall_ = true;
    bool unchanged_ = true;
    LegacyTideDefinition first_{};
    const CNodeDefList* nodes_ = nullptr;
    const CObsDefList* observations_ = nullptr;
    const CAdjDefList* adjustments_ = nullptr;
    Orv::Tides::CTideSettings* settings_ = nullptr;
};
