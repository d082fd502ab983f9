// The repair of a project's records before it is used or written, and the
// conversion of PLINEs into SETs.
#include "dtm/TMProjectFile.h"

#include <cstdlib>
#include <vector>

namespace
{

// Looks for the SET from the last hit on, then from the start; a hit moves
// the start.
bool FindFrom(const std::vector<int>& sets, int set, size_t& hit)
{
    // Starting at the last hit makes a run of points from one SET cost a single comparison each.
    // If nothing matches, hit keeps its value.
    for (size_t k = hit; k < sets.size(); ++k)
        if (sets[k] == set) {
            hit = k;
            return true;
        }
    // Covers the part before the old hit; the second bound keeps the index valid should hit lie
    // past the end.
    for (size_t k = 0; k < hit && k < sets.size(); ++k)
        if (sets[k] == set) {
            hit = k;
            return true;
        }
    return false;
}

} // namespace

// Gives a closed SET a last point of its own in place of the shared first one. With the entries 5,
// 6, 7, 5 and a count of 4, a new point 8 is made at the place of 5, entry 4 is removed and 8 is
// appended, giving 5, 6, 7, 8.
void CTMProjectFile::SeparateClosingPoint(int set, int count)
{
    TMPointInfo first{};
    if (!GetSetPoint(set, &first, 1))
        return;
    TMRecordInfo info{};
    if (!GetRecordInfo(set, &info))
        return;
    int number = 0, record = 0;
    m_status = TM_NewPtRec(first.x, first.y, first.z, LayerOrCurrent(info.layer), m_view, 0, &number, &record);
    if (m_status != 0)
        return;
    TMPointInfo copy = first;
    copy.setrec = set;
    PutPointAttributes(record, &copy);
    // The old entry goes by position, so it must be removed before the append; if that fails,
    // nothing is appended.
    m_status = TM_SetDelPt(0, set, count, count);
    if (m_status == 0)
        m_status = TM_SetAddPt(0, set, TM_SET_APPEND, number);
}

// Repairs in four passes whose order matters: pass 1 settles which SET each readable point belongs
// to, and passes 2 and 3 rely on that setrec to free or delete points.
void CTMProjectFile::ValidateRecords()
{
    Guard guard(*this);
    if (!m_attributesAvailable)
        return;
    // Pass 1: the SETs, their points' set records and layers, shared ends.
    const std::vector<int> sets = AllOfType(TM_SET);
    std::vector<int> doomed;
    for (int set : sets) {
        TMRecordInfo info{};
        GetRecordInfo(set, &info);
        bool corrupted = false;
        for (int i = 1; i <= info.count; ++i) {
            int number = 0, record = 0;
            m_status = TM_GetSetPoint(set, i, &number);
            // An entry is negative for a radius point, so the sign is dropped before the lookup.
            m_status = TM_PtNum2PtRec(std::abs(number), &record);
            if (m_status != 0) {
                ReportCorruptedSet(set, info.layer, i, info.count);
                // Only noted here and deleted in pass 2; the break keeps a SET from being listed
                // twice.
                doomed.push_back(set);
                corrupted = true;
                break;
            }
            TMPointInfo point{};
            GetPointAttributes(record, &point);
            if (point.setrec != set) {
                point.setrec = set;
                PutPointAttributes(record, &point);
            }
            TMRecordInfo pointInfo{};
            if (GetRecordInfo(record, &pointInfo) && pointInfo.layer != info.layer) {
                pointInfo.layer = info.layer;
                PutRecordInfo(record, &pointInfo);
            }
        }
        // The end is left shared when the layer has a valid DTM.
        if (!corrupted && IsSetClosed(set, 1) && !HasValidDtm(info.layer))
            SeparateClosingPoint(set, info.count);
    }
    // Pass 2: the corrupted SETs go; their points stay as free points.
    for (int set : doomed) {
        TMRecordInfo info{};
        GetRecordInfo(set, &info);
        for (int i = 1; i <= info.count; ++i) {
            int number = 0, record = 0;
            if (TM_GetSetPoint(set, i, &number) != 0 || TM_PtNum2PtRec(std::abs(number), &record) != 0)
                continue;
            TMPointInfo point{};
            // A point that another SET claimed in pass 1 names that SET in setrec and keeps it.
            if (GetPointAttributes(record, &point) && point.setrec == set) {
                point.setrec = 0;
                PutPointAttributes(record, &point);
            }
        }
        m_status = TM_DeleteRecs(set);
    }
    // Pass 3: missing elevations and points of SETs that do not exist.
    size_t hit = 0;
    for (int record : AllOfType(TM_POINT)) {
        int number = 0;
        double x = 0, y = 0, z = 0;
        m_status = TM_PtRec2PtNum(record, &number);
        m_status = TM_GetPtXyz(number, &x, &y, &z);
        TMPointInfo point{};
        GetPointAttributes(record, &point);
        if (z == TM_MISSING_ELEVATION) {
            m_status = TM_PutPtXyz(number, x, y, 0.0);
            PutPointAttributes(record, &point);
        }
        if (point.setrec == 0)
            continue;
        // Searches the list taken before pass 2. Free points were skipped above, so a miss means
        // that setrec names no SET of that list, and the point is deleted.
        if (FindFrom(sets, point.setrec, hit))
            continue;
        m_status = TM_DeleteRecs(record);
        hit = 0;
    }
    // Pass 4: kilometre points of SETs without a scale factor or with a
    // begin station.
    for (int set : AllOfType(TM_SET)) {
        TMLineAttr line{};
        if (!GetLineAttributes(set, &line) || line.kpscalefactor == 0.0) {
            ComputeKp(set, 0.0, -1, -1, 0);
            continue;
        }
        double station = 0.0;
        // The station is scaled by 0.001 for ComputeKp: 1500 becomes 1.5.
        if (TM_GetBegStation(set, &station) == 0 && station != 0.0)
            ComputeKp(set, station * 0.001, -1, -1, 0);
    }
}

// Converts one PLINE, then finds the resulting SETs through the engine's selection and gives them
// the old name. With several SETs, newRecord receives the last one; with none it is left
// untouched.
BOOL CTMProjectFile::ConvertPlineToSet(int record, int option, int toConvertedLayer, int* newRecord)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!GetRecordInfo(record, &info))
        return FALSE;
    const CString name(info.name);
    const int own = LayerOrCurrent(info.layer);
    const int target = toConvertedLayer ? NewLayer("CONVERTED PLINES") : own;
    // A locked layer is opened just for the conversion and locked again before the status is
    // tested, so a failed conversion also leaves it locked.
    const BOOL locked = IsLayerLocked(own);
    if (locked)
        SetLayerLocked(own, 0);
    TM_ChangeRecStatus(3, 0, 0);
    const int status = TM_ConvertRec(record, TM_SET, option, 0, target);
    if (locked)
        SetLayerLocked(own, 1);
    m_status = status;
    if (m_status != 0)
        return FALSE;
    m_status = TM_ChangeRecStatus(7, 0, 0);
    // Each search resumes one past the last hit, and 0 ends it.
    for (int r = NextSelected(1); r != 0; r = NextSelected(r + 1)) {
        TMRecordInfo made{};
        if (!GetRecordInfo(r, &made) || made.type != TM_SET)
            continue;
        SetRecordName(r, name);
        if (newRecord)
            *newRecord = r;
    }
    return m_status == 0;
}
