// CSession: the survey session that the core edits and hands to every driver,
// with its lines, selection, project files, main lines, terrain files and the
// session definitions, and its archive stream.
#pragma once

#include "corelink/AutoSurvey.h"
#include "corelink/ClosureDef.h"
#include "corelink/FixDef.h"
#include "corelink/ReplayDef.h"
#include "corelink/SelectedLines.h"
#include "corelink/SurveyLineTransformationStandIn.h"
#include "geometry/SurveyLine.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Sync.h"
#include "platform/mfc/Time.h"

#include <cstdint>
#include <map>

class CArchive;

// One additional terrain (background) file.
class CTerrainDef {
public:
    CTerrainDef() = default;
    CTerrainDef(const CTerrainDef&) = default;
    CTerrainDef& operator=(const CTerrainDef&) = default;

    void Clear();
    // Layer Property in the high 16 bits, Layer ID in the low 16 bits.
    int32_t GetLayer() const;
    void SetLayer(int32_t v);
    bool IsType2To4() const { return Type >= 2 && Type <= 4; }
    // Version 1 only; any other raises CArchiveException badSchema.
    void Serialize(CArchive& ar);

    CString FileName;
    CString Description;
    int32_t LayerId = 0;
    int32_t LayerProperty = 0;
    int32_t Type = 0;
    double Manual = 0.0;
};

class CSession : public CCriticalSection {
    DECLARE_SERIAL(CSession)
public:
    enum : int { kArchiveVersion = 7, kMainLineCount = 10, kTerrainCount = 10, kMruMax = 10 };
    // Groups of the serialisation mask.
    enum : uint32_t { eMaskLines = 1, eMaskSettings = 2, eMaskFixClosure = 4, eMaskReplay = 8, eMaskAll = 0xFFFF };
    // State flags.
    enum : uint32_t { eStoreWaterColumnData = 4, eWingLineOffsetInUse = 16 };

    using PRIORITY = sSelectedLine;

    // One main-line slot, 312 bytes, stored byte for byte.
    struct sAddMainLine {
        sAddMainLine();
        int32_t lineType;
        char fileName[256];
        int32_t recordNumber; // 0 = slot empty
        char label[16];
        int32_t offsetInUse;
        float wingLineOffset;
        int32_t carried1;
        int32_t carried2;
        int32_t carried3;
        uint8_t filler[4];
        double carried4;
    };
    static_assert(sizeof(sAddMainLine) == 312, "main-line slots are stored byte for byte");

    CSession();
    ~CSession() override;
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    void Reset();
    void Copy(const CSession& other);

    // Kept only when t has a helper that can transform.
    void SetLineTransformation(CSurveyLineTransformation* t);
    CSurveyLineTransformation* GetLineTransformation() const { return m_pLineTransformation; }
    bool RecomputeLineKp(CSurveyLine* line);
    bool RecomputeAllLineKps();

    // Stores or loads the groups of GetSerializeMask. A damaged stream on
    // loading raises CArchiveException (or the line's archive error): callers
    // that must not keep a half-loaded session load into a scratch session.
    void Serialize(CArchive& ar) override;
    // Loads a stream; false, with this session unchanged, when the stream is
    // damaged, foreign or of an unknown version.
    bool LoadFrom(CArchive& ar);

    uint32_t GetSerializeMask() const { return m_serializeMask; }
    void SetSerializeMask(uint32_t mask) { m_serializeMask = mask; }

    CSurveyLine* GetLineAt(INT_PTR i) const;
    const sAddMainLine& GetMainLine(INT_PTR i) const;
    void SetMainLine(INT_PTR i, const sAddMainLine& record);
    const CSurveyLine* GetMainLineGeometry(INT_PTR i) const;
    const CTerrainDef& GetTerrain(INT_PTR i) const { return m_terrain.ElementAt(i); }
    void SetTerrain(INT_PTR i, const CTerrainDef& entry) { m_terrain.SetAt(i, entry); }

    // Members, public in the manner of the session's other users.
    int32_t m_version = kArchiveVersion;
    uint32_t m_stateFlags = 0;
    int32_t SequenceNr = 1;
    CString UserFormat;
    CAutoSurvey m_autoSurvey;
    CFixDef m_fixDef;
    CReplayDef m_replayDef;
    CClosureDef m_closureDef;
    CArray<CSurveyLine*> m_lines;
    CArray<PRIORITY> m_selection;
    std::map<CString, CTime> m_projectFiles;
    CStringArray m_mruList;
    CArray<sAddMainLine> m_mainLines;
    CArray<CSurveyLine> m_mainLineGeometry;
    CArray<CTerrainDef> m_terrain;
    int32_t MaxWingLineOffset = 100;
    int32_t PredefinedStorageName = 3;
    int32_t UniqueCounter = 1;

private:
    void Store(CArchive& ar);
    void Load(CArchive& ar);
    void DeleteLines();

    CSurveyLineTransformation* m_pLineTransformation = nullptr;
    uint32_t m_serializeMask = 0;
};
