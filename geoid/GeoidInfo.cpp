// The model definitions and the catalogue file GEOIDMODELS.xml.
#include "geoid/GeoidInfo.h"

#include "geoid/GeoDataFolders.h"
#include "geoid/GeoidCodes.h"
#include "geoid/GeoidFileHeaders.h"
#include "geoid/SpheroidList.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/startup.h"
#include "infrastructure/HLog.h"
#include "infrastructure/ProjectSettings.h"
#include "infrastructure/SuiteFolders.h"
#include "infrastructure/xml_reader.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// 1: the predefined store, which also carries the models of GEOIDMODELS.xml;
// 0 reads GEOIDMODELS.xml itself.
std::atomic<int> g_catalogueSource{1};

// Both markers are matched character for character by InsertIntoCatalogueText, which puts a new
// model just before the marker and leaves the marker in place for the next one.
constexpr char kGeoidMarker[] = "<!-- GEOID_LINES = 900";
constexpr char kLevelMarker[] = "<!-- LEVEL_LINES = 1900";

// The catalogue's value elements, in the order they are searched.
constexpr const char* kElementOrder[] = {
    "GeoidName", "DatumName", "ShortName", "CalcOption", "CalcFunction", "MinMaxFunction", "GeoidFile", "FileOption",
    "FileUnit",  "FileType",  "FileDatum", "GeoidData",  "DataOption",   "DataField",      "DataUnit",  "DataType",
    "DataDatum", "Download",  "Property",  "Reference",  "Mask",         "Factor",         "Offset",    "StDev"};

// One element of the parsed catalogue.
struct Element {
    std::string name;
    // The text directly inside the element, untrimmed. Pieces that stand between child elements
    // are joined.
    std::string text;
    std::string id;
    std::string status;
    // Held by pointer so that an element keeps its address while this vector grows; ParseDocument
    // keeps raw pointers to the elements still open.
    std::vector<std::unique_ptr<Element>> children;
};

// The document's root element, or null when the text is not well formed.
std::unique_ptr<Element> ParseDocument(const std::string& text)
{
    std::istringstream input(text);
    Hvl::xml::reader reader(input);
    std::unique_ptr<Element> root;
    // The elements whose end has not been read yet, outermost first. The last one receives the
    // text and the children that come next.
    std::vector<Element*> open;
    try {
        while (reader.read()) {
            switch (reader.node_type()) {
            case Hvl::xml::reader::element_node: {
                auto element = std::make_unique<Element>();
                element->name = reader.name();
                reader.get_attribute_text("id", element->id);
                reader.get_attribute_text("status", element->status);
                // Taken before the move below, which leaves the unique pointer null.
                Element* raw = element.get();
                if (open.empty()) {
                    // A second element at the top level makes the document malformed.
                    if (root)
                        return nullptr;
                    root = std::move(element);
                } else {
                    open.back()->children.push_back(std::move(element));
                }
                // This relies on the reader giving an end node for every element, an empty one
                // too: an element without one would stay open and take its later siblings as
                // children.
                open.push_back(raw);
                break;
            }
            case Hvl::xml::reader::end_element_node:
                if (!open.empty())
                    open.pop_back();
                break;
            // Whitespace is kept because a value may arrive in several nodes; code that needs a
            // bare word trims it afterwards.
            case Hvl::xml::reader::text_node:
            case Hvl::xml::reader::whitespace_node:
            case Hvl::xml::reader::significant_whitespace_node:
                if (!open.empty())
                    open.back()->text += reader.value();
                break;
            default:
                break;
            }
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    // An element left open means the text was cut short. Empty input also gives null, since no
    // root was ever set.
    return open.empty() ? std::move(root) : nullptr;
}

std::string Trimmed(const std::string& s)
{
    // For a blank, "12" and a line feed, the first kept index is 1 and the last is 2, so the
    // length is 2 - 1 + 1 = 2. Text of blanks alone gives an empty string.
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

CString Escaped(const CString& text)
{
    // Built in one pass over the source, so the ampersand that an escape brings in is not escaped
    // again.
    std::string out;
    for (const char c : std::string(text.GetString())) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return CString(out.c_str());
}

// A model file named by the catalogue, looked for in the data folders; a
// library name becomes the shared object found for it there (a library is
// never looked for by the loader's own search), else it stays as given.
CString ResolveModelFileName(const CString& text)
{
    // The test takes the last three letters without regard to case. When no shared object is
    // found, the bare title goes on without the folder the catalogue gave.
    const CString title = GetPathTitle(text, false);
    if (title.GetLength() >= 3 && title.Right(3).CompareNoCase("dll") == 0) {
        const CString library = ResolveUserLibrary(text);
        return library.IsEmpty() ? title : library;
    }
    return FindSuiteGeoidFile(text, CString());
}

// The catalogue's path when a data folder holds it, else empty.
CString CataloguePath()
{
    const CString path = FindSuiteGeoidFile(kGeoidCatalogueFileName, CString());
    // The folder search can hand back a name that is not a full path, so only a result with a
    // leading slash counts as found.
    return !path.IsEmpty() && path[0] == '/' ? path : CString();
}

// With joinLines the line ends are dropped and nothing is put in their place, which suits parsing.
// Without it the bytes stay as they are, which the rewrite of the catalogue needs. The joining
// branch appends to the text, so the caller passes an empty string.
bool ReadWholeFile(const CString& path, std::string& text, bool joinLines)
{
    std::ifstream in(path.GetString(), std::ios::binary);
    if (!in)
        return false;
    if (!joinLines) {
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
        return !in.bad();
    }
    std::string line;
    while (std::getline(in, line)) {
        // The stream is binary, so a file with CR LF line ends still has its CR here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text += line;
    }
    // The loop ends by setting the fail and end flags, so only the bad flag tells a read error
    // from the normal end.
    return !in.bad();
}

} // namespace

int GetGeoidCatalogueSource() { return g_catalogueSource.load(); }
// Returns the source that was set before, so that a caller can put it back.
int SetGeoidCatalogueSource(int source) { return g_catalogueSource.exchange(source); }

// ------------------------------------------------------------ definition

CGeoidInfo::CGeoidInfo(const CGeoidInfo& other) : CObject()
{
    // CopyFields leaves out the node counts, as they follow from the extent and are worked out
    // again afterwards.
    CopyFields(other);
    UpdateNodeCounts();
}

CGeoidInfo& CGeoidInfo::operator=(const CGeoidInfo& other)
{
    if (this != &other) {
        CopyFields(other);
        UpdateNodeCounts();
    }
    return *this;
}

// A new field must be added here as well as in SetDefaults: Load and AssignGridModel fill the
// object by assigning a whole built-in model, and a field left out here would keep its old value.
void CGeoidInfo::CopyFields(const CGeoidInfo& o)
{
    m_nStatus = o.m_nStatus;
    m_nId = o.m_nId;
    m_nCalcOption = o.m_nCalcOption;
    m_nDataOption = o.m_nDataOption;
    m_nDataField = o.m_nDataField;
    m_nDataUnit = o.m_nDataUnit;
    m_nDataType = o.m_nDataType;
    m_nDataDatum = o.m_nDataDatum;
    m_nFileOption = o.m_nFileOption;
    m_nFileUnit = o.m_nFileUnit;
    m_nFileType = o.m_nFileType;
    m_nFileDatum = o.m_nFileDatum;
    m_strGeoidName = o.m_strGeoidName;
    m_strDatumName = o.m_strDatumName;
    m_strShortName = o.m_strShortName;
    m_strGeoidData = o.m_strGeoidData;
    m_strGeoidFile = o.m_strGeoidFile;
    m_strCalcFunction = o.m_strCalcFunction;
    m_strMinMaxFunction = o.m_strMinMaxFunction;
    m_strDownload = o.m_strDownload;
    m_strProperty = o.m_strProperty;
    m_strReference = o.m_strReference;
    m_dMask = o.m_dMask;
    m_dFactor = o.m_dFactor;
    m_dOffset = o.m_dOffset;
    m_dStDev = o.m_dStDev;
    m_Extent = o.m_Extent;
    m_nAxisOrder = o.m_nAxisOrder;
    m_nStorageOrder = o.m_nStorageOrder;
    m_nValueType = o.m_nValueType;
    m_nByteOrder = o.m_nByteOrder;
}

void CGeoidInfo::SetDefaults()
{
    // Both loaders write only what their source gives, so these values are what a model has for
    // everything its source leaves out.
    m_nStatus = 0;
    m_nId = 0;
    m_nCalcOption = 0;
    m_nDataOption = 0;
    m_nDataField = -1;
    m_nDataUnit = -1;
    m_nDataType = -1;
    m_nDataDatum = 0;
    m_nFileOption = 0;
    m_nFileUnit = -1;
    m_nFileType = -1;
    m_nFileDatum = 0;
    m_strGeoidName = "Datum Ellipsoid";
    m_strDatumName = "Undefined or Horizontal Datum";
    m_strShortName = "Horizontal Datum";
    m_strGeoidData.Empty();
    m_strGeoidFile.Empty();
    m_strCalcFunction.Empty();
    m_strMinMaxFunction.Empty();
    m_strDownload.Empty();
    m_strProperty.Empty();
    m_strReference.Empty();
    m_dMask = -999.0;
    m_dFactor = 1.0;
    m_dOffset = 0.0;
    m_dStDev = 0.0;
    // The whole world with zero spacing, which stands for no known grid: UpdateNodeCounts then
    // gives -999 for the counts.
    m_Extent = {-90.0, 90.0, 0.0, -180.0, 180.0, 0.0};
    m_nAxisOrder = 0;
    m_nStorageOrder = 0;
    m_nValueType = 0;
    m_nByteOrder = 0;
    UpdateNodeCounts();
}

void CGeoidInfo::UpdateNodeCounts()
{
    // -999 means there is no grid, while 0 nodes means the total does not fit an int. The product
    // is formed in 64 bits: 50,000 by 50,000 is 2,500,000,000, above 2,147,483,647, so the total
    // becomes 0 while both axis counts keep 50,000.
    m_nCount1 = m_nCount2 = m_nNodes = -999;
    if (m_Extent.del1 > 0.0 && m_Extent.del2 > 0.0) {
        m_nCount1 = GeoidAxisCount(m_Extent.min1, m_Extent.max1, m_Extent.del1);
        m_nCount2 = GeoidAxisCount(m_Extent.min2, m_Extent.max2, m_Extent.del2);
        const long long nodes = static_cast<long long>(m_nCount1) * m_nCount2;
        m_nNodes = nodes > INT32_MAX ? 0 : static_cast<int>(nodes);
    }
}

// These ids are defined in code by MakeBuiltInModel. Load and AssignGridModel test for them first,
// so a catalogue or store entry cannot redefine them.
BOOL IsBuiltInModelId(int id) { return id == 0 || id == 1 || id == 900 || id == 1000 || id == 1900; }

CGeoidInfo MakeBuiltInModel(int id)
{
    CGeoidInfo info;
    // What models 900 and 1900 share. 32, 42 and 2 are the codes that the conversions from a grid
    // model give for tin, zmt and metres. The data file's name is not set here.
    auto local = [&info](const char* name, const char* datum) {
        info.m_strGeoidName = name;
        info.m_strDatumName = datum;
        info.m_strShortName = "ZMT Vertical Offset Model";
        info.m_nCalcOption = 32;
        info.m_nFileOption = 42;
        info.m_nFileUnit = 2;
        info.m_nFileType = kGeoidFileTypeBinary;
        info.m_nFileDatum = 0;
        info.m_dStDev = 0.05;
    };
    switch (id) {
    case 0:
        break;
    case 1:
        info.m_strDatumName = "Manual Height Offset";
        info.m_strShortName = "Manual Offset";
        info.m_dStDev = 0.1;
        break;
    case 900:
        local("Local Geoid Height Model - ZMT Vertical Offset Model", "Geoid Height - ZMT Vertical Offset Model");
        break;
    case 1000:
        info.m_strGeoidName = "Vertical Datum";
        info.m_strDatumName = "No Height Level Correction Applied";
        info.m_strShortName = "No Level Correction";
        break;
    case 1900:
        local("Local Height Level Model - ZMT Vertical Offset Model", "Height Level - ZMT Vertical Offset Model");
        break;
    default:
        // An unknown id leaves before the id is stored, so the result does not pass for a model
        // with that id.
        return info;
    }
    info.m_nId = id;
    return info;
}

BOOL CGeoidInfo::Load(int id)
{
    // Clears what an earlier load left. A negative id therefore fails with the object at its
    // defaults.
    SetDefaults();
    if (id < 0)
        return FALSE;
    // Both loaders find their entry by this member, so it must be set before they run.
    m_nId = id;
    if (IsBuiltInModelId(id)) {
        *this = MakeBuiltInModel(id);
        return TRUE;
    }
    const int source = GetGeoidCatalogueSource();
    // A source other than 0 or 1 finds nothing.
    const BOOL found = source == 0 ? LoadFromCatalogueFile() : source == 1 ? LoadFromPredefinedStore() : FALSE;
    if (!found) {
        // This also takes back the id set above, so a failed load leaves id 0 and not the id asked
        // for.
        SetDefaults();
        return FALSE;
    }
    // Runs after the definition is loaded, since it needs the file name and file option, and
    // before the counts, since it sets the extent. Its result is not used: a model whose file
    // cannot be read still loads, and IsUsable tells whether the file is there.
    ReadFileHeader();
    UpdateNodeCounts();
    return TRUE;
}

void LogGeoidStoreFailureOnce(const char* what)
{
    // The exchange lets one caller alone see false, even with several threads. Later failures are
    // not logged, whatever their cause.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        HLog::Log(HLog::Error, "Geoid model store: %s", what);
}

BOOL CGeoidInfo::Reload()
{
    // Unlike Load, this neither resets the fields nor reads the file header: values the source
    // does not give stay as they are, and so do the extent and the counts.
    switch (GetGeoidCatalogueSource()) {
    case 0:
        return LoadFromCatalogueFile();
    case 1:
        return LoadFromPredefinedStore();
    default:
        return FALSE;
    }
}

CGeoidInfo::CGeoidInfo(const Hvl::geo2::wkt::geoid_model_info& description)
{
    // The file header is not read on this path, so the extent stays at the default and the counts
    // at -999.
    SetDefaults();
    AssignGridModel(Hvl::geo2::make_grid_model_parameters(description));
}

BOOL CGeoidInfo::LoadFromPredefinedStore()
{
    // The store is started before the first lookup in it.
    StartGeo2ForLegacyOnce();
    try {
        const auto model =
            Hvl::geo2::predefined::find_geoid_models_by_id(Hvl::geo2::predefined::model_identifier(m_nId));
        // The fields are still untouched here; Load is the one that resets them.
        if (!model)
            return FALSE;
        AssignGridModel(Hvl::geo2::make_grid_model_parameters(*model));
        return TRUE;
    } catch (const std::exception& error) {
        // Nothing here throws: a store that cannot be read holds no model.
        LogGeoidStoreFailureOnce(error.what());
        return FALSE;
    }
}

void CGeoidInfo::AssignGridModel(Hvl::geo2::grid_model_parameters p)
{
    // The description's own id decides, and it replaces the one the object had.
    const int id = p.hvl_id();
    if (IsBuiltInModelId(id)) {
        *this = MakeBuiltInModel(id);
        return;
    }
    m_nStatus = 1;
    m_nId = id;
    m_nCalcOption = CalcOptionFromGridModel(p);
    m_nFileOption = FileOptionFromGridModel(p);
    m_nFileUnit = FileUnitFromGridModel(p);
    m_nFileType = FileTypeFromGridModel(p);
    m_nFileDatum = FileDatumFromGridModel(p);
    const CString name(p.parameter_text(Hvl::geo2::gm_name));
    // The one name serves as both geoid and datum name. An empty name leaves the earlier values in
    // place.
    if (!name.IsEmpty()) {
        m_strGeoidName = name;
        m_strDatumName = name;
    }
    const CString file(p.model_file());
    if (!file.IsEmpty()) {
        // The short name is the file's title, followed by the area in brackets when the area has a
        // name. A model without a file uses its own name instead.
        CString shortName = GetPathTitle(file, true);
        const std::string area = p.area().name();
        if (!area.empty())
            shortName += CString(" (" + area + ")");
        m_strShortName = shortName;
        m_strGeoidFile = FindSuiteGeoidFile(file, CString());
    } else if (!name.IsEmpty()) {
        m_strShortName = name;
    }
    // The mask and the accuracy are taken only when the description sets them, so that the
    // defaults of -999 and 0 are not overwritten by a value nobody gave.
    if (p.is_parameter_set(Hvl::geo2::gm_data_mask))
        m_dMask = p.data_mask();
    if (p.is_parameter_set(Hvl::geo2::gm_accuracy))
        m_dStDev = p.transformation_accuracy();
}

int CalcOptionFromGridModel(Hvl::geo2::grid_model_parameters p)
{
    switch (p.interpolation()) {
    case Hvl::geo2::interpolation::spline:
        return 11;
    case Hvl::geo2::interpolation::tin:
        return 32;
    default:
        return 10; // bilinear and anything else
    }
}

int FileOptionFromGridModel(Hvl::geo2::grid_model_parameters p)
{
    namespace f = Hvl::geo2::grid_format;
    // The codes follow the same numbering as the formats of the source data import, with 42 added
    // for zmt.
    switch (p.file_format()) {
    case f::lldlld:
        return 10;
    case f::lllldd:
        return 11;
    case f::ife:
        return 12;
    case f::ngs:
        return 13;
    case f::nga:
        return 16;
    case f::nrcan:
        return 17;
    case f::dsbb:
        return 19;
    case f::gtx:
        return 28;
    case f::eednnd:
        return 20;
    case f::eenndd:
        return 21;
    case f::zmt:
        return 42;
    default:
        return 10;
    }
}

int FileUnitFromGridModel(Hvl::geo2::grid_model_parameters p)
{
    namespace u = Hvl::geo2::file_unit;
    // Degrees, radians and unknown units all end as 0, so the code alone does not tell them apart.
    switch (p.file_unit()) {
    case u::seconds:
        return 1;
    case u::metres:
        return 2;
    case u::units:
        return 3;
    default:
        return 0; // degrees, radians and anything else
    }
}

int FileTypeFromGridModel(Hvl::geo2::grid_model_parameters /*parameters*/) { return 0x8000; } // binary

int FileDatumFromGridModel(Hvl::geo2::grid_model_parameters p)
{
    // WGS84 and GRS80 have the same semi-major axis, and their semi-minor axes differ by only
    // about 0.1 mm. The order therefore matters: an ellipsoid that passes both tests counts as
    // WGS84.
    if (p.ellipsoid().is_wgs84(3, 0.0001))
        return -2;
    if (p.ellipsoid().is_grs80(3, 0.0001))
        return -3;
    return 0;
}

BOOL CGeoidInfo::IsUsable()
{
    // 999 is the border between the ids of geoid and level models, and ids from 1999 on belong to
    // neither kind.
    if (m_nId < 0 || m_nId == 999 || m_nId >= 1999)
        return FALSE;
    // A model without a file name skips this check and is judged by its status alone.
    if (!m_strGeoidFile.IsEmpty()) {
        CFileStatus status;
        if (!CFile::GetStatus(m_strGeoidFile, status)) {
            // The missing file is recorded in the model itself. The status stays 3 even if the
            // file turns up later, until the model is loaded again.
            m_nStatus = 3;
            return FALSE;
        }
    }
    return IsUsableStatus(m_nStatus);
}

BOOL CGeoidInfo::ResolveDataFilePath(CString& path, const CProjectSettings* project) const
{
    if (path.IsEmpty())
        return FALSE;
    // For these options the caller's path is looked up through the project. If nothing is found,
    // the path is left unchanged.
    if (IsProjectDataCalcOption(m_nCalcOption)) {
        // Declared outside the block below so that settings made here live until the lookup is
        // done.
        std::unique_ptr<CProjectSettings> own;
        if (!project) {
            own = std::make_unique<CProjectSettings>(1, 0);
            project = own.get();
        }
        const CString found = ResolveGeoidFile(path, project);
        if (found.IsEmpty())
            return FALSE;
        path = found;
        return TRUE;
    }
    // For other models the caller's path only has to be non-empty: the file looked up is the
    // model's own.
    const CString found = FindSuiteGeoidFile(m_strGeoidFile, CString());
    if (found.IsEmpty()) {
        // On failure the caller still gets the model's file name, for instance to show it in a
        // message.
        path = m_strGeoidFile;
        return FALSE;
    }
    path = found;
    return TRUE;
}

// ------------------------------------------------------------ catalogue file

BOOL CGeoidInfo::LoadFromCatalogueFile()
{
    const CString path = CataloguePath();
    std::string text;
    if (path.IsEmpty() || !ReadWholeFile(path, text, true))
        return FALSE;
    return ReadFromCatalogueText(text);
}

BOOL ReadCatalogueModelRefs(std::vector<sCatalogueModelRef>& models)
{
    // Cleared first, so a failed read leaves an empty list and not the old one.
    models.clear();
    const CString path = CataloguePath();
    std::string text;
    if (path.IsEmpty() || !ReadWholeFile(path, text, true))
        return FALSE;
    const std::unique_ptr<Element> root = ParseDocument(text);
    if (!root || root->name != "GEOIDMODELS")
        return FALSE;
    // Index just after the last GeoidModel; level models are listed from there on only. With the
    // children geoid, level, geoid, level it ends as 3, so the level model at index 1 is left out.
    // Without geoid models it stays 0 and every level model is listed.
    size_t levelsFrom = 0;
    for (size_t i = 0; i < root->children.size(); ++i) {
        const Element& child = *root->children[i];
        if (child.name != "GeoidModel")
            continue;
        models.push_back({std::atoi(child.id.c_str()), StatusFromText(child.status.c_str()), false});
        levelsFrom = i + 1;
    }
    for (size_t i = levelsFrom; i < root->children.size(); ++i) {
        const Element& child = *root->children[i];
        if (child.name == "LevelModel")
            models.push_back({std::atoi(child.id.c_str()), StatusFromText(child.status.c_str()), true});
    }
    return TRUE;
}

BOOL CGeoidInfo::ReadFromCatalogueText(const std::string& text)
{
    const std::unique_ptr<Element> root = ParseDocument(text);
    if (!root || root->name != "GEOIDMODELS")
        return FALSE;
    // Ids below 999 are geoid models and 999 to 1998 level models; from 1999 on there is no
    // element to look for.
    const char* kind = m_nId < 999 ? "GeoidModel" : m_nId < 1999 ? "LevelModel" : nullptr;
    if (!kind)
        return FALSE;
    const bool geoid = m_nId < 999;
    const Element* taken = nullptr;
    int status = 3;
    for (const auto& child : root->children) {
        if (child->name != kind)
            continue;
        status = StatusFromText(child->status.c_str());
        // A geoid entry with status 2 or more is passed over and the search goes on, so a later
        // entry with the same id can still be taken. A level entry is taken whatever its status.
        if (std::atoi(child->id.c_str()) == m_nId && (!geoid || status < 2)) {
            taken = child.get();
            break;
        }
    }
    if (!taken)
        return FALSE;
    m_nStatus = status;
    // The search only moves forward: each name is looked for after the last element found, and a
    // missing one does not move the position. If Mask stands at index 0 and GeoidName at 1,
    // finding GeoidName sets the position to 2, so Mask is not found and the field keeps its
    // value.
    size_t next = 0;
    for (const char* name : kElementOrder) {
        size_t at = next;
        while (at < taken->children.size() && taken->children[at]->name != name)
            ++at;
        if (at == taken->children.size())
            continue;
        next = at + 1;
        // Names and descriptions keep their blanks, while the code words are trimmed before they
        // are looked up. The plain numbers need no trimming, as atoi and atof skip leading blanks;
        // text that is no number gives 0.
        const std::string value = taken->children[at]->text;
        const CString text(value.c_str());
        const std::string key = name;
        if (key == "GeoidName") m_strGeoidName = text;
        else if (key == "DatumName") m_strDatumName = text;
        else if (key == "ShortName") m_strShortName = text;
        else if (key == "CalcOption") m_nCalcOption = CalcOptionFromText(Trimmed(value).c_str());
        else if (key == "CalcFunction") m_strCalcFunction = text;
        else if (key == "MinMaxFunction") m_strMinMaxFunction = text;
        else if (key == "GeoidFile") m_strGeoidFile = ResolveModelFileName(text);
        else if (key == "FileOption") m_nFileOption = FileOptionFromText(Trimmed(value).c_str());
        else if (key == "FileUnit") m_nFileUnit = UnitFromText(Trimmed(value).c_str());
        else if (key == "FileType") m_nFileType = FileTypeFromText(Trimmed(value).c_str());
        else if (key == "FileDatum") m_nFileDatum = DatumFromText(Trimmed(value).c_str());
        else if (key == "GeoidData") m_strGeoidData = FindSuiteGeoidFile(text, CString());
        else if (key == "DataOption") m_nDataOption = FileOptionFromText(Trimmed(value).c_str());
        else if (key == "DataField") m_nDataField = std::atoi(value.c_str());
        else if (key == "DataUnit") m_nDataUnit = UnitFromText(Trimmed(value).c_str());
        else if (key == "DataType") m_nDataType = FileTypeFromText(Trimmed(value).c_str());
        else if (key == "DataDatum") m_nDataDatum = DatumFromText(Trimmed(value).c_str());
        else if (key == "Download") m_strDownload = text;
        else if (key == "Property") m_strProperty = text;
        else if (key == "Reference") m_strReference = text;
        else if (key == "Mask") m_dMask = std::atof(value.c_str());
        else if (key == "Factor") m_dFactor = std::atof(value.c_str());
        else if (key == "Offset") m_dOffset = std::atof(value.c_str());
        else if (key == "StDev") m_dStDev = std::atof(value.c_str());
    }
    return TRUE;
}

CString CGeoidInfo::FormatCatalogueText() const
{
    // Any id outside 100 to 199 is written as a level model. InsertIntoCatalogueText checks the
    // range before it calls this.
    const bool geoid = m_nId >= 100 && m_nId <= 199;
    const char* element = geoid ? "GeoidModel" : "LevelModel";
    CString out;
    // No tab leads the text, because it is inserted after the indentation that already stands
    // before the marker.
    out.Format("<!-- User created model \"%s\" -->\n\t<%s id=\"%d\" status=\"enabled\">\n",
               Escaped(m_strGeoidName).GetString(), element, m_nId);
    auto text = [&out](const char* name, const CString& value) {
        out.AppendFormat("\t\t<%s>%s</%s>\n", name, Escaped(value).GetString(), name);
    };
    // Round-trip precision, so that a write and read gives the same model.
    auto number = [&out](const char* name, double value) { out.AppendFormat("\t\t<%s>%.17g</%s>\n", name, value, name); };
    // The elements must be written in the order of kElementOrder, because the reader searches
    // forward only and would miss one that stands too early.
    text("GeoidName", m_strGeoidName);
    text("DatumName", m_strDatumName);
    text("ShortName", m_strShortName);
    text("CalcOption", CalcOptionToText(m_nCalcOption));
    text("CalcFunction", m_strCalcFunction);
    text("MinMaxFunction", m_strMinMaxFunction);
    text("GeoidFile", m_strGeoidFile);
    text("FileOption", FileOptionToText(m_nFileOption));
    text("FileUnit", UnitToText(m_nFileUnit));
    text("FileType", FileTypeToText(m_nFileType));
    text("FileDatum", DatumToText(m_nFileDatum));
    text("GeoidData", m_strGeoidData);
    text("DataOption", FileOptionToText(m_nDataOption));
    out.AppendFormat("\t\t<DataField>%d</DataField>\n", m_nDataField);
    text("DataUnit", UnitToText(m_nDataUnit));
    text("DataType", FileTypeToText(m_nDataType));
    text("DataDatum", DatumToText(m_nDataDatum));
    text("Download", m_strDownload);
    text("Property", m_strProperty);
    text("Reference", m_strReference);
    number("Mask", m_dMask);
    number("Factor", m_dFactor);
    number("Offset", m_dOffset);
    number("StDev", m_dStDev);
    // The closing line feed and tab give the marker, which now follows this text, a line and an
    // indentation of its own again.
    out.AppendFormat("\t</%s>\n\t", element);
    return out;
}

BOOL CGeoidInfo::InsertIntoCatalogueText(CString& text) const
{
    // Only ids 100 to 199 and 1100 to 1199 can be written; any other id is refused before the text
    // is touched.
    const char* marker = m_nId >= 100 && m_nId <= 199     ? kGeoidMarker
                         : m_nId >= 1100 && m_nId <= 1199 ? kLevelMarker
                                                          : nullptr;
    if (!marker)
        return FALSE;
    const int pos = text.Find(marker);
    if (pos < 0)
        return FALSE;
    // Inserting before the marker puts each new model after those added earlier.
    text.Insert(pos, FormatCatalogueText());
    return TRUE;
}

BOOL CGeoidInfo::SaveToCatalogue()
{
    const int source = GetGeoidCatalogueSource();
    // Both sources save to the XML file, since the predefined store has no write path here and
    // carries that file's models too.
    return source == 0 || source == 1 ? WriteToCatalogueFile() : FALSE;
}

BOOL CGeoidInfo::WriteToCatalogueFile()
{
    const CString path = CataloguePath();
    std::string bytes;
    // Read without joining lines, so that the rest of the catalogue is written back with its own
    // line ends and comments.
    if (path.IsEmpty() || !ReadWholeFile(path, bytes, false))
        return FALSE;
    CString text(bytes.c_str());
    // The new text is complete in memory before any folder or file is created, so an id or
    // catalogue that is refused leaves the disk as it was.
    if (!InsertIntoCatalogueText(text))
        return FALSE;
    std::string folder;
    if (!GetSuiteFolderPath(25, folder, true, false))
        return FALSE;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(folder) / kGeoidFolderName;
    // An error here is not tested: without the folder the temporary file cannot be opened, and the
    // check after the write reports it.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path target = dir / kGeoidCatalogueFileName;
    // Written beside the catalogue and renamed over it, so that a failed
    // write leaves the old catalogue whole.
    const std::filesystem::path temporary = dir / (std::string(kGeoidCatalogueFileName) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.GetString(), text.GetLength());
        // Closed before the test, because buffered bytes may fail to reach the disk only when they
        // are flushed.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return FALSE;
        }
    }
    // Both names are in the same folder, so the rename does not cross file systems and replaces
    // the old catalogue in one step.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return FALSE;
    }
    return TRUE;
}

// ------------------------------------------------------------ file header

BOOL CGeoidInfo::ReadFileHeader()
{
    // Option 0 means the model has no file, so there is nothing to read and that counts as
    // success.
    if (m_nFileOption == 0)
        return TRUE;
    // A library has no header to read. It needs both a file and the name of its min/max function;
    // -1 marks the value type and storage order as not applying.
    if (IsDllFileOption(m_nFileOption)) {
        if (m_strGeoidFile.IsEmpty() || m_strMinMaxFunction.IsEmpty())
            return FALSE;
        m_nAxisOrder = 0;
        m_nValueType = -1;
        m_nStorageOrder = -1;
        return TRUE;
    }
    if (m_strGeoidFile.IsEmpty())
        return FALSE;
    CFile file;
    // Others may read the file meanwhile but not write to it, so the header cannot change while it
    // is read.
    if (!file.Open(m_strGeoidFile, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;
    sGeoidFileHeader header;
    int result;
    try {
        result = ReadGeoidFileHeader(m_nFileOption, file, header);
    } catch (CException* e) {
        // MFC throws exceptions by pointer, so the handler has to delete them. Abort then closes
        // the file without throwing again.
        e->Delete();
        file.Abort();
        return FALSE;
    }
    if (result == kGeoidHeaderNotLittleEndian) {
        // What was read before the value kind stays.
        m_Extent = header.extent;
        // The call still fails below, but Load goes on after that and works out the node counts
        // from the extent kept here.
        m_nByteOrder = -1;
    }
    if (result != kGeoidHeaderOk)
        return FALSE;
    m_Extent = header.extent;
    m_nAxisOrder = header.axisOrder;
    m_nStorageOrder = header.storageOrder;
    m_nValueType = header.valueType;
    m_nByteOrder = header.byteOrder;
    // The factor and the no-data value come as a pair; without them in the header the model's own
    // values stay.
    if (header.hasFactor) {
        m_dFactor = header.factor;
        m_dMask = header.noData;
    }
    if (m_nFileOption == 28) {
        CString lower = m_strGeoidFile;
        lower.MakeLower();
        // The name is searched with its folders and without regard to case. These grids need their
        // values divided by 1000 with the sign reversed: a factor of 1 becomes -0.001. The
        // comparison keeps a second read of the header from applying it again, which would give
        // 0.000001.
        if ((lower.Find("vertcon") >= 0 || lower.Find("vcn") >= 0) && m_dFactor != -0.001)
            m_dFactor *= -0.001;
        // Set after the header's own no-data value, so for this format it always wins.
        m_dMask = -88.8888;
    }
    return TRUE;
}

// ------------------------------------------------------------ user libraries

CString ResolveUserLibrary(const CString& name)
{
    CString title = GetPathTitle(name, false);
    if (title.IsEmpty())
        return CString();
    // The shared object is sought under the same title: "geoid.dll" has 9 characters, the first 5
    // are kept, and the result is "geoid.so". A name that is just ".dll" is too short for this and
    // is refused by the next test.
    if (title.GetLength() > 4 && title.Right(4).CompareNoCase(".dll") == 0)
        title = title.Left(title.GetLength() - 4) + ".so";
    // The folder search hands names ending in "dll" back unsearched.
    if (title.Right(3).CompareNoCase("dll") == 0)
        return CString();
    const CString found = FindSuiteGeoidFile(title, CString());
    // Only a full path is returned, so a library that was not found gives an empty string and
    // never a bare name that the loader would search for itself.
    return !found.IsEmpty() && found[0] == '/' ? found : CString();
}
