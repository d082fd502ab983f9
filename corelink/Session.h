// CSession: the survey session that the core edits and hands to every driver,
// with its lines, selection, project files, main lines, terrain files and the
// session definitions, and its archive stream.
#pragma once

#include "corelink/AutoSurvey.h"
#include "corelink/ClosureDef.h"
#include "corelink/FixDef.h"
#include "corelink/ReplayDef.h"
#include "corelink/SelectedLines.h"
#include "corelink/SessionLineTransformation.h"
#include "geometry/SurveyLine.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Sync.h"
#include "platform/ui/ControlsFwd.h"
#include "platform/mfc/Time.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CArchive;
class CHVLRegistry;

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
    void SetLineTransformation(ISessionLineTransformation* t);
    ISessionLineTransformation* GetLineTransformation() const { return m_pLineTransformation; }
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

    // Combo box choices, each with its number as item data; the item count.
    static int FillNextLineDirectionCombo(CComboBox& combo);
    int FillAutoSurveyTypeCombo(CComboBox& combo) const;

    // --- Project files (SessionProjectFiles.cpp) ---------------------------------------
    // A line belongs to the project file whose path equals its file name
    // without regard to case; within a file, lines are told apart by record
    // number. Paths in Windows form are turned into native ones here.

    // Number of lines added; 0 when the file does not exist or gives no line.
    // Every zmt drawing extension is read as a zmt line file, anything else
    // as a PRO drawing.
    int AddProjectFile(const CString& path, BOOL select, BOOL mark);
    // The lines added (owned by the session). A file that gives no line
    // changes nothing.
    std::vector<CSurveyLine*> AddZmtLineFile(const std::u16string& path, BOOL select, BOOL mark);
    // PRO drawings need the CAD/DTM engine, which this build has not: the
    // drawing is refused with an error in the log, 0, and nothing changes.
    int AddProFile(const CString& path, BOOL select, BOOL mark);
    // Removes the file's lines and selection entries and puts the path at the
    // front of the list of recently removed files (at most ten).
    void RemoveProjectFile(const CString& path);
    // Reads again every project file whose modification time changed (every
    // one when forced); 1 when at least one file was read.
    BOOL ReloadChangedProjectFiles(BOOL select, BOOL force);
    INT_PTR GetProjectFiles(CStringArray* files = nullptr) const;
    INT_PTR GetMruList(CStringArray* list = nullptr) const;
    BOOL IsProjectFile(const CString& path) const;
    bool IsProjectFileChanged(const CString& path) const;
    void UpdateProjectFileTime(const CString& path);
    void RemoveProjectFileTime(const CString& path);
    void RemoveFromMru(const CString& path);

    // --- Single lines --------------------------------------------------------------------
    // Appends a copy without looking for a line of the same key.
    CSurveyLine* AddLine(const CSurveyLine& line, BOOL select);
    // Adds or refreshes the line; a position of 0 or more selects a new line
    // and places its entry there (0 brings a refreshed line to the front).
    void AddLineWithPriority(const CSurveyLine& line, int position);
    // Refreshes the line of the same file (no case) and record number; 1 when
    // there was one. Its selected flag stays and a reversed line stays reversed.
    BOOL UpdateLine(const CSurveyLine& line);
    // Null for record number 0, an empty file name or no match.
    CSurveyLine* FindLine(const char* fileName, int32_t recordNumber) const;
    CSurveyLine* FindLineByNames(const char* fileName, const char* lineName) const;

    // --- Main lines and area polygons (SessionMainLines.cpp) ------------------------------
    // Slot 0 from the current line; slots 1 to 9 resolved by file and record
    // number, with their wing-line offsets applied to their geometry.
    void UpdateMainLines();
    // Slot 1's geometry when it is a line, else the current line (null when
    // none); the line then searches all its sections.
    CSurveyLine* GetSteeringMainLine();
    int CountResolvedMainLines() const;
    // Rebuilds the automatic survey's area locations and rule polygons from
    // the session's routes; the number of lines in the session.
    INT_PTR UpdateAreaRulePolygons();

    // --- Registry form (SessionRegistry.cpp) ---------------------------------------------
    // The session's values in the store's key, the definitions under their
    // own keys beside it; the lines are not stored, only the project files,
    // which loading reads again.
    void SaveToRegistry(CHVLRegistry& store);
    void LoadFromRegistry(CHVLRegistry& store);
    // The values that name the line database.
    void WriteStorageSettings(CHVLRegistry& store);

    // --- Line list export (SessionLineList.cpp) ----------------------------------------
    // The selected lines in selection order as a text file for other programs
    // (lines end with CR LF). Nothing is written, and no file made, without a
    // current line; a file that cannot be created is not reported.
    void ExportLineList(const CString& fileName);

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
    CSelectedLines Selection();
    // Adds a line read from a project file, or refreshes the one there; null
    // when it was refreshed.
    CSurveyLine* AddReadLine(const CSurveyLine& line, bool selected, bool appendEntry);
    void AppendSelectionEntry(INT_PTR lineIndex);
    void RemoveLineAt(INT_PTR i, bool dropEntryByIndex);
    void FinishProjectFileRead(const CString& path);

    ISessionLineTransformation* m_pLineTransformation = nullptr;
    uint32_t m_serializeMask = 0;
};
