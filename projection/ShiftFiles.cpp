#include "projection/ShiftFiles.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/TextUtils.h"
#include "infrastructure/HLog.h"
#include "infrastructure/HeightModels.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumShift.h"
#include "projection/GeoidInterface.h"
#include "projection/GridShifts.h"
#include "projection/NTv2Grid.h"
#include "projection/NadConGrid.h"
#include "projection/ShiftList.h"

namespace
{

constexpr char kNadconFolder[] = "NadCon";
constexpr char kShiftFolder[] = "Shift";

// The entry of an id in a freshly loaded list, copied out.
bool FindShiftEntry(int shiftId, CShiftInfo& entry)
{
    CShiftList list;
    list.Load();
    const CShiftInfo* found = list.FindById(shiftId);
    if (!found || found->m_nId < 0)
        return false;
    entry = *found;
    return true;
}

// The file name of a path, with or without its extension.
CString PathTitle(const CString& path, bool stripExtension)
{
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    CString title = path.Mid(slash + 1);
    if (stripExtension) {
        const int dot = title.ReverseFind('.');
        if (dot >= 0)
            title = title.Left(dot);
    }
    return title;
}

CString WithExtension(CString title, const char* extension)
{
    if (FindNoCase(title, extension) < 0)
        title += extension;
    return title;
}

// Only a path the data-folder search found counts: a bare name is never
// looked for in the current directory.
bool FoundFileExists(const CString& path)
{
    if (path.Find('/') < 0)
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(static_cast<const char*>(path), error);
}

} // namespace

CString GetShiftDescription(int shiftId)
{
    CShiftInfo entry;
    return FindShiftEntry(shiftId, entry) ? entry.m_strName : CString();
}

CString GetShiftFileName(int shiftId)
{
    CShiftInfo entry;
    return FindShiftEntry(shiftId, entry) ? entry.m_strGridFile : CString();
}

CString GetShiftLabel(int shiftId, int method, bool useDescription)
{
    if (method == 8900 || useDescription)
        return GetShiftDescription(shiftId);
    return GetShiftMethodName(method);
}

double GetPrimeMeridianLongitude(int id)
{
    return CShiftInfo::FromPrimeMeridian(id).m_dAccuracy;
}

int GetBuiltInGridFiles(int method, CString& file1, CString& file2)
{
    switch (method) {
    case 16:
        file1 = "OSTN15E.BIN";
        file2 = "OSTN15N.BIN";
        return 2;
    case 6:
        file1 = "OSTN02E.BIN";
        file2 = "OSTN02N.BIN";
        return 2;
    case 4:
    case 5:
    case 8:
        file1 = "RDNAPTRANSX2C.grd";
        file2 = "RDNAPTRANSY2C.grd";
        return 2;
    default:
        return 0;
    }
}

int GetGridFilesForMethod(int method, const CString& name, CString& file1, CString& file2)
{
    switch (method) {
    case 12:
        file1 = WithExtension(name, ".gsb");
        return 1;
    case 2:
    case 3:
        file1 = name + ".las";
        file2 = name + ".los";
        return 2;
    case 13:
    case 15:
        file1 = name + "E" + ".bin";
        file2 = name + "N" + ".bin";
        return 2;
    default:
        return 0;
    }
}

int GetShiftGridFiles(int shiftId, int& method, CString& file1, CString& file2)
{
    method = -1;
    file1.Empty();
    file2.Empty();
    CShiftInfo entry;
    if (!FindShiftEntry(shiftId, entry))
        return -1;
    method = entry.m_nMethod;
    if (method == 8900)
        return 0;
    if (const int count = GetBuiltInGridFiles(method, file1, file2))
        return count;
    if (entry.m_strGridFile.IsEmpty())
        return 0;
    if (const int count = GetGridFilesForMethod(method, entry.m_strGridFile, file1, file2))
        return count;
    file1 = entry.m_strGridFile;
    return 1;
}

CString GetNadconLasPath(const CString& name)
{
    return GetGeoidServices().FindGeoDataFile(WithExtension(PathTitle(name, true), ".las"), kNadconFolder);
}

CString GetNadconLosPath(const CString& name)
{
    return GetGeoidServices().FindGeoDataFile(WithExtension(PathTitle(name, true), ".los"), kNadconFolder);
}

CString GetNTv2Path(const CString& name)
{
    return GetGeoidServices().FindGeoDataFile(WithExtension(PathTitle(name, false), ".gsb"), kShiftFolder);
}

CString GetEastNorthGridPath(const CString& name)
{
    return GetGeoidServices().FindGeoDataFile(WithExtension(PathTitle(name, false), ".bin"), kShiftFolder);
}

bool EastNorthGridFilesExist(const CString& name)
{
    return !name.IsEmpty() && EastNorthGridFileExists(name + "E", name + "N");
}

bool EastNorthGridFileExists(const CString& eastingName, const CString& northingName)
{
    return FoundFileExists(GetEastNorthGridPath(eastingName)) &&
           FoundFileExists(GetEastNorthGridPath(northingName));
}

bool NadconFilesExist(const CString& name)
{
    return FoundFileExists(GetNadconLasPath(name)) && FoundFileExists(GetNadconLosPath(name));
}

bool NTv2FileExists(const CString& name)
{
    return FoundFileExists(GetNTv2Path(name));
}

uint32_t ResolveShiftFiles(int shiftId, int method, CString& file1, CString& file2,
                           const CProjectSettings* /*project*/, CString& message, int reportMode)
{
    if (shiftId < 1)
        return 0;
    message.Empty();
    uint32_t result = 0;
    const IGeoidServices& services = GetGeoidServices();
    if (method == -1) {
        if (reportMode >= 1)
            message += GetGeodesyMessageText(43024) + "\n";
        result = kShiftIdUnknown;
    } else if (!file2.IsEmpty()) {
        const CString title1 = PathTitle(file1, false);
        const CString title2 = PathTitle(file2, false);
        file1 = services.ResolveGeoDataFile(file1);
        file2 = services.ResolveGeoDataFile(file2);
        if (file1.IsEmpty() || file2.IsEmpty()) {
            if (reportMode >= 1) {
                CString text;
                text.Format(static_cast<const char*>(GetGeodesyMessageText(43005)),
                            static_cast<const char*>(GetShiftMethodName(method)),
                            static_cast<const char*>(title1), static_cast<const char*>(title2));
                message += text + "\n";
            }
            result = kShiftFileMissing;
        }
    } else if (!file1.IsEmpty()) {
        const CString title1 = PathTitle(file1, false);
        file1 = services.ResolveGeoDataFile(file1);
        if (file1.IsEmpty()) {
            if (reportMode >= 1) {
                CString text;
                text.Format(static_cast<const char*>(GetGeodesyMessageText(43004)),
                            static_cast<const char*>(title1));
                message += text + "\n";
            }
            result = kShiftFileMissing;
        }
    }
    if (!message.IsEmpty()) {
        message += "\n" + GetGeodesyMessageText(43000);
        if (reportMode == 1)
            HLog::LogTo(1, HLog::Warning, "%s", static_cast<const char*>(message));
    }
    return result;
}

uint32_t CheckShiftFiles(int shiftId, const CProjectSettings* project, int reportMode)
{
    if (shiftId < 1)
        return 0;
    int method = -1;
    CString file1;
    CString file2;
    GetShiftGridFiles(shiftId, method, file1, file2);
    CString message;
    return ResolveShiftFiles(shiftId, method, file1, file2, project, message, reportMode);
}

int LoadNadconGrid(int shiftId, double semiMajorAxis, double inverseFlattening, CNadConShift* shift,
                   CDatumEllipsoid* ellipsoid)
{
    CShiftInfo entry;
    if (!FindShiftEntry(shiftId, entry))
        return 0;
    const int method = entry.m_nMethod;
    if (method == 2 ? !shift : method == 3 ? !ellipsoid : true)
        return 0;
    sSpheroidEntry spheroid;
    if (!GetGeoidServices().FindSpheroidByParameters(semiMajorAxis, inverseFlattening, spheroid))
        return 0;
    if (entry.m_nEllipsoid1 == spheroid.nId) {
        auto grid = std::make_unique<CNadConGrid>(entry.m_strGridFile, method);
        // Checked again where used: the check above already refused a
        // missing target, but GCC's -Wnonnull, inlining a caller that passes
        // no shift, does not follow it there.
        if (method == 2 && shift)
            shift->SetGrid(std::move(grid));
        else if (method == 3 && ellipsoid)
            ellipsoid->SetGridShift(std::move(grid));
    }
    return 1;
}

int LoadNadconGridForShift(int shiftId, const sDatumRecord& record, CNadConShift* shift)
{
    return LoadNadconGrid(shiftId, record.dSemiMajorAxis * record.dAxisUnitFactor, record.dInverseFlattening,
                          shift, nullptr);
}

int LoadHarnGridForEllipsoid(int shiftId, const sDatumRecord& record, CDatumEllipsoid* ellipsoid)
{
    return LoadNadconGrid(shiftId, record.dSemiMajorAxis * record.dAxisUnitFactor, record.dInverseFlattening,
                          nullptr, ellipsoid);
}

int AttachDatumGridShift(const sDatumRecord& record, CDatumEllipsoid* ellipsoid)
{
    return LoadNadconGrid(DatumRecordAttachedShiftId(record), record.dSemiMajorAxis * record.dAxisUnitFactor,
                          record.dInverseFlattening, nullptr, ellipsoid);
}

int LoadNTv2ShiftForId(int shiftId, CNTv2Shift* shift)
{
    CShiftInfo entry;
    if (!shift || !FindShiftEntry(shiftId, entry) || entry.m_nMethod != 12)
        return 0;
    // Held also when unusable, so that the shift fails instead of acting
    // as the plain seven-parameter shift.
    shift->SetGrid(std::make_unique<CNTv2Grid>(entry.m_strGridFile));
    return 1;
}
