// A layer's terrain model (DTM): linking and checking it, elevations and the
// triangle under a position, link and contour settings, contour lines, and
// the area of a line. The DTM maps remember which layers carry a valid DTM.
#include "dtm/TMProjectFile.h"

#include "platform/mfc/MessageBox.h"

namespace
{

// Buffers for the engine's link settings, read and written back as a whole. The code here uses
// d[0] as the angle and d[1] as the distance.
struct LinkSettings {
    double d[3] = {};
    int i[10] = {};
    char s[4][256] = {};
};

// The same for the contour settings, with the base in d[0] and the interval in d[2].
struct ContourSettings {
    double d[3] = {};
    int i[13] = {};
    char s1[256] = {};
    char s2[256] = {};
    char s3[16] = {};
};

} // namespace

BOOL CTMProjectFile::LinkDtm(int layer, int* handle)
{
    Guard guard(*this);
    int local = -1;
    m_status = TM_DtmLink(layer, handle ? handle : &local);
    if (m_status != 0)
        return FALSE;
    // The layer moves from one map to the other, so that HasValidDtm stops answering from an
    // earlier negative result. A failed link leaves both maps alone.
    m_dtmLayers[layer] = layer;
    m_nonDtmLayers.erase(layer);
    return TRUE;
}

// Asks the engine afresh and leaves the DTM maps alone. Success needs both status 0 and flag 1,
// and the handle is preset to -1.
BOOL CTMProjectFile::CheckDtm(int layer, int* handle)
{
    Guard guard(*this);
    int local = -1;
    int* h = handle ? handle : &local;
    *h = -1;
    int start = 0, triangles = 0, flag = 0;
    m_status = TM_CheckDtm(layer, &start, h, &triangles, &flag);
    return m_status == 0 && flag == 1;
}

// Looks in the map only, so a layer whose DTM has not been checked or linked yet gives FALSE.
BOOL CTMProjectFile::IsDtmLayerLinked(int layer) const { return m_dtmLayers.count(layer) != 0; }

// Answers from the maps where it can and asks the engine only for a layer in neither. A negative
// answer is remembered too, until LinkDtm removes it or the maps are emptied. m_status is not
// changed.
int CTMProjectFile::HasValidDtm(int layer)
{
    Guard guard(*this);
    if (m_dtmLayers.count(layer))
        return 1;
    if (m_nonDtmLayers.count(layer))
        return 0;
    int start = 0, handle = 0, triangles = 0, flag = 0;
    const int status = TM_CheckDtm(layer < 0 ? m_currentLayer : layer, &start, &handle, &triangles, &flag);
    if (status == 0 && flag == 1) {
        m_dtmLayers[layer] = layer;
        return 1;
    }
    m_nonDtmLayers[layer] = layer;
    return 0;
}

// Returns at once if the DTM is already valid; otherwise it links it and shows a message box on
// failure. A negative layer means the current one.
int CTMProjectFile::EnsureDtmLinked(int layer)
{
    Guard guard(*this);
    if (layer < 0)
        layer = m_currentLayer;
    int start = 0, handle = -1, triangles = 0, flag = 0;
    if (TM_CheckDtm(layer, &start, &handle, &triangles, &flag) == 0 && flag == 1)
        return 1;
    double angle = 0.0, distance = 0.0;
    GetLinkSettings(&angle, &distance);
    SetLinkSettings(angle, distance, 1);
    if (LinkDtm(layer, &handle))
        return 1;
    // Keeps the status of the failed link across the layer name lookup and the message box, so the
    // caller still finds it in m_status.
    const int status = m_status;
    m_message.Format("Could not link DTM layer %s", GetLayerName(layer).GetString());
    AfxMessageBox(m_message, 0);
    m_status = status;
    return 0;
}

BOOL CTMProjectFile::GetDtmElevation(int handle, double x, double y, double* z, int* p1, int* p2, int* p3)
{
    Guard guard(*this);
    int c1 = 0, c2 = 0, c3 = 0, triangle = 0, found = 0;
    double height = 0.0;
    m_status = TM_GetDtmElevation(handle, x, y, &c1, &c2, &c3, &triangle, &found, &height);
    if (p1)
        *p1 = c1;
    if (p2)
        *p2 = c2;
    if (p3)
        *p3 = c3;
    // A missing elevation is reported as 0.0, which is also a possible height, so callers must go
    // by the return value.
    if (z)
        *z = height == TM_MISSING_ELEVATION ? 0.0 : height;
    return found != 0 && m_status == 0;
}

BOOL CTMProjectFile::GetDtmElevationAndSets(double x, double y, double* z, int layer, int sets[3])
{
    Guard guard(*this);
    int handle = -1;
    m_status = TM_DtmLink(layer, &handle);
    if (m_status != 0)
        return FALSE;
    int corners[3] = {};
    int triangle = 0, found = 0;
    double height = 0.0;
    m_status = TM_GetDtmElevation(handle, x, y, &corners[0], &corners[1], &corners[2], &triangle, &found, &height);
    if (m_status != 0)
        return FALSE;
    if (z)
        *z = height == TM_MISSING_ELEVATION ? 0.0 : height;
    // Without sets, the call succeeds as soon as the engine has answered, even if it found no
    // triangle. With sets, a position outside the triangles fails, although z has been written by
    // then.
    if (!sets)
        return TRUE;
    if (found == 0)
        return FALSE;
    // Collected locally first, so that sets is written only when all three corners succeed.
    int found3[3] = {};
    for (int k = 0; k < 3; ++k) {
        int record = 0;
        // The corners are point numbers, while the lookups below need record numbers.
        m_status = TM_PtNum2PtRec(corners[k], &record);
        TMRecordInfo info{};
        TMPointInfo point{};
        if (m_status != 0 || !GetRecordInfo(record, &info) || !GetPointXyz(record, &point) ||
            !GetPointAttributes(record, &point) || point.setrec < 1)
            return FALSE;
        found3[k] = point.setrec;
    }
    for (int k = 0; k < 3; ++k)
        sets[k] = found3[k];
    return TRUE;
}

BOOL CTMProjectFile::GetDtmEdge(int layer, int value, int* output)
{
    Guard guard(*this);
    int local = 0;
    m_status = TM_DtmEdge(layer, value, output ? output : &local);
    return m_status == 0;
}

// Reads all settings first, so that only the angle, the distance and, with keepOptions 0, the
// options i[0] and i[8] change. Returns the engine's status, where 0 is success, and does not set
// m_status.
int CTMProjectFile::SetLinkSettings(double angle, double distance, int keepOptions)
{
    LinkSettings s;
    TM_GetLinkSettings(s.d, s.i, s.s);
    s.d[0] = angle;
    s.d[1] = distance;
    if (!keepOptions) {
        s.i[0] = 0;
        s.i[8] = 0;
    }
    return TM_SetLinkSettings(s.d, s.i, s.s);
}

int CTMProjectFile::GetLinkSettings(double* angle, double* distance)
{
    LinkSettings s;
    const int status = TM_GetLinkSettings(s.d, s.i, s.s);
    if (angle)
        *angle = s.d[0];
    if (distance)
        *distance = s.d[1];
    return status;
}

int CTMProjectFile::SetContourSettings(double base, double interval)
{
    ContourSettings s;
    // Read first so that the values not set below are written back unchanged.
    TM_GetContourSettings(s.d, s.i, s.s1, s.s2, s.s3);
    s.d[0] = base;
    s.d[2] = interval;
    s.i[3] = 0;
    return TM_SetContourSettings(s.d, s.i, s.s1, s.s2, s.s3);
}

int CTMProjectFile::GetContourSettings(double* base, double* interval)
{
    ContourSettings s;
    const int status = TM_GetContourSettings(s.d, s.i, s.s1, s.s2, s.s3);
    if (base)
        *base = s.d[0];
    if (interval)
        *interval = s.d[2];
    return status;
}

// Rebuilds the "CONT" layer from the layer's DTM, so contours of an earlier run are replaced.
// "CONT" is made the current layer along the way.
BOOL CTMProjectFile::GenerateContours(int layer, double angle, double distance, double base, double interval)
{
    Guard guard(*this);
    // Settled before MakeLayerCurrent switches to the contour layer.
    if (layer < 0)
        layer = m_currentLayer;
    SetLinkSettings(angle, distance, 0);
    int handle = -1;
    m_status = TM_DtmLink(layer, &handle);
    const int old = FindLayer("CONT");
    if (old != -1) {
        // Deleting a layer renumbers the later ones; the DTM layer moves down
        // with them and the DTM maps are emptied.
        const BOOL deleted = DeleteLayer(old, 0);
        // With "CONT" at 3 and the DTM on layer 5, the DTM is on layer 4 after the deletion.
        if (deleted && old > 0 && old < layer)
            --layer;
    }
    NewLayer("CONT");
    const int cont = MakeLayerCurrent("CONT");
    SetContourSettings(base, interval);
    m_status = TM_GenerateContours(0, layer, cont, cont);
    return m_status == 0;
}

// Success only when the polyseg is made, measured and deleted.
BOOL CTMProjectFile::GetPolysegArea(int record, double* area, double* perimeter)
{
    Guard guard(*this);
    double start = 0.0;
    int elements = 0, polyseg = 0;
    // Nothing has been made yet at this point, so there is no polyseg to delete.
    if (TM_ComputePolysegRec(record, 0, 0.0, &start, &elements, &polyseg) != 0)
        return FALSE;
    int o1 = 0, o2 = 0;
    double a = 0.0, p = 0.0;
    // The result is held back so that the temporary polyseg is deleted even when measuring fails.
    const int measured = TM_AreaOfPolyseg(polyseg, &o1, area ? area : &a, perimeter ? perimeter : &p, &o2);
    m_status = TM_DeletePolyseg(polyseg);
    // A failed deletion takes precedence; otherwise the measuring status decides.
    if (m_status == 0)
        m_status = measured;
    return m_status == 0;
}
