// CGeoidModel: one geoid height model or height-level model in use: its
// catalogue definition, the calculation option and the one data source that
// gives its values (a user library, a grid file, survey lines or a
// triangulated network).
//
// GetHeight(c1, c2, c3) gives the model value at (c1, c2) minus c3: latitude
// and longitude in degrees for the geographic file types, grid coordinates
// in metres for the others; -999.0 where the model has no value.
//
// A grid loaded from its model file stays file-backed: only the header is
// read, each node is read from the open file when an interpolation needs it.
// Writers write to a temporary file beside the target and rename it over the
// target only when everything was written, so a failed write leaves the old
// model file; the line model's PRO project is written by the CAD/DTM
// engine. User libraries are loaded only when a model is built, only from
// the geodesy data folders by absolute path, and each load is logged.
#pragma once

#include "geoid/GeoidData.h"
#include "geoid/GeoidInfo.h"

#include <functional>
#include <memory>

class CGeoidLine;
class CGeoidTIN;

// Where a long import or export reports how far it got.
class IGeoidProgress {
public:
    virtual ~IGeoidProgress() = default;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetPosition(int position) = 0;
};

class CGeoidModel : public CObject {
public:
    CGeoidModel();
    CGeoidModel(int idOrCode, int kind, int option, LPCSTR file, double factor, double offset, BOOL load);
    ~CGeoidModel() override;
    CGeoidModel(const CGeoidModel&) = delete;
    CGeoidModel& operator=(const CGeoidModel&) = delete;

    BOOL Create(int idOrCode, int kind, int option, LPCSTR file, double factor, double offset, BOOL load);
    void ResetMembers();
    void DeleteDataSources();
    void Reset();
    void SetDefaults();

    BOOL IsDataLoaded() const;
    BOOL IsDataOpen() const;
    BOOL IsNonGridSource() const;
    BOOL UsesEntryCode() const;
    BOOL UsesFirstEntryCode() const;
    CString GetDataFileTitle() const;
    void GetLinkSettings(int* option, int* angle, int* distance, int* value4, int* value5) const;
    void SetLinkSettings(int option, int angle, int distance, int value4, int value5);

    virtual double GetHeight(double c1, double c2, double c3);
    virtual double GetHeightAt(const double* c, int n);
    virtual BOOL ImportData(int id, int option, LPCSTR file, double factor, double offset,
                            IGeoidProgress* progress);
    virtual int WriteModelFile(LPCSTR file, const double* extent, int fileType, IGeoidProgress* progress);
    virtual int WriteGridText(IGeoidProgress* progress);
    virtual BOOL LoadModel(int id, int option, LPCSTR file, double factor, double offset, int fileType);
    virtual void CloseModel(BOOL reset);

    virtual BOOL ReadGeoidDll(IGeoidProgress* progress);
    // Imports the catalogue's source data file (m_strFileName, format
    // DataOption) into a grid held in memory; the file is closed afterwards.
    virtual BOOL ReadGeoidGridFile(IGeoidProgress* progress);
    virtual BOOL ReadGeoidCoefFile(IGeoidProgress* progress);
    // Imports the survey lines or profiles of m_strFileName (the type from
    // DataOption, 30: from the extension) into the line source's conversion
    // project; true when points (profiles: cross lines) were read.
    virtual BOOL ReadGeoidLineFile(IGeoidProgress* progress);
    // Networks are not imported: false.
    virtual BOOL ReadGeoidTinFile(IGeoidProgress* progress);
    virtual int WriteGeoidGridText(IGeoidProgress* progress);
    virtual int WriteGeoidDll(const double* extent, int fileType, IGeoidProgress* progress);
    virtual int WriteGeoidShiftFile(const CString& file, const float* values);
    virtual int WriteGeoidGridFile(const double* extent, int fileType, IGeoidProgress* progress);
    virtual int WriteGeoidCoefFile(const double* extent, int fileType, IGeoidProgress* progress);
    // Writes the line source's project, with its lines, boundary and linked
    // DTM, to m_strFileName; the file's size. The line source is gone
    // afterwards, whatever the outcome.
    virtual int WriteGeoidLineFile(const double* extent, int fileType, IGeoidProgress* progress);
    virtual int WriteGeoidTinFile(const double* extent, int fileType, IGeoidProgress* progress);
    virtual BOOL LoadGeoidDll(int fileType);
    virtual BOOL LoadGeoidGridFile(int fileType);
    virtual BOOL LoadGeoidCoefFile(int fileType);
    // The lines and DTM of the PRO project m_strFileName.
    virtual BOOL LoadGeoidLineFile(int fileType);
    // The network of m_strFileName, its drawing kind from the file name.
    virtual BOOL LoadGeoidTinFile(int fileType);
    virtual void CloseGeoidDll();
    virtual void CloseGeoidGridFile();
    virtual void CloseGeoidCoefFile();
    virtual void CloseGeoidLineFile();
    virtual void CloseGeoidTinFile();

    double GetDllHeight(double c1, double c2, double c3);
    double GetGridHeight(double c1, double c2, double c3);
    double GetLineHeight(double c1, double c2, double c3);
    double GetTinHeight(double c1, double c2, double c3);
    double GetManualHeight(double c1, double c2, double c3) const;
    double GetCoefHeight(double, double, double) const { return kGeoidNoValue; }

    BOOL SetFileName(int mode, LPCSTR file);
    int SetGridData(const double extent[6], const float* values, int count1, int count2, int fileType);

    static CString ShortenPath(const CString& path);
    static void UpdateProgress(IGeoidProgress* bar, int position, int range, int minimum);

    BOOL m_bReportErrors = FALSE;
    // Answers the import's summary and data-error boxes (OK true); without
    // one the boxes' default button, OK, answers.
    std::function<bool(const CString& text)> m_confirm;
    int m_nKind = -1;
    int m_nModelId = -1;
    int m_nCalcOption = -1;
    CString m_strFileName;
    CGeoidDLL* m_pDll = nullptr;
    CGeoidGrid* m_pGrid = nullptr;
    CGeoidCoef* m_pCoef = nullptr;
    CGeoidLine* m_pLine = nullptr;
    CGeoidTIN* m_pTin = nullptr;
    double m_dFactor = 1.0;
    double m_dOffset = 0.0;
    double m_dLastValue = 0.0;
    CGeoidInfo m_Info;
    int m_nLineBufferSize = 1024;
    int m_nLinkOption = 1;
    int m_nLinkAngle = 160;
    int m_nLinkDistance = 1010;
    int m_nLinkValue4 = 10;
    int m_nLinkValue5 = 1;

private:
    void Report(const char* format, const CString& path) const;
    // Opens the library named by m_strFileName, or reuses the open one.
    bool OpenLibrary(bool load);
    bool RangeTest(double& v, double minimum, double maximum, double spacing) const;
    void DeleteGrid();
    void DeleteLine();
    // The import's reading of the open line source, by file type; the count.
    // The records of the line file; unread gets what the reader says of
    // lines it could not read (a river profile's header not found, a line
    // number no int holds).
    int ReadLineRecords(int type, IGeoidProgress* progress, int range, int& sets, CString& unread);
    // The grid source of m_strFileName: kept when it is that file's, else
    // opened for an import (the catalogue's open mode) or loaded; false,
    // with no source, when the file cannot be.
    bool OpenGridSource(bool import);
    // Writes through an output grid on a temporary file beside the target,
    // renamed over it only when everything was written; reports failures.
    bool WriteOutput(const CString& target, UINT flags, const std::function<void(CGeoidGrid&)>& prepare,
                     const std::function<void(CStdioFile&)>& write) const;
    // Chooses the file for LoadModel and ImportData; false when none.
    bool TakeArguments(int& id, int& option, LPCSTR file, double& factor, double& offset, bool import);
};

// Writes a model output to a temporary file beside the target and renames
// it over the target on Commit; the destructor removes an uncommitted one.
class CGeoidOutputFile {
public:
    explicit CGeoidOutputFile(const CString& target);
    ~CGeoidOutputFile();
    CGeoidOutputFile(const CGeoidOutputFile&) = delete;
    CGeoidOutputFile& operator=(const CGeoidOutputFile&) = delete;

    const CString& TemporaryPath() const { return m_strTemporary; }
    bool Commit();

private:
    CString m_strTarget;
    CString m_strTemporary;
    bool m_bCommitted = false;
};
