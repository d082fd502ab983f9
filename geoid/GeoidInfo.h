// CGeoidInfo: the definition of one geoid or level model, and the model
// catalogue it comes from.
//
// Ids: 0 "Datum Ellipsoid", 1 manual offset, 900 local geoid model, 1000 no
// level correction, 1900 local level model (the built-ins); catalogue
// geoid models 2 to 998 (user models 100 to 199), level models 1001 to 1998
// (user models 1100 to 1199).
//
// Catalogue source (a process-wide setting): 0 the catalogue file
// GEOIDMODELS.xml, found by file name in the "Geoid" folder of the suite
// data folders 25, 23 and 22 (never in the current directory) and written
// to the one of folder 25; 1 the geo2 store of predefined models (started
// for the older classes on first use; a store that cannot be read finds no
// model); any other value only the built-ins.
//
// The file is read line by line, the lines joined without separators, and
// parsed without external entities. A model element's values are searched
// forward in their fixed order, so a value out of order keeps its default.
// A disabled or invalid geoid model is not found; every level model is.
#pragma once

#include "geoid/GeoidData.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

#include <vector>

class CProjectSettings;

namespace Hvl::geo2 {
class grid_model_parameters;
namespace wkt {
struct geoid_model_info;
}
} // namespace Hvl::geo2

int GetGeoidCatalogueSource();
// Returns the setting it replaces.
int SetGeoidCatalogueSource(int source);

class CGeoidInfo : public CObject {
public:
    CGeoidInfo() { SetDefaults(); }
    explicit CGeoidInfo(int id) { Load(id); }
    explicit CGeoidInfo(const Hvl::geo2::wkt::geoid_model_info& description);
    CGeoidInfo(const CGeoidInfo& other);
    CGeoidInfo& operator=(const CGeoidInfo& other);
    ~CGeoidInfo() override = default;

    BOOL Load(int id);
    void SetDefaults();
    void UpdateNodeCounts();
    BOOL HasId(int id) const { return m_nId == id; }
    BOOL IsUsable();
    BOOL ResolveDataFilePath(CString& path, const CProjectSettings* project) const;
    // Completes the extent and layout words from the model file's header.
    // A user library is not loaded here: its extent is asked when a model
    // is built from it.
    BOOL ReadFileHeader();
    BOOL LoadFromCatalogueFile();
    // The current id's model of the geo2 store, whatever the catalogue
    // source; false when it has none.
    BOOL LoadFromPredefinedStore();
    // Fills the definition from a geo2 model's parameter set; a built-in id
    // gives that built-in.
    void AssignGridModel(Hvl::geo2::grid_model_parameters parameters);
    BOOL Reload();
    BOOL SaveToCatalogue();
    BOOL WriteToCatalogueFile();
    BOOL InsertIntoCatalogueText(CString& text) const;
    // The model's element as the writer inserts it.
    CString FormatCatalogueText() const;

    int m_nStatus;
    int m_nId;
    int m_nCalcOption;
    int m_nDataOption;
    int m_nDataField;
    int m_nDataUnit;
    int m_nDataType;
    int m_nDataDatum;
    int m_nFileOption;
    int m_nFileUnit;
    int m_nFileType;
    int m_nFileDatum;
    CString m_strGeoidName;
    CString m_strDatumName;
    CString m_strShortName;
    CString m_strGeoidData;
    CString m_strGeoidFile;
    CString m_strCalcFunction;
    CString m_strMinMaxFunction;
    CString m_strDownload;
    CString m_strProperty;
    CString m_strReference;
    double m_dMask;
    double m_dFactor;
    double m_dOffset;
    double m_dStDev;
    GeoidExtent m_Extent;
    int m_nCount1;
    int m_nCount2;
    int m_nNodes;
    int m_nAxisOrder;
    int m_nStorageOrder;
    int m_nValueType;
    int m_nByteOrder;

private:
    void CopyFields(const CGeoidInfo& other);
    BOOL ReadFromCatalogueText(const std::string& text);
};

// A model element of the catalogue file, as the model lists read them.
struct sCatalogueModelRef {
    int nId;
    int nStatus;
    bool bLevel;
};
// The "GeoidModel" elements in document order, then the "LevelModel"
// elements after the last of them (a level model placed before a geoid
// model is not read). False when there is no catalogue file or it is not
// well formed.
BOOL ReadCatalogueModelRefs(std::vector<sCatalogueModelRef>& models);

BOOL IsBuiltInModelId(int id);
CGeoidInfo MakeBuiltInModel(int id);

// A failure of the geo2 model store, logged the first time only.
void LogGeoidStoreFailureOnce(const char* what);

// The single steps of CGeoidInfo::AssignGridModel.
int CalcOptionFromGridModel(Hvl::geo2::grid_model_parameters parameters);
int FileOptionFromGridModel(Hvl::geo2::grid_model_parameters parameters);
int FileUnitFromGridModel(Hvl::geo2::grid_model_parameters parameters);
int FileTypeFromGridModel(Hvl::geo2::grid_model_parameters parameters);
int FileDatumFromGridModel(Hvl::geo2::grid_model_parameters parameters);

// The shared object of a user model library named by a definition, as an
// absolute path in the geodesy data folders; empty when there is none. The
// name's file name is looked for in the "Geoid" folder of the suite data
// folders; a name ending in ".dll" is looked for with ".so" in its place.
CString ResolveUserLibrary(const CString& name);
