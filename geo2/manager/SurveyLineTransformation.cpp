#include "geo2/manager/SurveyLineTransformation.h"

#include "dtm/SurveyLineProject.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/wkt/object_builder.h"
#include "geometry/Angles.h"
#include "geometry/Arcs.h"
#include "geometry/Section.h"
#include "geometry/SurveyLine.h"
#include "infrastructure/ProjectSettings.h"
#include "projection/ChartDatum.h"

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Flag bits of a survey line as the KP recomputation reads them.
constexpr uint32_t kReversed = 0x0002;
constexpr uint32_t kKpRising = 0x0004;
constexpr uint32_t kKpFromGrid = 0x1000;
constexpr uint32_t kKpFixed = 0x2000;
constexpr uint32_t kKpFromTransformed = 0x4000;

sHelperPoint Flat(double x, double y) { return sHelperPoint{x, y, 0.0}; }

bool IsPointLine(const CSurveyLine* line) { return line->line_type == CSurveyLine::eLinePoint; }

} // namespace

// --- ChartDatumTransformationHelper -----------------------------------------------------

bool ChartDatumTransformationHelper::IsValid() const { return m_pChartDatum && m_pChartDatum->IsBuilt(); }

std::pair<double, double> ChartDatumTransformationHelper::DistanceAndAzimuth(const sHelperPoint& a,
                                                                             const sHelperPoint& b)
{
    if (!IsValid())
        return {0.0, 0.0};
    double distance = 0.0;
    double azimuth = 0.0;
    m_pChartDatum->GetDistanceAndAzimuth(a.x, a.y, 0.0, b.x, b.y, 0.0, distance, azimuth, 0, FALSE);
    return {distance, azimuth};
}

double ChartDatumTransformationHelper::GridConvergence(const sHelperPoint& p)
{
    if (!IsValid())
        return 0.0;
    const double position[3] = {p.x, p.y, 0.0};
    return m_pChartDatum->GetConvergenceAt(position, 1, 0, FALSE);
}

sHelperPoint ChartDatumTransformationHelper::TransformPoint(const sHelperPoint& p)
{
    if (!IsValid())
        return {};
    // Latitude, longitude, height on the WGS 84 side to the grid of datum 0.
    double position[3] = {p.y, p.x, p.z};
    m_pChartDatum->Transform(position, 0, 1, -2, 0, FALSE);
    return sHelperPoint{position[0], position[1], position[2]};
}

// --- Geo2TransformationHelper -----------------------------------------------------------

Geo2TransformationHelper::Geo2TransformationHelper() = default;
Geo2TransformationHelper::~Geo2TransformationHelper() = default;

bool Geo2TransformationHelper::BuildTransform(const std::string& wkt)
{
    m_pGridToGeographic.reset();
    m_pWgs84ToGrid.reset();
    Hvl::geo2::transform_manager managers;
    Hvl::geo2::wkt::object_builder builder;
    if (!builder.try_build_coordinate_manager_from_text(wkt, managers, true))
        return false;
    auto gridToGeographic = std::make_unique<Hvl::geo2::coordinate_transform>();
    gridToGeographic->set_manager(managers);
    gridToGeographic->set_grid_to_geographic();
    // Positions handed to TransformPoint are WGS 84: through the manager's
    // WGS 84 datum into the current grid, a conversion of its own.
    auto wgs84ToGrid = std::make_unique<Hvl::geo2::coordinate_transform>();
    wgs84ToGrid->set_manager(managers);
    if (wgs84ToGrid->set_wgs84_to_current())
        m_pWgs84ToGrid = std::move(wgs84ToGrid);
    m_pGridToGeographic = std::move(gridToGeographic);
    return IsValid();
}

bool Geo2TransformationHelper::IsValid() const { return m_pGridToGeographic && m_pGridToGeographic->is_valid(); }

std::pair<double, double> Geo2TransformationHelper::DistanceAndAzimuth(const sHelperPoint& a, const sHelperPoint& b)
{
    if (!IsValid() || !m_pGridToGeographic->working_manager())
        return {0.0, 0.0};
    const auto result = m_pGridToGeographic->working_manager()->geodesic_inverse(
        Hvl::geo2::vertex3(a.x, a.y, 0.0), Hvl::geo2::vertex3(b.x, b.y, 0.0), m_pGridToGeographic->source_kind());
    // A position that could not be converted measures nothing: the callers
    // then fall back to grid values instead of carrying NaN into KP.
    if (std::isnan(result.first) || std::isnan(result.second))
        return {0.0, 0.0};
    return {result.first, result.second * kDegreesPerRadian};
}

double Geo2TransformationHelper::GridConvergence(const sHelperPoint& p)
{
    if (!IsValid() || !m_pGridToGeographic->working_manager())
        return 0.0;
    const Hvl::geo2::vertex3 geographic = m_pGridToGeographic->forward(Hvl::geo2::vertex3(p.x, p.y, 0.0));
    if (!m_pGridToGeographic->last_succeeded())
        return 0.0;
    const double convergence = m_pGridToGeographic->working_manager()->grid_convergence(
        Hvl::geo2::vertex3(geographic.x / kDegreesPerRadian, geographic.y / kDegreesPerRadian, 0.0));
    return std::isnan(convergence) ? 0.0 : convergence * kDegreesPerRadian;
}

sHelperPoint Geo2TransformationHelper::TransformPoint(const sHelperPoint& p)
{
    if (!IsValid() || !m_pWgs84ToGrid)
        return {};
    const Hvl::geo2::vertex3 grid = m_pWgs84ToGrid->forward(Hvl::geo2::vertex3(p.x, p.y, p.z));
    return sHelperPoint{grid.x, grid.y, grid.z};
}

// --- CSurveyLineTransformation: set-up ---------------------------------------------------

CSurveyLineTransformation::CSurveyLineTransformation() = default;

CSurveyLineTransformation::CSurveyLineTransformation(CChartDatum* chartDatum, CProjectSettings* settings)
{
    SetChartDatumHelper(chartDatum, settings);
}

CSurveyLineTransformation::~CSurveyLineTransformation()
{
    ReleaseSettings();
    m_pHelper.reset();
}

void CSurveyLineTransformation::ReleaseSettings()
{
    if (m_bOwnsSettings)
        delete m_pSettings;
    m_pSettings = nullptr;
    m_bOwnsSettings = false;
}

void CSurveyLineTransformation::TakeSettings(CProjectSettings* settings)
{
    if (settings) {
        if (settings == m_pSettings)
            return;
        ReleaseSettings();
        m_pSettings = settings;
        return;
    }
    EnsureSettings();
}

bool CSurveyLineTransformation::EnsureSettings()
{
    if (m_pSettings)
        return true;
    // The watching form of the current project (the driver dialog's), so
    // that a reload announced by another process is what SettingChanged
    // compares against.
    auto settings = std::make_unique<CProjectSettings>(TRUE, 0);
    settings->LoadSettingsFile();
    m_pSettings = settings.release();
    m_bOwnsSettings = true;
    return true;
}

bool CSurveyLineTransformation::SetChartDatumHelper(CChartDatum* chartDatum, CProjectSettings* settings)
{
    m_pHelper = std::make_unique<ChartDatumTransformationHelper>(chartDatum);
    TakeSettings(settings);
    return m_pHelper->IsValid();
}

bool CSurveyLineTransformation::SetGeo2Helper(const std::string& wkt, CProjectSettings* settings)
{
    auto helper = std::make_unique<Geo2TransformationHelper>();
    helper->BuildTransform(wkt);
    m_pHelper = std::move(helper);
    TakeSettings(settings);
    return m_pHelper->IsValid();
}

bool CSurveyLineTransformation::HasValidHelper() const { return m_pHelper && m_pHelper->IsValid(); }

// --- Settings ------------------------------------------------------------------------

bool CSurveyLineTransformation::ReadReferences(int& distance, int& bearing)
{
    if (!EnsureSettings())
        return false;
    distance = static_cast<int>(m_pSettings->GetDistanceReference());
    bearing = static_cast<int>(m_pSettings->GetBearingReference());
    return true;
}

bool CSurveyLineTransformation::ReadReference(bool distance, bool take, int& value, bool& changed)
{
    int distanceReference = 0, bearingReference = 0;
    if (!ReadReferences(distanceReference, bearingReference))
        return false;
    int& cache = distance ? m_nCachedDistanceMode : m_nCachedBearingMode;
    value = distance ? distanceReference : bearingReference;
    changed = value != cache;
    if (take)
        cache = value;
    return true;
}

bool CSurveyLineTransformation::SettingChanged(bool take)
{
    int value = 0;
    bool changed = false;
    return ReadReference(true, take, value, changed) && changed;
}

bool CSurveyLineTransformation::BearingSettingChanged(bool take)
{
    int value = 0;
    bool changed = false;
    return ReadReference(false, take, value, changed) && changed;
}

bool CSurveyLineTransformation::UsesTransformedDistances(bool take)
{
    int value = 0;
    bool changed = false;
    return ReadReference(true, take, value, changed) && value == 0;
}

bool CSurveyLineTransformation::UsesTransformedBearings(bool take)
{
    int value = 0;
    bool changed = false;
    return ReadReference(false, take, value, changed) && value == 0;
}

// --- KP ------------------------------------------------------------------------------

bool CSurveyLineTransformation::RecomputeLineKp(CSurveyLine* line, bool force)
{
    if (!line || !EnsureSettings() || !HasValidHelper())
        return false;
    int distance = 0, bearing = 0;
    if (!ReadReferences(distance, bearing))
        return false;
    m_nCachedDistanceMode = distance;
    m_nCachedBearingMode = bearing;
    return ComputeKp(line, distance, force);
}

bool CSurveyLineTransformation::RecomputeProjectLineKp(CTMProjectFile* project, int n, bool force)
{
    CSurveyLine line;
    if (!ReadSurveyLineFromProject(project, n, &line) || !RecomputeLineKp(&line, force))
        return false;
    return WriteLineKpToProject(&line, project, n);
}

bool CSurveyLineTransformation::RecomputeRecordsKp(TMSegment* records, int count, bool force)
{
    CSurveyLine line;
    if (!SurveyLineFromRecords(records, count, &line) || !RecomputeLineKp(&line, force))
        return false;
    return SurveyLineToRecords(&line, records, count);
}

bool CSurveyLineTransformation::ComputeKp(CSurveyLine* line, int reference, bool force)
{
    if (!line || IsPointLine(line) || line->HasLineFlags(kKpFixed))
        return false;
    if (reference == 0) {
        if (!force && line->HasLineFlags(kKpFromTransformed))
            return false;
    } else if (reference == 1) {
        if (!force && line->HasLineFlags(kKpFromGrid))
            return false;
    } else {
        return false;
    }

    const int32_t count = line->GetSectionCount();
    const int32_t active = line->GetActiveSection();
    const bool rising = line->HasLineFlags(kKpRising);
    // Each section in turn through the active-section selector; the line's
    // active section is given back afterwards.
    auto sectionAt = [line](int32_t i) {
        line->SetActiveSection(i);
        return line->GetSection(CSurveyLine::eSelActive);
    };
    auto lengthOf = [this, reference](const CSection* s) {
        return reference == 0 ? TransformedSectionLength(s) : s->GetLength();
    };
    if (count > 0) {
        if (!line->HasLineFlags(kReversed)) {
            double kp = line->GetSections().front().GetStartKp();
            for (int32_t i = 0; i < count; ++i) {
                CSection* s = sectionAt(i);
                const double length = lengthOf(s);
                const double end = rising ? kp + length : kp - length;
                s->SetKps(kp, end);
                kp = end;
            }
        } else {
            double kp = line->GetSections().back().GetEndKp();
            for (int32_t i = count - 1; i >= 0; --i) {
                CSection* s = sectionAt(i);
                const double length = lengthOf(s);
                const double start = rising ? kp - length : kp + length;
                s->SetKps(start, kp);
                kp = start;
            }
        }
        line->SetActiveSection(active);
    }
    line->SetLineFlags(kKpFromTransformed, reference == 0);
    line->SetLineFlags(kKpFromGrid, reference == 1);
    return true;
}

// --- Lengths -------------------------------------------------------------------------

double CSurveyLineTransformation::LineLength(CSurveyLine* line, int selector)
{
    if (UsesTransformedDistances(false))
        return TransformedLineLength(line, selector);
    return GridLineLength(line, selector);
}

double CSurveyLineTransformation::SectionLengthAt(CSurveyLine* line, double x, double y)
{
    if (!line)
        return 0.0;
    line->FindSection(x, y);
    return LineLength(line, CSurveyLine::eSelActive);
}

double CSurveyLineTransformation::GridLineLength(const CSurveyLine* line, int selector) const
{
    if (!line || IsPointLine(line))
        return 0.0;
    return selector == CSurveyLine::eSelLine ? line->GetTotalLength() : line->GetLength(selector);
}

double CSurveyLineTransformation::TransformedLineLength(const CSurveyLine* line, int selector)
{
    if (!line || IsPointLine(line))
        return 0.0;
    if (selector == CSurveyLine::eSelLine) {
        double total = 0.0;
        for (const CSection& s : line->GetSections())
            total += TransformedSectionLength(&s);
        return total;
    }
    const CSection* s = line->GetSection(selector);
    return s ? TransformedSectionLength(s) : 0.0;
}

double CSurveyLineTransformation::TransformedSectionLength(const CSection* section)
{
    if (!m_pHelper || !section || section->GetLength() == 0.0)
        return 0.0;
    const sSectionPoint& a = section->GetStart();
    const sSectionPoint& b = section->GetEnd();
    const double d = m_pHelper->DistanceAndAzimuth(Flat(a.x, a.y), Flat(b.x, b.y)).first;
    if (d == 0.0)
        return section->GetLength();
    return section->IsArc() ? d * section->GetGeometry().arcRatio : d;
}

double CSurveyLineTransformation::GridSectionLength(const CSection* section) const
{
    return section ? section->GetLength() : 0.0;
}

double CSurveyLineTransformation::TransformedRecordLength(const TMSegment& r)
{
    if (!m_pHelper || (r.x1 == r.x2 && r.y1 == r.y2))
        return 0.0;
    const double g = GridRecordLength(r);
    const double d = m_pHelper->DistanceAndAzimuth(Flat(r.x1, r.y1), Flat(r.x2, r.y2)).first;
    if (d == 0.0)
        return g;
    if (r.radius == 0.0)
        return d;
    return g * d / std::hypot(r.x2 - r.x1, r.y2 - r.y1);
}

double CSurveyLineTransformation::GridRecordLength(const TMSegment& r) const
{
    if (r.x1 == r.x2 && r.y1 == r.y2)
        return 0.0;
    return ArcLength3DFromDelta(r.x2 - r.x1, r.y2 - r.y1, 0.0, r.radius);
}

// --- Bearings ------------------------------------------------------------------------

double CSurveyLineTransformation::LineBearing(CSurveyLine* line, int selector)
{
    if (UsesTransformedBearings(false))
        return TransformedLineBearing(line, selector);
    return GridLineBearing(line, selector);
}

double CSurveyLineTransformation::SectionBearingAt(CSurveyLine* line, double x, double y)
{
    if (!line)
        return 0.0;
    line->FindSection(x, y);
    if (UsesTransformedBearings(false))
        return TransformedLineBearing(line, CSurveyLine::eSelActive);
    return IsPointLine(line) ? 0.0 : line->GetSectionStartBearing(CSurveyLine::eSelActive);
}

double CSurveyLineTransformation::GridLineBearing(const CSurveyLine* line, int selector) const
{
    if (!line || IsPointLine(line))
        return 0.0;
    return selector == CSurveyLine::eSelLine ? line->GetOverallBearing() : line->GetSectionStartBearing(selector);
}

double CSurveyLineTransformation::TransformedLineBearing(const CSurveyLine* line, int selector)
{
    if (!line || !m_pHelper || IsPointLine(line))
        return 0.0;
    if (selector != CSurveyLine::eSelLine) {
        const CSection* s = line->GetSection(selector);
        return s ? TransformedSectionBearing(s) : 0.0;
    }
    const CSection* first = line->GetSection(CSurveyLine::eSelFirst);
    const CSection* last = line->GetSection(CSurveyLine::eSelLast);
    if (!first || !last)
        return 0.0;
    const sSectionPoint& a = first->GetStart();
    const sSectionPoint& b = last->GetEnd();
    if (std::hypot(b.x - a.x, b.y - a.y) > 0.0) {
        const auto da = m_pHelper->DistanceAndAzimuth(Flat(a.x, a.y), Flat(b.x, b.y));
        if (da.first != 0.0)
            return da.second;
    }
    return NormalizeAngle360(GridLineBearing(line, CSurveyLine::eSelLine) + m_pHelper->GridConvergence(Flat(a.x, a.y)));
}

double CSurveyLineTransformation::TransformedSectionBearing(const CSection* section)
{
    if (!m_pHelper || !section || section->GetLength() == 0.0)
        return 0.0;
    const sSectionPoint& a = section->GetStart();
    const sSectionPoint& b = section->GetEnd();
    const auto da = m_pHelper->DistanceAndAzimuth(Flat(a.x, a.y), Flat(b.x, b.y));
    const sSectionGeometry& g = section->GetGeometry();
    if (da.first == 0.0)
        return NormalizeAngle360(g.startBearing + m_pHelper->GridConvergence(Flat(a.x, a.y)));
    if (section->IsArc())
        return NormalizeAngle360(da.second + (TangentBearingFromDelta(g.dx, g.dy, g.radius, true) - g.chordBearing));
    return da.second;
}

double CSurveyLineTransformation::GridSectionBearingAtQuery(const CSection* section) const
{
    if (!section)
        return 0.0;
    const sPointAgainstSection& q = section->GetPointResult();
    if (section->IsArc() && (q.x != 0.0 || q.y != 0.0 || q.z != 0.0))
        return q.sectionBearing;
    return section->GetGeometry().chordBearing;
}

double CSurveyLineTransformation::TransformedRecordBearing(const TMSegment& r)
{
    if (!m_pHelper || (r.x1 == r.x2 && r.y1 == r.y2))
        return 0.0;
    const double dx = r.x2 - r.x1;
    const double dy = r.y2 - r.y1;
    const auto da = m_pHelper->DistanceAndAzimuth(Flat(r.x1, r.y1), Flat(r.x2, r.y2));
    const double tangent = TangentBearingFromDelta(dx, dy, r.radius, true);
    if (da.first == 0.0)
        return NormalizeAngle360(tangent + m_pHelper->GridConvergence(Flat(r.x1, r.y1)));
    if (r.radius != 0.0)
        return NormalizeAngle360(da.second + (tangent - BearingFromDelta(dx, dy)));
    return da.second;
}

double CSurveyLineTransformation::GridRecordBearing(const TMSegment& r) const
{
    if (r.x1 == r.x2 && r.y1 == r.y2)
        return 0.0;
    return BearingFromDelta(r.x2 - r.x1, r.y2 - r.y1);
}

// --- Positions -----------------------------------------------------------------------

void CSurveyLineTransformation::TransformPoint(double& x, double& y, double& z)
{
    if (!HasValidHelper())
        return;
    const sHelperPoint p = m_pHelper->TransformPoint(sHelperPoint{x, y, z});
    x = p.x;
    y = p.y;
    z = p.z;
}

bool CSurveyLineTransformation::TransformLineToGeographic(CSurveyLine*, double, double)
{
    (void)HasValidHelper();
    return false;
}

bool CSurveyLineTransformation::TransformLineToGrid(CSurveyLine*, double, double)
{
    (void)HasValidHelper();
    return false;
}

bool CSurveyLineTransformation::TransformLineBetween(CSurveyLine*, double, double, double, double)
{
    (void)HasValidHelper();
    return false;
}

bool CSurveyLineTransformation::TransformLineAround(CSurveyLine*, double, double, double, double)
{
    (void)HasValidHelper();
    return false;
}
