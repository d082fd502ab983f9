// River cross-section profile import and the geoid model outline built from
// its sections.
//
// What the import guards:
// - The open section belongs to the object and is closed by every type 4
//   record; inner and last points without a type 2 record before them in
//   the same import make nothing, so they never join the section before
//   them (or a previous file's) into one SET across both.
// - A data line with fewer fields than a mapped column position is an
//   unreadable line (false, nothing stored); the import goes on.
// - In geoid mode "GEOIDPOINTS" is deleted before the point, line and route
//   layers are looked up: deleting a layer renumbers the layers after it.
// - The section comment is built bounded and cut at 255 bytes: two
//   80-character texts and a large number would overrun the 256-byte field.
// - A new SET's description is read back before its name, comment and
//   hyperlink are written, so that writing it keeps its layer and colour.
#include "dtm/Profil2000.h"

#include "dtm/TMProjectFile.h"
#include "foundation/HVLRegistry.h"
#include "foundation/TextUtils.h"
#include "geometry/Angles.h"
#include "infrastructure/Environment.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/App.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr size_t kCommentCapacity = sizeof(TMRecordInfo::comment1) - 1; // 255 bytes and the terminator

const char* const kColumnNames[13] = {"Datum",   "Name", "StromKm", "Rechtsw", "Hochw", "Tiefe", "Abschnitt",
                                      "Hoehe",   "RNW",  "Station", "Ufer",    "Code",  "Typ"};

// A header field as a column name: blanks and TABs a program left around a
// name are no part of it.
CString ColumnName(CString field)
{
    field.Trim(" \t");
    return field;
}

// The header line names the easting column and, right behind it, the
// northing column ("Rechtsw;Hochw").
bool IsHeader(const CStringArray& fields)
{
    for (INT_PTR i = 0; i + 1 < fields.GetSize(); ++i)
        if (ColumnName(fields[i]) == "Rechtsw" && ColumnName(fields[i + 1]) == "Hochw")
            return true;
    return false;
}

enum Column {
    ColDate = 1,
    ColName,
    ColRiverKm,
    ColEasting,
    ColNorthing,
    ColDepth,
    ColSection,
    ColHeight,
    ColReference,
    ColStation,
    ColBank,
    ColCode,
    ColType
};

CString ApplicationName()
{
    const CWinApp* app = AfxGetApp();
    if (app && app->m_pszAppName && *app->m_pszAppName)
        return app->m_pszAppName;
    return GetModuleFileTitle(false);
}

int ReadIntSetting(CHVLRegistry& store, const char* name, int fallback)
{
    int value = fallback;
    if (!store.GetValue(name, &value, fallback))
        store.SetValue(name, fallback);
    return value;
}

CString ReadTextSetting(CHVLRegistry& store, const char* name, const char* fallback)
{
    CString value;
    if (!store.GetValue(name, &value, fallback))
        store.SetValue(name, CString(fallback));
    return value;
}

void CopyText(char* target, size_t capacity, const CString& text)
{
    std::snprintf(target, capacity, "%s", text.GetString());
}

// Appends a formatted piece; the result never grows beyond the capacity.
template <typename... Args>
void AppendBounded(std::string& text, const char* format, Args... args)
{
    char piece[512];
    std::snprintf(piece, sizeof piece, format, args...);
    text += piece;
    if (text.size() > kCommentCapacity)
        text.resize(kCommentCapacity);
}

std::string SectionComment(const CProfil2000::sRecord& first, const CProfil2000::sRecord& last)
{
    std::string text;
    AppendBounded(text, "Name:      %s\r\nAbschnitt: %s\r\n", last.name, last.section);
    if (first.referenceLevel != 0) {
        AppendBounded(text, "RWN: %.3lf", first.referenceLevel);
        if (last.referenceLevel != first.referenceLevel)
            AppendBounded(text, " - %.3lf", last.referenceLevel);
        AppendBounded(text, "\r\n");
    }
    if (last.depth != 0)
        AppendBounded(text, "Tiefe:  %.2lf\r\n", last.depth);
    if (last.station != 0)
        AppendBounded(text, "Station: %.2lf\r\n", last.station);
    if (first.code != 0) {
        AppendBounded(text, "Code: %d", first.code);
        if (last.code != first.code)
            AppendBounded(text, " - %d", last.code);
    }
    return text;
}

int LayerOrNew(CTMProjectFile& project, const CString& name)
{
    const int found = project.FindLayer(name);
    return found >= 0 ? found : project.NewLayer(name);
}

// A point moved by distance along a bearing in degrees.
void MoveAlong(double& x, double& y, double distance, double bearing)
{
    x += distance * std::sin(bearing * kDegToRad);
    y += distance * std::cos(bearing * kDegToRad);
}

} // namespace

CProfil2000::CProfil2000(CTMProjectFile* project, bool geoidMode)
{
    Reset();
    m_pProject = project;
    m_bGeoidMode = geoidMode;

    CString key;
    key.Format("%s\\Settings\\Profil2000", ApplicationName().GetString());
    {
        CHVLRegistry store(key, 2, 5, HKEY_CURRENT_USER, false);
        m_LinkAcross = ReadIntSetting(store, "LinkAcross", 10);
        m_LinkAlong = ReadIntSetting(store, "LinkAlong", 10);
        m_LinkDist = ReadIntSetting(store, "LinkDist", 1000);
        m_LinkAngle = ReadIntSetting(store, "LinkAngle", 160);
        m_strLayerPoints = ReadTextSetting(store, "LayerPoints", "EINZELPUNKTE");
        m_strLayerLines = ReadTextSetting(store, "LayerLines", "PROFILLINIEN");
        m_strLayerRoutes = ReadTextSetting(store, "LayerRoutes", "FAHRRINNEN");
    }
    if (!m_pProject)
        return;
    if (m_bGeoidMode)
        m_pProject->DeleteLayer("GEOIDPOINTS", 0);
    m_nLayerPoints = LayerOrNew(*m_pProject, m_strLayerPoints);
    m_nLayerLines = LayerOrNew(*m_pProject, m_strLayerLines);
    m_nLayerRoutes = LayerOrNew(*m_pProject, m_strLayerRoutes);
    if (m_bGeoidMode) {
        m_nLayerGeoidPoints = LayerOrNew(*m_pProject, "GEOIDPOINTS");
        m_nLayerSurveyLines = LayerOrNew(*m_pProject, "SURVEYLINES");
    }
}

CProfil2000::~CProfil2000()
{
    if (m_bGeoidMode)
        CreateGeoidModel();
    Reset();
}

void CProfil2000::Reset()
{
    m_ColumnMap.RemoveAll();
    m_strColumnsNotFound.Empty();
    m_bNoHeaderReported = false;
    m_FileName.Empty();
    m_bGeoidMode = false;
    m_Sections.RemoveAll();
    m_LinkAcross = 10;
    m_LinkAlong = 10;
    m_LinkDist = 1000;
    m_LinkAngle = 160;
    m_pProject = nullptr;
    m_nLayerPoints = m_nLayerLines = m_nLayerRoutes = m_nLayerGeoidPoints = m_nLayerSurveyLines = -1;
}

void CProfil2000::CountRecord(int kind)
{
    switch (kind) {
    case 0: ++m_nHeaderLines; break;
    case 1: ++m_nPoints; break;
    case 2: ++m_nSectionPoints; break;
    case 3: ++m_nProfileLines; break;
    case 4: ++m_nCrossLines; break;
    case 5: ++m_nRoutes; break;
    default: break;
    }
}

CString CProfil2000::ColumnsNotFound() const
{
    CString names;
    for (int id = 1; id <= 13; ++id) {
        int position = -1;
        if (m_ColumnMap.Lookup(id, position))
            continue;
        if (!names.IsEmpty())
            names += ", ";
        names += kColumnNames[id - 1];
    }
    return names;
}

CString CProfil2000::UnreadLinesMessage() const
{
    CString message;
    if (m_nUnreadLines > 0)
        message.Format("Lines not read: %d (columns not found in the header: %s) \n", m_nUnreadLines,
                       m_strColumnsNotFound.GetString());
    return message;
}

bool CProfil2000::ReadHeader(const CStringArray& fields)
{
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        const CString name = ColumnName(fields[i]);
        for (int id = 1; id <= 13; ++id)
            if (name == kColumnNames[id - 1])
                m_ColumnMap.SetAt(id, static_cast<int>(i));
    }
    CountRecord(0);
    m_strColumnsNotFound = ColumnsNotFound();
    // Without "Typ" no line is stored; other columns left out read as 0.
    int position = -1;
    if (!m_ColumnMap.Lookup(ColType, position))
        HLog::Log(HLog::Warning, "River profile %s: the header has no column \"Typ\", so no point is read; "
                  "columns not found: %s", m_FileName.GetString(), m_strColumnsNotFound.GetString());
    else if (!m_strColumnsNotFound.IsEmpty())
        HLog::Log(HLog::Info, "River profile %s: columns not found in the header: %s", m_FileName.GetString(),
                  m_strColumnsNotFound.GetString());
    return true;
}

bool CProfil2000::ReadLine(CString line)
{
    // A line end is no part of the last field ("Typ"), however the caller
    // split the file: one that splits at LF hands the CR along, and a CR LF
    // file copied once more in text mode ends its lines in CR CR LF.
    while (line.Right(1) == "\n" || line.Right(1) == "\r")
        line.Delete(line.GetLength() - 1);
    line.TrimLeft();
    line.Replace(',', '.');
    CStringArray fields;
    if (SplitString(line, fields, ';', false) < 5)
        return false;
    if (IsHeader(fields))
        return ReadHeader(fields);
    // Data before any header: the header was not recognised (its names
    // must be written as "Rechtsw;Hochw" ... exactly), and no point of the
    // file can be read. Said once, with the line that showed it.
    if (m_ColumnMap.IsEmpty() && !m_bNoHeaderReported) {
        m_bNoHeaderReported = true;
        m_strColumnsNotFound = ColumnsNotFound();
        HLog::Log(HLog::Warning,
                  "River profile %s: no header line naming the columns \"Rechtsw;Hochw\" before \"%.80s\"; "
                  "no point is read; columns not found: %s",
                  m_FileName.GetString(), line.GetString(), m_strColumnsNotFound.GetString());
    }

    int typePosition = -1;
    if (!m_ColumnMap.Lookup(ColType, typePosition))
        ++m_nUnreadLines;

    sRecord record{};
    record.type = -1;
    for (int id = 1; id <= 13; ++id) {
        int position = -1;
        if (!m_ColumnMap.Lookup(id, position))
            continue;
        if (position < 0 || position >= fields.GetSize())
            return false;
        const CString& field = fields[position];
        switch (id) {
        case ColDate: CopyText(record.date, sizeof record.date, field); break;
        case ColName: CopyText(record.name, sizeof record.name, field); break;
        case ColRiverKm: record.riverKm = std::atof(field); break;
        case ColEasting: record.easting = std::atof(field); break;
        case ColNorthing: record.northing = std::atof(field); break;
        case ColDepth: record.depth = std::atof(field); break;
        case ColSection: CopyText(record.section, sizeof record.section, field); break;
        case ColHeight: record.height = std::atof(field); break;
        case ColReference: record.referenceLevel = std::atof(field); break;
        case ColStation: record.station = std::atof(field); break;
        case ColBank: record.bank = field == "Links" ? -1 : field == "Rechts" ? 1 : 0; break;
        case ColCode: record.code = std::atoi(field); break;
        case ColType: record.type = std::atoi(field); break;
        default: break;
        }
    }
    if (record.type >= 1 && record.type <= 4)
        StoreRecord(record);
    return record.type >= 0 && record.type <= 4;
}

int CProfil2000::NewDescribedSet(const std::vector<double>& x, const std::vector<double>& y,
                                 const std::vector<double>& z, const char* name, int layer, int colour,
                                 const char* comment)
{
    const int set =
        m_pProject->NewSet(x.data(), y.data(), z.data(), static_cast<int>(x.size()), name, layer, colour);
    if (set < 1)
        return -1;
    TMRecordInfo info{};
    if (!m_pProject->GetRecordInfo(set, &info))
        return set;
    std::snprintf(info.name, sizeof info.name, "%s", name);
    std::snprintf(info.comment1, sizeof info.comment1, "%s", comment);
    std::snprintf(info.hyperlink, sizeof info.hyperlink, "%s", m_FileName.GetString());
    m_pProject->PutRecordInfo(set, &info);
    return set;
}

void CProfil2000::StoreRecord(const sRecord& record)
{
    if (!m_pProject)
        return;
    switch (record.type) {
    case 1: {
        if (record.easting == 0 || record.northing == 0)
            return;
        TMRecordInfo info{};
        info.layer = m_nLayerPoints;
        info.colour = 2;
        TMPointInfo point{};
        point.x = record.easting;
        point.y = record.northing;
        point.z = record.height;
        point.attr1 = record.code;
        point.attr2 = record.station;
        m_pProject->NewPoint(&info, &point);
        CountRecord(1);
        return;
    }
    case 2:
        m_bSectionOpen = true;
        m_SectionX.assign(1, record.easting);
        m_SectionY.assign(1, record.northing);
        m_SectionZ.assign(1, record.height);
        m_SectionKm.assign(1, record.riverKm);
        m_SectionFirst = record;
        return;
    case 3:
    case 4:
        if (!m_bSectionOpen)
            return;
        m_SectionX.push_back(record.easting);
        m_SectionY.push_back(record.northing);
        m_SectionZ.push_back(record.height);
        m_SectionKm.push_back(record.riverKm);
        if (record.type == 3) {
            CountRecord(2);
            return;
        }
        break;
    default: return;
    }

    // The last point of the section: the section is closed whatever follows.
    const std::vector<double> x = std::move(m_SectionX), y = std::move(m_SectionY), z = std::move(m_SectionZ),
                              km = std::move(m_SectionKm);
    m_SectionX.clear();
    m_SectionY.clear();
    m_SectionZ.clear();
    m_SectionKm.clear();
    m_bSectionOpen = false;
    const size_t n = x.size();
    if (n < 2)
        return;
    const int layer = n == 2 ? (m_bGeoidMode ? m_nLayerGeoidPoints : m_nLayerLines) : m_nLayerRoutes;
    const int colour = n == 2 ? (m_bGeoidMode ? 9 : 14) : 9;
    const std::string comment = SectionComment(m_SectionFirst, record);
    const int set = NewDescribedSet(x, y, z, record.name, layer, colour, comment.c_str());
    if (set < 1)
        return;
    if (n == 2) {
        CountRecord(m_bGeoidMode ? 4 : 3);
        if (m_bGeoidMode)
            AddSection(x, y, z);
        return;
    }
    m_nSectionPoints += 2;
    ++m_nRoutes;
    for (size_t k = 1; k < n; ++k)
        m_pProject->FitKp(set, km[k - 1], km[k], static_cast<int>(k), static_cast<int>(k) + 1, 0);
    m_pProject->RemoveSmallSections(set, 0.05, -1, -1);
}

void CProfil2000::AddSection(const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& z)
{
    if (x.size() < 2 || y.size() < 2 || z.size() < 2)
        return;
    const double bearing = TangentBearing(x[0], y[0], x[1], y[1], 0.0, true);
    CSection s{};
    s.dx = m_LinkAcross * std::sin(bearing * kDegToRad);
    s.dy = m_LinkAcross * std::cos(bearing * kDegToRad);
    s.x1 = x[0] - s.dx;
    s.y1 = y[0] - s.dy;
    s.z1 = z[0];
    s.x2 = x[1] + s.dx;
    s.y2 = y[1] + s.dy;
    s.z2 = z[1];
    m_Sections.Add(s);
}

void CProfil2000::CreateGeoidModel()
{
    const INT_PTR n = m_Sections.GetSize();
    if (n < 2 || !m_pProject)
        return;
    const double along = m_LinkAlong;
    const CString base = RemoveFileExtension(GetFileNameFromPath(m_FileName));
    std::vector<double> x, y, z;
    auto add = [&](double px, double py, double pz) {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
    };
    // A point moved on beyond an end section, away from its neighbour.
    auto beyond = [&](double px, double py, double pz, double fromX, double fromY) {
        MoveAlong(px, py, along, TangentBearing(fromX, fromY, px, py, 0.0, true));
        add(px, py, pz);
    };
    const CSection& first = m_Sections[0];
    const CSection& second = m_Sections[1];
    const CSection& last = m_Sections[n - 1];
    const CSection& beforeLast = m_Sections[n - 2];
    if (along > 0)
        beyond(first.x1, first.y1, first.z1, second.x1, second.y1);
    for (INT_PTR k = 0; k < n; ++k)
        add(m_Sections[k].x1, m_Sections[k].y1, m_Sections[k].z1);
    if (along > 0) {
        beyond(last.x1, last.y1, last.z1, beforeLast.x1, beforeLast.y1);
        beyond(last.x2, last.y2, last.z2, beforeLast.x2, beforeLast.y2);
    }
    for (INT_PTR k = n - 1; k >= 0; --k)
        add(m_Sections[k].x2, m_Sections[k].y2, m_Sections[k].z2);
    if (along > 0)
        beyond(first.x2, first.y2, first.z2, second.x2, second.y2);
    add(x.front(), y.front(), z.front());

    CString name, comment;
    name.Format("%s - area", base.GetString());
    comment.Format("Name: %s\r\nGeoid Model Area", name.GetString());
    NewDescribedSet(x, y, z, name, m_nLayerGeoidPoints, 11, comment);

    CTMProjectFile::SetLinkSettings(m_LinkAngle * kDegToRad, m_LinkDist, 1);
    m_pProject->SetLayerLinkSettings(m_nLayerGeoidPoints, 1);
    // The engine links a layer's DTM from its points; no start point is taken.
    int handle = -1;
    m_pProject->LinkDtm(m_nLayerGeoidPoints, &handle);

    const struct {
        const char* suffix;
        const char* text;
        int colour;
    } lines[] = {{"left", "Outer Line", 12}, {"center", "Center Line", 9}, {"right", "Outer Line", 10}};
    for (int side = 0; side < 3; ++side) {
        std::vector<double> lx, ly, lz;
        for (INT_PTR k = 0; k < n; ++k) {
            const CSection& s = m_Sections[k];
            if (side == 0) {
                lx.push_back(s.x1 + s.dx);
                ly.push_back(s.y1 + s.dy);
                lz.push_back(s.z1);
            } else if (side == 1) {
                lx.push_back((s.x1 + s.x2) / 2);
                ly.push_back((s.y1 + s.y2) / 2);
                lz.push_back((s.z1 + s.z2) / 2);
            } else {
                lx.push_back(s.x2 - s.dx);
                ly.push_back(s.y2 - s.dy);
                lz.push_back(s.z2);
            }
        }
        name.Format("%s - %s", base.GetString(), lines[side].suffix);
        comment.Format("Name: %s\r\nGeoid Model %s", name.GetString(), lines[side].text);
        NewDescribedSet(lx, ly, lz, name, m_nLayerSurveyLines, lines[side].colour, comment);
    }
}
