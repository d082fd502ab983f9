// What the survey session asks of the transformation of its survey lines.
// The coordinate manager library implements it (CSurveyLineTransformation);
// the session holds a pointer it does not own.
#pragma once

class CSurveyLine;

class ISessionLineTransformation {
public:
    virtual ~ISessionLineTransformation() = default;
    // True when the transformation has a helper and that helper can transform.
    virtual bool HasValidHelper() const = 0;
    // Moves a WGS 84 position (x longitude, y latitude in degrees, z height)
    // into the project's grid in place; unchanged without a valid helper.
    virtual void TransformPoint(double& x, double& y, double& z) = 0;
    // Recomputes the start and end KP of every section of the line; force
    // recomputes KP that were already computed the same way. False when the
    // line, the settings or the helper are missing or nothing was recomputed.
    virtual bool RecomputeLineKp(CSurveyLine* line, bool force) = 0;
    // Whether the project's KP reference differs from the one last used; with
    // take the new value becomes the one last used.
    virtual bool SettingChanged(bool take) = 0;
};
