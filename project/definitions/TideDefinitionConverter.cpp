/*
 * Turns the fixed tide definitions embedded in older records into strategies and sources of the
 * tide settings, and gives back the strategy id. Definitions must arrive in stream order, because
 * the first is remembered and decides whether later ones may share a strategy. A new strategy is
 * filled while still outside the settings and added at the end if it is worth keeping. Its sources
 * enter the shared collection at once, and that collection also tells which observations and nodes
 * already have one.
 */
#include "project/definitions/TideDefinitionConverter.h"

#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/DefinitionEnums.h"
#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "tides/TideSettings.h"

#include <cstring>
#include <string>

using namespace Orv::Tides;

namespace {

constexpr std::int32_t kObsTypeTide = 59;

// A stored path need not end in a zero byte: the search stays inside the slot, and a path that
// fills all 261 bytes is taken whole.
std::string SlotPath(const LegacyTideDefinition& d, int slot) {
    const char* p = d.paths[slot];
    const void* nul = std::memchr(p, 0, kLegacyTidePathSize);
    return std::string(p, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : kLegacyTidePathSize);
}

// A tide observation of its own (not derived) without a source yet.
bool TakesObservationSource(const sObsDef* obs, const CTideSourceCollection& sources) {
    // The null test comes first, so a failed FindById can be passed straight in. The collection is
    // asked each time, so an observation named in two slots gets one source.
    return obs && IsTideObs(obs) && obs->pairKey >= 0 &&
           sources.FindObservationSource(static_cast<std::uint32_t>(obs->id)) == nullptr;
}

void AddObservationSource(const sObsDef& obs, CTideSourceCollection& sources, CTideStrategyWithSources& strategy) {
    auto source = std::make_unique<CTideSourceObservation>();
    // The id must be set before the move; after it the collection owns the source and the strategy
    // is given only the source's id.
    source->SetObservationId(static_cast<std::uint32_t>(obs.id));
    strategy.AddSource(AddSourceWithUniqueId(sources, std::move(source)));
}

}  // namespace

bool LegacyTideDefinitionDiffers(const LegacyTideDefinition& a, const LegacyTideDefinition& b) {
    // Fields are compared whatever the type is, so a gauge definition counts as changed even when
    // only a path differs.
    if (a.type != b.type || a.option1 != b.option1 || a.option2 != b.option2 || a.option3 != b.option3) return true;
    for (int i = 0; i < kLegacyTideSlots; ++i)
        if (a.sources[i] != b.sources[i] || SlotPath(a, i) != SlotPath(b, i)) return true;
    return a.computedValue != b.computedValue || a.computedInt1 != b.computedInt1 || a.computedInt2 != b.computedInt2;
}

std::uint32_t AddSourceWithUniqueId(CTideSourceCollection& sources, std::unique_ptr<CTideSourceBase> source) {
    return sources.Add(std::move(source));
}

int AddStrategyWithUniqueId(CTideStrategyCollection& strategies, std::unique_ptr<CTideStrategyBase> strategy) {
    return strategies.Add(std::move(strategy));
}

TideDefinitionConverter::TideDefinitionConverter(const CNodeDefList* nodes, const CObsDefList* observations,
                                                 const CAdjDefList* adjustments, CTideSettings* settings) {
    Init(nodes, observations, adjustments, settings);
}

void TideDefinitionConverter::Init(const CNodeDefList* nodes, const CObsDefList* observations,
                                   const CAdjDefList* adjustments, CTideSettings* settings) {
    nodes_ = nodes;
    observations_ = observations;
    adjustments_ = adjustments;
    settings_ = settings;
    // Resetting both flags starts a new stream; the next Convert then overwrites the remembered
    // definition.
    firstCall_ = true;
    unchanged_ = true;
}

void TideDefinitionConverter::ApplyTimeout(CTideStrategyBase& strategy) const {
    const float t = adjustments_->MaxTimeout(kObsTypeTide, true, false);
    // Written as a negation so that NaN is turned away together with zero and negative values.
    if (!(t > 0.0F)) return;  // the strategy keeps its defaults
    if (auto* s = dynamic_cast<CTideStrategyWithSources*>(&strategy)) {
        s->SetTimeout(t);
        s->SetUseTimeout(true);
    } else if (auto* c = dynamic_cast<CTideStrategyComputed*>(&strategy)) {
        c->SetTimeout(t);
        c->SetUseTimeout(true);
    }
}

int TideDefinitionConverter::Convert(const LegacyTideDefinition& definition) {
    if (!nodes_ || !observations_ || !adjustments_ || !settings_) return 0;
    if (firstCall_) {
        first_ = definition;
        firstCall_ = false;
    } else if (unchanged_ && LegacyTideDefinitionDiffers(definition, first_)) {
        // Only Init sets the flag back. With computed definitions A, A, B, A the second call
        // reuses the strategy, while the third and fourth each build one.
        unchanged_ = false;
    }
    const int type = definition.type == 0 ? CTideStrategyDisabled::kType : definition.type;

    CTideStrategyCollection& strategies = settings_->GetStrategies();
    CTideSourceCollection& sources = settings_->GetSources();
    // The search goes by type alone. That is enough for disabled and MWLM, which take nothing else
    // from the definition; other types may share only while the stream is unchanged.
    if (unchanged_ || type == CTideStrategyDisabled::kType || type == CTideStrategyMWLM::kType) {
        if (const CTideStrategyBase* existing = strategies.FindByType(type)) return existing->GetId();
    }
    std::unique_ptr<CTideStrategyBase> strategy = CreateTideStrategy(type);
    if (!strategy) return 0;
    strategy->SetName(GetTideStrategyTypeText(type));

    bool keep = false;
    switch (strategy->GetType()) {
    case CTideStrategyGauge::kType:
    case CTideStrategyClosest::kType:
    case CTideStrategyFile::kType: {
        auto& s = static_cast<CTideStrategyWithSources&>(*strategy);
        s.SetOption1(definition.option1);
        s.SetOption2(definition.option2);
        ApplyTimeout(s);
        if (s.GetType() == CTideStrategyGauge::kType) {
            for (std::int32_t id : definition.sources) {
                const sObsDef* obs = observations_->FindById(id);
                if (TakesObservationSource(obs, sources)) AddObservationSource(*obs, sources, s);
            }
        } else if (s.GetType() == CTideStrategyClosest::kType) {
            // Closest ignores the source slots of the definition and goes through the whole
            // observation list.
            for (const sObsDef& obs : *observations_)
                if (TakesObservationSource(&obs, sources)) AddObservationSource(obs, sources, s);
        } else {
            for (int slot = 0; slot < kLegacyTideSlots; ++slot) {
                // The slot number ties a node id to its path. A node that already has a file
                // source, from an earlier slot or definition, is skipped together with this slot's
                // path.
                const sNodeDef* node = nodes_->FindById(definition.sources[slot]);
                if (!node || sources.FindFileSource(static_cast<std::uint32_t>(node->id)) != nullptr) continue;
                auto source = std::make_unique<CTideSourceFile>();
                source->SetNodeId(static_cast<std::uint32_t>(node->id));
                source->SetFilePath(SlotPath(definition, slot));
                s.AddSource(AddSourceWithUniqueId(sources, std::move(source)));
            }
        }
        // When no source could be taken the strategy is not kept: it is destroyed on return and
        // the caller gets 0.
        keep = s.GetSourceCount() > 0;
        if (keep && s.GetType() == CTideStrategyClosest::kType)
            static_cast<CTideStrategyClosest&>(s).SetOption3(static_cast<std::uint32_t>(definition.option3));
        break;
    }
    case CTideStrategyComputed::kType: {
        auto& c = static_cast<CTideStrategyComputed&>(*strategy);
        c.SetValueA(definition.option1);
        c.SetValueB(definition.option2);
        c.SetValueC(definition.computedValue);
        c.SetValueD(definition.computedInt1);
        ApplyTimeout(c);
        c.SetValueE(definition.computedInt2);
        keep = true;
        break;
    }
    case CTideStrategyDisabled::kType:
    case CTideStrategyMWLM::kType: keep = true; break;
    default: break;
    }
    if (!keep) return 0;
    return AddStrategyWithUniqueId(strategies, std::move(strategy));
}
