#pragma once
// The survey line: a point, a single section or a route of sections, with its
// names, colour and KP (chainage) numbering, the search for the section a
// position belongs to, and the values a vessel steers by.
//
// A line's queries change its search fields and its sections' caches, so a line
// is used by one thread at a time.

#include "foundation/archive.h"
#include "geometry/Section.h"
#include "platform/mfc/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CRealPolygon;
class CSurveyLineSectionIndex;

namespace Hvl {

// The line's own properties, copied on their own by the line constructor.
struct SurveyLineProperties {
    int32_t version = 5;
    std::string file_name;
    std::string line_name;
    int32_t line_type = 1; // 0 point, 1 single line, 2 route
    int32_t record_number = 0;
    int32_t colour = 0;
    uint32_t flags = 1 | 4 | 8;
    double search_distance = 10.0; // metres searched either side of the active section
};

} // namespace Hvl

// Labels of the chainage pair shown for a line type; for a point line the
// bearing label is "BtP" in the short form and "BtP (°)" otherwise.
void GetChainageLabelsForType(int32_t lineType, CString* firstLabel, CString* secondLabel, bool shortForm);

class CSurveyLine : public Hvl::ISerializable, public Hvl::SurveyLineProperties {
public:
    static constexpr int32_t kVersion = 5;

    enum : uint32_t {
        eFlagDefault = 0x0001,     // kept, not interpreted by the line
        eFlagReversed = 0x0002,    // toggled by every Reverse
        eFlagKpRising = 0x0004,    // last end KP >= first start KP
        eFlagSearchAll = 0x0008,   // search all sections, not around the active one first
        eFlagKpScaleOne = 0x1000,  // KP counts metres
        eFlagKpScaleOther = 0x2000,
        eFlagKpScaleKeep = 0x4000, // a scale other than 1 does not clear eFlagKpScaleOne
    };
    enum : int32_t { eLinePoint = 0, eLineSingle = 1, eLineRoute = 2 };
    // Section selectors of the queries.
    enum : int32_t { eSelFirst = 0, eSelActive = 1, eSelLast = 2, eSelLine = 3 };

    CSurveyLine();
    explicit CSurveyLine(const Hvl::SurveyLineProperties& properties);
    CSurveyLine(const std::string& fileName, const std::string& lineName, int32_t lineType, int32_t recordNumber,
                int32_t colour);
    // Drops the caller's last record (the open one of AppendVertexRecord), then
    // builds from the rest.
    explicit CSurveyLine(std::vector<sSectionRecord>* records);
    CSurveyLine(const CSurveyLine&) = default;
    CSurveyLine& operator=(const CSurveyLine&) = default;
    ~CSurveyLine() override;

    // --- Resetting and naming --------------------------------------------------
    void Clear();
    void ResetSections();
    void DeleteSections();
    void Initialize(const std::string& fileName, const std::string& lineName, int32_t lineType,
                    int32_t recordNumber, int32_t colour);
    void SetAttributes(const std::string& fileName, const std::string& lineName, int32_t recordNumber,
                       int32_t colour);
    int32_t GetVersion() const { return kVersion; }

    // --- Building ----------------------------------------------------------------
    void SetSections(const std::vector<sSectionRecord>* records);
    void SetToPoint(double x, double y, double z, double value1, double value2, double radius);
    void SetToPoint(double x, double y, double z, double value1, double value2);
    void SetToSection(double startX, double startY, double startZ, double endX, double endY, double endZ,
                      double startKp, double endKp, double radius, double value1, double value2);
    // kp 0 continues the KP by length (automatic).
    void AddVertex(double x, double y, double z, double kp, double value1, double value2);
    void AddPoint(double x, double y, double z, double value1, double value2);
    // The spelling of AddVertex that the session and driver code use.
    void AddPoint(double x, double y, double z, double kp, double value1, double value2)
    {
        AddVertex(x, y, z, kp, value1, value2);
    }
    void SetFromPolygon(const CRealPolygon& polygon, bool append);
    void ExtendSingleSection(double distance);
    void ExpandPointToSection(double length);

    // --- Changing the whole line ------------------------------------------------
    void Reverse(bool keepActive);
    bool MergeSections(int32_t first, int32_t count, bool shiftKps);

    // --- KPs -----------------------------------------------------------------------
    void UpdateLineType();
    void UpdateKp();
    void SetKpRange(double startKp, double endKp);
    void AssignKpFrom(double startKp);
    double GetOverallKpScale() const;
    void SetKpScaleFlags(double scale);

    // --- Comparison and storage ----------------------------------------------------
    bool operator==(const CSurveyLine& other) const;
    bool operator!=(const CSurveyLine& other) const { return !(*this == other); }
    bool Equals(const CSurveyLine& other, bool ignoreSections) const;

    void serialize_to(Hvl::IArchive& archive) const override;
    void serialize_from(Hvl::IArchive& archive) override;

    // --- Fields ----------------------------------------------------------------------
    const std::vector<CSection>& GetSections() const { return m_sections; }
    int32_t GetSectionCount() const { return static_cast<int32_t>(m_sections.size()); }
    int32_t GetActiveSection() const { return m_activeSection; }
    void SetActiveSection(int32_t index) { m_activeSection = index; }
    double GetLastX() const { return m_lastX; }
    double GetLastY() const { return m_lastY; }
    bool GetFullSearchOnMiss() const { return m_fullSearchOnMiss; }
    void SetFullSearchOnMiss(bool on) { m_fullSearchOnMiss = on; }
    bool HasLineFlags(uint32_t mask) const;
    void SetLineFlags(uint32_t mask, bool on);
    int32_t GetSectionIndex(int32_t selector) const;

    // --- Finding the section a position is on ------------------------------------
    // The search over all sections examines only the sections an index of
    // their boxes finds near the position (from 64 sections on), with the
    // result, values and section caches of the plain scan over all of them.
    int32_t FindSection(double x, double y);
    int32_t FindSectionInRange(int32_t first, int32_t end);
    void ValidateActiveSection(double x, double y, double largestOffset);
    // Off: every search over all sections scans them all (for comparisons).
    void SetIndexedSearch(bool on) { m_indexedSearch = on; }
    bool GetIndexedSearch() const { return m_indexedSearch; }
    // Bytes of the index the search over all sections uses and of the length
    // sums the queries of a long line keep, built first when they would be;
    // 0 without an index.
    size_t GetSectionIndexBytes();

    // --- Values of a selected section (0, false or null without sections) --------
    CSection* GetSection(int32_t selector);
    const CSection* GetSection(int32_t selector) const;
    double GetLength(int32_t selector) const;
    double Get3DLength(int32_t selector) const;
    double GetKpScale(int32_t selector) const;
    double GetSectionStartBearing(int32_t selector) const;
    double GetSectionEndBearing(int32_t selector) const;
    double GetSectionStartX(int32_t selector) const;
    double GetSectionStartY(int32_t selector) const;
    double GetSectionStartZ(int32_t selector) const;
    double GetSectionEndX(int32_t selector) const;
    double GetSectionEndY(int32_t selector) const;
    double GetSectionEndZ(int32_t selector) const;
    double GetSectionStartKp(int32_t selector) const;
    double GetSectionEndKp(int32_t selector) const;
    double GetSectionStartKm(int32_t selector) const;
    double GetSectionEndKm(int32_t selector) const;
    double GetSectionValue1(int32_t selector) const;
    double GetSectionValue2(int32_t selector) const;
    double GetSectionRadius(int32_t selector) const;
    bool IsArc(int32_t selector) const;

    // --- Values of the section at a position -----------------------------------------
    CSection* GetSectionAt(double x, double y);
    double GetSectionLengthAt(double x, double y);
    double GetSection3DLengthAt(double x, double y);
    double GetSectionStartBearingAt(double x, double y);
    double GetSectionEndBearingAt(double x, double y);
    double GetSectionStartXAt(double x, double y);
    double GetSectionStartYAt(double x, double y);
    double GetSectionStartZAt(double x, double y);
    double GetSectionEndXAt(double x, double y);
    double GetSectionEndYAt(double x, double y);
    double GetSectionEndZAt(double x, double y);
    double GetSectionStartKpAt(double x, double y);
    double GetSectionEndKpAt(double x, double y);
    double GetSectionStartKmAt(double x, double y);
    double GetSectionEndKmAt(double x, double y);
    bool IsArcAt(double x, double y);

    // --- Whole line ----------------------------------------------------------------------
    double GetTotalLength() const;
    double GetTotal3DLength() const;
    double GetOverallBearing() const;
    double GetDistanceToStart(double x, double y) const;
    double GetDistanceToEnd(double x, double y) const;
    double GetBearingToStart(double x, double y) const;
    double GetBearingToEnd(double x, double y) const;

    // --- Through the active section (0 without one) ------------------------------------
    double GetActiveBearing() const;
    double GetActiveBearingInKpDirection() const;
    double GetBearingAt(double x, double y);
    double GetBearingInKpDirectionAt(double x, double y);
    double GetCrossTrackAt(double x, double y, double heading);
    double GetDistanceAlongAt(double x, double y, double heading);
    double GetDistanceToGoAt(double x, double y, double heading);
    double GetKpDistanceAt(double x, double y);
    double GetRemainingLengthAt(double x, double y);
    double GetDistanceToSectionStartAt(double x, double y);
    double GetDistanceToSectionEndAt(double x, double y);
    double GetBearingToWaypointAt(double x, double y);
    double GetKpAt(double x, double y);
    double GetKpCrossTrackAt(double x, double y);
    double GetHeightDifferenceAt(double x, double y, double z);
    int32_t GetSideCodeAt(double x, double y);

    // --- Positions on the line -------------------------------------------------------------
    // Offset to the right of rising KP; z may be null.
    bool GetPositionAtKp(double kp, double offset, double* x, double* y, double* z);
    double GetClosestPoint(double x, double y, double z, double* outX, double* outY, double* outZ);

    // mode 0 to the far end of the line, 1 to the end of the section, 2 to the start.
    bool GetSpeedComponentsAt(double x, double y, double speed, double course, double* alongSpeed,
                              double* crossSpeed, double* timeToGo, int32_t mode);

    // --- Chainage ------------------------------------------------------------------------
    int32_t GetChainageAt(double x, double y, double* first, double* second);
    int32_t GetChainageWithLabelsAt(double x, double y, double* first, double* second, CString* firstLabel,
                                    CString* secondLabel);
    void GetChainageLabels(CString* firstLabel, CString* secondLabel) const;
    int32_t GetPositionAtChainage(double first, double second, double* x, double* y);

    // --- Section data by index (false, outputs untouched, outside the sections) ----------
    bool GetSectionRecord(int32_t index, sSectionRecord* record) const;
    bool GetSectionData(int32_t index, double* startXyz, double* endXyz, double* startKp, double* endKp,
                        double* value1, double* value2) const;
    bool GetSectionMidpoint(int32_t index, double* midXyz, double* meanKp, double* value1, double* value2) const;

    bool IsZmtLineFile() const;

    // --- Derived lines -----------------------------------------------------------------
    // The first start point and, unless a point line, every section end; with
    // close, the first point again unless the line already ends on it.
    void GetPolygon(CRealPolygon& polygon, bool close) const;
    // This line becomes source moved rightOffset to the right and
    // forwardOffset forward (metres), along the source or against it as the
    // heading (degrees; negative: along) compares with the source at (x, y).
    // -1 cleared (no source, or no position, value and heading), 0 already
    // built into this line from the same source and offsets, 1 built.
    int32_t BuildBargeTrack(CSurveyLine* source, double rightOffset, double forwardOffset, double x, double y,
                            double value, double heading);
    // out: a copy whose arcs are replaced by chords every stepDegrees (0.1 to 45).
    bool DensifyArcs(CSurveyLine& out, double stepDegrees) const;
    // out: a copy whose straight sections are cut into parts of at most
    // maximumLength, their KPs interpolated; false for a point line or no sections.
    bool SplitSections(CSurveyLine& out, double maximumLength) const;

private:
    // What BuildBargeTrack last built into this line.
    struct sBargeRecord {
        int32_t sourceRecordNumber = -1;
        double rightOffset = 8.988465674311579e307;
        double forwardOffset = 8.988465674311579e307;
        bool reversed = false;
    };

    // The active section for a position, or null without sections.
    CSection* ActiveSectionAt(double x, double y);
    // The search over all sections for the last searched position.
    int32_t FindSectionInAll();
    // Whether section i, between the gate sides s0 (its start) and s1 (its
    // end), is a candidate of the search at (x, y), and its value.
    bool CandidateValue(int32_t i, int s0, int s1, double x, double y, double* value);
    // The same, with the gates the search over all sections gives section i.
    bool CandidateInAll(int32_t i, double x, double y, double* value);
    int StartGateSide(int32_t i, double x, double y) const;
    int EndGateSide(int32_t i, double x, double y) const;
    int JointGateSide(int32_t i, double x, double y) const;
    // The index for the sections as they are now, or null for the plain scan.
    const CSurveyLineSectionIndex* SectionIndex();
    // The sections changed: the index goes (built again when next needed).
    void SectionsChanged();
    // A section handed out for changing (GetSection, GetSectionAt).
    void NoteSectionHandedOut(const CSection* section);
    const CSection* ActiveSection() const;
    const CSection* Selected(int32_t selector) const;
    // Sums of the sections' lengths before and after a section and over all
    // of them, each with the bits of the plain loop that adds them up from
    // the first section on (long lines keep them, below).
    double LengthBefore(int32_t index);
    double LengthAfter(int32_t index);
    double LengthOfAll();
    bool LengthSums();
    // Whether a section handed out for changing was changed; the record of
    // each takes the section as it is now.
    bool HandedOutChanged();
    double ActiveBearingAt(double x, double y);
    void RebuildFinish();

    // A gate's second point, kept between searches with the values it was
    // worked out from: a line's gates stay while its sections do, and
    // working them out again (a bisector, a sine and a cosine each) is most
    // of a search over all sections.
    struct sGatePoint {
        double x = 0.0, y = 0.0, a = 0.0, b = 0.0; // the gate's point and bearings
        double x1 = 0.0, y1 = 0.0;
        bool set = false;
    };
    // The gates of the few sections a search through the index examines,
    // kept by slot in a small table of their own.
    struct sCachedGate {
        sGatePoint point;
        size_t slot = SIZE_MAX;
    };
    static constexpr size_t kCachedGates = 256;
    // Whether the search over all sections goes through the index (built
    // or still to be built), so that the gates of every section are not kept.
    bool IndexServes() const;
    // Side of (x, y) against a gate through (gx, gy) with the bearing that
    // gate() gives from a and b, its second point kept in slot.
    template <class Gate>
    int GateSide(size_t slot, double gx, double gy, double a, double b, Gate gate, double x, double y) const;

    std::vector<CSection> m_sections;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
    int32_t m_activeSection = -1;
    bool m_fullSearchOnMiss = false;
    sBargeRecord m_bargeRecord;
    mutable std::vector<sGatePoint> m_gatePoints; // per section: start, joint and end gate
    mutable std::vector<sCachedGate> m_cachedGates; // kCachedGates, by slot, where the index serves

    // The index of the sections' boxes, shared by copies of the line (it
    // never changes); built is set once it was built (or found not to pay)
    // for the sections as they are.
    std::shared_ptr<const CSurveyLineSectionIndex> m_index;
    bool m_indexBuilt = false;
    bool m_indexedSearch = true;
    // Sections handed out for changing, with the geometry the index saw:
    // one changed through its pointer makes the index be built again.
    struct sHandedOut {
        int32_t index = 0;
        double geometry[5] = {}; // start x, y, end x, y, radius
    };
    std::vector<sHandedOut> m_handedOut;
    bool m_tooManyHandedOut = false;
    // The length sums of a line of kMinSections or more, for the queries
    // of every cycle: the lengths side by side, the sums before each section
    // (the whole line's at the end), and the sums after each, worked out
    // eight sections at a time when first asked (the plain loop's order of
    // additions rules out one sum from another).
    std::vector<double> m_lengths;
    std::vector<double> m_lengthBefore;
    std::vector<double> m_lengthAfter;
    std::vector<bool> m_lengthAfterKnown; // per eight sections
    bool m_lengthSumsBuilt = false;
    // Scratch of the indexed search, kept to spare allocations.
    std::vector<int32_t> m_examine;
    std::vector<std::pair<double, int32_t>> m_candidates;
};
