// The position step: the selected node's newest result becomes the driver's
// current node result, optionally moved to a virtual node, and the area
// state that starts and stops swath collecting is worked out.
#include "driver/core/DrvOutHelmLink.h"

#include "definitions/AdjDefList.h"
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "geometry/Angles.h"
#include "geometry/Arcs.h"
#include "geometry/SphereGeometry.h"
#include "infrastructure/HLog.h"
#include "platform/imports/UnitLibrary.h"
#include "projection/ChartDatum.h"

#include <cmath>
#include <cstring>

namespace
{

// Acceptance level of the look-up: status 0, 1 or bit 28.
constexpr int kValidResultsOnly = 1;
constexpr double kHistoryWindow = 5.0;   // seconds
constexpr double kRateOfTurnSpan = 10.0; // seconds

// Datum selectors and forms of the chart datum's conversions.
constexpr int kGridForm = 1;
constexpr int kGeographicForm = 0;
constexpr int kSurveyDatum = 0;
constexpr int kWgs84Side = -2;

enum eConversionCause : unsigned {
    CAUSE_NO_DATUM = 1,
    CAUSE_TO_GRID_REFUSED = 2,
    CAUSE_TO_GEOGRAPHIC_REFUSED = 4,
};

// Swath collecting runs only with "Only when Auto Start/Stop Recording" and
// "Vessel to Swath coverage".
constexpr LONG kTurnModeAutoRecording = 2;
constexpr LONG kAreaStart = 1;
constexpr LONG kAreaStop = 2;
constexpr int kIdleValueOffset = 4;

} // namespace

void CDrvOutHelmLink::LogOnce(unsigned cause, const char* text)
{
    if (m_loggedCauses & cause)
        return;
    m_loggedCauses |= cause;
    HLog::Log(HLog::Error, "HelmLink: %s", text);
}

bool CDrvOutHelmLink::ConvertPosition(double position[3], bool toGrid)
{
    if (!m_chartDatum) {
        LogOnce(CAUSE_NO_DATUM, "no chart datum; positions are not converted");
        return false;
    }
    BOOL ok = FALSE;
    if (toGrid)
        m_chartDatum->Transform(position, kGeographicForm, kGridForm, kWgs84Side, kSurveyDatum, FALSE, &ok);
    else
        m_chartDatum->Transform(position, kGridForm, kGeographicForm, kSurveyDatum, kWgs84Side, FALSE, &ok);
    if (!ok) {
        if (toGrid)
            LogOnce(CAUSE_TO_GRID_REFUSED, "the chart datum cannot convert latitude and longitude to the grid");
        else
            LogOnce(CAUSE_TO_GEOGRAPHIC_REFUSED, "the chart datum cannot convert the grid to latitude and longitude");
        return false;
    }
    return true;
}

int CDrvOutHelmLink::ProcessNodePosition(LONG& areaState, double& areaValue)
{
    if (!m_resultBuffer)
        return 0;
    CHelmLinkShared& shared = m_dialog->Shared();

    // The selection: -1 the core's steered node and -2 the set-up's, each by
    // priority; any other node with the chosen computation.
    const LONG selection = shared.NodeId;
    LONG nodeId = selection;
    LONG setupId = -1;
    if (selection == -1) {
        nodeId = static_cast<LONG>(m_resultNodeId);
    } else if (selection == -2) {
        nodeId = static_cast<LONG>(m_settingsNodeId);
    } else {
        setupId = shared.AdjId;
        if (setupId == 0)
            return 0;
    }
    if (nodeId == 0)
        return 0;

    // The look-up reads header and result pairs: the framework's first
    // result buffer holds them, the core's node-result buffer does not.
    CIpcBuffer* results = GetResultBuffer(1);
    if (!results)
        return 0;
    // One hold of the buffer's lock serves the look-up and the history, so
    // that both take the same records of the same cycle.
    sNodeResult record;
    {
        CSingleLock setupLock(&shared.SetupLock, TRUE);
        if (!results->Lock())
            return 0;
        const CAdjustDef* setup =
            shared.Setups().FindComputation(*results, setupId, nodeId, nullptr, &record, kValidResultsOnly);
        if (setup)
            record.SetField<DWORD>(NodeResultField::ComputationId, static_cast<DWORD>(setup->GetDef().nId));
        if (!setup || !IsResultValid(record.nStatus)) {
            results->Unlock();
            return 0;
        }

        double predicted = 0.0;
        ApplyVirtualNode(shared.Virtual, record, predicted);
        shared.PredictedDistance = predicted;

        if (std::memcmp(&record, &m_resultRecord, sizeof record) == 0) {
            results->Unlock();
            return 0;
        }
        m_resultRecord = record;
        m_history.UpdateLocked(*results, kHistoryWindow);
        results->Unlock();
    }

    if (shared.TurnMode == kTurnModeAutoRecording && shared.TurnStart == kTurnStartSwathCoverage) {
        if (IsRecording()) {
            m_idleCount = 0;
            areaState = kAreaStart;
            areaValue = m_activeCount++;
        } else if (CDrvBase::IsPaused()) {
            areaState = kAreaStart;
            areaValue = m_activeCount;
        } else if (!m_liveCoverage.IsPaused()) {
            areaState = kAreaStop;
            m_activeCount = 0;
            areaValue = m_idleCount++ + kIdleValueOffset;
        }
    }
    {
        CSingleLock lock(&shared.Results, TRUE);
        shared.Results.AreaState = areaState;
        shared.Results.AreaDistance = areaValue;
    }
    m_stateHistory.push_back(static_cast<int>(areaState));
    return 1;
}

void CDrvOutHelmLink::ApplyVirtualNode(const CVirtual& settings, sNodeResult& record, double& predictedDistance)
{
    predictedDistance = 0.0;
    const double convergence = record.GetField<float>(NodeResultField::Convergence);
    const double course = record.GetField<float>(NodeResultField::Course);
    const double heading = record.GetField<float>(NodeResultField::Heading);
    // Without a heading the true course over ground stands in for it, as
    // the steering values and the turning track take it.
    const double trueCourse = NormalizeAngle360(course + convergence);
    const double trueHeading = heading == kNoHeading ? trueCourse : heading;

    const LONG mode = settings.Mode;
    if (mode == 1) {
        const LONG length = settings.BaselineLength;
        if (length == 0)
            return;
        const double direction =
            settings.BaselineDirection == 1 ? NormalizeAngle360(trueHeading - convergence) : course;
        record.SetField<double>(NodeResultField::Easting, record.GetField<double>(NodeResultField::Easting) +
                                                              length * std::sin(direction * kDegToRad));
        record.SetField<double>(NodeResultField::Northing, record.GetField<double>(NodeResultField::Northing) +
                                                               length * std::cos(direction * kDegToRad));
        return;
    }
    if (mode != 2 || settings.PredictionTime <= 0)
        return;

    double time = 0.0;
    if (!CNodeResultHistory::TimeOf(record.GetField<SYSTEMTIME>(NodeResultField::Time), time))
        time = 0.0;
    const double rate = m_history.ComputeRateOfTurn(
        static_cast<LONG>(record.GetField<DWORD>(NodeResultField::ComputationId)), static_cast<LONG>(record.nId),
        time, kRateOfTurnSpan);
    double latitude = 0.0, longitude = 0.0, newHeading = 0.0, centreLatitude = 0.0, centreLongitude = 0.0;
    PredictPosition(settings.PredictionTime, record.GetField<double>(NodeResultField::Latitude),
                    record.GetField<double>(NodeResultField::Longitude), trueHeading, trueCourse,
                    UnitsToKnots(record.GetField<float>(NodeResultField::Speed)), rate * 60.0, &latitude,
                    &longitude, &newHeading, &centreLatitude, &centreLongitude);

    // A refused conversion would leave degrees where the grid belongs: the
    // record then stays as measured, unpredicted.
    double position[3] = {latitude, longitude, record.GetField<double>(NodeResultField::Height)};
    if (!ConvertPosition(position, true))
        return;
    const double easting = record.GetField<double>(NodeResultField::Easting);
    const double northing = record.GetField<double>(NodeResultField::Northing);
    predictedDistance = ArcLength(easting, northing, position[0], position[1], 0.0);
    record.SetField<double>(NodeResultField::Easting, position[0]);
    record.SetField<double>(NodeResultField::Northing, position[1]);
    record.SetField<float>(NodeResultField::Course, static_cast<float>(NormalizeAngle360(newHeading - convergence)));
    record.SetField<float>(NodeResultField::Heading, static_cast<float>(newHeading));
}
