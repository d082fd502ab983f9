// Least form of the survey-line transformation that the session holds, until
// the coordinate manager provides the real one: the session only asks whether
// the helper can transform, whether the KP reference changed, and has a line's
// KP values recomputed. Derived classes supply the behaviour.
#pragma once

class CSurveyLine;

class ITransformationHelper {
public:
    virtual ~ITransformationHelper() = default;
    virtual bool IsValid() const = 0;
};

class CSurveyLineTransformation {
public:
    virtual ~CSurveyLineTransformation() = default;
    virtual ITransformationHelper* GetHelper() const { return nullptr; }
    // True when the KP reference setting changed since the last recomputation.
    virtual bool HasKpReferenceChanged() const { return true; }
    virtual void RecomputeKp(CSurveyLine& line) const { (void)line; }
};
