// CGeoidLine: the survey-line source of the line models. Geoid or level
// values known at points along up to three survey lines (left, centre and
// right) are drawn into a conversion project of the CAD/DTM engine, whose
// terrain model over the "GEOIDPOINTS" layer gives the value at a position.
// The lines and points come from text files (read by the model's line
// import with the record parsers here) or from a PRO project that already
// holds them.
//
// The conversion project lives in a private temporary folder made for the
// source and removed with it, so two sources never share a file and nothing
// in the current folder is touched; only the model's line writer writes a
// project where the user asked.
#pragma once

#include "dtm/TMRecords.h"
#include "geoid/GeoidData.h"
#include "geometry/SurveyLine.h"

#include <cstdint>
#include <string>

class CTMProjectFile;

// The header of an SZ file: its number and its name.
struct sSzFileHeader {
    int32_t number;
    char name[256];
};

class CGeoidLine : public CGeoidFile {
public:
    // Line file types by extension.
    enum : int {
        eTypeEnh = 30,     // "txt", "dat": east, north, height text
        eTypeProject = 31, // "pro": PRO project
        eTypeArchive = 32, // "hvl": serialized archive
        eTypeLines = 33,   // "geoid": points with line numbers
        eTypeSz = 34,      // "sz": SZ records
        eTypeProfile = 35, // "csv": river cross-section profiles
    };
    // Record type of a SET in the engine.
    static constexpr int kSetRecord = 5;
    static constexpr const char* kLinesLayer = "SURVEYLINES";
    static constexpr const char* kPointsLayer = "GEOIDPOINTS";

    explicit CGeoidLine(LPCSTR name);
    CGeoidLine(LPCSTR name, const CGeoidLine& parameters);
    ~CGeoidLine() override;
    CGeoidLine(const CGeoidLine&) = delete;
    CGeoidLine& operator=(const CGeoidLine&) = delete;

    // A fresh conversion project unless the source is open.
    BOOL Create(CFileException* error, UINT flags) override;
    // The lines and points of the PRO project m_strFile.
    BOOL Load(CFileException* error, UINT flags) override;
    void Abort() override;
    void Close() override;
    // A project and at least one line.
    BOOL IsOpen() const override;

    // 30 to 35 from the extension (compared without case), -1 otherwise.
    static int GetLineFileType(const CString& name);
    static int GetLineColour(int index);
    // The same, less 8 for colours of 8 or more.
    static int GetLineColour(int index, bool reduced);
    int GetLineLayer(int index) const;

    // --- Project and DTM --------------------------------------------------------
    BOOL CreateConvertProject();
    BOOL ReleaseProject();
    // linkAngle in degrees; the points layer's DTM, linked unless one
    // exists (or always with force).
    bool LinkDtm(int layerSetting, int linkAngle, int linkDistance, bool force);
    bool WriteProject(const CString& file, bool messages);
    void SelectLayerSets(int layer);
    // The DTM's elevation at (c1, c2), -999.0 where there is none.
    double GetDtmHeight(int, double c1, double c2) const;
    // The same, scaled and offset, less the reference.
    double Evaluate(int, double c1, double c2, double reference) const;
    bool LoadFromProject(const CString& file, bool messages);
    BOOL LoadLines();
    // The folder of the conversion project; empty without one.
    const std::string& GetConvertFolder() const { return m_strConvertFolder; }

    // --- Lines --------------------------------------------------------------------
    void ClearLines();
    bool InitLines(int mode);
    void SwapLines(int i, int j);
    void ArrangeLines();
    void BuildCentreLine();
    int GetLineCount() const;
    bool HasCentreSections() const;
    int CentreSectionIndex() const;
    void SetActiveSection(int k);
    // which 1: the record's start, else its end.
    bool AppendVertex(int line, const TMSegment& record, int which);
    void ResetForFile(const CString& file, bool messages);
    void DeleteFile(const CString& file, bool messages);

    // --- Record parsers -----------------------------------------------------------
    // Move the record's end to its start, then read the new end: easting,
    // northing, height, chainage, value. False, the record untouched, for a
    // line that holds no number.
    static bool ParseEnhLine(const char* text, TMSegment& record);
    // The same from numbers 3 (chainage), 4 (value), 7, 8 and 9 (position).
    static bool ParseGeoidLine(const char* text, TMSegment& record);
    // One SZ record into the header or the record; true for a height record.
    static bool ParseSzLine(const char* text, sSzFileHeader& header, TMSegment& record);

    // --- Writing into the project ---------------------------------------------------
    void AddSegmentRecord(int, TMRecordInfo& description, const TMSegment& record);
    void AppendSegmentPoint(int, TMRecordInfo& description, TMSegment& record, int which);
    int CloseSegmentRecord(const TMRecordInfo& description);
    // A SET record's settings for the line of that index: the name (cut to
    // 80 characters), record type 5, the index's layer and colour.
    void DescribeSet(TMRecordInfo& description, const CString& name, int index) const;
    // One SET record per line; the records made.
    int WriteLines();
    // The closed boundary around the corridor of lines 0 and 2; the records
    // made (0 or 1).
    int WriteBoundary(int offset, int extension);

    int m_nLines = 0;
    int m_nDtm = -1;
    int m_nLinesLayer = -1;
    int m_nPointsLayer = -1;
    CTMProjectFile* m_pProject = nullptr;
    // Three lines when set.
    CSurveyLine* m_pLines = nullptr;

private:
    void Report(const char* format, const CString& file, bool messages) const;
    void InitLine(int index);
    void WritePoint(int set, const TMSegment& record, int which, int number);
    void RemoveConvertFolder();

    std::string m_strConvertFolder;
};
