#pragma once
// CSurveyLineSectionIndex: where the sections of a survey line can claim a
// position, as boxes in R-trees, so that the search over all sections (flag
// 8, the driver's main line) examines only the sections near the position.
//
// The search over all sections takes the candidate with the smallest value:
// the cross-track distance of a position between a section's gates, or the
// distance to an extended end. Each section gets a box and a factor k such
// that a position at box distance D from it gives no value below D / k: the
// value between the gates is a distance to a line (the chord, the tangent at
// an arc's end, the north line through a point) or to an arc's circle, and
// the gates, where they cut that line, keep a position near it also near the
// box. A section whose gates do not bound it (a gate along its line) has no
// box and is examined by every search. The index only chooses which sections
// to examine; the values come from the sections themselves.
//
// Built once for a line's geometry and never changed, so copies of a line
// share it. It keeps what a query reads and no more: per class of factor a
// packed tree of single-precision boxes (rounded outwards) in one flat array,
// and the sections' numbers beside the leaves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CSection;

class CSurveyLineSectionIndex
{
  public:
    // The index of the sections as the search over all of them meets them
    // (gates between neighbours, the first start and the last end gate); null
    // when it would not pay: few sections, a coordinate that is not finite,
    // or too many sections without a box.
    static std::shared_ptr<const CSurveyLineSectionIndex> Build(const std::vector<CSection>& sections);

    ~CSurveyLineSectionIndex();
    CSurveyLineSectionIndex(const CSurveyLineSectionIndex&) = delete;
    CSurveyLineSectionIndex& operator=(const CSurveyLineSectionIndex&) = delete;

    // Appends every section that can be a candidate at (x, y) with a value of
    // at most value (metres), and some that cannot; the sections without a
    // box are not appended (see Unboxed).
    void Query(double x, double y, double value, std::vector<int32_t>& out) const;
    // Appends the count sections of each tree whose boxes lie nearest (x, y).
    void Nearest(double x, double y, unsigned count, std::vector<int32_t>& out) const;
    // The sections that no box holds, for every search to examine.
    const std::vector<int32_t>& Unboxed() const;
    // Bytes the index holds (its boxes, section numbers, the list and itself).
    size_t GetBytes() const;

    // Sections below this count are searched by the plain scan.
    static constexpr int32_t kMinSections = 64;

  private:
    struct Impl;
    explicit CSurveyLineSectionIndex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};
