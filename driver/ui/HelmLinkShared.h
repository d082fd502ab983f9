// Everything the worker and the main dialog exchange, held by the dialog: the
// four locked records, the virtual-node record, the driver settings the
// settings grid edits and the registry stores, the definition lists the
// settings intake fills, and the display values the output step writes.
//
// The driver settings and display values carry no lock: each is one value
// that one thread writes and the other reads (a relaxed atomic). The two
// texts among them are handed over under a small lock of their own.
//
// The definition lists are filled once by the worker before it posts the
// first-settings timer; the dialog reads them only after that. The
// computation set-ups are the exception: the worker replaces the whole list
// on every settings command, so it and every reader hold SetupLock.
#pragma once

#include "definitions/AdjDefList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObjDefList.h"
#include "definitions/ObsDefList.h"
#include "definitions/SysDefList.h"
#include "definitions/records/DefRecords.h"
#include "driver/ui/RelaxedValue.h"
#include "driver/ui/SharedRecords.h"
#include "platform/mfc/Sync.h"

#include <memory>

class CHelmLinkShared
{
  public:
    CHelmLinkShared();
    virtual ~CHelmLinkShared(); // frees the records of the lists
    CHelmLinkShared(const CHelmLinkShared&) = delete;
    CHelmLinkShared& operator=(const CHelmLinkShared&) = delete;

    // --- Locked records -------------------------------------------------------------
    CSharedSettings Settings;
    CSharedResults Results;
    CAdvancedSettings Advanced;
    CActionSettings Action;

    // --- Driver settings (construction defaults; the registry load replaces them) ---
    sSysDef SysDef; // copied in once, before the first-settings timer
    RelaxedValue<bool> HasSwathData{false};
    RelaxedValue<LONG> ShowTooltips{1};
    RelaxedValue<DWORD> Alignments{2};
    RelaxedValue<bool> FormatFromOperator{true};
    RelaxedValue<LONG> HoldYourHorses{0};
    RelaxedValue<LONG> NodeId{-1}; // -1 the core's node, -2 the set-up's node, 0 none
    RelaxedValue<LONG> AdjId{-1};  // -1 by priority, 0 none
    CVirtual Virtual;
    RelaxedValue<double> TrackOffset{0.0};
    RelaxedValue<double> MaxTurnRate{10.0};
    RelaxedValue<LONG> TurnMode{0};
    RelaxedValue<double> TurnMinRadius{50.0};
    RelaxedValue<double> TurnRunOut{0.0};
    RelaxedValue<double> TurnRunIn{0.0};
    RelaxedValue<LONG> TurnMaxTurnAngle{5};
    RelaxedValue<LONG> TurnStart{1};
    RelaxedValue<LONG> TurnStop{0};
    CCoverageSettings Coverage;
    CLockedText NmeaTalker{"--"};
    RelaxedValue<LONG> XteUnit{1};
    RelaxedValue<LONG> XteResolution{3};
    RelaxedValue<double> XteOffset{0.0};
    RelaxedValue<double> XteScalefactor{1.0};
    RelaxedValue<LONG> HeadingToSteerCorrected{0};
    RelaxedValue<LONG> IncludeRmbRmc{0};

    // --- Definition lists -------------------------------------------------------------
    CObsDefList Observations;
    CNodeDefList Nodes;
    CObjDefList Objects;
    CSysDefList Systems;

    // The computation set-ups; hold SetupLock while using the list.
    CAdjDefList& Setups() { return *m_setups; }
    // Puts the new list in place under SetupLock and hands back the old one,
    // which the caller frees once nothing refers to it any more.
    std::unique_ptr<CAdjDefList> SwapSetups(std::unique_ptr<CAdjDefList> setups);
    CCriticalSection SetupLock;

    // --- Display values -------------------------------------------------------------------
    CLockedText LineName;
    RelaxedValue<double> LineBearing{0.0};
    RelaxedValue<double> VelocityAcross{0.0};
    RelaxedValue<double> VelocityAlong{0.0};
    RelaxedValue<double> TrackBearing{0.0};
    RelaxedValue<double> CrossTrackError{0.0};
    RelaxedValue<double> PredictedDistance{0.0};

  private:
    std::unique_ptr<CAdjDefList> m_setups;
};
