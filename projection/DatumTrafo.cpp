// The geodetic set-up from its record and the position transformation.
//
// What the set-up guards:
// - A set-up whose Survey Datum slot holds no usable datum is not built
//   (it would make an ellipsoid with a = 0 and convert through nothing).
// - A grid form on a side without projection, and a datum change without a
//   shift object (a method without a class), are refused instead of
//   converting through a null object; the latter warns once per set-up.
// - Transform tells refusals apart from conversions without height change
//   through its optional success flag; the position stays on every refusal,
//   also when the datum shift's grid gives no shift for it.
// - A conversion to form 9 gives the side back its local grid afterwards
//   (were the base projection left in the side's grid value, every later
//   form-1 position would go to the base grid).
// - The destructor and ResetGeodeticSetup drop only this set-up's own
//   references: the default datum and projection that another live set-up
//   installed stay where they are.
#include "projection/DatumTrafo.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "geo2/registry/startup.h"
#include "infrastructure/HLog.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumShift.h"
#include "projection/LocalGrid.h"
#include "projection/Projection.h"
#include "projection/ProjectionAngles.h"
#include "projection/ShiftFiles.h"

namespace {

using projection_angles::kDegToRad;
using projection_angles::kRadToDeg;

bool IsKnownForm(int form)
{
    return form == 0 || form == 1 || form == 2 || form == 9;
}

bool IsGridForm(int form)
{
    return form == 1 || form == 9;
}

} // namespace

// ------------------------------------------------------------ life cycle

CDatumTrafo::CDatumTrafo()
{
    std::memset(&m_setup, 0, sizeof m_setup);
    std::memset(&m_savedSetup, 0, sizeof m_savedSetup);
    Reset();
}

CDatumTrafo::CDatumTrafo(const sGeodeticSetup* record, int firstSelector, int secondSelector) : CDatumTrafo()
{
    if (!record)
        return;
    std::memcpy(&m_savedSetup, record, sizeof m_savedSetup);
    SetSetup(record, firstSelector, secondSelector);
}

CDatumTrafo::~CDatumTrafo()
{
    Free();
    // Also while other older objects use geo2: the next look-up starts it
    // again, which costs a reload and loses nothing.
    StopGeo2ForLegacy();
}

CDatumTrafo& CDatumTrafo::operator=(const CDatumTrafo& other)
{
    if (this == &other)
        return *this;
    Free();
    std::memcpy(&m_setup, &other.m_setup, sizeof m_setup);
    std::memcpy(&m_savedSetup, &other.m_setup, sizeof m_savedSetup);
    RebuildDefault();
    return *this;
}

void CDatumTrafo::SetSetup(const sGeodeticSetup* record, int firstSelector, int secondSelector)
{
    // Swapping the two sides runs the slot's shift the other way round.
    const bool prepare = firstSelector == m_nSecondIndex && secondSelector == m_nFirstIndex &&
                         m_nFirstIndex != m_nSecondIndex;
    std::memcpy(&m_setup, record, sizeof m_setup);
    SetDatumIndices(firstSelector, secondSelector);
    Build(prepare);
}

void CDatumTrafo::SetSetupRecord(const sGeodeticSetup* record, int firstSelector, int secondSelector)
{
    const int first = m_nFirstIndex;
    const int second = m_nSecondIndex;
    Free();
    if (!record)
        return;
    std::memcpy(&m_savedSetup, record, sizeof m_savedSetup);
    Reset();
    m_nFirstIndex = first;
    m_nSecondIndex = second;
    SetSetup(record, firstSelector, secondSelector);
}

void CDatumTrafo::SetSetupRecord(const sGeodeticSetup* record)
{
    SetSetupRecord(record, m_nSecondIndex, m_nFirstIndex);
}

void CDatumTrafo::RebuildDefault()
{
    Free();
    Reset();
    const bool prepare = m_nFirstIndex == -1 && m_nSecondIndex == -1;
    m_nFirstIndex = 0;
    if (m_setup.nWgs84Slot >= 1)
        m_nSecondIndex = m_setup.nWgs84Slot;
    else
        m_nSecondIndex = CountDatums(&m_setup) >= 2 ? 1 : 0;
    Build(prepare);
}

bool CDatumTrafo::IsEqual(const CDatumTrafo& other) const
{
    return std::memcmp(&m_setup, &other.m_setup, sizeof m_setup) == 0 && m_nFirstIndex == other.m_nFirstIndex &&
           m_nSecondIndex == other.m_nSecondIndex;
}

bool CDatumTrafo::IsSameSetup(const sGeodeticSetup* record) const
{
    return record && std::memcmp(&m_setup, record, sizeof m_setup) == 0;
}

void CDatumTrafo::CopyInSetup(const sGeodeticSetup* record)
{
    if (record)
        std::memcpy(&m_setup, record, sizeof m_setup);
}

void CDatumTrafo::ClearSetup()
{
    Free();
    std::memset(&m_savedSetup, 0, sizeof m_savedSetup);
    Reset();
}

void CDatumTrafo::Reset()
{
    // The pointers are forgotten, not freed: Free comes first where objects exist.
    m_pSecondEllipsoid.reset();
    m_pFirstEllipsoid.reset();
    m_pShift.reset();
    m_pSecondProjection.reset();
    m_pFirstProjection.reset();
    m_pSecondLocalGrid = nullptr;
    m_pFirstLocalGrid = nullptr;
    std::memcpy(&m_setup, &m_savedSetup, sizeof m_setup);
    m_nFirstIndex = 0;
    m_nSecondIndex = 0;
    m_nWgs84Side = -1;
    m_nGrs80Side = -1;
    m_dwState = 0;
    m_bShiftWarned = false;
    const double block[8] = {0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    std::memcpy(m_dScaleBlock, block, sizeof block);
    m_dScratch[0] = m_dScratch[1] = m_dScratch[2] = 0.0;
    AssignValueDatums();
}

void CDatumTrafo::Free()
{
    std::memset(&m_setup, 0, sizeof m_setup);
    // The values must not point at what goes now.
    m_firstGrid.SetProjection(nullptr);
    m_secondGrid.SetProjection(nullptr);
    m_pShift.reset();
    m_pSecondLocalGrid = nullptr;
    m_pFirstLocalGrid = nullptr;
    m_pSecondProjection.reset();
    m_pFirstProjection.reset();
    m_pSecondEllipsoid.reset();
    m_pFirstEllipsoid.reset();
    AssignValueDatums();
}

int CDatumTrafo::GetDatumCount() const
{
    if (!m_pFirstEllipsoid)
        return 0;
    return m_nFirstIndex == m_nSecondIndex ? 1 : 2;
}

bool CDatumTrafo::HasWgs84Side() const
{
    if (!m_pFirstEllipsoid)
        return false;
    if (m_nWgs84Side >= 0 && (m_nWgs84Side == m_nFirstIndex || m_nWgs84Side == m_nSecondIndex))
        return true;
    return m_nFirstIndex != m_nSecondIndex && m_setup.nWgs84Slot == m_nSecondIndex;
}

DWORD CDatumTrafo::SetGnssFlag(bool set)
{
    const DWORD old = m_setup.nFlags;
    m_setup.nFlags = set ? (old | 1u) : (old & ~1u);
    return old & ~1u;
}

DWORD CDatumTrafo::SetGeographicGrid(bool set)
{
    m_dwState = set ? (m_dwState | 1u) : (m_dwState & ~1u);
    return m_dwState;
}

void CDatumTrafo::UseLocalGrid(bool use)
{
    UseFirstLocalGrid(use);
    UseSecondLocalGrid(use);
}

void CDatumTrafo::UseFirstLocalGrid(bool use)
{
    if (m_pFirstLocalGrid)
        m_firstGrid.SetProjection(use ? m_pFirstLocalGrid : m_pFirstLocalGrid->GetInnerProjection());
    if (m_nFirstIndex == m_nSecondIndex)
        m_secondGrid.SetProjection(m_firstGrid.GetProjection());
}

void CDatumTrafo::UseSecondLocalGrid(bool use)
{
    if (m_nFirstIndex == m_nSecondIndex)
        return;
    if (m_pSecondLocalGrid)
        m_secondGrid.SetProjection(use ? m_pSecondLocalGrid : m_pSecondLocalGrid->GetInnerProjection());
}

// ------------------------------------------------------------ building

void CDatumTrafo::SetDatumIndices(int firstSelector, int secondSelector)
{
    const int count = CountDatums(&m_setup);
    const int wgs84 = m_setup.nWgs84Slot;
    if (firstSelector >= 0 && firstSelector < count)
        m_nFirstIndex = firstSelector;
    else if (firstSelector == -2 && wgs84 >= 1)
        m_nFirstIndex = wgs84;
    else
        m_nFirstIndex = 0;

    if (secondSelector >= 0 && secondSelector < count)
        m_nSecondIndex = secondSelector;
    else if (secondSelector != -2 && wgs84 < 1)
        m_nSecondIndex = count >= 2 ? 1 : 0;
    else
        m_nSecondIndex = wgs84 >= 1 ? wgs84 : 0;
}

bool CDatumTrafo::IsUsableDatumSlot(int index) const
{
    if (index < 0 || index >= kGeodeticSetupUsedDatumSlots)
        return false;
    const sDatumRecord& d = m_setup.datums[index];
    // Written so that NaN fails too.
    return d.nId != 0 && d.dSemiMajorAxis > 1.0 && d.dInverseFlattening > 0.0;
}

void CDatumTrafo::Build(bool prepare)
{
    m_nWgs84Side = -1;
    m_nGrs80Side = -1;
    m_bShiftWarned = false;
    if (!IsUsableDatumSlot(m_nFirstIndex))
        m_nFirstIndex = 0;
    // Without a usable Survey Datum there is nothing to convert on.
    if (!IsUsableDatumSlot(m_nFirstIndex)) {
        AssignValueDatums();
        return;
    }
    m_pFirstEllipsoid = CreateDatumEllipsoid(m_nFirstIndex);
    m_pFirstProjection = CreateSideProjection(m_pFirstEllipsoid.get(), m_pFirstLocalGrid);

    if (!IsUsableDatumSlot(m_nSecondIndex))
        m_nSecondIndex = m_nFirstIndex;
    if (m_nSecondIndex != m_nFirstIndex) {
        m_pSecondEllipsoid = CreateDatumEllipsoid(m_nSecondIndex);
        m_pSecondProjection = CreateSideProjection(m_pSecondEllipsoid.get(), m_pSecondLocalGrid);
        int slot = m_nSecondIndex - 1;
        if (m_nSecondIndex == 0) {
            slot = m_nFirstIndex - 1;
            prepare = true;
        }
        CreateShift(slot, prepare);
    }
    AssignValueDatums();
}

std::shared_ptr<CDatumEllipsoid> CDatumTrafo::CreateDatumEllipsoid(int slot)
{
    const sDatumRecord& record = m_setup.datums[slot];
    auto ellipsoid = std::make_shared<CDatumEllipsoid>(record);
    if (MatchItrfDatum(&record) == 2 || MatchWgs84Datum(&record) == 2)
        m_nWgs84Side = slot;
    else if (MatchGrs80NonItrfDatum(&record) == 2)
        m_nGrs80Side = slot;
    // Kind 3 keeps a HARN grid with the datum; 8900 a prime meridian.
    if (DatumRecordAttachedShiftKind(record) == 3)
        AttachDatumGridShift(record, ellipsoid.get());
    else if (DatumRecordAttachedShiftKind(record) == 8900)
        AttachPrimeMeridian(record, *ellipsoid);
    return ellipsoid;
}

std::shared_ptr<CProjection> CDatumTrafo::CreateSideProjection(CDatumEllipsoid* ellipsoid, CLocalGrid*& localGrid)
{
    SetGeographicGrid(m_setup.nProjectionType == kGeographicGridType);
    localGrid = nullptr;
    std::shared_ptr<CProjection> projection =
CreateProjectionFromRecord(m_setup, ellipsoid);
    if (projection && projection->IsLocalGrid())
        localGrid = static_cast<CLocalGrid*>(projection.get());
    return projection;
}

void CDatumTrafo::PrepareShiftSlot(int slot)
{
    PrepareDatumShiftParameters(&m_setup.shifts[slot], &m_setup.centres[slot], &m_setup.rates[slot],
                                &m_setup.epochs[slot]);
}

void CDatumTrafo::CreateShift(int slot, bool prepare)
{
    if (slot < 0 || slot >= kGeodeticSetupShiftSlots)
        return;
    if (prepare)
        PrepareShiftSlot(slot);
    const sDatumShiftRecord& shift = m_setup.shifts[slot];
    m_pShift = CDatumShift::CreateAtEpoch(shift.nShiftId, shift.nShiftMethod, &shift, &m_setup.centres[slot],
                                          &m_setup.rates[slot], &m_setup.epochs[slot],
                                          &m_setup.datums[m_nSecondIndex], &m_setup.datums[m_nFirstIndex],
                                          m_pSecondEllipsoid.get(), m_pFirstEllipsoid.get(),
                                          m_setup.dProjection);
}

void CDatumTrafo::AssignValueDatums()
{
    CDatumEllipsoid* first = m_pFirstEllipsoid.get();
    CProjection* firstProjection = m_pFirstProjection.get();
    const bool one = m_nFirstIndex == m_nSecondIndex || !m_pSecondEllipsoid;
    CDatumEllipsoid* second = one ? first : m_pSecondEllipsoid.get();
    CProjection* secondProjection = one ? firstProjection : m_pSecondProjection.get();
    m_firstCartesian.SetDatum(first);
    m_firstGeographic.SetDatum(first);
    m_firstGrid.SetDatum(first);
    m_firstGrid.SetProjection(firstProjection);
    m_secondCartesian.SetDatum(second);
    m_secondGeographic.SetDatum(second);
    m_secondGrid.SetDatum(second);
    m_secondGrid.SetProjection(secondProjection);
}

// ------------------------------------------------------------ transformation

int CDatumTrafo::SelectDatum(int selector) const
{
    const int first = m_nFirstIndex;
    const int second = m_nSecondIndex;
    auto either = [&](int i) { return i == first || i == second; };
    if (selector >= 0)
        return either(selector) ? selector : first;
    switch (selector) {
    case -1: {
        const int slot = m_setup.nWgs84Slot;
        return slot >= 0 && (m_setup.nFlags & 1u) && either(slot) ? slot : first;
    }
    case -2:
    case -3: {
        const int side = selector == -2 ? m_nWgs84Side : m_nGrs80Side;
        if (side == second)
            return second;
        if (side != first && m_setup.nWgs84Slot == second)
            return second;
        return first;
    }
    default:
        return first;
    }
}

CLocalGrid* CDatumTrafo::SideLocalGrid(int side) const
{
    const bool one = m_nFirstIndex == m_nSecondIndex;
    return side == 1 || one ? m_pFirstLocalGrid : m_pSecondLocalGrid;
}

CProjection* CDatumTrafo::SideProjection(int side, bool base) const
{
    if (base)
        if (CLocalGrid* local = SideLocalGrid(side))
            return local->GetInnerProjection();
    return side == 1 ? m_firstGrid.GetProjection() : m_secondGrid.GetProjection();
}

double CDatumTrafo::Transform(double* position, int fromForm, int toForm, int fromSelector, int toSelector,
                              BOOL radians, BOOL* success)
{
    bool ok = false;
    double change = 0.0;
    if (position && m_pFirstEllipsoid && IsKnownForm(fromForm) && IsKnownForm(toForm)) {
        const int target = SelectDatum(toSelector);
        if (target == m_nFirstIndex || target == m_nSecondIndex)
            change = Convert(position, fromForm, toForm, SelectDatum(fromSelector), target, radians, ok);
    }
    if (success)
        *success = ok ? TRUE : FALSE;
    return ok ? change : 0.0;
}

double CDatumTrafo::Convert(double* p, int fromForm, int toForm, int from, int to, BOOL radians, bool& ok)
{
    ok = false;
    if (m_dwState & 1u) {
        // On a geographical grid every grid form is latitude and longitude.
        if (IsGridForm(fromForm))
            fromForm = 0;
        if (IsGridForm(toForm))
            toForm = 0;
    }
    const bool change = from != to && m_nFirstIndex != m_nSecondIndex;
    const int targetSide = to == m_nFirstIndex ? 1 : 2;
    const int sourceSide = change ? 3 - targetSide : targetSide;

    if (fromForm == 1 && toForm == 9 && !SideLocalGrid(targetSide))
        return 0.0;
    if (fromForm == 9 && toForm == 1 && !SideLocalGrid(sourceSide) && !SideLocalGrid(targetSide))
        return 0.0;
    CProjection* inProjection = IsGridForm(fromForm) ? SideProjection(sourceSide, fromForm == 9) : nullptr;
    CProjection* outProjection = IsGridForm(toForm) ? SideProjection(targetSide, toForm == 9) : nullptr;
    if ((IsGridForm(fromForm) && !inProjection) || (IsGridForm(toForm) && !outProjection))
        return 0.0;
    if (change && !m_pShift) {
        if (!m_bShiftWarned) {
            m_bShiftWarned = true;
            HLog::Log(HLog::Warning, "No datum shift between %s and %s: positions stay on their datum",
                        m_pFirstEllipsoid->GetName() ? m_pFirstEllipsoid->GetName() : "",
                        m_pSecondEllipsoid && m_pSecondEllipsoid->GetName() ? m_pSecondEllipsoid->GetName() : "");
        }
        return 0.0;
    }

    CGridCoord& targetGrid = targetSide == 1 ? m_firstGrid : m_secondGrid;
    if (IsGridForm(fromForm) && IsGridForm(toForm) && !change && inProjection == outProjection) {
        SetGridValues(targetGrid, p[0], p[1], p[2], targetGrid.GetProjection());
        ok = true;
        return 0.0;
    }

    CDatumEllipsoid* sourceEllipsoid = sourceSide == 1 || !m_pSecondEllipsoid ? m_pFirstEllipsoid.get()
                                                                                : m_pSecondEllipsoid.get();
    CGeographicCoord& sourceGeo = sourceSide == 1 ? m_firstGeographic : m_secondGeographic;
    CGeographicCoord& targetGeo = targetSide == 1 ? m_firstGeographic : m_secondGeographic;
    CCartesianCoord& sourceCart = sourceSide == 1 ? m_firstCartesian : m_secondCartesian;
    CCartesianCoord& targetCart = targetSide == 1 ? m_firstCartesian : m_secondCartesian;
    CGridCoord& sourceGrid = sourceSide == 1 ? m_firstGrid : m_secondGrid;
    const bool cartesianShift = change && m_pShift->m_nDomain != 1 && m_pShift->m_nDomain != 2;

    const double height = p[2];
    const double given[3] = {p[0], p[1], p[2]};
    bool haveTargetCart = false;
    if (change)
        m_pShift->ClearFailure();
    // A shift that found no shift for the position (outside its grid)
    // refuses it: the position stays as given.
    const auto shiftFailed = [&] {
        if (!change || !m_pShift->HasFailed())
            return false;
        p[0] = given[0];
        p[1] = given[1];
        p[2] = given[2];
        return true;
    };
    // Source form to the source side's geographic value.
    if (fromForm == 0) {
        const double lat = radians ? p[0] : p[0] * kDegToRad;
        const double lon = radians ? p[1] : p[1] * kDegToRad;
        SetGeographicValues(sourceGeo, lat, lon, p[2]);
    } else if (fromForm == 2) {
        if (to == m_nFirstIndex && std::fabs(p[0]) < 0.1 && std::fabs(p[1]) < 0.1 && std::fabs(p[2]) < 0.1)
            p[0] = sourceEllipsoid->m_dSemiMajorAxis;
        sourceCart.m_dX = p[0];
        sourceCart.m_dY = p[1];
        sourceCart.m_dZ = p[2];
        if (!change && toForm == 2) {
            // Same side: the value already holds the position.
            ok = true;
            return 0.0;
        }
        if (cartesianShift) {
            m_pShift->TransformCartesian(sourceCart, targetCart);
            if (shiftFailed())
                return 0.0;
            haveTargetCart = true;
        } else {
            sourceEllipsoid->CartesianToGeographic(sourceCart, sourceGeo);
        }
    } else {
        CProjection* sideProjection = sourceGrid.GetProjection();
        SetGridValues(sourceGrid, p[0], p[1], p[2], inProjection);
        inProjection->GridToGeographic(sourceGrid, sourceGeo);
        sourceGrid.SetProjection(sideProjection);
    }

    CDatumEllipsoid* targetEllipsoid = targetSide == 1 || !m_pSecondEllipsoid ? m_pFirstEllipsoid.get()
                                                                                : m_pSecondEllipsoid.get();
    if (change && !haveTargetCart) {
        if (!cartesianShift) {
            m_pShift->TransformGeographic(sourceGeo, targetGeo);
        } else {
            sourceEllipsoid->GeographicToCartesian(sourceGeo, sourceCart);
            m_pShift->TransformCartesian(sourceCart, targetCart);
            haveTargetCart = true;
        }
        if (shiftFailed())
            return 0.0;
    }
    if (haveTargetCart && toForm != 2)
        targetEllipsoid->CartesianToGeographic(targetCart, targetGeo);

    // The target side's geographic value to the target form.
    if (toForm == 0) {
        p[0] = radians ? targetGeo.m_dLatitude : targetGeo.m_dLatitude * kRadToDeg;
        p[1] = radians ? targetGeo.m_dLongitude : targetGeo.m_dLongitude * kRadToDeg;
        p[2] = targetGeo.m_dHeight;
    } else if (toForm == 2) {
        if (!haveTargetCart)
            targetEllipsoid->GeographicToCartesian(targetGeo, targetCart);
        p[0] = targetCart.m_dX;
        p[1] = targetCart.m_dY;
        p[2] = targetCart.m_dZ;
    } else {
        // The projection sets itself into the value; a form-9 result must
        // not leave the side on its base projection.
        CProjection* sideProjection = targetGrid.GetProjection();
        outProjection->GeographicToGrid(targetGeo, targetGrid);
        targetGrid.SetProjection(sideProjection);
        p[0] = targetGrid.m_dEasting;
        p[1] = targetGrid.m_dNorthing;
        p[2] = targetGrid.m_dHeight;
    }
    ok = true;
    return p[2] - height;
}

double CDatumTrafo::TransformXYZ(double* x, double* y, double* z, int fromForm, int toForm, int fromSelector,
                                 int toSelector, BOOL radians, BOOL* success)
{
    if (!x || !y || !m_pFirstEllipsoid) {
        if (success)
            *success = FALSE;
        return 0.0;
    }
    m_dScratch[0] = *x;
    m_dScratch[1] = *y;
    m_dScratch[2] = z ? *z : 0.0;
    BOOL ok = FALSE;
    const double change = Transform(m_dScratch, fromForm, toForm, fromSelector, toSelector, radians, &ok);
    if (ok) {
        *x = m_dScratch[0];
        *y = m_dScratch[1];
        if (z)
            *z = m_dScratch[2];
    }
    if (success)
        *success = ok;
    return change;
}

double* CDatumTrafo::SwapXY(double* pair)
{
    if (pair)
        std::swap(pair[0], pair[1]);
    return pair;
}

double* CDatumTrafo::PairToDegrees(double* pair)
{
    if (pair) {
        pair[0] *= kRadToDeg;
        pair[1] *= kRadToDeg;
    }
    return pair;
}

double* CDatumTrafo::PairToRadians(double* pair)
{
    if (pair) {
        pair[0] *= kDegToRad;
        pair[1] *= kDegToRad;
    }
    return pair;
}

// ------------------------------------------------------------ record helpers

int CDatumTrafo::ResetGeodeticSetup(sGeodeticSetup* record)
{
    if (!record)
        return 0;
    std::memset(record, 0, sizeof *record);
    StopGeo2ForLegacy();
    return 1;
}

void CDatumTrafo::ClearDefaults()
{
    CCoord::ClearDefaultDatum();
    CGridCoord::ClearDefaultProjection();
}

int CDatumTrafo::CountDatums(const sDatumRecord* firstSlot)
{
    if (!firstSlot)
        return 0;
    int n = 0;
    while (n < kGeodeticSetupUsedDatumSlots && firstSlot[n].nId != 0)
        ++n;
    return n;
}

int CDatumTrafo::CountDatums(const sGeodeticSetup* record)
{
    return record ? CountDatums(record->datums) : 0;
}

int CDatumTrafo::CountShifts(const sDatumShiftRecord* firstSlot)
{
    if (!firstSlot)
        return 0;
    int n = 0;
    while (n < kGeodeticSetupShiftSlots && firstSlot[n].nFromDatumId != 0 && firstSlot[n].nToDatumId != 0)
        ++n;
    return n;
}

int CDatumTrafo::CountShifts(const sGeodeticSetup* record)
{
    return record ? CountShifts(record->shifts) : 0;
}

void CDatumTrafo::ScaleValues(double factor, int count, double* values)
{
    for (int i = 0; values && i < count; ++i)
        values[i] *= factor;
}

bool CDatumTrafo::HasHeightModel(const sHeightModelRecord* record)
{
    if (!record)
        return false;
    return IsGeoidModelId(record->nGeoidId) || IsLevelModelId(record->nLevelId) || std::fabs(record->dValue) > 0.001;
}

bool CDatumTrafo::HasHeightModel(const sGeodeticSetup* record)
{
    return record && HasHeightModel(&record->chartDatum);
}

bool CDatumTrafo::HasHeightModelInChartDatumRecord(const void* chartDatumRecord)
{
    if (!chartDatumRecord)
        return false;
    sHeightModelRecord first;
    std::memcpy(&first, static_cast<const char*>(chartDatumRecord) + 16, sizeof first);
    return HasHeightModel(&first);
}
