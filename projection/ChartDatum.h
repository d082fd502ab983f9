// CChartDatum: a datum transformation with a vertical reference, the chart
// datum: a reference datum, a geoid model and a level model, each named by
// its catalogue id with its data file and the datum that file is given in.
// The height of the chart-datum surface above the reference ellipsoid is
// the geoid value plus the level value.
//
// Working copies of ".pro" model files are made in the project's TEMP
// folder under a name unique to the object ("%08X_" thread id, then a
// per-object number, then the file's own name) and only the copy an object
// made is deleted by it. File names from records contribute their last path
// component only; "..", empty and absolute components are refused.
#pragma once

#include <memory>

#include "projection/DatumTrafo.h"

class CProjectSettings;
class IGeoidModel;

struct sChartDatumDef {
    int nReferenceDatum;
    int nCode;
    int nGeoidDatum;
    int nGeoidId;
    char szGeoidFile[261];
    uint32_t nReserved1;
    IGeoidModel* pGeoidModel; // owned by the chart datum holding the definition
    int nGeoidForm;           // 0 geographic (degrees), 1 grid
    int nReserved2;           // -1
    int nLevelDatum;
    int nLevelId;
    char szLevelFile[261];
    uint32_t nReserved3;
    IGeoidModel* pLevelModel;
    int nLevelForm;
    int nReserved4;           // -1
    double dGeoidOffset;
    double dUnitFactor;       // survey units in one metre
};

class CChartDatum : public CDatumTrafo {
public:
    CChartDatum();
    // The driver's form: base from the record and the selectors, the
    // definition from the chart-datum height-model record, models built.
    CChartDatum(const sGeodeticSetup* record, int firstSelector, int secondSelector);
    ~CChartDatum() override;
    CChartDatum(const CChartDatum&) = delete;
    CChartDatum& operator=(const CChartDatum& other);
    bool operator==(const CChartDatum& other) const;
    bool operator!=(const CChartDatum& other) const { return !(*this == other); }

    // Code or -999.
    int FillFromHeightModel(sChartDatumDef* definition, const sHeightModelRecord* record);
    int BuildModels();
    void ReleaseModels();
    void Reset();
    void Clear(bool release);
    int SetFromHeightModel(const sHeightModelRecord* record, bool release);
    int SetFromSettings(const sGeodeticSetup* record, bool second, bool release);

    double TransformWithChartDatum(double* position, int inputForm, int outputForm, int inputDatum,
                                   int outputDatum, BOOL radians, int mode);

    bool EnsureProjectSettings();
    bool SetProjectSettings(CProjectSettings* settings);
    bool ReleaseProjectSettings();
    bool ResolveModelFile(char* fileField, int modelId, bool catalogue);
    bool MakeWorkingCopy(char* fileField, int modelId);

    const sChartDatumDef& GetDefinition() const { return m_def; }
    DWORD GetStatus() const { return m_dwStatus; }
    DWORD GetWorkingCopyMarks() const { return m_dwCopyMarks; }
    double GetLastSeparation() const { return m_dLastSeparation; }

    // Record helpers.
    static CString GetModelFileName(int id);
    static int GetModelFileDatum(int id);
    static int NormalizeHeightModelIds(int& geoidId, int& levelId, double& offset);
    static int ResolveModelDatums(int& geoidId, int& geoidDatum, int& levelId, int& levelDatum, double& offset,
                                  const sHeightModelRecord* record);
    static bool CopyChartDatumDef(const sChartDatumDef* source, sChartDatumDef* target, bool keepModels);
    static bool CompareChartDatumDefs(const sChartDatumDef* a, const sChartDatumDef* b, bool withModels);
    static bool CopyPathToField(char* field, LPCSTR text);
    static bool TextsEqual(LPCSTR a, LPCSTR b);

private:
    void ReleaseOne(IGeoidModel*& model, char* file, DWORD mark);
    bool BuildOne(bool level);

    sChartDatumDef m_def;
    DWORD m_dwCopyMarks = 0;
    DWORD m_dwStatus = 0x10;
    double m_dLastSeparation = 0.0;
    double m_dLastGeoid = 0.0;
    double m_dLastLevel = 0.0;
    CProjectSettings* m_pProjectSettings = nullptr;
    int m_bOwnsProjectSettings = 0;
    // The exact paths of the working copies this object made.
    CString m_strGeoidCopy;
    CString m_strLevelCopy;
    unsigned m_nObjectNumber;
};
