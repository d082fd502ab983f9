// The chart datum: definition from a height-model record, its models, the
// height transformation and the working copies of model files.
//
// What the chart datum guards:
// - A failed datum or form conversion is told by Transform's success flag
//   (the height change alone cannot show a failure), so 0x1000 is set.
// - For a geoid id of 0 or less the geoid and level datums are the reference
//   datum (|reference + id| would name an unrelated slot for a selector).
// - Working copies have a name unique to the object, take only the last
//   path component of the file name (both separators) as the copy's name,
//   refuse names with a ".." component, and each object deletes only the
//   copy it made; a failed copy keeps the original name and sets no mark.
// - A set-up without its release flag still releases models that are built:
//   the new definition would otherwise keep the old models (BuildModels
//   builds only a missing one) or lose them unreleased.
// - The WGS 84 and GRS 80 datum searches walk the set-up's two datum
//   indices; counting 0 to count - 1 would miss a datum in any slot above 1.
#include "projection/ChartDatum.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "infrastructure/ProjectSettings.h"
#include "platform/imports/UnitLibrary.h"
#include "platform/win32/Kernel.h"
#include "projection/DatumEllipsoid.h"
#include "projection/GeoidInterface.h"
#include "projection/ProjectionAngles.h"

namespace {

using projection_angles::kDegToRad;
using projection_angles::kRadToDeg;
// The status bits of m_dwStatus. BuildModels clears 0x10 and adds 0x400 or 0x800 for a model it
// could not provide; those two stay until ReleaseModels or Reset overwrites the status. The three
// bits from 0x1000 on belong to a single height transformation: TransformWithChartDatum clears
// them at its start and sets them as it goes.
constexpr DWORD kNotBuilt = 0x10;
constexpr DWORD kGeoidUnavailable = 0x400;
constexpr DWORD kLevelUnavailable = 0x800;
constexpr DWORD kConversionFailed = 0x1000;
constexpr DWORD kNoGeoidValue = 0x4000;
constexpr DWORD kNoLevelValue = 0x8000;

// Atomic, so that objects made on different threads at once still get different numbers; the
// number goes into the names of the working copies.
std::atomic<unsigned> g_nextObjectNumber{1};

// The name a working copy is made under: the last path component of the
// file, either separator; empty when that is empty or "." or when any
// component is "..". The copy goes into TEMP under this name alone; the
// source itself may be absolute (the data-folder search gives full paths).
CString CopyNameOf(const CString& name)
{
    const std::string text = name.GetString();
    std::string part;
    // Walks all components, not just the last, because ".." is refused anywhere:
    // "data\geo/north.pro" gives "north.pro", "data/../north.pro" gives nothing. A name that ends
    // in a separator has an empty last part and is refused after the loop.
    for (size_t start = 0;;) {
        const size_t end = text.find_first_of("/\\", start);
        part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return CString();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (part.empty() || part == ".")
        return CString();
    return CString(part.c_str());
}

bool HasProExtension(const CString& name)
{
    const std::string text = name.GetString();
    if (text.size() < 4)
        return false;
    std::string ext = text.substr(text.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for accented letters.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pro";
}

} // namespace

// Zeroing sets both model pointers to null without deleting anything, so built models must be
// released first. Level id 1000 stands for "no level model". The two reserved fields take part in
// CompareChartDatumDefs and therefore need the same start value in every definition.
void CChartDatum::InitDefinition(sChartDatumDef& d)
{
    std::memset(&d, 0, sizeof d);
    d.nReserved2 = -1;
    d.nReserved4 = -1;
    d.nLevelId = 1000;
    d.dUnitFactor = MetersToUnits(1.0);
}

// The object number is taken once, at construction, and assignment leaves it alone; otherwise two
// objects could write and delete the same working copy.
CChartDatum::CChartDatum() : m_nObjectNumber(g_nextObjectNumber++)
{
    InitDefinition(m_def);
    Reset();
}

CChartDatum::CChartDatum(const sGeodeticSetup* record, int firstSelector, int secondSelector)
    : CDatumTrafo(record, firstSelector, secondSelector), m_nObjectNumber(g_nextObjectNumber++)
{
    InitDefinition(m_def);
    Reset();
    // Without a record the definition keeps its defaults and the status stays at 0x10.
    if (!record)
        return;
    // The base's own copy of the record.
    FillFromHeightModel(&m_def, &GetSetup().chartDatum);
    BuildModels();
}

CChartDatum::CChartDatum(CHdrList* headers, const CSysDefList* systems, int firstSelector, int secondSelector,
                         int reportLevel)
    : CDatumTrafo(headers, systems, firstSelector, secondSelector, reportLevel),
      m_nObjectNumber(g_nextObjectNumber++)
{
    InitDefinition(m_def);
    Reset();
    // When the base has no usable set-up there is no record to read, so no model is built and the
    // status stays at 0x10.
    if (!IsBuilt())
        return;
    FillFromHeightModel(&m_def, &GetSetup().chartDatum);
    BuildModels();
}

CChartDatum::~CChartDatum()
{
    // Also deletes the working copies and any project settings the object owns.
    ReleaseModels();
}

CChartDatum& CChartDatum::operator=(const CChartDatum& other)
{
    // Assigning to itself must stop here: the releases below would destroy the very models and
    // definition that are to be copied.
    if (this == &other)
        return *this;
    ReleaseProjectSettings();
    CDatumTrafo::operator=(other);
    // The old models go before Reset, which would only zero their pointers. The definition is then
    // copied without the other object's models, and BuildModels makes separate ones, so each
    // object deletes only its own.
    ReleaseModels();
    Reset();
    CopyChartDatumDef(&other.m_def, &m_def, false);
    BuildModels();
    return *this;
}

bool CChartDatum::operator==(const CChartDatum& other) const
{
    if (this == &other)
        return true;
    // Model pointers are left out of the comparison, since two objects never share a model and
    // would otherwise never be equal.
    return IsEqual(other) && CompareChartDatumDefs(&m_def, &other.m_def, false);
}

void CChartDatum::Reset()
{
    // The models are released (or never built) before a reset.
    InitDefinition(m_def);
    m_dwStatus = kNotBuilt;
    m_dLastSeparation = m_dLastGeoid = m_dLastLevel = 0.0;
}

void CChartDatum::Clear(bool release)
{
    // Without the release flag, Reset drops the model pointers undeleted; that form is only for an
    // object that holds no models.
    if (release)
        ReleaseModels();
    Reset();
}

void CChartDatum::ReleaseBeforeSetup(bool release)
{
    // Both ways end with empty model slots, which BuildModels needs in order to build. With the
    // flag the definition also returns to its defaults; without it the other fields stay, so a
    // set-up with a missing record builds again from what is there.
    if (release)
        Clear(true);
    else if (m_def.pGeoidModel || m_def.pLevelModel)
        ReleaseModels();
}

int CChartDatum::SetDefinition(const sChartDatumDef* definition, bool release)
{
    if (!definition)
        return -999;
    // The release comes before the copy because the copy overwrites the model pointers. A null
    // definition has already returned and leaves the object as it was.
    ReleaseBeforeSetup(release);
    CopyChartDatumDef(definition, &m_def, false);
    return BuildModels();
}

int CChartDatum::SetDefinitionIfChanged(const sChartDatumDef* definition)
{
    if (!definition)
        return -999;
    // An equal definition keeps the built models and saves reading their files again. After a
    // failed geoid build the stored id is 0, so asking for the same model again differs and is
    // tried anew.
    if (CompareChartDatumDefs(definition, &m_def, false))
        return m_def.nCode;
    return SetDefinition(definition, true);
}

int CChartDatum::SetFromHeightModel(const sHeightModelRecord* record, bool release)
{
    ReleaseBeforeSetup(release);
    // A null record is no error here: with release the definition is back at its defaults and the
    // result is code 0; without release the present definition is built again.
    if (record)
        FillFromHeightModel(&m_def, record);
    return BuildModels();
}

int CChartDatum::SetFromHeightModelIfChanged(const sHeightModelRecord* record)
{
    // A null record skips the comparison and clears the chart datum through the call below.
    if (record && IsSameHeightModel(&m_def, record))
        return m_def.nCode;
    return SetFromHeightModel(record, true);
}

int CChartDatum::SetFromSettings(const sGeodeticSetup* record, bool second, bool release)
{
    return SetFromHeightModel(HeightModelOf(record, second), release);
}

int CChartDatum::SetFromSettingsIfChanged(const sGeodeticSetup* record, bool second)
{
    return SetFromHeightModelIfChanged(HeightModelOf(record, second));
}

// Host records other than the set-up record give -999 when missing.
int CChartDatum::SetFromHostRecord(const void* record, size_t offset, bool release)
{
    sHeightModelRecord r;
    // -999 comes back before anything is released, so an unreadable host record leaves the present
    // models in use. The local r is enough, because the definition takes over its values and keeps
    // no pointer to it.
    if (!ReadRecordAt(record, offset, r))
        return -999;
    return SetFromHeightModel(&r, release);
}

int CChartDatum::SetFromHostRecordIfChanged(const void* record, size_t offset)
{
    sHeightModelRecord r;
    if (!ReadRecordAt(record, offset, r))
        return -999;
    return SetFromHeightModelIfChanged(&r);
}

int CChartDatum::SetFromPairRecord(const void* record, bool second, bool release)
{
    return SetFromHostRecord(record, PairOffset(second), release);
}

int CChartDatum::SetFromPairRecordIfChanged(const void* record, bool second)
{
    return SetFromHostRecordIfChanged(record, PairOffset(second));
}

int CChartDatum::SetFromRecord16(const void* record, bool release)
{
    // The height-model record lies at offset 16 in this host record and at 32 in the one served by
    // the next pair of methods; nothing else differs between them.
    return SetFromHostRecord(record, 16, release);
}

int CChartDatum::SetFromRecord16IfChanged(const void* record)
{
    return SetFromHostRecordIfChanged(record, 16);
}

int CChartDatum::SetFromRecord32(const void* record, bool release)
{
    return SetFromHostRecord(record, 32, release);
}

int CChartDatum::SetFromRecord32IfChanged(const void* record)
{
    return SetFromHostRecordIfChanged(record, 32);
}

int CChartDatum::SetHeightModel(int code, int geoidDatum, LPCSTR geoidFile, int levelId, int levelDatum,
                                LPCSTR levelFile, double offset, double unitFactor, int referenceDatum, bool release)
{
    // Releasing first matters here as well: BuildModels fills only empty slots and would otherwise
    // keep a model of the former definition.
    ReleaseBeforeSetup(release);
    FillChartDatumDef(&m_def, code, geoidDatum, geoidFile, levelId, levelDatum, levelFile, offset, unitFactor,
                      referenceDatum);
    return BuildModels();
}

int CChartDatum::SetHeightModel(int code, int geoidDatum, int levelId, int levelDatum, double offset,
                                double unitFactor, int referenceDatum, bool release)
{
    return SetHeightModel(code, geoidDatum, "", levelId, levelDatum, "", offset, unitFactor, referenceDatum, release);
}

int CChartDatum::SetHeightModel(int code, int geoidDatum, int levelId, double offset, int referenceDatum,
                                bool release)
{
    // The short form uses the geoid's datum for the level model too, and the unit factor of one
    // metre.
    return SetHeightModel(code, geoidDatum, "", levelId, geoidDatum, "", offset, MetersToUnits(1.0), referenceDatum,
                          release);
}

bool CChartDatum::MatchesHeightModel(int code, int geoidDatum, LPCSTR geoidFile, int levelId, int levelDatum,
                                     LPCSTR levelFile, double offset, double unitFactor, int referenceDatum,
                                     bool withFiles) const
{
    // Compared with the definition these arguments would make, so that the
    // datums are resolved and empty names stand for the catalogue's files.
    sChartDatumDef wanted;
    // Defaults first, so that no field of the local definition is left undefined. It never builds
    // models, so there is nothing to release at the end.
    InitDefinition(wanted);
    FillChartDatumDef(&wanted, code, geoidDatum, geoidFile, levelId, levelDatum, levelFile, offset, unitFactor,
                      referenceDatum);
    // Offset and unit factor are compared exactly; the smallest difference counts as a change and
    // makes the caller build again.
    return m_def.nReferenceDatum == wanted.nReferenceDatum && m_def.nCode == wanted.nCode &&
           m_def.nGeoidDatum == wanted.nGeoidDatum && m_def.nLevelDatum == wanted.nLevelDatum &&
           m_def.dGeoidOffset == wanted.dGeoidOffset && m_def.dUnitFactor == wanted.dUnitFactor &&
           (!withFiles ||
            (TextsEqual(m_def.szGeoidFile, wanted.szGeoidFile) && TextsEqual(m_def.szLevelFile, wanted.szLevelFile)));
}

int CChartDatum::SetHeightModelIfChanged(int code, int geoidDatum, LPCSTR geoidFile, int levelId, int levelDatum,
                                         LPCSTR levelFile, double offset, double unitFactor, int referenceDatum)
{
    if (MatchesHeightModel(code, geoidDatum, geoidFile, levelId, levelDatum, levelFile, offset, unitFactor,
                          referenceDatum, true))
        return m_def.nCode;
    return SetHeightModel(code, geoidDatum, geoidFile, levelId, levelDatum, levelFile, offset, unitFactor,
                          referenceDatum, true);
}

// The forms without file names compare no file names: the definition holds
// the resolved paths of the models it built, which no empty name matches.
int CChartDatum::SetHeightModelIfChanged(int code, int geoidDatum, int levelId, int levelDatum, double offset,
                                         double unitFactor, int referenceDatum)
{
    if (MatchesHeightModel(code, geoidDatum, "", levelId, levelDatum, "", offset, unitFactor, referenceDatum, false))
        return m_def.nCode;
    return SetHeightModel(code, geoidDatum, "", levelId, levelDatum, "", offset, unitFactor, referenceDatum, true);
}

int CChartDatum::FillFromHeightModel(sChartDatumDef* d, const sHeightModelRecord* record)
{
    if (!d || !record)
        return -999;
    sHeightModelRecord copy;
    // Works on a copy, which also serves ResolveModelDatums below as the source of the reference
    // datum.
    CopyHeightModelRecord(copy, *record, false);
    // In the record, nCode is the selector of the reference datum, not the height-model code; the
    // definition's own nCode is made from the two model ids.
    d->nReferenceDatum = copy.nCode;
    d->nGeoidId = copy.nGeoidId;
    d->nGeoidDatum = copy.nGeoidKind;
    d->nLevelDatum = copy.nLevelKind;
    d->nLevelId = copy.nLevelId;
    d->nCode = MakeHeightModelCode(d->nGeoidId, d->nLevelId);
    d->dGeoidOffset = copy.dValue;
    d->dUnitFactor = MetersToUnits(1.0);
    // The file fields have a fixed size and may be full to the last byte without a terminator, so
    // the length is bounded by strnlen.
    CString geoidFile(copy.szGeoidFile, static_cast<int>(strnlen(copy.szGeoidFile, sizeof copy.szGeoidFile)));
    CString levelFile(copy.szLevelFile, static_cast<int>(strnlen(copy.szLevelFile, sizeof copy.szLevelFile)));
    // A name in the record comes before the catalogue's at this point. For ids other than 900 and
    // 1900, BuildOne later puts the catalogue's name in its place.
    if (geoidFile.IsEmpty())
        geoidFile = GetModelFileName(d->nGeoidId);
    if (levelFile.IsEmpty())
        levelFile = GetModelFileName(d->nLevelId);
    CopyPathToField(d->szGeoidFile, geoidFile);
    CopyPathToField(d->szLevelFile, levelFile);
    // Replaces the datums read from the record, and the code set above, with those that follow
    // from the model ids; without a geoid model it also sets the level id to 1000 and the offset
    // to 0.
    d->nCode = ResolveModelDatums(d->nGeoidId, d->nGeoidDatum, d->nLevelId, d->nLevelDatum, d->dGeoidOffset, &copy);
    // SelectDatum comes last, because ResolveModelDatums hands out selectors as the record and the
    // catalogue hold them. Mapping them earlier would mix mapped and unmapped values.
    d->nReferenceDatum = SelectDatum(d->nReferenceDatum);
    d->nGeoidDatum = SelectDatum(d->nGeoidDatum);
    d->nLevelDatum = SelectDatum(d->nLevelDatum);
    return d->nCode;
}

bool CChartDatum::BuildOne(bool level, DWORD& status)
{
    // Builds the geoid or the level model into its slot. The slot must be empty, as the callers
    // check, because the new pointer overwrites it. On failure the id is set to "none", so that
    // later builds do not try again and the height transformation does not expect a model.
    const int id = level ? m_def.nLevelId : m_def.nGeoidId;
    char* file = level ? m_def.szLevelFile : m_def.szGeoidFile;
    IGeoidModel*& slot = level ? m_def.pLevelModel : m_def.pGeoidModel;
    const DWORD unavailable = level ? kLevelUnavailable : kGeoidUnavailable;
    // Ids 900 and 1900 use the file named in the definition; all others take their name from the
    // catalogue.
    const bool local = level ? id == 1900 : id == 900;
    // A file that is not found only sets the status bit. The model is still asked for, and HasData
    // decides whether it is kept.
    if (!ResolveModelFile(file, id, !local))
        status |= unavailable;
    // The offset is passed to the geoid model alone and the level model gets 0, since the heights
    // of both are added up later. ResolveModelFile must run first: it may have changed the field
    // to the path of a working copy.
    std::unique_ptr<IGeoidModel> model =
        GetGeoidServices().CreateModel(id, level ? 1 : 0, file, m_def.dUnitFactor, level ? 0.0 : m_def.dGeoidOffset);
    // The model's own coordinate form is kept in the definition; the height transformation
    // converts each point to it before it asks for a height.
    if (model && model->HasData()) {
        (level ? m_def.nLevelForm : m_def.nGeoidForm) = model->GetCoordinateForm();
        slot = model.release();
        return true;
    }
    // The model goes before its file, since an open file may refuse deletion.
    model.reset();
    // Discarding the model also removes the working copy made for it.
    IGeoidModel* none = nullptr;
    ReleaseOne(none, file, level ? 4 : 2);
    if (level)
        m_def.nLevelId = 1000;
    else
        m_def.nGeoidId = 0;
    status |= unavailable;
    return false;
}

int CChartDatum::BuildModels()
{
    // Cleared first, so that a status of 0 at the end means that every wanted model is there.
    m_dwStatus &= ~kNotBuilt;
    // Geoid ids run from 1 to 999 and level ids start above 1000; 0 and 1000 mean "no model" and
    // pass without error. A slot that is already filled is left alone, so a repeated call costs
    // nothing.
    if (!m_def.pGeoidModel && m_def.nGeoidId >= 1 && m_def.nGeoidId <= 999)
        BuildOne(false, m_dwStatus);
    if (m_def.nGeoidId == -999)
        m_dwStatus |= kGeoidUnavailable;
    if (!m_def.pLevelModel && m_def.nLevelId > 1000)
        BuildOne(true, m_dwStatus);
    if (m_def.nLevelId == -999)
        m_dwStatus |= kLevelUnavailable;
    // The second condition catches ids that no branch builds: a geoid id of 1200 sets no status
    // bit and has no model, yet gives -999. A failed level model also gives -999, although the
    // geoid model stays in place and usable.
    if (m_dwStatus != 0 || (m_def.nGeoidId > 0 && !m_def.pGeoidModel))
        return -999;
    return m_def.nCode;
}

int CChartDatum::BuildGeoidModel()
{
    DWORD ignored = 0;
    // The id is read before the build because BuildOne sets it to 0 on failure. The status bits of
    // this build are dropped; the caller learns of a failure only by -999.
    const int id = m_def.nGeoidId;
    if (!m_def.pGeoidModel && id >= 1 && id <= 999 && !BuildOne(false, ignored))
        return -999;
    return id == -999 || (id > 0 && !m_def.pGeoidModel) ? -999 : id;
}

int CChartDatum::BuildLevelModel()
{
    DWORD ignored = 0;
    const int id = m_def.nLevelId;
    if (!m_def.pLevelModel && id > 1000 && !BuildOne(true, ignored))
        return -999;
    // An id of 1000 or less, other than -999, is returned as it is: no level model is wanted,
    // which is no failure.
    return id == -999 ? -999 : id;
}

void CChartDatum::ReleaseOne(IGeoidModel*& model, char* file, DWORD mark)
{
    // Deleting null has no effect, so an empty slot is fine; BuildOne relies on this when it only
    // wants the working copy removed. The pointer is a reference, so the owner's slot becomes null
    // too.
    delete model;
    model = nullptr;
    CString& made = mark == 2 ? m_strGeoidCopy : m_strLevelCopy;
    // Mark 2 belongs to the geoid copy and 4 to the level copy. Both the mark and the name must be
    // there, so an original file is never deleted. The error code form of remove does not throw,
    // which matters because the destructor comes through here.
    if ((m_dwCopyMarks & mark) && !made.IsEmpty()) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(made.GetString()), ec);
    }
    (void)file;
    made.Empty();
    m_dwCopyMarks &= ~mark;
}

void CChartDatum::ReleaseModels()
{
    // Overwrites the whole status, so failures of the former models do not make the next
    // BuildModels report -999.
    m_dwStatus = kNotBuilt;
    ReleaseOne(m_def.pGeoidModel, m_def.szGeoidFile, 2);
    ReleaseOne(m_def.pLevelModel, m_def.szLevelFile, 4);
    // Borrowed settings are only forgotten, owned ones deleted. After any release the object has
    // no settings, and the next file search makes its own unless the caller hands some over before
    // it.
    if (m_bOwnsProjectSettings)
        delete m_pProjectSettings;
    m_pProjectSettings = nullptr;
    m_bOwnsProjectSettings = 0;
}

// ------------------------------------------------------------ project settings and files

bool CChartDatum::EnsureProjectSettings()
{
    if (!m_pProjectSettings) {
        // Made only when a file has to be found, and owned by the object from then on.
        m_pProjectSettings = new CProjectSettings(1, 0);
        m_bOwnsProjectSettings = 1;
    }
    return m_pProjectSettings != nullptr;
}

bool CChartDatum::SetProjectSettings(CProjectSettings* settings)
{
    ReleaseProjectSettings();
    // The settings are borrowed: the caller keeps ownership and must keep them alive until they
    // are replaced or the models are released.
    m_pProjectSettings = settings;
    m_bOwnsProjectSettings = 0;
    return settings != nullptr;
}

bool CChartDatum::CopyProjectSettings(const CProjectSettings* settings)
{
    ReleaseProjectSettings();
    // Needed because ReleaseProjectSettings leaves a borrowed pointer in place; with null settings
    // the object would otherwise go on using it.
    m_pProjectSettings = nullptr;
    if (!settings)
        return false;
    m_pProjectSettings = new CProjectSettings(*settings, TRUE, 0);
    m_bOwnsProjectSettings = 1;
    return true;
}

bool CChartDatum::ReleaseProjectSettings()
{
    if (m_bOwnsProjectSettings) {
        delete m_pProjectSettings;
        m_pProjectSettings = nullptr;
        m_bOwnsProjectSettings = 0;
    }
    // True means that borrowed settings are still attached; owned ones are gone by now.
    return m_pProjectSettings != nullptr;
}

bool CChartDatum::ResolveModelFile(char* fileField, int modelId, bool catalogue)
{
    CString name = catalogue ? GetModelFileName(modelId) : CString(fileField);
    if (catalogue)
        CopyPathToField(fileField, name);
    // No file name counts as success, as a model may have no data file.
    if (name.IsEmpty())
        return true;
    EnsureProjectSettings();
    const bool found = GetGeoidServices().GetGeoidDataFilePath(modelId, name, m_pProjectSettings, 0) == 0;
    // The search can turn the name into a full path, so it is written back before the working copy
    // is made from the field.
    CopyPathToField(fileField, name);
    // The result of the copy is not needed: without a copy the field still names the file that was
    // found, and the model reads that.
    if (found && m_pProjectSettings)
        MakeWorkingCopy(fileField, modelId);
    return found;
}

bool CChartDatum::ResolveGeoidModelFile()
{
    const bool ok = ResolveModelFile(m_def.szGeoidFile, m_def.nGeoidId, m_def.nGeoidId != 900);
    if (!ok)
        m_dwStatus |= kGeoidUnavailable;
    return ok;
}

bool CChartDatum::ResolveLevelModelFile()
{
    const bool ok = ResolveModelFile(m_def.szLevelFile, m_def.nLevelId, m_def.nLevelId != 1900);
    if (!ok)
        m_dwStatus |= kLevelUnavailable;
    return ok;
}

bool CChartDatum::ResolveModelFileInFolders(char* fileField, int modelId, bool catalogue)
{
    if (!fileField)
        return false;
    CString name = catalogue ? GetModelFileName(modelId) : CString(fileField);
    if (catalogue)
        CopyPathToField(fileField, name);
    if (name.IsEmpty())
        return true;
    EnsureProjectSettings();
    const CString found = GetGeoidServices().ResolveGeoidFile(name, m_pProjectSettings);
    // An empty result clears the field as well, since CopyPathToField zeroes it before it looks at
    // the text.
    CopyPathToField(fileField, found);
    if (found.IsEmpty())
        return false;
    if (m_pProjectSettings)
        MakeWorkingCopy(fileField, modelId);
    return true;
}

bool CChartDatum::MakeWorkingCopy(char* fileField, int modelId)
{
    // Held as a separate string, because the field is overwritten with the copy's path at the end.
    const CString source(fileField);
    if (!HasProExtension(source) || !m_pProjectSettings)
        return false;
    const CString own = CopyNameOf(source);
    if (own.IsEmpty())
        return false;
    const CString folder = m_pProjectSettings->GetFolder(0x2000, FALSE);
    if (folder.IsEmpty())
        return false;
    CString target;
    // Thread 0x1A2C, object 7 and "north.pro" give "00001A2C_7_north.pro" in the folder. The
    // object number is unique only within one process; the thread id keeps apart processes that
    // run at the same time.
    target.Format("%s/%08X_%u_%s", folder.GetString(), static_cast<unsigned>(GetCurrentThreadId()), m_nObjectNumber,
                  own.GetString());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder.GetString()), ec);
    // A folder that could not be made is not handled here, as copy_file then fails and reports it;
    // the old error must not be taken for one of the copy.
    ec.clear();
    std::filesystem::copy_file(std::filesystem::path(source.GetString()), std::filesystem::path(target.GetString()),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        return true; // the original stays in use; nothing to delete later
    const DWORD mark = modelId >= 999 ? 4 : 2;
    // A copy made earlier for the same model goes first.
    CString& made = mark == 2 ? m_strGeoidCopy : m_strLevelCopy;
    // When the names are equal the new copy has just overwritten the old one, and removing it
    // would delete the file about to be used.
    if (!made.IsEmpty() && made != target) {
        std::filesystem::remove(std::filesystem::path(made.GetString()), ec);
    }
    // Name and mark are set together and only after a successful copy; ReleaseOne needs both to
    // delete the file. The field then points to the copy, so the model opens that and not the
    // original.
    made = target;
    m_dwCopyMarks |= mark;
    CopyPathToField(fileField, target);
    return true;
}

// ------------------------------------------------------------ heights

double CChartDatum::TransformWithChartDatum(double* p, int inputForm, int outputForm, int inputDatum,
                                            int outputDatum, BOOL radians, int mode)
{
    // Returns before p is touched, which lets callers fall back to the plain datum transformation.
    // A missing level model does not stop the work; the geoid height is then used alone.
    if (!p || !IsBuilt() || (m_def.nGeoidId > 0 && !m_def.pGeoidModel))
        return -999.0;
    const int in = SelectDatum(inputDatum);
    const int out = SelectDatum(outputDatum);
    const int reference = m_def.nReferenceDatum;
    // Only the bits of the previous transformation are cleared; those that tell of an unavailable
    // model stay.
    m_dwStatus &= ~(kConversionFailed | kNoGeoidValue | kNoLevelValue);
    double s = 0.0;
    double dIn = 0.0;
    double dG = 0.0;
    BOOL ok = TRUE;
    // Every step works in radians. A failed one sets 0x1000 and counts as a height change of 0,
    // and the calculation goes on, so the caller must look at the status to know that the result
    // is incomplete.
    auto step = [&](double* v, int from, int to, int a, int b) {
        const double r = Transform(v, from, to, a, b, TRUE, &ok);
        if (!ok)
            m_dwStatus |= kConversionFailed;
        return ok ? r : 0.0;
    };
    // Form 0 may come in degrees and is converted here; any other form is brought to form 0, and
    // the radians flag has no effect on it.
    if (inputForm == 0) {
        if (!radians)
            PairToRadians(p);
    } else {
        step(p, inputForm, 0, in, in);
    }
    if (in != reference)
        dIn = step(p, 0, 0, in, reference);

    // The geoid model is asked on its own datum and in its own form, so the point is converted on
    // a copy and p stays on the reference datum. dG is the height change of that conversion.
    double t[3] = {p[0], p[1], p[2]};
    if (!(m_def.nGeoidDatum == reference && m_def.nGeoidForm == 0))
        dG = step(t, 0, m_def.nGeoidForm, reference, m_def.nGeoidDatum);
    if (m_def.pGeoidModel) {
        double n = 0.0;
        if (m_def.pGeoidModel->GetHeight(t[0], t[1], 0.0, n)) {
            m_dLastGeoid = n;
            s += n;
        } else {
            m_dLastGeoid = 0.0;
            m_dwStatus |= kNoGeoidValue;
        }
    }
    // Without a geoid value the level model and dG are skipped too: s stays 0 up to here, instead
    // of holding a part of the separation.
    if (!(m_dwStatus & kNoGeoidValue)) {
        if (m_def.pLevelModel) {
            // A fresh copy of p, as the level model can have another datum and form than the geoid
            // model.
            double u[3] = {p[0], p[1], p[2]};
            if (!(m_def.nLevelDatum == reference && m_def.nLevelForm == 0))
                Transform(u, 0, m_def.nLevelForm, reference, m_def.nLevelDatum, TRUE);
            double l = 0.0;
            if (m_def.pLevelModel->GetHeight(u[0], u[1], 0.0, l)) {
                m_dLastLevel = l;
                s += l;
            } else {
                m_dLastLevel = 0.0;
                m_dwStatus |= kNoLevelValue;
            }
        }
        // A large datum shift depends on the height at which it is taken, so it is worked out
        // again at the ellipsoidal height. In mode 2, p already holds that height. Otherwise it is
        // made from the chart height: with s = 45, p[2] = 12, dIn = 2 and dG = 5, v[2] is 50.
        if (std::fabs(dG) > 1.0) {
            double v[3] = {p[0], p[1], p[2]};
            if (mode != 2)
                v[2] = s + p[2] - dIn - dG;
            dG = step(v, 0, m_def.nGeoidForm, reference, m_def.nGeoidDatum);
        }
        // The models give heights above the ellipsoid of the geoid datum; taking off dG refers
        // their sum to the reference ellipsoid. With 40 from the geoid, 0.5 from the level model
        // and dG = 0.3, s is 40.2.
        s -= dG;
    }
    // The change to the reference datum is taken out again, as a chart height does not depend on
    // the ellipsoid: with p[2] = 12, dIn = 2 and s = 45 the result is 55. This must come before
    // the output datum step, which needs an ellipsoidal height.
    if (mode == 1)
        p[2] = p[2] - dIn + s;
    if (out != reference) {
        const double r = step(p, 0, 0, reference, out);
        s += r;
    }
    // Comes after the output step, when both p[2] and s contain its change r, so that r cancels
    // out: a height of 55 with s = 45 and r = 3 becomes 58 - 48 = 10.
    if (mode == 2)
        p[2] = p[2] - s;
    if (outputForm != 0)
        step(p, 0, outputForm, out, out);
    else if (!radians)
        PairToDegrees(p);
    m_dLastSeparation = s;
    return s;
}

double CChartDatum::TransformHeights(double* first, double* second, double* height, int inputForm, int outputForm,
                                     int inputDatum, int outputDatum, BOOL radians, int mode)
{
    if (!first || !second)
        return -999.0;
    double p[3] = {*first, *second, height ? *height : 0.0};
    const double s = TransformWithChartDatum(p, inputForm, outputForm, inputDatum, outputDatum, radians, mode);
    if (s == -999.0)
        return -999.0;
    // Other modes only return the separation and leave the caller's values as they were. A null
    // height counts as 0 and is not written.
    if (mode == 1 || mode == 2) {
        *first = p[0];
        *second = p[1];
        if (height)
            *height = p[2];
    }
    return s;
}

namespace {

// Modes 1 and 2 of the height transformation on a copy; the plain datum
// transformation of the caller's values when the chart datum gives none.
double ThroughChartDatum(CChartDatum& chart, double* first, double* second, double* height, int inputForm,
                         int outputForm, int inputDatum, int outputDatum, BOOL radians, int mode)
{
    // If the base is not built, the plain transformation could not work either, so the values stay
    // unchanged.
    if (!first || !second || !chart.IsBuilt())
        return -999.0;
    double p[3] = {*first, *second, height ? *height : 0.0};
    double s = chart.TransformWithChartDatum(p, inputForm, outputForm, inputDatum, outputDatum, radians, mode);
    // Reached when the wanted geoid model is missing. The values are read afresh, and the result
    // is then the height change of the datum transformation alone.
    if (s == -999.0) {
        p[0] = *first;
        p[1] = *second;
        p[2] = height ? *height : 0.0;
        s = chart.Transform(p, inputForm, outputForm, inputDatum, outputDatum, radians);
    }
    *first = p[0];
    *second = p[1];
    if (height)
        *height = p[2];
    return s;
}

} // namespace

double CChartDatum::ChartToEllipsoid(double* position, int inputForm, int outputForm, int inputDatum,
                                     int outputDatum, BOOL radians)
{
    // Checked here because the addresses of the three elements are formed before the shared
    // function can test them.
    if (!position)
        return -999.0;
    return ThroughChartDatum(*this, &position[0], &position[1], &position[2], inputForm, outputForm, inputDatum,
                             outputDatum, radians, 1);
}

double CChartDatum::EllipsoidToChart(double* position, int inputForm, int outputForm, int inputDatum,
                                     int outputDatum, BOOL radians)
{
    if (!position)
        return -999.0;
    return ThroughChartDatum(*this, &position[0], &position[1], &position[2], inputForm, outputForm, inputDatum,
                             outputDatum, radians, 2);
}

double CChartDatum::ChartToEllipsoid(double* first, double* second, double* height, int inputForm, int outputForm,
                                     int inputDatum, int outputDatum, BOOL radians)
{
    return ThroughChartDatum(*this, first, second, height, inputForm, outputForm, inputDatum, outputDatum, radians, 1);
}

double CChartDatum::EllipsoidToChart(double* first, double* second, double* height, int inputForm, int outputForm,
                                     int inputDatum, int outputDatum, BOOL radians)
{
    // Mode 2 takes the separation off the height, where mode 1 adds it.
    return ThroughChartDatum(*this, first, second, height, inputForm, outputForm, inputDatum, outputDatum, radians, 2);
}

// ------------------------------------------------------------ WGS 84 and GRS 80 sides

int CChartDatum::FindWgs84Datum() const
{
    if (!IsBuilt())
        return -999;
    const int high = std::max(GetFirstIndex(), GetSecondIndex());
    const int low = std::min(GetFirstIndex(), GetSecondIndex());
    // Both indices are tried with minimum 2 before either is tried with 1, the higher index first
    // each time. For indices 3 and 5 the order is 5 and 3 with 2, then 5 and 3 with 1. No match
    // gives -1, which differs from the -999 of an unbuilt set-up.
    for (int minimum : {2, 1}) {
        if (IsWgs84Datum(high, minimum))
            return high;
        if (low != high && IsWgs84Datum(low, minimum))
            return low;
    }
    return -1;
}

int CChartDatum::FindGrs80Datum() const
{
    if (!IsBuilt())
        return -999;
    const int high = std::max(GetFirstIndex(), GetSecondIndex());
    const int low = std::min(GetFirstIndex(), GetSecondIndex());
    // Here the lower index goes first and only minimum 2 counts; no match and an unbuilt set-up
    // both give -999.
    if (IsGrs80Datum(low, 2))
        return low;
    if (high != low && IsGrs80Datum(high, 2))
        return high;
    return -999;
}

int CChartDatum::GetModelDatumIndex(int code) const
{
    switch (code) {
    case 0:
        return 0;
    case -2:
        return 1;
    case -3:
        return FindGrs80Datum();
    default:
        return -999;
    }
}

bool CChartDatum::ResolveModelDatumCode(int& code) const
{
    if (code == 0 || code == -2)
        return true;
    if (code != -3)
        return false;
    // The code is overwritten even when the search fails, and is then -999. Codes 0 and -2 pass
    // unchanged, and any other code is refused unchanged.
    code = FindGrs80Datum();
    return code >= 0;
}

// ------------------------------------------------------------ record helpers

CString CChartDatum::GetModelFileName(int id)
{
    return GetGeoidServices().GetModelEntry(id).strDataFile;
}

int CChartDatum::GetModelFileDatum(int id)
{
    return GetGeoidServices().GetModelEntry(id).nFileDatum;
}

int CChartDatum::NormalizeHeightModelIds(int& geoidId, int& levelId, double& offset)
{
    // A level model corrects a geoid model, so without a geoid both the level id and the offset
    // fall away. Geoid 5 with level 300 and offset 1.5 becomes level 1000 with the offset kept.
    if (geoidId <= 0) {
        levelId = 1000;
        offset = 0.0;
    } else if (levelId <= 1000) {
        levelId = 1000;
    }
    return MakeHeightModelCode(geoidId, levelId);
}

int CChartDatum::ResolveModelDatums(int& geoidId, int& geoidDatum, int& levelId, int& levelDatum, double& offset,
                                    const sHeightModelRecord* record)
{
    const int reference = record ? record->nCode : 0;
    if (geoidId <= 0) {
        levelId = 1000;
        offset = 0.0;
        // Without a geoid model the heights stay on the reference datum.
        geoidDatum = reference;
        levelDatum = reference;
        // The id itself is the code, so -999 is passed on and BuildModels can still report it.
        return geoidId;
    }
    if (levelId <= 1000)
        levelId = 1000;
    // Geoid id 1 has its datum from the reference and not from the catalogue; a level model used
    // with it still brings its own datum.
    if (geoidId == 1) {
        geoidDatum = reference;
        levelDatum = levelId <= 1000 ? reference : GetModelFileDatum(levelId);
    } else {
        // Both from the catalogue, level id 1000 (no level model) included.
        geoidDatum = GetModelFileDatum(geoidId);
        levelDatum = GetModelFileDatum(levelId);
    }
    return MakeHeightModelCode(geoidId, levelId);
}

bool CChartDatum::CopyChartDatumDef(const sChartDatumDef* source, sChartDatumDef* target, bool keepModels)
{
    if (!source || !target)
        return false;
    std::memcpy(target, source, sizeof *target);
    // After the plain memory copy both definitions hold the same pointers. Unless the caller wants
    // that, they are cleared, as two owners would delete the same model twice. Models already in
    // the target must be released beforehand.
    if (!keepModels) {
        target->pGeoidModel = nullptr;
        target->pLevelModel = nullptr;
    }
    return true;
}

bool CChartDatum::CompareChartDatumDefs(const sChartDatumDef* a, const sChartDatumDef* b, bool withModels)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    // Compared field by field, because the bytes of the structure may differ in padding or after
    // the end of a file name. Two null definitions are not equal.
    return a->nGeoidId == b->nGeoidId && a->nGeoidDatum == b->nGeoidDatum && a->nGeoidForm == b->nGeoidForm &&
           a->nReserved2 == b->nReserved2 && TextsEqual(a->szGeoidFile, b->szGeoidFile) &&
           a->nLevelId == b->nLevelId && a->nLevelDatum == b->nLevelDatum && a->nLevelForm == b->nLevelForm &&
           a->nReserved4 == b->nReserved4 && TextsEqual(a->szLevelFile, b->szLevelFile) &&
           a->nReferenceDatum == b->nReferenceDatum && a->nCode == b->nCode && a->dGeoidOffset == b->dGeoidOffset &&
           a->dUnitFactor == b->dUnitFactor &&
           (!withModels || (a->pGeoidModel == b->pGeoidModel && a->pLevelModel == b->pLevelModel));
}

bool CChartDatum::CopyPathToField(char* field, LPCSTR text)
{
    if (!field)
        return false;
    // The field must have 261 bytes: at most 260 are copied, so the last one stays 0 and ends a
    // longer text, which is cut. The text must not lie inside the field, as it would be wiped
    // before the copy.
    std::memset(field, 0, 261);
    if (!text || !*text)
        return false;
    std::strncpy(field, text, 260);
    return true;
}

bool CChartDatum::TextsEqual(LPCSTR a, LPCSTR b)
{
    // Two null texts are equal, a null and an empty one are not. Upper and lower case differ, for
    // file names too.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}
