// CRDK: the in-memory image of one rdk survey data file, written and read
// as a sequence of tagged blocks. A reader can stop after the header, after
// the fixes and coverage, or after the nodes. A save goes into a temporary
// file beside the target that replaces it only once everything is written,
// so a failed save leaves the old file and the document as they were.
#pragma once

#include "datafiles/Configuration.h"
#include "datafiles/ExtentPointList.h"
#include "datafiles/FixData.h"
#include "datafiles/Geodetic.h"
#include "datafiles/History.h"
#include "datafiles/RDKCoverageContainer.h"
#include "datafiles/RDKNode.h"
#include "datafiles/System.h"
#include "geometry/SurveyLine.h"
#include "platform/mfc/Afx.h"
#include "platform/ui/ComboBox.h"

#include <memory>

class CRDK : public CObject {
    DECLARE_SERIAL(CRDK)
public:
    // Block tags, also the bits of the block mask.
    enum : DWORD { TagEnd = 0, TagHeader = 1, TagPointData = 2, TagFixes = 4, TagTransducerData = 8,
                   TagTransducers = 16, TagNodes = 32, TagCoverage = 64 };
    // The masks callers read with.
    enum : DWORD { MaskHeader = 1, MaskFixes = 0x45, MaskNodes = 0x65, MaskAll = 0xFFFF };
    static constexpr LONG HeaderVersion = 7;
    static constexpr LONG NodeBlockVersion = 7;

    CRDK();
    CRDK(const CRDK&) = delete;
    // Copies everything but the fixes, the fix-number range, the coverage,
    // the file version, the block mask and the open file; the copy's pings
    // name the copy's node records.
    CRDK& operator=(const CRDK& other);
    ~CRDK() override;

    BOOL Read(const char* path, BOOL withFixes, BOOL withNodes);
    BOOL ReadAll(const char* path);
    BOOL Save(BOOL releaseAfterWrite);
    // Mode 0 writes (into a temporary file that Close puts in place), mode 1
    // reads. 0 when the file cannot be opened; no message.
    BOOL Open(const char* path, int mode);
    BOOL OpenCurrent(int mode);
    // Writes the end tag of a save and puts the file in place. 0 with no
    // archive or when anything fails; a failed save removes the temporary
    // file and keeps the old one.
    BOOL Close();
    void Serialize(CArchive& ar) override;
    void SerializeArchive();
    BOOL IsOldVersion() const { return m_nFileVersion != HeaderVersion; }
    CString GetFileName() const;
    void Reset();
    void ResetHeader();

    // --- Look-ups: null or -1 when nothing matches.
    CSystem* GetSystem(int index);
    const CSystem* GetSystem(int index) const;
    CSystem* FindSystem(LONG nSystem);
    const CSystem* FindSystem(LONG nSystem) const;
    CSystem* FindFirstSystemOfType3();
    CRDKNode* FindNodeOfTransducer(const CTransducer* t);
    CRDKNode* FindNodeOfSystem(const CSystem* s);
    int FindFixAtOrBefore(const CHVLTime& t, int start) const;
    int FindFixAtOrAfter(const CHVLTime& t, int start) const;
    int GetPingCount() const;
    int GetMaxPingCount() const;
    int GetFootprintCount() const;
    CRDKCoverageContainer* GetCoverage() { return &m_Coverage; }

    // --- Changes.
    void AddTransducer(const CTransducer& t);
    void AddPointData(const CPointData& rec);
    void AddTransducerData(const CTransducerData& rec);
    CSystem* GrowPointData(int n, const CPointData& rec);
    CSystem* GrowTransducerData(int n, const CTransducerData& rec);
    static void SetPointDataAt(CSystem& s, int i, const CPointData& rec);
    static void SetTransducerDataAt(CSystem& s, int i, const CTransducerData& rec);
    // Appends the fix and widens the fix-number range.
    void AddFix(const CFixData& fix);
    // Merges into the node of the same id, or appends; then relinks the pings.
    void AddNode(const CRDKNode& node);
    void SetNodeDataFlags(CRDKNodeData* rec, unsigned int flags);
    void SetCoverage(const CRDKCoverageContainer& coverage);
    // Mode 1 starts an item of that kind at t, mode 2 ends the last one.
    void UpdateHistory(CHVLTime t, int kind, int mode);
    void MarkEmptySystems();
    void LinkTransducersToSystems();

    // --- Computations.
    // The KP range of the (valid) pings along the line, or the own line
    // when null; TRUE when it is not a single value.
    BOOL ComputeKpRange(CSurveyLine* line, BOOL validOnly);
    BOOL ComputeKpRangeFromPoints();
    BOOL ComputeExtentPoints();
    // Each fix at the first node's state at its time; a node without records
    // leaves the fixes as they are.
    void ComputeFixPositionsFromNode();
    // Fixes between the valid pings of one transducer; FALSE for a system
    // index outside the array or fewer than two pings.
    BOOL InterpolateFixPositions(int systemIndex, int transducerIndex);
    // Ascending KP along the own line, by selection sort (equal KPs keep
    // their order); the pings only when the line has sections.
    void SortPointDataByKp();
    void SortPingsByKp();
    BOOL UpdateSurveyPeriod();
    // The systems with footprints, each with its system as item data; the
    // selected one's entry (else the first) is selected.
    BOOL FillSystemCombo(CComboBox& combo, const CSystem* selected);
    BOOL HasValidSurveyPeriod() const;
    // Every ping names the record of its own time in the node of its
    // transducer, or nothing. Run after anything that moves node records.
    void LinkPingsToNodes() { LinkPingsToNodes(false); }

    DWORD m_nFileVersion;
    CGeodetic m_Geodetic;
    CConfiguration m_Configuration;
    CSurveyLine m_SurveyLine;
    CHistory m_History;
    CArray<CSystem, CSystem&> m_Systems;
    CRDKNodeArray m_Nodes;
    CFixDataArray m_Fixes;
    CRDKCoverageContainer m_Coverage;
    LONG m_nMinFix;
    LONG m_nMaxFix;
    double m_dKpMin;
    double m_dKpMax;
    double m_dLineKpMin;
    double m_dLineKpMax;
    CExtentPointList m_ExtentPoints;
    BOOL m_bHeaderPresent;
    DWORD m_nBlockMask;
    BOOL m_bClosing;
    CString m_strPath;
    BOOL m_bModified;
    BOOL m_bReleaseAfterWrite;

private:
    void ComputeBlockMask();
    void Store(CArchive& ar);
    void Load(CArchive& ar);
    void SerializeHeader(CArchive& ar);
    void SerializeFixes(CArchive& ar);
    void SerializeCoverage(CArchive& ar);
    void SerializeNodes(CArchive& ar);
    // Loading: each ping read goes to the hook where one is given.
    void SerializeTransducers(CArchive& ar, CPingReadHook* pHook = nullptr);
    void SerializePointData(CArchive& ar);
    void SerializeTransducerData(CArchive& ar);
    void ReleaseWritten();
    // bFeetCarryPingFlags: every ping's footprints carry its flags as a
    // read leaves them, so a ping whose node record adds no flag keeps its
    // footprints as they are.
    void LinkPingsToNodes(bool bFeetCarryPingFlags);
    // Into the node of the same id, or appended (moved in); links are the caller's.
    void MergeNode(CRDKNode node);
    // Shows the report of a failed read or write. On the object's own archive
    // the archive and file are given up (a temporary file removed); a failed
    // read clears the document, a failed write keeps it.
    void ReportError(bool own, bool loading, const CException& e, int cause, const CString& name);
    void DiscardArchive();

    std::unique_ptr<CArchive> m_pArchive;
    CFile m_File;
    CString m_strTempPath;
};
