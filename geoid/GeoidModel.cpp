// Geoid and level model evaluation, the model file loaders and writers.
#include "geoid/GeoidModel.h"

#include "geoid/GeoidGridImport.h"
#include "geoid/GeoidLine.h"
#include "geoid/GeoidTIN.h"

#include "geoid/GeoidCodes.h"
#include "geoid/GeoidFileHeaders.h"
#include "geometry/Angles.h"
#include "infrastructure/HLog.h"
#include "infrastructure/HeightModels.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// Text mode serves the node listing of WriteGeoidGridText; the model file writers open their
// output as binary.
constexpr UINT kText = CFile::typeText;

} // namespace

// ------------------------------------------------------------ output file

CGeoidOutputFile::CGeoidOutputFile(const CString& target) : m_strTarget(target)
{
    // The temporary file lies beside its target, so the rename in Commit stays within one folder,
    // and the process id keeps two processes writing the same target apart. For "grid.bin" and
    // process 4321 the name is "grid.bin.4321.part".
    m_strTemporary.Format("%s.%d.part", target.GetString(), static_cast<int>(::getpid()));
}

// Without a successful Commit the partial file is removed and the target keeps its former content.
// The error_code form reports a file that was never created through ec instead of throwing from
// the destructor.
CGeoidOutputFile::~CGeoidOutputFile()
{
    if (!m_bCommitted) {
        std::error_code ec;
        std::filesystem::remove(m_strTemporary.GetString(), ec);
    }
}

// The file must be closed before this call. On POSIX systems the rename replaces an existing
// target in one step, so a reader finds either the old file or the complete new one. After a
// failure m_bCommitted stays false and the destructor clears up.
bool CGeoidOutputFile::Commit()
{
    std::error_code ec;
    std::filesystem::rename(m_strTemporary.GetString(), m_strTarget.GetString(), ec);
    m_bCommitted = !ec;
    return m_bCommitted;
}

// ------------------------------------------------------------ construction

CGeoidModel::CGeoidModel() { SetDefaults(); }

CGeoidModel::CGeoidModel(int idOrCode, int kind, int option, LPCSTR file, double factor, double offset, BOOL load)
{
    // The source pointers have to be null before Create, whose Reset deletes whatever they point
    // to.
    SetDefaults();
    Create(idOrCode, kind, option, file, factor, offset, load);
}

CGeoidModel::~CGeoidModel() { DeleteDataSources(); }

// The result is that of IsDataLoaded. With load off it is therefore TRUE for the manual option 0
// and FALSE for the options that need a source, although id, file name and scaling have been set
// and a later LoadModel can use them.
BOOL CGeoidModel::Create(int idOrCode, int kind, int option, LPCSTR file, double factor, double offset, BOOL load)
{
    Reset();
    if (idOrCode < 0)
        return FALSE;
    int id = idOrCode;
    // Numbers below 999 are geoid models and 999 to 1998 level models, whatever kind was passed.
    // From 1999 on the number is a code, which kind 0 or 1 turns into a model id.
    if (idOrCode < 999) {
        kind = 0;
    } else if (idOrCode < 1999) {
        kind = 1;
    } else if (kind == 0) {
        id = GetGeoidModelId(idOrCode);
    } else if (kind == 1) {
        id = GetLevelModelId(idOrCode);
    }
    if (id == -1 || kind == -1)
        return FALSE;
    m_nModelId = id;
    m_nKind = kind;
    m_Info = CGeoidInfo(id);
    // Reset has left the option at -1, so the catalogue's option applies unless the caller gives
    // one. It must be settled before SetFileName, which treats options 31 and 32 differently.
    if (option != -1)
        m_nCalcOption = option;
    if (m_nCalcOption == -1)
        m_nCalcOption = m_Info.m_nCalcOption;
    // Mode 0 takes the caller's file for options 31 and 32; the other options get the catalogue's
    // geoid file, the name being empty after Reset.
    SetFileName(0, file);
    // A factor of 0.0 asks for the catalogue's scaling as a whole: the offset passed with it is
    // ignored.
    if (factor != 0.0) {
        m_dFactor = factor;
        m_dOffset = offset;
    } else {
        m_dFactor = m_Info.m_dFactor;
        m_dOffset = m_Info.m_dOffset;
    }
    // The arguments -1, null and 0.0 tell TakeArguments to keep the values just set.
    if (load)
        LoadModel(-1, -1, nullptr, 0.0, 0.0, -1);
    return IsDataLoaded();
}

// The pointers are set to null without being deleted, so sources that exist must go through
// DeleteDataSources first, as in Reset. Error reporting is switched off too: a caller who wants
// messages has to switch it on again after Create or Reset. The link settings and the line buffer
// size are not touched and outlive a Reset.
void CGeoidModel::ResetMembers()
{
    m_bReportErrors = FALSE;
    m_nKind = -1;
    m_nModelId = -1;
    m_nCalcOption = -1;
    m_strFileName.Empty();
    m_pDll = nullptr;
    m_pGrid = nullptr;
    m_pCoef = nullptr;
    m_pLine = nullptr;
    m_pTin = nullptr;
    m_dFactor = 1.0;
    m_dOffset = 0.0;
    m_dLastValue = 0.0;
    m_Info = CGeoidInfo();
}

void CGeoidModel::DeleteDataSources()
{
    // One generic lambda serves the five source types. Setting the pointer to null through the
    // reference makes a second call do nothing, as when the destructor follows a Reset.
    auto drop = [](auto*& source) {
        if (source && source->IsOpen())
            source->Close();
        delete source;
        source = nullptr;
    };
    drop(m_pDll);
    drop(m_pGrid);
    drop(m_pCoef);
    drop(m_pLine);
    drop(m_pTin);
}

void CGeoidModel::Reset()
{
    DeleteDataSources();
    ResetMembers();
}

void CGeoidModel::SetDefaults()
{
    m_nLineBufferSize = 1024;
    m_nLinkOption = 1;
    m_nLinkAngle = 160;
    m_nLinkDistance = 1010;
    m_nLinkValue4 = 10;
    m_nLinkValue5 = 1;
    ResetMembers();
}

// ------------------------------------------------------------ queries

BOOL CGeoidModel::IsDataLoaded() const
{
    // Option 0 computes from the offset alone and needs no source, so a valid model id is enough
    // for it. The other options count as loaded once their source object exists, whether or not
    // its file is open.
    if (m_nModelId < 0)
        return FALSE;
    switch (m_nCalcOption) {
    case 0: return TRUE;
    case 1: return m_pDll != nullptr;
    case 10:
    case 11: return m_pGrid != nullptr;
    case 30:
    case 31: return m_pLine != nullptr;
    case 32: return m_pTin != nullptr;
    default: return FALSE;
    }
}

BOOL CGeoidModel::IsDataOpen() const
{
    // This check also guarantees the source pointer used below. It turns away unknown options, so
    // the default branch is reached by the grid options 10 and 11 alone.
    if (!IsDataLoaded())
        return FALSE;
    switch (m_nCalcOption) {
    case 0: return TRUE;
    case 1: return m_pDll->IsOpen();
    case 30:
    case 31: return m_pLine->IsOpen();
    case 32: return m_pTin->IsOpen();
    default: return m_pGrid->IsOpen();
    }
}

BOOL CGeoidModel::IsNonGridSource() const
{
    // The geographic test overrules the others: a grid, line or TIN file option gives TRUE unless
    // it is a geographic one.
    const int option = m_Info.m_nFileOption;
    return !IsGeographicFileOption(option) &&
           (IsGridFileOption(option) || IsLineFileOption(option) || IsTinFileOption(option));
}

BOOL CGeoidModel::UsesEntryCode() const
{
    // File datum -3 satisfies this test as well as UsesFirstEntryCode, while -2 satisfies this one
    // alone.
    return m_nModelId >= 0 && (m_Info.m_nFileDatum == -2 || m_Info.m_nFileDatum == -3);
}

BOOL CGeoidModel::UsesFirstEntryCode() const { return m_nModelId >= 0 && m_Info.m_nFileDatum == -3; }

CString CGeoidModel::GetDataFileTitle() const
{
    // Each option asks its own source; without that source the catalogue's file name stands in, so
    // a title can be shown before loading.
    if (m_nCalcOption == 1 && m_pDll)
        return m_pDll->GetFileTitle();
    if ((m_nCalcOption == 10 || m_nCalcOption == 11) && m_pGrid)
        return m_pGrid->GetFileTitle();
    if ((m_nCalcOption == 30 || m_nCalcOption == 31) && m_pLine)
        return m_pLine->GetFileTitle();
    if (m_nCalcOption == 32 && m_pTin)
        return m_pTin->GetFileTitle();
    return m_Info.m_strGeoidFile;
}

void CGeoidModel::GetLinkSettings(int* option, int* angle, int* distance, int* value4, int* value5) const
{
    // Null pointers are passed over, so a caller can ask for a single setting. The lower limits
    // are applied here as well as in SetLinkSettings, which covers values that reached the members
    // another way: an angle of 50 is returned as 100.
    if (option)
        *option = m_nLinkOption;
    if (angle)
        *angle = std::max(m_nLinkAngle, 100);
    if (distance)
        *distance = std::max(m_nLinkDistance, 100);
    if (value4)
        *value4 = std::max(m_nLinkValue4, 0);
    if (value5)
        *value5 = std::max(m_nLinkValue5, 0);
}

void CGeoidModel::SetLinkSettings(int option, int angle, int distance, int value4, int value5)
{
    m_nLinkOption = option;
    m_nLinkAngle = std::max(angle, 100);
    m_nLinkDistance = std::max(distance, 100);
    m_nLinkValue4 = std::max(value4, 0);
    m_nLinkValue5 = std::max(value5, 0);
}

void CGeoidModel::Report(const char* format, const CString& path) const
{
    // The format must hold exactly one %s, which receives the shortened path. Create switches
    // reporting off through Reset, so failures during its own load leave no message from here.
    if (m_bReportErrors)
        HLog::LogTo(1, HLog::Error, format, ShortenPath(path).GetString());
}

// ------------------------------------------------------------ evaluation

double CGeoidModel::GetManualHeight(double, double, double c3) const
{
    // The term s stands for a model value of zero, so the result is the offset less c3: offset
    // 45.5 and c3 2.0 give 43.5.
    const double s = m_dFactor != 0.0 ? 0.0 * m_dFactor : 0.0;
    return m_dOffset + s - c3;
}

double CGeoidModel::GetHeight(double c1, double c2, double c3)
{
    // This early return leaves m_dLastValue as it was; every evaluation below replaces it, also
    // when the result is kGeoidNoValue.
    if (m_nModelId < 0 || m_nCalcOption < 0)
        return kGeoidNoValue;
    double value;
    switch (m_nCalcOption) {
    case 0: value = GetManualHeight(c1, c2, c3); break;
    case 1: value = GetDllHeight(c1, c2, c3); break;
    case 10:
    case 11: value = GetGridHeight(c1, c2, c3); break;
    case 30:
    case 31: value = GetLineHeight(c1, c2, c3); break;
    case 32: value = GetTinHeight(c1, c2, c3); break;
    // An option without evaluation has no value (the last one would be
    // taken for this position's).
    default: value = kGeoidNoValue; break;
    }
    m_dLastValue = value;
    return value;
}

double CGeoidModel::GetHeightAt(const double* c, int n)
{
    // Missing coordinates count as 0.0, and the array is not read beyond n, so c may be null when
    // n is 0.
    return GetHeight(n > 0 ? c[0] : 0.0, n > 1 ? c[1] : 0.0, n > 2 ? c[2] : 0.0);
}

bool CGeoidModel::RangeTest(double& v, double minimum, double maximum, double spacing) const
{
    // Within 1 % of a spacing outside the range counts as on its edge.
    const double t = 0.01 * spacing;
    bool inside = true;
    if (v < minimum) {
        inside = minimum - v < t;
        if (inside)
            v = minimum;
    } else if (v > maximum) {
        inside = v - maximum < t;
        if (inside)
            v = maximum;
    } else if (std::isnan(v)) {
        // NaN fails both comparisons above and would count as inside without this branch.
        inside = false;
    }
    if (!inside && m_bReportErrors)
        HLog::LogTo(1, HLog::Error, "Coordinate %lf out of limits [%lf, %lf]", v, minimum, maximum);
    return inside;
}

double CGeoidModel::GetDllHeight(double c1, double c2, double c3)
{
    if (!m_pDll || !m_pDll->IsOpen()) {
        if (m_bReportErrors)
            HLog::LogTo(1, HLog::Error, "Unable to calculate geoid height (DLL)");
        return kGeoidNoValue;
    }
    // The limits come from the catalogue entry, into which LoadGeoidDll copies the extent the
    // library reports. RangeTest may move c1 and c2 to an edge, which affects only this method's
    // own copies.
    const GeoidExtent& e = m_Info.m_Extent;
    if (!RangeTest(c1, e.min1, e.max1, e.del1) || !RangeTest(c2, e.min2, e.max2, e.del2))
        return kGeoidNoValue;
    return m_pDll->Evaluate(c1, c2, c3);
}

double CGeoidModel::GetGridHeight(double c1, double c2, double c3)
{
    if (!m_pGrid || !m_pGrid->IsOpen()) {
        if (m_bReportErrors)
            HLog::LogTo(1, HLog::Error, "Unable to interpolate geoid height");
        return kGeoidNoValue;
    }
    const GeoidExtent& e = m_pGrid->m_Extent;
    if (!RangeTest(c1, e.min1, e.max1, e.del1))
        return kGeoidNoValue;
    // The longitude is brought into line with the extent before its range test; testing the raw
    // value could reject a position that the grid covers.
    c2 = m_pGrid->NormaliseLongitude(c2, e);
    if (!RangeTest(c2, e.min2, e.max2, e.del2))
        return kGeoidNoValue;
    // Option 11 interpolates by spline, option 10 bilinearly, both from the same loaded nodes.
    return m_nCalcOption == 11 ? m_pGrid->InterpolateSpline(4, c1, c2, c3) : m_pGrid->InterpolateBilinear(c1, c2, c3);
}

double CGeoidModel::GetLineHeight(double c1, double c2, double c3)
{
    if (!m_pLine || !m_pLine->IsOpen()) {
        if (m_bReportErrors)
            HLog::LogTo(1, HLog::Error, "Unable to interpolate geoid height");
        return kGeoidNoValue;
    }
    // Outside the terrain model, or without one: no value, and no message.
    return m_pLine->Evaluate(0, c1, c2, c3);
}

double CGeoidModel::GetTinHeight(double c1, double c2, double c3)
{
    if (!m_pTin || !m_pTin->IsOpen()) {
        if (m_bReportErrors)
            HLog::LogTo(1, HLog::Error, "Unable to interpolate geoid height");
        return kGeoidNoValue;
    }
    const double v = m_pTin->Evaluate(c1, c2, c3);
    // A position off the network is reported here, unlike in GetLineHeight, and kGeoidNoValue is
    // still passed on to the caller.
    if (v == kGeoidNoValue && m_bReportErrors)
        HLog::LogTo(1, HLog::Error, "Position (%lf,%lf) not on DTM", c1, c2);
    return v;
}

// ------------------------------------------------------------ file choice and dispatch

BOOL CGeoidModel::SetFileName(int mode, LPCSTR file)
{
    const bool given = file && *file;
    // Options 31 and 32 work on a file the caller chooses: a given name always wins, and mode 0
    // without one clears the old name.
    if (m_nCalcOption == 31 || m_nCalcOption == 32) {
        if (given)
            m_strFileName = file;
        else if (mode == 0)
            m_strFileName.Empty();
    } else {
        // For the other options mode 0 ignores the given name. The catalogue fills in a name only
        // where none is set: the data file for mode 2, the geoid file otherwise.
        if (given && mode != 0)
            m_strFileName = file;
        if (m_strFileName.IsEmpty())
            m_strFileName = mode == 2 ? m_Info.m_strGeoidData : m_Info.m_strGeoidFile;
    }
    return !m_strFileName.IsEmpty();
}

// Resolves the "keep" values -1 and 0.0 in place, so ImportData and LoadModel go on with real
// ones. When no file name can be found it returns false; m_Info then already describes the
// requested id, while factor and offset are still the old ones.
bool CGeoidModel::TakeArguments(int& id, int& option, LPCSTR file, double& factor, double& offset, bool import)
{
    if (id == -1)
        id = m_nModelId;
    if (option == -1)
        option = m_nCalcOption;
    if (factor == 0.0)
        factor = m_dFactor;
    // An offset of 0.0 means the current one: with m_dOffset at 1.5, passing 0.0 keeps 1.5. The
    // second test applies when the model's own factor is 0.0 too.
    if (offset == 0.0 || factor == 0.0)
        offset = m_dOffset;
    m_Info = CGeoidInfo(id);
    if (file && *file)
        m_strFileName = file;
    else if (m_nCalcOption != 31 && m_nCalcOption != 32 && m_strFileName.IsEmpty())
        m_strFileName = import ? m_Info.m_strGeoidData : m_Info.m_strGeoidFile;
    if (m_strFileName.IsEmpty())
        return false;
    m_dFactor = factor;
    m_dOffset = offset;
    return true;
}

BOOL CGeoidModel::ImportData(int id, int option, LPCSTR file, double factor, double offset, IGeoidProgress* progress)
{
    if (!TakeArguments(id, option, file, factor, offset, true))
        return FALSE;
    BOOL ok;
    switch (option) {
    case 0: ok = TRUE; break;
    case 1: ok = ReadGeoidDll(progress); break;
    case 10:
    case 11: ok = ReadGeoidGridFile(progress); break;
    case 30:
    case 31: ok = ReadGeoidLineFile(progress); break;
    case 32: ok = ReadGeoidTinFile(progress); break;
    default: ok = FALSE; break;
    }
    // Id and option are taken over only after success, so a failed import leaves the previous
    // numbers in place.
    if (ok) {
        m_nModelId = id;
        m_nCalcOption = option;
    }
    return ok;
}

// Follows the same path as ImportData but reads finished model files. The library, grid and TIN
// loaders take a fileType of -1 as the catalogue's file option. As there, id and option change
// only after success.
BOOL CGeoidModel::LoadModel(int id, int option, LPCSTR file, double factor, double offset, int fileType)
{
    if (!TakeArguments(id, option, file, factor, offset, false))
        return FALSE;
    BOOL ok;
    switch (option) {
    case 0: ok = TRUE; break;
    case 1: ok = LoadGeoidDll(fileType); break;
    case 10:
    case 11: ok = LoadGeoidGridFile(fileType); break;
    case 30:
    case 31: ok = LoadGeoidLineFile(fileType); break;
    case 32: ok = LoadGeoidTinFile(fileType); break;
    default: ok = FALSE; break;
    }
    if (ok) {
        m_nModelId = id;
        m_nCalcOption = option;
    }
    return ok;
}

int CGeoidModel::WriteModelFile(LPCSTR file, const double* extent, int fileType, IGeoidProgress* progress)
{
    if (m_nModelId < 0 || m_nCalcOption < 0)
        return 0;
    // A name given here stays in m_strFileName and is used by later calls that pass none.
    if (file && *file)
        m_strFileName = file;
    else if (m_strFileName.IsEmpty())
        m_strFileName = m_Info.m_strGeoidFile;
    if (m_strFileName.IsEmpty())
        return 0;
    // The manual option 0 has no data to write and falls to the default, so 0 means that nothing
    // was written.
    switch (m_nCalcOption) {
    case 1: return WriteGeoidDll(extent, fileType, progress);
    case 10:
    case 11: return WriteGeoidGridFile(extent, fileType, progress);
    case 30:
    case 31: return WriteGeoidLineFile(extent, fileType, progress);
    case 32: return WriteGeoidTinFile(extent, fileType, progress);
    default: return 0;
    }
}

int CGeoidModel::WriteGridText(IGeoidProgress* progress)
{
    if (m_nModelId < 0 || m_nCalcOption < 0)
        return 0;
    if (m_strFileName.IsEmpty())
        m_strFileName = m_Info.m_strGeoidFile;
    if (m_strFileName.IsEmpty())
        return 0;
    return m_nCalcOption == 10 || m_nCalcOption == 11 ? WriteGeoidGridText(progress) : 0;
}

// Closing keeps the source object, so IsDataLoaded can still be TRUE while IsDataOpen is FALSE.
// With reset the sources are deleted as well and the model loses its id.
void CGeoidModel::CloseModel(BOOL reset)
{
    switch (m_nCalcOption) {
    case 1: CloseGeoidDll(); break;
    case 10:
    case 11: CloseGeoidGridFile(); break;
    case 30:
    case 31: CloseGeoidLineFile(); break;
    case 32: CloseGeoidTinFile(); break;
    default: break;
    }
    if (reset)
        Reset();
}

void CGeoidModel::CloseGeoidDll()
{
    if (m_pDll && m_pDll->IsOpen())
        m_pDll->Close();
}

void CGeoidModel::CloseGeoidGridFile()
{
    if (m_pGrid && m_pGrid->IsOpen())
        m_pGrid->Close();
}

void CGeoidModel::CloseGeoidCoefFile()
{
    if (m_pCoef && m_pCoef->IsOpen())
        m_pCoef->Close();
}

void CGeoidModel::CloseGeoidLineFile()
{
    if (m_pLine && m_pLine->IsOpen())
        m_pLine->Close();
}

void CGeoidModel::CloseGeoidTinFile()
{
    if (m_pTin && m_pTin->IsOpen())
        m_pTin->Close();
}

// ------------------------------------------------------------ libraries

bool CGeoidModel::OpenLibrary(bool load)
{
    // The comparison below uses the resolved path, because that is the name the library source was
    // created with.
    const CString path = ResolveUserLibrary(m_strFileName);
    if (m_pDll && m_pDll->m_strFile != path) {
        delete m_pDll;
        m_pDll = nullptr;
    }
    // A library already held for this path is reused, whatever load says.
    if (m_pDll)
        return true;
    // The unique_ptr frees the source on the failure path; m_pDll takes it over only once it has
    // opened.
    auto source = std::make_unique<CGeoidDLL>(path, m_Info.m_strCalcFunction);
    CFileException error;
    const BOOL opened = load ? source->Load(&error, CFile::typeBinary) : source->Open(&error, CFile::typeBinary);
    // An empty path means the library was not found and counts as a failure whatever the open call
    // returned. The message names m_strFileName, since the path may have nothing to show.
    if (path.IsEmpty() || !opened) {
        Report("Unable to open DLL: %s", m_strFileName);
        return false;
    }
    HLog::Log(HLog::Info, "Geoid model library loaded: %s", path.GetString());
    m_pDll = source.release();
    return true;
}

BOOL CGeoidModel::ReadGeoidDll(IGeoidProgress* progress)
{
    // Import needs the extent function as well as the calculation function; LoadGeoidDll gets by
    // with the latter.
    if (m_strFileName.IsEmpty() || m_Info.m_strCalcFunction.IsEmpty() || m_Info.m_strMinMaxFunction.IsEmpty())
        return FALSE;
    if (!OpenLibrary(false))
        return FALSE;
    // A factor of 0.0 leaves the source's own factor in force, while the offset is always handed
    // over.
    if (m_dFactor != 0.0)
        m_pDll->m_dFactor = m_dFactor;
    m_pDll->m_dOffset = m_dOffset;
    if (m_Info.m_nDataOption >= 0)
        m_pDll->m_nFileType = m_Info.m_nDataOption;
    // The node counts follow from the rounded extent, so the rounding has to come first. A library
    // that gives no extent does not make the import fail.
    if (m_pDll->CallExtentFunction(m_Info.m_strMinMaxFunction)) {
        m_pDll->RoundExtent();
        m_pDll->ComputeCounts();
    }
    UpdateProgress(progress, 100, 100, 0);
    return TRUE;
}

BOOL CGeoidModel::LoadGeoidDll(int fileType)
{
    if (m_strFileName.IsEmpty() || m_Info.m_strCalcFunction.IsEmpty())
        return FALSE;
    if (!OpenLibrary(true))
        return FALSE;
    if (m_dFactor != 0.0)
        m_pDll->m_dFactor = m_dFactor;
    m_pDll->m_dOffset = m_dOffset;
    if (fileType == -1)
        fileType = m_Info.m_nFileOption;
    if (fileType >= 0)
        m_pDll->m_nFileType = fileType;
    // The catalogue does not ask the library for its extent, so the model
    // does, and the range test of the evaluation applies to it.
    if (m_pDll->CallExtentFunction(m_Info.m_strMinMaxFunction)) {
        m_pDll->RoundExtent();
        m_pDll->ComputeCounts();
        // GetDllHeight tests positions against m_Info, not against the source, so the extent has
        // to be copied there. When the call fails, the catalogue's own extent stays in use.
        m_Info.m_Extent = m_pDll->m_Extent;
        m_Info.UpdateNodeCounts();
    }
    return TRUE;
}

// ------------------------------------------------------------ networks

BOOL CGeoidModel::ReadGeoidTinFile(IGeoidProgress* progress)
{
    UpdateProgress(progress, 0, 100, 0);
    return FALSE;
}

BOOL CGeoidModel::LoadGeoidTinFile(int fileType)
{
    if (m_strFileName.IsEmpty())
        return FALSE;
    // A network from another file is dropped; one from the same file is kept and merely gets the
    // scaling and file type set below.
    if (m_pTin && m_pTin->m_strFile != m_strFileName) {
        delete m_pTin;
        m_pTin = nullptr;
    }
    if (!m_pTin) {
        // The source takes its drawing kind from the file name.
        auto source = std::make_unique<CGeoidTIN>(m_strFileName);
        CFileException error;
        if (!source->Load(&error, CFile::typeBinary)) {
            Report("Unable to open file: %s", m_strFileName);
            return FALSE;
        }
        // Ownership passes to the model only after a successful load, so a failure leaves m_pTin
        // null and the option 32 model not loaded.
        m_pTin = source.release();
    }
    if (m_dFactor != 0.0)
        m_pTin->m_dFactor = m_dFactor;
    m_pTin->m_dOffset = m_dOffset;
    if (fileType == -1)
        fileType = m_Info.m_nFileOption;
    if (fileType >= 0)
        m_pTin->m_nFileType = fileType;
    return TRUE;
}

// ------------------------------------------------------------ grid loading

void CGeoidModel::DeleteGrid()
{
    // This runs on failure paths. MFC's Close can throw there, whereas Abort closes without
    // raising an error.
    if (m_pGrid)
        m_pGrid->Abort();
    delete m_pGrid;
    m_pGrid = nullptr;
}

// After a false result m_pGrid is null, after a true one it points to a source for m_strFileName.
// A grid already held under that name is returned as it is, without opening the file again.
bool CGeoidModel::OpenGridSource(bool import)
{
    if (m_strFileName.IsEmpty())
        return false;
    if (m_pGrid && m_pGrid->m_strFile != m_strFileName)
        DeleteGrid();
    if (m_pGrid)
        return true;
    m_pGrid = new CGeoidGrid(m_strFileName);
    CFileException error;
    const UINT flags = static_cast<UINT>(m_Info.m_nDataType);
    // An import opens the source with the catalogue's data type as flags, a load always reads
    // binary.
    if (import ? m_pGrid->Open(&error, flags) : m_pGrid->Load(&error, CFile::typeBinary))
        return true;
    if (!import)
        Report("Unable to open file: %s", m_strFileName);
    else if (m_bReportErrors)
        HLog::LogTo(1, HLog::Error, "Unable to open file: %s \nType %d (text %d binary %d)\n",
                    ShortenPath(m_strFileName).GetString(), m_Info.m_nDataType, 16384, 32768);
    DeleteGrid();
    return false;
}

BOOL CGeoidModel::ReadGeoidGridFile(IGeoidProgress* progress)
{
    if (!OpenGridSource(true))
        return FALSE;
    m_nLineBufferSize = std::max(m_nLineBufferSize, 80);
    std::string bytes;
    {
        // The whole file is read in binary through its own stream, so the importer sees unchanged
        // bytes, line ends included. The inner block closes the stream and frees its buffer before
        // the import begins.
        std::ifstream in(m_strFileName.GetString(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        // A file that could not be opened shows up in the state of in. An empty file passes, since
        // its failed insertion marks the stream all instead, and the importer receives an empty
        // string.
        if (!in || in.bad()) {
            Report("Unable to read from file: %s", m_strFileName);
            DeleteGrid();
            return FALSE;
        }
        bytes = all.str();
    }
    sGeoidImportSettings settings;
    settings.nFormat = m_Info.m_nDataOption;
    settings.nDataUnit = m_Info.m_nDataUnit;
    settings.nDataField = m_Info.m_nDataField;
    settings.dMask = m_Info.m_dMask;
    settings.dFactor = m_dFactor;
    settings.dOffset = m_dOffset;
    settings.bReportErrors = m_bReportErrors != FALSE;
    settings.strName = m_strFileName;
    settings.confirm = m_confirm;
    settings.progress = progress;
    sGeoidShiftArrays shifts;
    // The importer gets the address of m_dOffset besides the copy in the settings, so it can
    // change the model's own offset.
    const bool ok = ImportGeoidGrid(bytes, settings, *m_pGrid, &m_dOffset, &shifts);
    // The grid's file is closed whether or not the import succeeded; the grid object stays with
    // the model for the writers.
    m_pGrid->Close();
    if (ok && !shifts.east.empty()) {
        // The OSTN02 position shifts become the east and north grids that
        // the OSTN02 datum shift reads, beside the imported file.
        const std::filesystem::path folder = std::filesystem::path(m_strFileName.GetString()).parent_path();
        // WriteGeoidShiftFile takes its node count and header from m_pGrid, so both arrays must
        // hold a value for each of its nodes. Its result is not part of the import's result.
        WriteGeoidShiftFile((folder / "OSTN02E.BIN").c_str(), shifts.east.data());
        WriteGeoidShiftFile((folder / "OSTN02N.BIN").c_str(), shifts.north.data());
    }
    return ok ? TRUE : FALSE;
}

BOOL CGeoidModel::ReadGeoidCoefFile(IGeoidProgress* progress)
{
    UpdateProgress(progress, 0, 100, 0);
    return FALSE;
}

BOOL CGeoidModel::LoadGeoidCoefFile(int) { return FALSE; }

BOOL CGeoidModel::LoadGeoidGridFile(int fileType)
{
    if (!OpenGridSource(false))
        return FALSE;
    CGeoidGrid& grid = *m_pGrid;
    try {
        // This default and the factor below apply to the types whose header brings no values of
        // its own; types 17 and 28 replace some of them further down.
        grid.m_dNoData = kGeoidNoValue;
        if (m_dFactor != 0.0)
            grid.m_dFactor = m_dFactor;
        grid.m_dOffset = m_dOffset;
        if (fileType == -1)
            fileType = m_Info.m_nFileOption;
        if (fileType >= 0)
            grid.m_nFileType = fileType;
        sGeoidFileHeader header;
        // The two groups differ in where the extent comes from: the first derives it from the raw
        // header through ExtentFromHeader, the second takes the one the header reader worked out.
        const bool own = fileType == 10 || fileType == 20 || fileType == 25;
        const bool published = fileType == 13 || fileType == 17 || fileType == 19 || fileType == 28;
        // A type without a reader would load with no nodes and then count
        // as an available model without a single value.
        if (!own && !published) {
            Report("Unable to read from file: %s", m_strFileName);
            DeleteGrid();
            return FALSE;
        }
        const int result = ReadGeoidFileHeader(fileType, grid.m_file, header);
        // A failed header deletes the grid, so that IsDataLoaded does not take an empty grid for a
        // model. The three specific messages are logged even with error reporting off, the general
        // one only with it on.
        if (result != kGeoidHeaderOk) {
            switch (result) {
            case kGeoidHeaderNotLittleEndian:
                grid.m_nByteOrder = -1;
                HLog::LogTo(1, HLog::Error, "Binary format not little-endian %s", ShortenPath(m_strFileName).GetString());
                break;
            case kGeoidHeaderDataSize:
                HLog::LogTo(1, HLog::Error, "Binary data size not 4 bytes %s", ShortenPath(m_strFileName).GetString());
                break;
            case kGeoidHeaderGridLines:
                HLog::LogTo(1, HLog::Error, "Number of grid lines invalid %s", ShortenPath(m_strFileName).GetString());
                break;
            default:
                Report("Unable to read from file: %s", m_strFileName);
                break;
            }
            DeleteGrid();
            return FALSE;
        }
        if (own) {
            grid.ExtentFromHeader(true, header.header);
        } else {
            grid.m_Extent = header.extent;
        }
        grid.m_nDataOffset = header.dataOffset;
        grid.m_nAxisOrder = header.axisOrder;
        grid.m_nStorageOrder = header.storageOrder;
        grid.m_nValueType = header.valueType;
        grid.m_nByteOrder = header.byteOrder;
        if (fileType == 17) {
            // The header's factor takes precedence over the model's for this type; the offset set
            // above still applies.
            grid.m_dFactor = header.factor;
            grid.m_dNoData = header.noData;
        }
        if (fileType == 28) {
            CString lower = m_strFileName;
            lower.MakeLower();
            // The search covers the whole path in lower case, so a folder name can match too. A
            // factor of 1.0 becomes -0.001, while a factor that is already -0.001 is left alone,
            // since multiplying again would give 0.000001.
            if ((lower.Find("vertcon") >= 0 || lower.Find("vcn") >= 0) && grid.m_dFactor != -0.001)
                grid.m_dFactor *= -0.001;
            grid.m_dNoData = header.noData;
        }
        grid.AllocateValues(false, 0.0, 0.0);
        // A grid without nodes is refused for the same reason as a type without a reader: it would
        // count as loaded and never give a value.
        if (grid.m_nNodes <= 0) {
            Report("Unable to read from file: %s", m_strFileName);
            DeleteGrid();
            return FALSE;
        }
    } catch (CException* e) {
        // MFC exceptions arrive as pointers and are freed by Delete. The reference grid is invalid
        // once DeleteGrid has run, which is why each failure branch returns at once.
        e->Delete();
        Report("Unable to read from file: %s", m_strFileName);
        DeleteGrid();
        return FALSE;
    }
    return TRUE;
}

int CGeoidModel::SetGridData(const double extent[6], const float* values, int count1, int count2, int fileType)
{
    // Values can be set only on a model whose grid already exists; the grid is not created here. A
    // negative fileType keeps the present one.
    if (!IsDataLoaded() || !m_pGrid)
        return 0;
    if (fileType >= 0)
        m_pGrid->m_nFileType = fileType;
    return m_pGrid->SetGrid(extent, values, count1, count2);
}

// ------------------------------------------------------------ writers

bool CGeoidModel::WriteOutput(const CString& target, UINT flags, const std::function<void(CGeoidGrid&)>& prepare,
                              const std::function<void(CStdioFile&)>& write) const
{
    // The declaration order matters: out is destroyed before output, so the temporary file has
    // been let go when the destructor of output removes it after a failure.
    CGeoidOutputFile output(target);
    CGeoidGrid out(output.TemporaryPath());
    // The preparation runs before Create, so the output grid has its scaling and file type when
    // the file is made.
    if (prepare)
        prepare(out);
    CFileException error;
    if (!out.Create(&error, flags)) {
        Report("Unable to open file: %s", target);
        return false;
    }
    try {
        write(out.m_file);
        // Close belongs inside the try block, because buffered data may reach the disk only then
        // and a full disk shows up here. Commit must not run before it has succeeded.
        out.Close();
    } catch (CException* e) {
        e->Delete();
        out.Abort();
        Report("Unable to write to file: %s", target);
        return false;
    }
    if (!output.Commit()) {
        Report("Unable to write to file: %s", target);
        return false;
    }
    return true;
}

// The output grid's scaling as the writers of the model's data set it.
static void NeutralScale(CGeoidGrid& out, int fileType)
{
    // Factor 1 and offset 0 keep the output grid from scaling the values a second time.
    out.m_dFactor = 1.0;
    out.m_dOffset = 0.0;
    if (fileType >= 0)
        out.m_nFileType = fileType;
}

int CGeoidModel::WriteGeoidGridText(IGeoidProgress* progress)
{
    if (m_strFileName.IsEmpty() || !m_pGrid)
        return 0;
    const int n = m_pGrid->m_nNodes;
    const CGeoidGrid& grid = *m_pGrid;
    // The listing goes beside the model file, with ".txt" added to the full name: "a.bin" gives
    // "a.bin.txt".
    const bool ok = WriteOutput(m_strFileName + ".txt", kText, [](CGeoidGrid& out) { NeutralScale(out, -1); },
                                [&](CStdioFile& file) {
                                    CString line;
                                    // Six lines with the extent come first, numbered 1 to 6; the
                                    // node lines after them start again at 1.
                                    for (int k = 0; k < 6; ++k) {
                                        line.Format("%012d %18.12lf\n", k + 1, grid.m_Extent[k]);
                                        file.WriteString(line);
                                    }
                                    UpdateProgress(progress, 0, 100, -10);
                                    // With 50000 nodes the step is 500, so node index 1000 sets
                                    // position 2. Below 100 nodes the step is 0, and the test in
                                    // the loop then prevents a division by zero.
                                    const int step = n / 100;
                                    for (int i = 0; i < n; ++i) {
                                        line.Format("%012d %12.6lf\n", i + 1, static_cast<double>(grid.NodeValue(i)));
                                        file.WriteString(line);
                                        if (step > 0 && i % step == 0)
                                            UpdateProgress(progress, i / step, -1, 0);
                                    }
                                });
    if (!ok)
        return 0;
    UpdateProgress(progress, 100, -1, 0);
    return n;
}

int CGeoidModel::WriteGeoidDll(const double*, int fileType, IGeoidProgress* progress)
{
    if (m_strFileName.IsEmpty() || !m_pDll)
        return 0;
    const CGeoidDLL& source = *m_pDll;
    // The layout's counts are 16-bit: a larger grid cannot be written whole.
    if (source.m_nCount1 > 32767 || source.m_nCount2 > 32767 || source.m_nCount1 < 0 || source.m_nCount2 < 0) {
        Report("Unable to write to file: %s", m_strFileName);
        return 0;
    }
    // The layout counts columns before rows, so axis 2 supplies nx and axis 1 supplies ny. The
    // limits below are swapped in the same way.
    const int16_t nx = static_cast<int16_t>(source.m_nCount2);
    const int16_t ny = static_cast<int16_t>(source.m_nCount1);
    const GeoidExtent& e = source.m_Extent;
    int written = 0;
    const bool ok = WriteOutput(m_strFileName, CFile::typeBinary, [fileType](CGeoidGrid& out) { NeutralScale(out, fileType); },
                                [&](CStdioFile& file) {
                                    // The 56 bytes are 4 for the mark, 2 and 2 for the counts and
                                    // 48 for six doubles, of which the last two stay 0.0.
                                    unsigned char header[56] = {'D', 'S', 'B', 'B'};
                                    const double limits[6] = {e.min2, e.max2, e.min1, e.max1, 0.0, 0.0};
                                    std::memcpy(header + 4, &nx, 2);
                                    std::memcpy(header + 6, &ny, 2);
                                    std::memcpy(header + 8, limits, sizeof limits);
                                    file.Write(header, sizeof header);
                                    UpdateProgress(progress, 0, 100, 0);
                                    std::vector<float> row(static_cast<size_t>(std::max<int>(nx, 0)));
                                    for (int r = 0; r < ny; ++r) {
                                        // Rows run upwards from min1. Each position is computed
                                        // from its index instead of by adding spacings up, so
                                        // rounding errors do not grow along the grid.
                                        const double y = RoundToScale(e.min1 + r * e.del1, 3600000.0);
                                        for (int c = 0; c < nx; ++c)
                                            row[static_cast<size_t>(c)] = static_cast<float>(source.Evaluate(
                                                y, RoundToScale(e.min2 + c * e.del2, 3600000.0), 0.0));
                                        file.Write(row.data(), static_cast<UINT>(row.size() * sizeof(float)));
                                        written += nx;
                                    }
                                });
    if (!ok)
        return 0;
    UpdateProgress(progress, 100, -1, 0);
    // The result is the file size in bytes: a grid of 3 by 2 nodes gives 56 + 4 * 6 = 80.
    return 56 + 4 * written;
}

int CGeoidModel::WriteGeoidShiftFile(const CString& file, const float* values)
{
    // values must hold at least as many floats as the model's grid has nodes, because that count
    // alone decides how much is written.
    if (file.IsEmpty() || !values || !m_pGrid)
        return 0;
    CGeoidGrid& grid = *m_pGrid;
    const int n = grid.m_nNodes;
    const bool ok = WriteOutput(file, CFile::typeBinary, nullptr, [&](CStdioFile& out) {
        if (grid.HasHeader())
            out.Write(grid.Header(), 24);
        if (n > 0)
            out.Write(values, static_cast<UINT>(4u * static_cast<unsigned>(n)));
    });
    // Only the values are counted, not the 24 header bytes: 6 nodes give 24. A failed write gives
    // 0, as does a grid without nodes.
    return ok ? 4 * n : 0;
}

// The values of a grid of n1 x n2 nodes stored in the orders of from, put
// into the given axis and storage order.
static std::vector<float> NodesInOrder(const CGeoidGrid& from, const float* values, int n1, int n2, int axisOrder,
                                       int storageOrder)
{
    // This grid has no file and no values; it serves only to compute node indexes in the wanted
    // orders.
    CGeoidGrid layout("");
    layout.m_nAxisOrder = axisOrder;
    layout.m_nStorageOrder = storageOrder;
    // The product is formed in size_t, so large counts do not overflow an int. values must cover
    // all n1 x n2 nodes in the orders of from.
    std::vector<float> out(static_cast<size_t>(n1) * static_cast<size_t>(n2), static_cast<float>(kGeoidNoValue));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j)
            out[static_cast<size_t>(layout.NodeIndex(i, j, n1, n2))] = values[from.NodeIndex(i, j, n1, n2)];
    return out;
}

int CGeoidModel::WriteGeoidGridFile(const double* extent, int fileType, IGeoidProgress* progress)
{
    if (m_strFileName.IsEmpty() || !m_pGrid)
        return 0;
    CGeoidGrid& source = *m_pGrid;
    // The model grid file holds its nodes from the north, each row from the
    // west, along the easting for the grid-coordinate types (the orders its
    // load reads). An imported grid may lie otherwise (NGS, Surfer and GTX
    // rows from the south, IGN orders): its nodes are put in that order, or
    // its model file would be read upside down.
    const int type = fileType >= 0 ? fileType : source.m_nFileType;
    const int axisOrder = type >= 20 && type <= 26 ? 1 : 0;
    // Reordering reads by the two counts, so they must multiply to the number of nodes, or it
    // would run past the values. The product is taken in 64 bits to avoid overflow.
    const bool inMemory = source.Values() && source.m_nNodes > 0 &&
                          static_cast<long long>(source.m_nCount1) * source.m_nCount2 == source.m_nNodes;
    std::vector<float> ordered;
    const float* data = source.Values();
    int n = source.m_nNodes;
    // Without an extent the nodes go straight into the file's order. With one they are first put
    // into axis order 0, which the resampling expects, and the file's axis order is applied to the
    // resampled part afterwards.
    if (inMemory && (source.m_nStorageOrder != 0 || source.m_nAxisOrder != (extent ? 0 : axisOrder))) {
        ordered = NodesInOrder(source, source.Values(), source.m_nCount1, source.m_nCount2, extent ? 0 : axisOrder, 0);
        // data now points into ordered, which must therefore stay alive and unchanged until the
        // file has been written.
        data = ordered.data();
    }
    // The resampled grid, when an extent is given.
    CGeoidGrid part("");
    NeutralScale(part, fileType);
    const float* header = source.Header();
    if (extent) {
        part.SetExtent(extent, &source.m_Extent);
        header = part.Header();
        // An extent that cannot be clipped to the source ends the call before an output file is
        // created, so an existing target stays as it is.
        if (!part.ClipExtent(source.m_Extent))
            return 0;
        part.AllocateValues(true, 0.0, 0.0);
        // Resampling walks both grids from the north along axis 2.
        part.ResampleFrom(source.m_Extent, data, source.m_nCount1, source.m_nCount2);
        data = part.Values();
        n = part.m_nNodes;
        // The resampled nodes lie in axis order 0, so only the grid-coordinate types need this
        // second reordering. It reads from part, not from ordered, which can therefore be
        // replaced.
        if (axisOrder != 0 && data) {
            ordered = NodesInOrder(part, data, part.m_nCount1, part.m_nCount2, axisOrder, 0);
            data = ordered.data();
        }
    }
    const bool ok = WriteOutput(m_strFileName, CFile::typeBinary, [fileType](CGeoidGrid& out) { NeutralScale(out, fileType); },
                                [&](CStdioFile& file) {
                                    // The header is six floats, hence 24 bytes, and the four-byte
                                    // node values follow it directly.
                                    if (header)
                                        file.Write(header, 24);
                                    UpdateProgress(progress, 0, 100, 0);
                                    if (data && n > 0)
                                        file.Write(data, static_cast<UINT>(4u * static_cast<unsigned>(n)));
                                });
    if (!ok)
        return 0;
    UpdateProgress(progress, 100, -1, 0);
    // The result is the size in bytes: 12 nodes give 24 + 48 = 72.
    return 24 + 4 * n;
}

int CGeoidModel::WriteGeoidCoefFile(const double*, int, IGeoidProgress* progress)
{
    UpdateProgress(progress, 0, 100, 0);
    return 0;
}

int CGeoidModel::WriteGeoidTinFile(const double*, int, IGeoidProgress* progress)
{
    UpdateProgress(progress, 0, 100, 0);
    return 0;
}

// ------------------------------------------------------------ helpers

CString CGeoidModel::ShortenPath(const CString& path)
{
    // Both separators count, so that Linux paths are shortened too.
    int first = -1;
    // first and last find the outer separators; what lies between them is replaced by dots.
    // "/data/geoid/model.bin" has them at 0 and 11 and becomes "/.../model.bin".
    int last = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == '\\' || path[i] == '/') {
            if (first < 0)
                first = i;
            last = i;
        }
    const int a = first + 1;
    // A name without a separator is returned unchanged.
    if (first < 0 || a <= 0)
        return path;
    // With a single separator last lies before a, so there is no middle part to cut and just the
    // rest is returned: "data/model.bin" gives "model.bin".
    if (last - a < 1)
        return path.Mid(a);
    return path.Left(a) + "..." + path.Mid(last);
}

// A negative range or position means "leave it", so 100 with range -1 only moves the bar to its
// end. The range is set first, because the position has to lie within it, and its upper end is at
// least 1. Without a bar the call does nothing, which lets callers pass null.
void CGeoidModel::UpdateProgress(IGeoidProgress* bar, int position, int range, int minimum)
{
    if (!bar)
        return;
    if (range >= 0)
        bar->SetRange(minimum, std::max(range, 1));
    if (position >= 0)
        bar->SetPosition(position);
}
