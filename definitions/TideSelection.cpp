#include "definitions/TideSelection.h"

#include "definitions/AdjDef.h"
#include "definitions/AdjDefList.h"
#include "definitions/DefPredicates.h"
#include "definitions/DefTypes.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObsDefList.h"
#include "definitions/records/DefRecords.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace Hvl::Tides;

sTideDefinition::sTideDefinition()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    nType = -1;
    nOption = -1;
}

namespace
{

// A path of the definition as text: up to its terminator, never past its
// field (a definition read from a file may carry none).
std::string PathText(const sTideDefinition& d, int i)
{
    const char* field = d.szPaths[i];
    return std::string(field, strnlen(field, sTideDefinition::kPathLength));
}

// A tide observation a source may be made for: pairs (negative link) are
// left out.
bool IsTideStation(const sObsDef* observation)
{
    return ObsIsTide(observation) && observation->nLink >= 0;
}

} // namespace

bool TideDefinitionsEqual(const sTideDefinition& a, const sTideDefinition& b)
{
    if (a.nType != b.nType || a.nOption != b.nOption || !(a.fValue == b.fValue) ||
        a.nClosestOption != b.nClosestOption)
        return false;
    for (int i = 0; i < sTideDefinition::kStations; ++i)
        if (a.dwStationIds[i] != b.dwStationIds[i] || PathText(a, i) != PathText(b, i))
            return false;
    return a.fComputedValue == b.fComputedValue && a.nComputedOption == b.nComputedOption &&
           a.nComputedOption3 == b.nComputedOption3;
}

// Built without the suite's resource library: fixed names.
CTideSelection::CTideSelection(CNodeDefList* nodes, CObsDefList* observations, const CAdjDefList* setups,
                               CTideSettings* tides)
    : m_nodes(nodes), m_observations(observations), m_setups(setups), m_tides(tides)
{
}

float CTideSelection::GetTideTimeLimit() const
{
    // Every tide entry of every set-up, used or not: one without a positive
    // limit makes the answer 0.
    if (!m_setups)
        return GetObsTypeDefaultB(kObsTypeTide);
    return m_setups->GetMaxTimeLimit(kObsTypeTide, TRUE, FALSE);
}

template <class TStrategy> void CTideSelection::ApplyTimeLimit(TStrategy& strategy) const
{
    const float limit = GetTideTimeLimit();
    if (limit > 0.0f) {
        strategy.SetTimeout(limit);
        strategy.SetTimeoutEnabled(true);
    }
}

void CTideSelection::Remember(const sTideDefinition& definition)
{
    if (m_firstRecord) {
        m_first = definition;
        m_firstRecord = false;
    } else if (m_allIdentical && !TideDefinitionsEqual(definition, m_first)) {
        m_allIdentical = false;
    }
}

uint32_t CTideSelection::SelectTideStrategy(const sTideDefinition& definition)
{
    if (!m_nodes || !m_observations || !m_setups || !m_tides)
        return 0;
    Remember(definition);

    const int type = definition.nType == 0 ? CTideStrategyDisabled::type_code : definition.nType;
    if (m_allIdentical || type == CTideStrategyDisabled::type_code || type == CTideStrategyMWLM::type_code)
        if (const CTideStrategyBase* existing = m_tides->FindStrategyByType(type))
            return existing->GetId();

    std::unique_ptr<CTideStrategyBase> strategy = CreateTideStrategy(type);
    if (!strategy)
        return 0;
    strategy->SetName(GetTideStrategyText(type).GetString());

    bool add = false;
    switch (type) {
    case CTideStrategyDisabled::type_code:
    case CTideStrategyMWLM::type_code:
        add = true;
        break;
    case CTideStrategyGauge::type_code:
        add = FillGaugeStrategy(definition, static_cast<CTideStrategyGauge*>(strategy.get()));
        break;
    case CTideStrategyFile::type_code:
        add = FillFileStrategy(definition, static_cast<CTideStrategyFile*>(strategy.get()));
        break;
    case CTideStrategyClosest::type_code:
        add = FillClosestStrategy(definition, static_cast<CTideStrategyClosest*>(strategy.get()));
        break;
    case CTideStrategyComputed::type_code:
        FillComputedStrategy(definition, static_cast<CTideStrategyComputed*>(strategy.get()));
        add = true;
        break;
    default:
        break;
    }
    return add ? m_tides->AddStrategy(std::move(strategy)) : 0;
}

bool CTideSelection::FillGaugeStrategy(const sTideDefinition& definition, CTideStrategyGauge* strategy)
{
    if (!strategy)
        return false;
    strategy->SetOption(definition.nOption);
    strategy->SetValue(definition.fValue);
    ApplyTimeLimit(*strategy);
    if (!m_observations || !m_tides)
        return strategy->GetSourceCount() > 0;
    for (DWORD stationId : definition.dwStationIds) {
        const sObsDef* observation = m_observations->FindById(static_cast<LONG>(stationId));
        if (!IsTideStation(observation))
            continue;
        const auto observationId = static_cast<uint32_t>(observation->nId);
        if (m_tides->FindObservationSource(observationId))
            continue;
        std::unique_ptr<CTideSourceBase> source = CreateTideSourceObservation();
        static_cast<CTideSourceObservation&>(*source).SetObservationId(observationId);
        strategy->AddSourceId(m_tides->AddSource(std::move(source)));
    }
    return strategy->GetSourceCount() > 0;
}

bool CTideSelection::FillFileStrategy(const sTideDefinition& definition, CTideStrategyFile* strategy)
{
    if (!strategy)
        return false;
    strategy->SetOption(definition.nOption);
    strategy->SetValue(definition.fValue);
    ApplyTimeLimit(*strategy);
    if (!m_nodes || !m_tides)
        return strategy->GetSourceCount() > 0;
    for (int i = 0; i < sTideDefinition::kStations; ++i) {
        const sNodeDef* node = m_nodes->FindById(static_cast<LONG>(definition.dwStationIds[i]));
        if (!node)
            continue;
        const auto nodeId = static_cast<uint32_t>(node->nId);
        if (m_tides->FindFileSource(nodeId))
            continue;
        auto source = std::make_unique<CTideSourceFile>();
        source->SetNodeId(nodeId);
        source->SetFilePath(PathText(definition, i));
        strategy->AddSourceId(m_tides->AddSource(std::move(source)));
    }
    return strategy->GetSourceCount() > 0;
}

bool CTideSelection::FillClosestStrategy(const sTideDefinition& definition, CTideStrategyClosest* strategy)
{
    if (!strategy)
        return false;
    strategy->SetOption(definition.nOption);
    strategy->SetValue(definition.fValue);
    ApplyTimeLimit(*strategy);
    if (m_observations && m_tides) {
        for (POSITION pos = m_observations->GetHeadPosition(); pos;) {
            const sObsDef* observation = m_observations->GetNextRecord(pos);
            if (!IsTideStation(observation))
                continue;
            const auto observationId = static_cast<uint32_t>(observation->nId);
            if (m_tides->FindObservationSource(observationId))
                continue;
            std::unique_ptr<CTideSourceBase> source = CreateTideSourceObservation();
            static_cast<CTideSourceObservation&>(*source).SetObservationId(observationId);
            strategy->AddSourceId(m_tides->AddSource(std::move(source)));
        }
    }
    if (strategy->GetSourceCount() == 0)
        return false;
    strategy->SetOption2(static_cast<uint32_t>(definition.nClosestOption));
    return true;
}

bool CTideSelection::FillComputedStrategy(const sTideDefinition& definition, CTideStrategyComputed* strategy)
{
    if (!strategy)
        return false;
    strategy->SetOption(definition.nOption);
    strategy->SetValue(definition.fValue);
    strategy->SetOption2(definition.nComputedOption);
    strategy->SetValue2(definition.fComputedValue);
    ApplyTimeLimit(*strategy);
    strategy->SetOption3(definition.nComputedOption3);
    return true;
}
