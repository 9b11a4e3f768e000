#pragma once
// The project's tide settings: its strategies followed by its sources.

#include "tides/TideSources.h"
#include "tides/TideStrategies.h"

namespace Orv::Tides {

class CTideSettings {
public:
    CTideStrategyCollection& GetStrategies() { return m_strategies; }
    const CTideStrategyCollection& GetStrategies() const { return m_strategies; }
    CTideSourceCollection& GetSources() { return m_sources; }
    const CTideSourceCollection& GetSources() const { return m_sources; }

private:
    CTideStrategyCollection m_strategies;
    CTideSourceCollection m_sources;
};

}  // namespace Orv::Tides
