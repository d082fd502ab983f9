// CTideSelection: turns the inline tide definitions of older object records
// into tide strategies of the project's tide settings, with the sources they
// need. One selection serves one pass over the object records of one list:
// while every record carries the same definition as the first, the objects
// share the first strategy of that type; once two differ, each later record
// gets a strategy of its own, except disabled and mean-water-level-model
// definitions, which always share the first strategy of their type.
//
// A gauge, file or closest definition that brings no new source yields no
// strategy at all (strategy id 0), and leaves nothing behind: a source is
// only ever created together with its link to the new strategy.
#pragma once

#include "definitions/tides.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CAdjDefList;
class CNodeDefList;
class CObsDefList;

// The inline tide definition of one object, as the object list's readers
// hand it over: 1088 bytes, little-endian.
struct sTideDefinition {
    static constexpr int kStations = 4;
    static constexpr int kPathLength = 261;

    LONG nType; // tide strategy type code; 0 means disabled
    LONG nOption;
    float fValue;
    LONG nClosestOption;
    DWORD dwStationIds[kStations];        // observation ids (gauge) or node ids (file)
    char szPaths[kStations][kPathLength]; // one tide file per station, NUL-terminated
    float fComputedValue;
    LONG nComputedOption;
    LONG nComputedOption3;

    // The values a reader presets before it reads: type and option -1, the
    // rest zero.
    sTideDefinition();
};

static_assert(std::is_trivially_copyable_v<sTideDefinition> && std::is_standard_layout_v<sTideDefinition>);
static_assert(sizeof(sTideDefinition) == 1088);
static_assert(offsetof(sTideDefinition, nOption) == 4);
static_assert(offsetof(sTideDefinition, fValue) == 8);
static_assert(offsetof(sTideDefinition, nClosestOption) == 12);
static_assert(offsetof(sTideDefinition, dwStationIds) == 16);
static_assert(offsetof(sTideDefinition, szPaths) == 32);
static_assert(offsetof(sTideDefinition, fComputedValue) == 1076);
static_assert(offsetof(sTideDefinition, nComputedOption) == 1080);
static_assert(offsetof(sTideDefinition, nComputedOption3) == 1084);

// The observation type of tide observations.
inline constexpr LONG kObsTypeTide = 59;

class CTideSelection
{
  public:
    // The computation set-ups give the time limit of tide observations.
    // Every argument is required: with any of them null no strategy is ever
    // selected.
    CTideSelection(CNodeDefList* nodes, CObsDefList* observations, const CAdjDefList* setups,
                   Hvl::Tides::CTideSettings* tides);

    // The id of the strategy for one object record, 0 for none. Called once
    // per record, in list order.
    uint32_t SelectTideStrategy(const sTideDefinition& definition);

    // Fill the strategy from the definition, creating the sources it needs;
    // true when the strategy has at least one source id afterwards.
    bool FillGaugeStrategy(const sTideDefinition& definition, Hvl::Tides::CTideStrategyGauge* strategy);
    bool FillFileStrategy(const sTideDefinition& definition, Hvl::Tides::CTideStrategyFile* strategy);
    bool FillClosestStrategy(const sTideDefinition& definition, Hvl::Tides::CTideStrategyClosest* strategy);
    // False only for a null strategy.
    bool FillComputedStrategy(const sTideDefinition& definition, Hvl::Tides::CTideStrategyComputed* strategy);

    // The time limit of tide observations over all set-ups, seconds: 0 as
    // soon as one set-up has a tide entry without a positive limit,
    // otherwise the largest limit; the catalogue's default for the type
    // where no set-up (or no entry) says otherwise.
    float GetTideTimeLimit() const;

    // Whether every definition seen so far equals the first.
    bool AllIdentical() const { return m_allIdentical; }

  private:
    template <class TStrategy> void ApplyTimeLimit(TStrategy& strategy) const;
    void Remember(const sTideDefinition& definition);

    CNodeDefList* m_nodes;
    CObsDefList* m_observations;
    const CAdjDefList* m_setups;
    Hvl::Tides::CTideSettings* m_tides;
    bool m_firstRecord = true;
    bool m_allIdentical = true;
    sTideDefinition m_first;
};

// Whether two definitions agree in every field the selection compares:
// paths up to their terminator (and never past the field), reals by ==.
bool TideDefinitionsEqual(const sTideDefinition& a, const sTideDefinition& b);

