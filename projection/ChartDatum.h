// CChartDatum: a datum transformation with a vertical reference, the chart
// datum: a reference datum, a geoid model and a level model, each named by
// its catalogue id with its data file and the datum that file is given in.
// The height of the chart-datum surface above the reference ellipsoid is
// the geoid value plus the level value.
//
// Working copies of ".pro" model files are made in the project's TEMP
// folder under a name unique to the object ("%08X_" thread id, then a
// per-object number, then the file's own name) and only the copy an object
// made is deleted by it. The copy's name takes the file's last path
// component only (a name with a ".." component makes no copy), so no file
// name from a record or the catalogue places it outside TEMP.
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
    // The base built from the project's definition lists, then as above.
    CChartDatum(CHdrList* headers, const CSysDefList* systems, int firstSelector, int secondSelector,
                int reportLevel);
    ~CChartDatum() override;
    CChartDatum(const CChartDatum&) = delete;
    CChartDatum& operator=(const CChartDatum& other);
    bool operator==(const CChartDatum& other) const;
    bool operator!=(const CChartDatum& other) const { return !(*this == other); }

    // Set-up: each returns BuildModels's result, the chart-datum code or
    // -999. The release flag first releases the models and resets the
    // definition; without it, models still built are released all the same
    // (the new definition must not keep the old models or leak them).
    int FillFromHeightModel(sChartDatumDef* definition, const sHeightModelRecord* record);
    int SetDefinition(const sChartDatumDef* definition, bool release);
    int SetDefinitionIfChanged(const sChartDatumDef* definition);
    int SetFromHeightModel(const sHeightModelRecord* record, bool release);
    int SetFromHeightModelIfChanged(const sHeightModelRecord* record);
    int SetFromSettings(const sGeodeticSetup* record, bool second, bool release);
    int SetFromSettingsIfChanged(const sGeodeticSetup* record, bool second);
    // Host records: two height-model records at 16 and 592 (the pair), one
    // at 16, one at 32.
    int SetFromPairRecord(const void* record, bool second, bool release);
    int SetFromPairRecordIfChanged(const void* record, bool second);
    int SetFromRecord16(const void* record, bool release);
    int SetFromRecord16IfChanged(const void* record);
    int SetFromRecord32(const void* record, bool release);
    int SetFromRecord32IfChanged(const void* record);
    int SetHeightModel(int code, int geoidDatum, LPCSTR geoidFile, int levelId, int levelDatum, LPCSTR levelFile,
                       double offset, double unitFactor, int referenceDatum, bool release);
    int SetHeightModel(int code, int geoidDatum, int levelId, int levelDatum, double offset, double unitFactor,
                       int referenceDatum, bool release);
    // Level datum = geoid datum, unit factor MetersToUnits(1.0).
    int SetHeightModel(int code, int geoidDatum, int levelId, double offset, int referenceDatum, bool release);
    int SetHeightModelIfChanged(int code, int geoidDatum, LPCSTR geoidFile, int levelId, int levelDatum,
                                LPCSTR levelFile, double offset, double unitFactor, int referenceDatum);
    int SetHeightModelIfChanged(int code, int geoidDatum, int levelId, int levelDatum, double offset,
                                double unitFactor, int referenceDatum);

    int BuildModels();
    // One model with BuildModels's steps; the id, or -999 when the model
    // the definition asks for was not built. The status is left alone.
    int BuildGeoidModel();
    int BuildLevelModel();
    void ReleaseModels();
    void Reset();
    void Clear(bool release);

    // Heights. A separation, or -999.0 (nothing changed) without position,
    // without a built set-up, or for a geoid id above 0 without its model.
    double TransformWithChartDatum(double* position, int inputForm, int outputForm, int inputDatum,
                                   int outputDatum, BOOL radians, int mode);
    // Writes the values back only for modes 1 and 2 and only on success.
    double TransformHeights(double* first, double* second, double* height, int inputForm, int outputForm,
                            int inputDatum, int outputDatum, BOOL radians, int mode);
    // Modes 1 and 2 on a copy; on -999.0 the plain datum transformation of
    // the caller's position and its result instead.
    double ChartToEllipsoid(double* position, int inputForm, int outputForm, int inputDatum, int outputDatum,
                            BOOL radians);
    double EllipsoidToChart(double* position, int inputForm, int outputForm, int inputDatum, int outputDatum,
                            BOOL radians);
    double ChartToEllipsoid(double* first, double* second, double* height, int inputForm, int outputForm,
                            int inputDatum, int outputDatum, BOOL radians);
    double EllipsoidToChart(double* first, double* second, double* height, int inputForm, int outputForm,
                            int inputDatum, int outputDatum, BOOL radians);

    // Datum placeholders of models (-2 the WGS 84 side, -3 the GRS 80 side):
    // datum indices of the set-up, -1 (no WGS 84 datum) or -999.
    int FindWgs84Datum() const;
    int FindGrs80Datum() const;
    int GetModelDatumIndex(int code) const;
    bool ResolveModelDatumCode(int& code) const;

    bool EnsureProjectSettings();
    bool SetProjectSettings(CProjectSettings* settings);
    bool CopyProjectSettings(const CProjectSettings* settings);
    bool ReleaseProjectSettings();
    bool ResolveModelFile(char* fileField, int modelId, bool catalogue);
    // ResolveModelFile on the definition's file; a failure sets 0x400/0x800.
    bool ResolveGeoidModelFile();
    bool ResolveLevelModelFile();
    // The same through the geoid data-folder search: the field holds the
    // path found, or nothing.
    bool ResolveModelFileInFolders(char* fileField, int modelId, bool catalogue);
    bool MakeWorkingCopy(char* fileField, int modelId);

    const sChartDatumDef& GetDefinition() const { return m_def; }
    DWORD GetStatus() const { return m_dwStatus; }
    DWORD GetWorkingCopyMarks() const { return m_dwCopyMarks; }
    double GetLastSeparation() const { return m_dLastSeparation; }
    double GetLastGeoidValue() const { return m_dLastGeoid; }
    double GetLastLevelValue() const { return m_dLastLevel; }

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

    // Height-model records. A level argument is a level id or a packed code
    // (its level part is taken); a standard deviation of 0 or less becomes
    // the two models' combined one (stored at 560).
    static void FillHeightModelDef(sHeightModelRecord* record, int referenceDatum, int geoidIdOrCode, int geoidDatum,
                                   LPCSTR geoidFile, int levelId, int levelDatum, LPCSTR levelFile, double offset,
                                   double standardDeviation);
    static void FillHeightModelDef(sHeightModelRecord* record, int referenceDatum, int code, double offset,
                                   double standardDeviation);
    static void FillHeightModelDef(sHeightModelRecord* record, int referenceDatum, int geoidId, int levelId,
                                   double offset, double standardDeviation);
    static void FillHeightModelDef(sHeightModelRecord* record, int referenceDatum, int geoidId, LPCSTR geoidFile,
                                   int levelId, LPCSTR levelFile, double offset, double standardDeviation);
    static double GetStandardDeviation(const sHeightModelRecord* record);
    static double GetCombinedStandardDeviation(int geoidId, int levelId);
    static bool CopyHeightModelParts(const sHeightModelRecord* source, sHeightModelRecord* target, bool geoid,
                                     bool level, bool value);
    static bool CompareHeightModelDefs(const sHeightModelRecord* a, const sHeightModelRecord* b, bool geoid,
                                       bool level, bool value);
    // The embedded height-model record of a host record, null for none.
    static const sHeightModelRecord* HeightModelOf(const sGeodeticSetup* record, bool second);
    static size_t PairOffset(bool second) { return second ? 592 : 16; }
    static bool ReadPairRecord(const void* record, bool second, sHeightModelRecord& out);
    static bool ReadRecordAt(const void* record, size_t offset, sHeightModelRecord& out);

    // Chart-datum definitions. The level argument as above.
    int FillChartDatumDef(sChartDatumDef* definition, int code, int geoidDatum, LPCSTR geoidFile, int levelId,
                          int levelDatum, LPCSTR levelFile, double offset, double unitFactor,
                          int referenceDatum) const;
    int FillChartDatumDef(sChartDatumDef* definition, int code, int levelId, double offset, double unitFactor,
                          int datum) const;
    int FillChartDatumDef(sChartDatumDef* definition, int code, double offset, int datum) const;
    int FillFromSettings(sChartDatumDef* definition, const sGeodeticSetup* record, bool second);
    int FillFromPairRecord(sChartDatumDef* definition, const void* record, bool second);
    int FillFromRecord16(sChartDatumDef* definition, const void* record);
    int FillFromRecord32(sChartDatumDef* definition, const void* record);
    bool SetDefinitionRaw(const sChartDatumDef* definition);
    bool IsSameDefinition(const sChartDatumDef* definition) const;
    bool IsChartCode(const sChartDatumDef* definition, int code, double offset, int datum) const;
    bool IsChartSetting(const sChartDatumDef* definition, int geoidId, int levelId, double offset,
                        double unitFactor, int datum) const;
    bool IsChartSetting(const sChartDatumDef* definition, int geoidId, int geoidDatum, LPCSTR geoidFile,
                        int levelId, int levelDatum, LPCSTR levelFile, double offset, double unitFactor,
                        int datum) const;
    // Whether filling from the record would give the definition's datums,
    // ids, offset and file names.
    bool IsSameHeightModel(const sChartDatumDef* definition, const sHeightModelRecord* record);
    bool IsSameHeightModel(const sChartDatumDef* definition, const sGeodeticSetup* record, bool second);
    bool IsSameHeightModelInPair(const sChartDatumDef* definition, const void* record, bool second);
    void ReleaseGeoidModelOf(sChartDatumDef* definition);
    void ReleaseLevelModelOf(sChartDatumDef* definition);
    static bool HasModelDataFile(int id, CString& file, const CProjectSettings* settings);
    // Whether the model check of the id finds nothing wrong (file in and
    // out as the check takes it; null for the catalogue's file).
    static bool CheckModelFiles(int id, CString* file, const CProjectSettings* settings, int reportLevel);

    // Heights of survey records (positions at 160/168 in degrees, lower
    // height 264, chart-datum height 296, ellipsoidal height 304; point
    // records: form 24, datum 32, latitude 608 and longitude 624 as sDms,
    // grid values 648 and 640, heights 656, 664, 672).
    double PointRecordSeparation(void* pointRecord, int mode);
    double PositionSeparation(void* positionRecord, int mode);
    static double ReferenceSeparation(void* target, const void* reference, int mode);
    static bool IsPositionSet(const void* positionRecord);

private:
    // The defaults after a reset.
    static void InitDefinition(sChartDatumDef& definition);
    void ReleaseOne(IGeoidModel*& model, char* file, DWORD mark);
    bool BuildOne(bool level, DWORD& status);
    void ReleaseBeforeSetup(bool release);
    int SetFromHostRecord(const void* record, size_t offset, bool release);
    int SetFromHostRecordIfChanged(const void* record, size_t offset);
    // Whether SetHeightModel with these arguments would give the current
    // definition; the file names count only when asked.
    bool MatchesHeightModel(int code, int geoidDatum, LPCSTR geoidFile, int levelId, int levelDatum, LPCSTR levelFile,
                            double offset, double unitFactor, int referenceDatum, bool withFiles) const;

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
