// CSurveyLineTransformation: survey lines measured on the earth instead of on
// the grid. It recomputes the KP of every section from lengths measured
// through a transformation helper, gives section lengths and bearings on the
// grid or through the helper as the project settings ask (distance and
// bearing references of CProjectSettings), and brings WGS 84 positions into
// the project's grid.
//
// Two helpers: ChartDatumTransformationHelper over the older chart-datum
// object and Geo2TransformationHelper over a coordinate transform built from
// the project's WKT. Units: grid positions in the grid's unit, geographic
// positions in degrees, lengths in metres, angles in degrees, KP in metres
// inside survey lines and kilometres in segment records.
//
// Not synchronised: one thread at a time (the survey session's).
#pragma once

#include "corelink/SessionLineTransformation.h"
#include "geometry/TMSegment.h"

#include <memory>
#include <string>
#include <utility>

class CChartDatum;
class CProjectSettings;
class CSection;
class CSurveyLine;

namespace Hvl::geo2 {
class coordinate_transform;
}

// Positions are (x, y, z); the helpers set z of grid positions to 0.
struct sHelperPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class ITransformationHelper {
public:
    virtual ~ITransformationHelper() = default;
    virtual bool IsValid() const = 0;
    // (ellipsoidal distance in metres, azimuth in degrees) between two grid
    // positions; (0, 0) when not valid.
    virtual std::pair<double, double> DistanceAndAzimuth(const sHelperPoint& a, const sHelperPoint& b) = 0;
    // Grid convergence in degrees at a grid position; 0 when not valid.
    virtual double GridConvergence(const sHelperPoint& p) = 0;
    // WGS 84 longitude, latitude (degrees) and height to the project's grid;
    // (0, 0, 0) when not valid.
    virtual sHelperPoint TransformPoint(const sHelperPoint& p) = 0;
};

// Over a chart-datum object the caller keeps (not owned). Geographic
// positions are converted from the WGS 84 side (selector -2) to the grid of
// datum 0.
class ChartDatumTransformationHelper : public ITransformationHelper {
public:
    explicit ChartDatumTransformationHelper(CChartDatum* chartDatum) : m_pChartDatum(chartDatum) {}
    bool IsValid() const override;
    std::pair<double, double> DistanceAndAzimuth(const sHelperPoint& a, const sHelperPoint& b) override;
    double GridConvergence(const sHelperPoint& p) override;
    sHelperPoint TransformPoint(const sHelperPoint& p) override;

private:
    CChartDatum* m_pChartDatum;
};

// Over coordinate transforms of its own, built from WKT: the grid of the
// current datum to its geographic coordinates (lengths, azimuths and
// convergences), and WGS 84 to that grid (TransformPoint).
class Geo2TransformationHelper : public ITransformationHelper {
public:
    Geo2TransformationHelper();
    ~Geo2TransformationHelper() override;
    Geo2TransformationHelper(const Geo2TransformationHelper&) = delete;
    Geo2TransformationHelper& operator=(const Geo2TransformationHelper&) = delete;

    // Replaces the transforms; false (and not valid) when the text builds no
    // coordinate manager or the manager cannot convert as needed.
    bool BuildTransform(const std::string& wkt);
    bool IsValid() const override;
    std::pair<double, double> DistanceAndAzimuth(const sHelperPoint& a, const sHelperPoint& b) override;
    double GridConvergence(const sHelperPoint& p) override;
    sHelperPoint TransformPoint(const sHelperPoint& p) override;

    const Hvl::geo2::coordinate_transform* GetGridToGeographic() const { return m_pGridToGeographic.get(); }

private:
    std::unique_ptr<Hvl::geo2::coordinate_transform> m_pGridToGeographic;
    std::unique_ptr<Hvl::geo2::coordinate_transform> m_pWgs84ToGrid;
};

class CSurveyLineTransformation : public ISessionLineTransformation {
public:
    CSurveyLineTransformation();
    CSurveyLineTransformation(CChartDatum* chartDatum, CProjectSettings* settings);
    ~CSurveyLineTransformation() override;
    CSurveyLineTransformation(const CSurveyLineTransformation&) = delete;
    CSurveyLineTransformation& operator=(const CSurveyLineTransformation&) = delete;

    // Install a new helper (the old one is deleted) and take the settings:
    // a given object is used and not owned; with none, one is made and owned.
    // Both answer the new helper's validity.
    bool SetChartDatumHelper(CChartDatum* chartDatum, CProjectSettings* settings);
    bool SetGeo2Helper(const std::string& wkt, CProjectSettings* settings);
    ITransformationHelper* GetHelper() const { return m_pHelper.get(); }
    CProjectSettings* GetSettings() const { return m_pSettings; }
    // Makes the settings when there are none: the current project's, as a
    // watching object in mode 0. True when settings exist afterwards.
    bool EnsureSettings();

    // --- Settings ------------------------------------------------------------------------
    bool SettingChanged(bool take) override;
    bool BearingSettingChanged(bool take);
    bool UsesTransformedDistances(bool take);
    bool UsesTransformedBearings(bool take);
    int GetCachedDistanceMode() const { return m_nCachedDistanceMode; }
    int GetCachedBearingMode() const { return m_nCachedBearingMode; }

    // --- KP ------------------------------------------------------------------------------
    bool HasValidHelper() const override;
    bool RecomputeLineKp(CSurveyLine* line, bool force) override;
    // reference 0: lengths through the helper, 1: grid lengths.
    bool ComputeKp(CSurveyLine* line, int reference, bool force);

    // --- Lengths (selector of CSurveyLine::GetSection, 3 the whole line) ----------------
    double LineLength(CSurveyLine* line, int selector);
    double SectionLengthAt(CSurveyLine* line, double x, double y);
    double GridLineLength(const CSurveyLine* line, int selector) const;
    double TransformedLineLength(const CSurveyLine* line, int selector);
    double TransformedSectionLength(const CSection* section);
    double GridSectionLength(const CSection* section) const;
    double TransformedRecordLength(const TMSegment& record);
    double GridRecordLength(const TMSegment& record) const;

    // --- Bearings (degrees) --------------------------------------------------------------
    double LineBearing(CSurveyLine* line, int selector);
    double SectionBearingAt(CSurveyLine* line, double x, double y);
    double GridLineBearing(const CSurveyLine* line, int selector) const;
    double TransformedLineBearing(const CSurveyLine* line, int selector);
    double TransformedSectionBearing(const CSection* section);
    double GridSectionBearingAtQuery(const CSection* section) const;
    double TransformedRecordBearing(const TMSegment& record);
    double GridRecordBearing(const TMSegment& record) const;

    // --- Positions -----------------------------------------------------------------------
    void TransformPoint(double& x, double& y, double& z) override;

    // Kept operations of the older interface: each asks whether the helper
    // is valid and answers false.
    bool TransformLineToGeographic(CSurveyLine* line, double a, double b);
    bool TransformLineToGrid(CSurveyLine* line, double a, double b);
    bool TransformLineBetween(CSurveyLine* line, double a, double b, double c, double d);
    bool TransformLineAround(CSurveyLine* line, double a, double b, double c, double d);

private:
    void TakeSettings(CProjectSettings* settings);
    void ReleaseSettings();
    bool ReadReferences(int& distance, int& bearing);
    // One reference (distance or bearing) and whether it differs from its
    // cache, which takes it with take; false without settings.
    bool ReadReference(bool distance, bool take, int& value, bool& changed);

    std::unique_ptr<ITransformationHelper> m_pHelper;
    CProjectSettings* m_pSettings = nullptr;
    bool m_bOwnsSettings = false;
    int m_nCachedDistanceMode = 2;
    int m_nCachedBearingMode = 2;
};
