// The survey-line source: conversion project, DTM link, lines read from a
// PRO project, the centre line, the lines and boundary written into the
// project, and the record parsers of the line import.
#include "geoid/GeoidLine.h"

#include "dtm/TMProjectFile.h"
#include "geoid/GeoidModel.h"
#include "geoid/SpheroidList.h"
#include "infrastructure/HLog.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Name of the project file inside the source's own temporary folder; CreateConvertProject removes
// a file of this name there before it makes a new project.
constexpr const char* kConvertProject = "CONVERT.PRO";
constexpr const char* kCentreName = "Center Line ";

struct sLineRole {
    const char* name;
    int colour;
};
// Indexed by line number: 0 and 2 are the outer lines, 1 the centre line. The colours must agree
// with GetLineColour, which DescribeSet uses when the same lines are written.
constexpr sLineRole kRoles[3] = {{"Left / Right", 10}, {kCentreName, 11}, {"Right / Left", 10}};

// Reads up to max numbers from text with strtod, stopping at the first text
// that is not a number or at an overflow; the count read.
int ReadNumbers(const char* text, double* numbers, int max)
{
    // Blanks and line ends between numbers are skipped by strtod, but a comma is not: "1.5 2.5
    // abc" gives 2 numbers and "1,2" gives 1. Entries not reached keep their old value, so the
    // callers pass zeroed arrays.
    int n = 0;
    const char* p = text;
    while (n < max) {
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it, so a value left by an earlier
        // call would otherwise end the reading here.
        errno = 0;
        const double v = std::strtod(p, &end);
        if (end == p || errno == ERANGE)
            break;
        numbers[n++] = v;
        p = end;
    }
    return n;
}

// Moves the record's end point to its start and clears the end.
void ShiftRecord(TMSegment& record)
{
    // Must run before the new end point is stored. After two lines with x 100 and 110, x1 is 100
    // and x2 is 110, so consecutive points form a chain of segments.
    record.x1 = record.x2;
    record.y1 = record.y2;
    record.z1 = record.z2;
    record.kp1 = record.kp2;
    record.attr1 = record.attr2;
    record.x2 = record.y2 = record.z2 = 0.0;
    record.kp2 = 0.0;
    record.attr2 = 0.0;
    record.radius = 0.0;
    ++record.index;
}

// Cuts a name that is too long for the field and still terminates it. The two buffers must not
// overlap, which is why ParseSzLine builds a joined name in a string first.
void CopyName(char* to, size_t size, const char* from)
{
    std::snprintf(to, size, "%s", from);
}

// A new layer of the project, made the current one, visible and unlocked
// with the two colours; its number.
int NewCurrentLayer(CTMProjectFile& project, const char* name, int colour1, int colour2)
{
    // The layer number comes from the project and must be in the record before SetCurrentLayer is
    // called with it. With several calls, the layer made last is the current one.
    TMLayerInfo info{};
    info.index = project.NewLayer(name);
    CopyName(info.name, sizeof info.name, name);
    info.colour1 = colour1;
    info.colour2 = colour2;
    info.visible = 1;
    info.locked = 0;
    info.current = 1;
    project.SetCurrentLayer(&info);
    return info.index;
}

// A position moved by d in direction theta (clockwise from north).
struct sXy {
    double x, y;
};
// As the angle counts from north, sine goes with x and cosine with y: moving (100, 200) by 10 at a
// quarter turn gives (110, 200). A negative d moves the opposite way.
sXy Moved(sXy p, double d, double theta) { return {p.x + d * std::sin(theta), p.y + d * std::cos(theta)}; }
// The arguments of atan2 are x before y to match Moved: from (0, 0) to (10, 0) gives a quarter
// turn. Two equal points give 0, which is north.
double Bearing(sXy from, sXy to) { return std::atan2(to.x - from.x, to.y - from.y); }

} // namespace

// ------------------------------------------------------------ construction

CGeoidLine::CGeoidLine(LPCSTR name) : CGeoidFile(name) { m_nFileType = GetLineFileType(m_strFile); }

// Takes over the format and the number of lines, not the lines themselves, which start without
// sections. A count of 1 gives a single centre line, any other count, 0 included, gives three
// lines.
CGeoidLine::CGeoidLine(LPCSTR name, const CGeoidLine& parameters) : CGeoidFile(name)
{
    CopyFormat(parameters);
    CreateConvertProject();
    InitLines(parameters.GetLineCount());
}

CGeoidLine::~CGeoidLine()
{
    ClearLines();
    m_nLines = 0;
    ReleaseProject();
    CGeoidFile::Close();
}

// IsOpen also asks for at least one line, so a call while the project has no lines yet replaces
// that project with a new one.
BOOL CGeoidLine::Create(CFileException*, UINT)
{
    if (IsOpen())
        return TRUE;
    return CreateConvertProject();
}

BOOL CGeoidLine::Load(CFileException*, UINT) { return LoadLines(); }

BOOL CGeoidLine::LoadLines()
{
    // Messages are off here, so a failure shows in the result alone. A project with a points layer
    // but no lines also counts as loaded; ArrangeLines then finds nothing to order.
    if (!LoadFromProject(m_strFile, false))
        return FALSE;
    ArrangeLines();
    return TRUE;
}

void CGeoidLine::Abort() { Close(); }

void CGeoidLine::Close()
{
    ClearLines();
    m_nLines = 0;
    ReleaseProject();
}

// A project without lines is not open, as after Create or after loading a project that has just a
// points layer.
BOOL CGeoidLine::IsOpen() const { return m_pProject != nullptr && m_nLines >= 1; }

// ------------------------------------------------------------ names and roles

int CGeoidLine::GetLineFileType(const CString& name)
{
    // The last dot must come after the last separator of either kind: "a.b/lines" has no
    // extension, "a.b/lines.PRO" has one, and case does not matter. An empty name gives -1, which
    // ReleaseProject uses to reset the type.
    const int dot = name.ReverseFind('.');
    const int separator = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    if (dot < 0 || dot < separator)
        return -1;
    CString extension = name.Mid(dot + 1);
    extension.MakeLower();
    if (extension == "txt" || extension == "dat")
        return eTypeEnh;
    if (extension == "pro")
        return eTypeProject;
    if (extension == "hvl")
        return eTypeArchive;
    if (extension == "geoid")
        return eTypeLines;
    if (extension == "sz")
        return eTypeSz;
    if (extension == "csv")
        return eTypeProfile;
    return -1;
}

int CGeoidLine::GetLineColour(int index)
{
    // Indexes 0 to 2 are the survey lines in the order of kRoles; WriteBoundary describes its set
    // with index 5.
    switch (index) {
    case 0:
    case 2: return 10;
    case 1: return 11;
    case 4: return 9;
    case 5: return 12;
    default: return 14;
    }
}

int CGeoidLine::GetLineColour(int index, bool reduced)
{
    const int colour = GetLineColour(index);
    // The reduced form maps a colour from 8 upwards to the one 8 below it: 10 becomes 2, 14
    // becomes 6.
    return reduced && colour >= 8 ? colour - 8 : colour;
}

int CGeoidLine::GetLineLayer(int index) const
{
    // The three survey lines share one layer. The result is also -1 while the project has no such
    // layer, since both members hold -1 after ReleaseProject.
    if (index >= 0 && index <= 2)
        return m_nLinesLayer;
    if (index == 4 || index == 5)
        return m_nPointsLayer;
    return -1;
}

void CGeoidLine::Report(const char* format, const CString& file, bool messages) const
{
    // The format must take exactly one string, the shortened path.
    if (messages)
        HLog::LogTo(1, HLog::Error, format, CGeoidModel::ShortenPath(file).GetString());
}

// ------------------------------------------------------------ project and DTM

void CGeoidLine::RemoveConvertFolder()
{
    // The name is set in CreateConvertProject alone, after mkdtemp has made the folder, so a
    // project that LoadFromProject opened elsewhere is not touched by the removal. Errors go to ec
    // instead of being thrown, as this also runs from the destructor.
    if (m_strConvertFolder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_strConvertFolder, ec);
    m_strConvertFolder.clear();
}

BOOL CGeoidLine::CreateConvertProject()
{
    // The old project object goes first because the new one uses the same path when the folder is
    // already there. The DTM number belonged to the old project and is dropped with it.
    delete m_pProject;
    m_pProject = nullptr;
    m_nDtm = -1;
    // A folder of the source's own: nothing of the user's, nor another
    // source's project, is ever replaced.
    if (m_strConvertFolder.empty()) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "hvl_geoid_line_XXXXXX").string();
        if (ec)
            pattern = "/tmp/hvl_geoid_line_XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs a writable, terminated copy
        // of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()))
            m_strConvertFolder = buffer.data();
    }
    // Without a folder of its own the source gets no project: m_pProject stays null, which the
    // methods that write or link test for.
    if (m_strConvertFolder.empty())
        return FALSE;
    const std::filesystem::path project = std::filesystem::path(m_strConvertFolder) / kConvertProject;
    std::error_code ec;
    std::filesystem::remove(project, ec);
    m_pProject = new CTMProjectFile(project.c_str(), 1, 1, 1);
    // The lines layer is made first, so the points layer is the current one afterwards.
    m_nLinesLayer = NewCurrentLayer(*m_pProject, kLinesLayer, 11, 3);
    m_nPointsLayer = NewCurrentLayer(*m_pProject, kPointsLayer, 9, 1);
    return TRUE;
}

BOOL CGeoidLine::ReleaseProject()
{
    // The project object is deleted before its folder, so that it does not outlive its file. Layer
    // numbers go back to -1, which LoadFromProject relies on to tell whether it has found a layer.
    delete m_pProject;
    m_pProject = nullptr;
    RemoveConvertFolder();
    m_nDtm = -1;
    m_nLinesLayer = -1;
    m_nPointsLayer = -1;
    m_nFileType = GetLineFileType("");
    return TRUE;
}

bool CGeoidLine::LinkDtm(int layerSetting, int linkAngle, int linkDistance, bool force)
{
    if (!m_pProject || m_nPointsLayer < 1)
        return false;
    // With force the check is skipped and the link is made anew; otherwise linking is done just
    // when CheckDtm fails. Both calls may set m_nDtm, and a number below 0 means no model.
    if (force || !m_pProject->CheckDtm(m_nPointsLayer, &m_nDtm)) {
        // The angle comes in degrees and is passed in radians, 180 becoming pi. These settings are
        // made by a static call, not on this project, so they are set again before each link.
        CTMProjectFile::SetLinkSettings(linkAngle * M_PI / 180.0, linkDistance, 1);
        m_pProject->SetLayerLinkSettings(m_nPointsLayer, layerSetting);
        m_pProject->LinkDtm(m_nPointsLayer, &m_nDtm);
    }
    return m_nDtm >= 0;
}

bool CGeoidLine::WriteProject(const CString& file, bool messages)
{
    // A project without objects counts as a failure and gets the same message as an empty name or
    // a missing project. When the write itself fails, this method adds no message; the flag is
    // passed on instead.
    if (!file.IsEmpty() && m_pProject && m_pProject->GetObjectCount() != 0)
        return m_pProject->WriteProject(file, 1, messages) != FALSE;
    Report("Unable to write to file: %s", file, messages);
    return false;
}

void CGeoidLine::SelectLayerSets(int layer)
{
    if (!m_pProject)
        return;
    // A negative layer takes both layers of the source; otherwise just the one with that number,
    // and neither when it is some other layer.
    for (const int index : {m_nLinesLayer, m_nPointsLayer}) {
        if (index < 0 || (layer >= 0 && index != layer))
            continue;
        TMLayerInfo info{};
        info.index = index;
        if (m_pProject->GetLayerInfo(&info))
            (void)m_pProject->CountObjectsOnLayer(info.name, 3);
    }
}

double CGeoidLine::GetDtmHeight(int, double c1, double c2) const
{
    if (!m_pProject || m_nDtm == -1)
        return kGeoidNoValue;
    double z = 0.0;
    // A call that succeeds can still deliver the no-value mark, so both are tested and callers
    // have a single value to compare with.
    if (!m_pProject->GetDtmElevation(m_nDtm, c1, c2, &z) || z == kGeoidNoValue)
        return kGeoidNoValue;
    return z;
}

double CGeoidLine::Evaluate(int, double c1, double c2, double reference) const
{
    double z = GetDtmHeight(0, c1, c2);
    // The mark must be caught before the arithmetic; scaled or shifted it would pass for an
    // ordinary height.
    if (z == kGeoidNoValue)
        return kGeoidNoValue;
    // A factor of 0 means that none is set and counts as 1. With factor 2, offset 1, height 10 and
    // reference 5 the result is 1 + 20 - 5 = 16.
    if (m_dFactor != 0.0)
        z *= m_dFactor;
    return m_dOffset + z - reference;
}

bool CGeoidLine::LoadFromProject(const CString& file, bool messages)
{
    // Everything held so far is dropped before the file is looked at, so a failed load leaves no
    // lines and IsOpen gives false.
    ClearLines();
    m_nLines = 0;
    ReleaseProject();
    if (file.IsEmpty())
        return false;
    std::error_code ec;
    // Tested before the project object is made, so a missing file or a folder of that name gets
    // its own message.
    if (!std::filesystem::is_regular_file(file.GetString(), ec)) {
        Report("Could not find or open project file %s\n", file, messages);
        return false;
    }
    m_pProject = new CTMProjectFile(file, 1, 0, 1);
    if (m_pProject->GetStatus() != 0) {
        if (messages)
            HLog::LogTo(1, HLog::Error,
                        "Could not open project file %s\n\nLock Status: %s\n\n(Check also maximum objects "
                        "setting, if status (%d) is not zero)",
                        CGeoidModel::ShortenPath(file).GetString(), m_pProject->GetLockStatusText().GetString(),
                        m_pProject->GetStatus());
        return false;
    }
    int linesCount = 0;
    int pointsCount = 0;
    const int layers = m_pProject->GetLayerCount();
    for (int i = 1; i < layers; ++i) {
        TMLayerInfo info{};
        info.index = i;
        if (!m_pProject->GetLayerInfo(&info))
            continue;
        if (std::strcmp(info.name, kLinesLayer) == 0) {
            m_nLinesLayer = i;
            linesCount = info.objectCount;
        } else if (std::strcmp(info.name, kPointsLayer) == 0) {
            m_nPointsLayer = i;
            pointsCount = info.objectCount;
        }
    }
    if (m_nLinesLayer < 0 && m_nPointsLayer < 0) {
        if (messages)
            HLog::LogTo(1, HLog::Error, "Could not find layer %s\nPlease check or select another project file",
                        kPointsLayer);
        return false;
    }
    // One object on either layer is enough to go on.
    if (linesCount < 1 && pointsCount < 1) {
        if (messages)
            HLog::LogTo(1, HLog::Error,
                        "Could not find (enough) objects on layer %s\nPlease check or select another project file",
                        kPointsLayer);
        return false;
    }
    if (m_nLinesLayer >= 0) {
        // Allocates the three lines with their default names; the count then restarts at 0 because
        // from here on it counts the lines filled from the project. It also picks the next slot,
        // so the loop must stop at 3.
        InitLines(3);
        m_nLines = 0;
        const int objects = m_pProject->GetObjectCount();
        for (int record = 1; record <= objects && m_nLines < 3; ++record) {
            TMRecordInfo info{};
            // Passes over records that cannot be read, are not sets or lie on another layer,
            // without using up one of the three slots.
            if (!m_pProject->GetRecordInfo(record, &info) || info.type != kSetRecord || info.layer != m_nLinesLayer)
                continue;
            TMObjectInfo object{};
            if (!m_pProject->GetObjectInfo(record, &object) || (object.kind != 1 && object.kind != 2))
                continue;
            TMSegment* segments = nullptr;
            const int n = m_pProject->GetSegments(record, &segments);
            if (n >= 1 && segments) {
                std::vector<sSectionRecord> sections(static_cast<size_t>(n));
                for (int k = 0; k < n; ++k) {
                    const TMSegment& s = segments[k];
                    sSectionRecord& r = sections[static_cast<size_t>(k)];
                    r.startX = s.x1;
                    r.startY = s.y1;
                    r.startZ = s.z1;
                    r.endX = s.x2;
                    r.endY = s.y2;
                    r.endZ = s.z2;
                    r.radius = s.radius;
                    // Chainages are multiplied by 1000 on the way in: 1.25 in the project becomes
                    // 1250 in the section.
                    r.startKp = s.kp1 * 1000.0;
                    r.endKp = s.kp2 * 1000.0;
                }
                CSurveyLine& line = m_pLines[m_nLines];
                line.Initialize(object.projectPath, info.name, object.kind, record, object.colour);
                line.SetSections(&sections);
                ++m_nLines;
            }
            // The array from GetSegments is released here on each pass that asked for it, also
            // when it had no usable segments; a null pointer is allowed.
            delete[] segments;
        }
    }
    // A points layer is enough without any line. A lines layer alone must have given at least one
    // line.
    return m_nLines >= 1 || m_nPointsLayer >= 0;
}

// ------------------------------------------------------------ lines

void CGeoidLine::ClearLines()
{
    // m_nLines is left as it is, so callers set it themselves; GetLineCount tests the pointer for
    // the same reason.
    delete[] m_pLines;
    m_pLines = nullptr;
}

void CGeoidLine::InitLine(int index)
{
    // The index must be 0 to 2 and the lines already allocated. The -1 stands where
    // LoadFromProject passes a record number: the line comes from no project record.
    const sLineRole& role = kRoles[index];
    m_pLines[index].Initialize("", role.name, CSurveyLine::eLineRoute, -1, role.colour);
}

bool CGeoidLine::InitLines(int mode)
{
    ClearLines();
    // Three lines are allocated even for mode 1 and whatever the count becomes, so ArrangeLines
    // can raise it from 2 to 3 without a new array.
    m_pLines = new CSurveyLine[3];
    if (mode == 1) {
        m_pLines[0].Initialize("", kCentreName, CSurveyLine::eLineRoute, -1, 11);
        m_nLines = 1;
    } else {
        for (int i = 0; i < 3; ++i)
            InitLine(i);
        m_nLines = 3;
    }
    return m_nLines > 0;
}

void CGeoidLine::SwapLines(int i, int j)
{
    // Indexes are checked against the current count, not against the three slots allocated, so a
    // caller must raise the count before it swaps with a new slot.
    if (!m_pLines || i == j || i < 0 || j < 0 || i >= m_nLines || j >= m_nLines)
        return;
    const CSurveyLine copy = m_pLines[i];
    m_pLines[i] = m_pLines[j];
    m_pLines[j] = copy;
}

void CGeoidLine::ArrangeLines()
{
    if (!m_pLines)
        return;
    if (m_nLines == 2) {
        // Two lines are taken as the outer ones. The count is raised first, or SwapLines would
        // refuse index 2; the second line then moves to slot 2 and slot 1 is free for the computed
        // centre line.
        m_nLines = 3;
        SwapLines(1, 2);
        BuildCentreLine();
    } else if (m_nLines == 3) {
        if (m_pLines[1].GetSectionCount() > 0) {
            double mid[3][3] = {};
            double mean[2] = {};
            for (int i = 0; i < 3; ++i) {
                m_pLines[i].GetSectionMidpoint(0, mid[i], nullptr, nullptr, nullptr);
                mean[0] += mid[i][0] / 3.0;
                mean[1] += mid[i][1] / 3.0;
            }
            int nearest = 0;
            double best = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double d = std::hypot(mid[i][0] - mean[0], mid[i][1] - mean[1]);
                if (i == 0 || d < best) {
                    best = d;
                    nearest = i;
                }
            }
            SwapLines(nearest, 1);
        } else {
            // The middle line has no sections, so it is computed from the two outer lines.
            BuildCentreLine();
        }
    }
}

void CGeoidLine::BuildCentreLine()
{
    if (!m_pLines || m_nLines != 3)
        return;
    CSurveyLine& left = m_pLines[0];
    CSurveyLine& right = m_pLines[2];
    m_pLines[1].Initialize("", kCentreName, CSurveyLine::eLineRoute, -1, 11);
    const int n0 = left.GetSectionCount();
    const int n2 = right.GetSectionCount();
    if (n0 != n2) {
        // The longer outer line itself is changed, not a copy: it is asked to merge down to the
        // section count of the shorter one, so that sections can be paired by index.
        CSurveyLine& longer = n0 > n2 ? left : right;
        longer.MergeSections(std::min(n0, n2), 1, false);
    }
    // The centre line ends with the last section that both lines have: a
    // section of one line alone has no partner to be averaged with.
    const int n = std::min(left.GetSectionCount(), right.GetSectionCount());
    // With one outer line empty, the centre line stays initialized but without sections, and
    // HasCentreSections gives false.
    if (n < 1)
        return;
    double s0[3], e0[3], s2[3], e2[3];
    double k0s, k0e, k2s, k2e, v01, v02, v21, v22;
    left.GetSectionData(0, s0, e0, &k0s, &k0e, &v01, &v02);
    right.GetSectionData(0, s2, e2, &k2s, &k2e, &v21, &v22);
    CSurveyLine& centre = m_pLines[1];
    // The start of the first pair is added once, then the end of each pair, so n sections give n +
    // 1 vertices. Each coordinate is a plain mean: x = 0 on the left and 10 on the right give 5.
    centre.AddVertex((s0[0] + s2[0]) / 2, (s0[1] + s2[1]) / 2, (s0[2] + s2[2]) / 2, (k0s + k2s) / 2, (v01 + v21) / 2,
                     (v02 + v22) / 2);
    for (int i = 0; i < n; ++i) {
        left.GetSectionData(i, s0, e0, &k0s, &k0e, &v01, &v02);
        right.GetSectionData(i, s2, e2, &k2s, &k2e, &v21, &v22);
        centre.AddVertex((e0[0] + e2[0]) / 2, (e0[1] + e2[1]) / 2, (e0[2] + e2[2]) / 2, (k0e + k2e) / 2,
                         (v01 + v21) / 2, (v02 + v22) / 2);
    }
}

int CGeoidLine::GetLineCount() const { return m_pLines ? m_nLines : 0; }

bool CGeoidLine::HasCentreSections() const { return CentreSectionIndex() >= 0; }

int CGeoidLine::CentreSectionIndex() const
{
    if (!m_pLines)
        return -1;
    // A single line is its own centre line; with three it is the middle one. Both cases give 0, so
    // the result does not tell which line was meant.
    if (m_nLines == 1 && m_pLines[0].GetSectionCount() > 0)
        return 0;
    if (m_nLines == 3 && m_pLines[1].GetSectionCount() > 0)
        return 0;
    return -1;
}

void CGeoidLine::SetActiveSection(int k)
{
    if (!m_pLines)
        return;
    // Each line is limited to its own range, as the counts can differ: k = 7 on a line of 5
    // sections selects 4. The outer maximum turns the -1 of an empty line into 0.
    for (int i = 0; i < m_nLines; ++i)
        m_pLines[i].SetActiveSection(std::max(0, std::min(k, m_pLines[i].GetSectionCount() - 1)));
}

bool CGeoidLine::AppendVertex(int line, const TMSegment& record, int which)
{
    if (!m_pLines || line < 0 || line >= m_nLines)
        return false;
    // A value of 1 takes the record's start point, any other value its end point. The one
    // attribute of the point serves as both values of the vertex.
    if (which == 1)
        m_pLines[line].AddVertex(record.x1, record.y1, record.z1, record.kp1, record.attr1, record.attr1);
    else
        m_pLines[line].AddVertex(record.x2, record.y2, record.z2, record.kp2, record.attr2, record.attr2);
    return true;
}

void CGeoidLine::ResetForFile(const CString& file, bool messages)
{
    // The source is emptied even when the file turns out to be missing; that case is just
    // reported.
    Close();
    std::error_code ec;
    if (!std::filesystem::exists(file.GetString(), ec))
        Report("Could not read file %s", file, messages);
}

void CGeoidLine::DeleteFile(const CString& file, bool messages)
{
    std::error_code ec;
    // A file that does not exist is not an error. The message comes when an existing file cannot
    // be removed.
    if (std::filesystem::exists(file.GetString(), ec) && !std::filesystem::remove(file.GetString(), ec))
        Report("Could not write file %s", file, messages);
}

// ------------------------------------------------------------ record parsers

bool CGeoidLine::ParseEnhLine(const char* text, TMSegment& record)
{
    double v[5] = {};
    // A line that does not begin with a number, such as a heading, leaves the record unchanged
    // because the shift comes after this test. Values missing at the end of a line are 0: "100 200
    // 5" gives a point with chainage and attribute 0.
    if (!text || ReadNumbers(text, v, 5) == 0)
        return false;
    ShiftRecord(record);
    record.x2 = v[0];
    record.y2 = v[1];
    record.z2 = v[2];
    record.kp2 = v[3];
    record.attr2 = v[4];
    return true;
}

bool CGeoidLine::ParseGeoidLine(const char* text, TMSegment& record)
{
    double v[9] = {};
    if (!text || ReadNumbers(text, v, 9) == 0)
        return false;
    ShiftRecord(record);
    // Of the nine columns the first, second, fifth and sixth are read just to reach the ones
    // behind them.
    record.kp2 = v[2];
    record.attr2 = v[3];
    record.x2 = v[6];
    record.y2 = v[7];
    record.z2 = v[8];
    return true;
}

bool CGeoidLine::ParseSzLine(const char* text, sSzFileHeader& header, TMSegment& record)
{
    if (!text)
        return false;
    const size_t length = std::strlen(text);
    if (length < 6)
        return false;
    // The data start after the record name and its separator.
    const char* data = length >= 7 ? text + 7 : "";
    double v[4] = {};
    if (std::strncmp(text, "SZ0001", 6) == 0) {
        CopyName(header.name, sizeof header.name, text);
    } else if (std::strncmp(text, "SZ0003", 6) == 0) {
        header.number = static_cast<int32_t>(std::strtol(data, nullptr, 10));
    } else if (std::strncmp(text, "SZ0100", 6) == 0) {
        // The present name is both source and target of the joining, so it is joined in a separate
        // string and then copied back. The header must therefore hold a terminated name before the
        // first line is parsed.
        std::string name = header.name;
        name += "  ";
        name += text;
        CopyName(header.name, sizeof header.name, name.c_str());
    } else if (std::strncmp(text, "SZ2051", 6) == 0) {
        ReadNumbers(data, v, 1);
        // Both ends get the same chainage; 250000 in the file becomes 2.5.
        record.kp1 = record.kp2 = v[0] * 0.00001;
    } else if (std::strncmp(text, "SZ2060", 6) == 0) {
        ReadNumbers(data, v, 4);
        // One line carries both points, so the record is filled directly and not shifted as in the
        // other parsers; 123456 becomes 1234.56.
        record.x1 = v[0] * 0.01;
        record.y1 = v[1] * 0.01;
        record.x2 = v[2] * 0.01;
        record.y2 = v[3] * 0.01;
        record.attr1 = 2.0;
        record.attr2 = 4.0;
    } else if (std::strncmp(text, "SZ2070", 6) == 0) {
        ReadNumbers(data, v, 2);
        // The second number is the height for both ends. This record type completes the segment:
        // the others return false after storing their part, so the caller must pass the same
        // header and record for all lines.
        record.z1 = record.z2 = v[1] * 0.01;
        return true;
    }
    return false;
}

// ------------------------------------------------------------ writing into the project

void CGeoidLine::WritePoint(int set, const TMSegment& record, int which, int number)
{
    TMPointInfo point{};
    // A nonzero result means that the point could not be read. Reading it first keeps those fields
    // of the point that are not set below.
    if (!m_pProject->GetSetPoint(set, &point, number))
        return;
    const bool start = which == 1;
    point.x = start ? record.x1 : record.x2;
    point.y = start ? record.y1 : record.y2;
    point.z = start ? record.z1 : record.z2;
    point.kp = start ? record.kp1 : record.kp2;
    point.attr1 = start ? record.attr1 : record.attr2;
    m_pProject->PutSetPoint(set, &point, number);
}

void CGeoidLine::AddSegmentRecord(int, TMRecordInfo& description, const TMSegment& record)
{
    if (!m_pProject)
        return;
    // The record number is kept in the description, where later appends and the closing find it. A
    // number of 0 or less marks a failure and turns those later calls into no-ops.
    description.record = m_pProject->AddSegment(&description, &record);
    if (description.record <= 0)
        return;
    WritePoint(description.record, record, 1, 1);
    WritePoint(description.record, record, 2, 2);
}

void CGeoidLine::AppendSegmentPoint(int, TMRecordInfo& description, TMSegment& record, int which)
{
    if (!m_pProject || description.record <= 0)
        return;
    if (m_pProject->AppendPointToSet(description.record, &description, &record) <= 0)
        return;
    // record.index must already be the number of the appended point, counted from 1, so callers
    // raise it before the call.
    WritePoint(description.record, record, which, record.index);
}

int CGeoidLine::CloseSegmentRecord(const TMRecordInfo& description)
{
    if (!m_pProject || description.record <= 0)
        return 0;
    return m_pProject->CloseRecord(description.record);
}

void CGeoidLine::DescribeSet(TMRecordInfo& description, const CString& name, int index) const
{
    // The index decides both layer and colour: 0 to 2 go to the lines layer, 4 and 5 to the points
    // layer.
    CopyName(description.name, sizeof description.name, name.Left(80));
    description.type = kSetRecord;
    description.layer = GetLineLayer(index);
    description.colour = GetLineColour(index);
}

int CGeoidLine::WriteLines()
{
    if (!m_pLines || !m_pProject)
        return 0;
    const CString title = GetPathTitle(m_strFile, true);
    int records = 0;
    for (int i = 0; i < m_nLines; ++i) {
        const CSurveyLine& line = m_pLines[i];
        TMRecordInfo description{};
        TMSegment record{};
        record.index = 1;
        for (int s = 0; s < line.GetSectionCount(); ++s) {
            double start[3], end[3];
            line.GetSectionData(s, start, end, &record.kp1, &record.kp2, &record.attr1, &record.attr2);
            record.x1 = start[0];
            record.y1 = start[1];
            record.z1 = start[2];
            record.x2 = end[0];
            record.y2 = end[1];
            record.z2 = end[2];
            record.radius = 0.0;
            // The index is the number of the section's end point: 2 for the first section, 3 for
            // the next.
            ++record.index;
            // The first section creates the set with both of its points; each later one adds its
            // end alone, so its start is taken to be the end of the section before. A line without
            // sections creates no set and is not counted.
            if (s == 0) {
                CString name;
                name.Format("%s - %s", title.GetString(), line.line_name.c_str());
                DescribeSet(description, name, i);
                AddSegmentRecord(records, description, record);
                if (description.record > 0)
                    ++records;
            } else {
                AppendSegmentPoint(records, description, record, 2);
            }
        }
    }
    return records;
}

int CGeoidLine::WriteBoundary(int offset, int extension)
{
    if (!m_pLines || !m_pProject || m_nLines != 3)
        return 0;
    const CSurveyLine& left = m_pLines[0];
    const CSurveyLine& right = m_pLines[2];
    if (left.GetSectionCount() < 1 || right.GetSectionCount() < 1)
        return 0;
    // An offset or extension of 0 or less becomes 0.01, so the ring stays clear of the lines.
    const double d1 = std::max(0.01, static_cast<double>(offset));
    const double d2 = std::max(0.01, static_cast<double>(extension));
    const double quarter = M_PI / 2.0;

    // A section's two points in walking direction with their heights,
    // chainages and values.
    struct sEnd {
        sXy p;
        double z, kp, value;
    };
    auto ends = [](const CSurveyLine& line, int s, bool forward, sEnd& first, sEnd& second) {
        double a[3], b[3], ka, kb, va, vb;
        line.GetSectionData(s, a, b, &ka, &kb, &va, &vb);
        const sEnd start{{a[0], a[1]}, a[2], ka, va};
        const sEnd end{{b[0], b[1]}, b[2], kb, vb};
        // Going backwards swaps the two ends, so that first and second follow the walking
        // direction in both runs.
        first = forward ? start : end;
        second = forward ? end : start;
    };

    TMRecordInfo description{};
    CString name;
    name.Format("%s - %s", GetPathTitle(m_strFile, true).GetString(), "GEOID POINTS");
    DescribeSet(description, name, 5);
    TMSegment record{};
    record.index = 1;
    bool started = false;
    auto append = [&](const sEnd& e) {
        record.x2 = e.p.x;
        record.y2 = e.p.y;
        record.z2 = e.z;
        record.kp2 = e.kp;
        record.attr2 = e.value;
        ++record.index;
        AppendSegmentPoint(0, description, record, 2);
    };

    for (int run = 0; run < 2; ++run) {
        const CSurveyLine& line = run == 0 ? left : right;
        const CSurveyLine& reference = run == 0 ? right : left;
        const bool forward = run == 0;
        const int n = line.GetSectionCount();
        double bearing = 0.0;
        sEnd lastQ{};
        for (int k = 0; k < n; ++k) {
            const int s = forward ? k : n - 1 - k;
            // When the other line has fewer sections, its last one serves as the partner for the
            // rest.
            const int r = std::min(s, reference.GetSectionCount() - 1);
            sEnd p, q, rp, rq;
            ends(line, s, forward, p, q);
            ends(reference, r, forward, rp, rq);
            const double a = Bearing(p.p, rp.p);
            bearing = Bearing(q.p, rq.p);
            p.p = Moved(p.p, -d1, a);
            q.p = Moved(q.p, -d1, bearing);
            // The very first section creates the set with two points; from then on, the second run
            // included, each section adds just its end point.
            if (!started) {
                record.x1 = p.p.x;
                record.y1 = p.p.y;
                record.z1 = p.z;
                record.kp1 = p.kp;
                record.attr1 = p.value;
                record.x2 = q.p.x;
                record.y2 = q.p.y;
                record.z2 = q.z;
                record.kp2 = q.kp;
                record.attr2 = q.value;
                // Two points are now in the set; append raises the index before each further
                // point, so the next one is number 3.
                record.index = 2;
                AddSegmentRecord(0, description, record);
                if (description.record <= 0)
                    return 0;
                started = true;
            } else {
                append(q);
            }
            lastQ = q;
        }
        // The cap at the end of the run, towards the first point of the
        // other line's run.
        sEnd other{}, unused{};
        if (forward)
            ends(right, right.GetSectionCount() - 1, false, other, unused);
        else
            ends(left, 0, true, other, unused);
        sEnd cap = lastQ;
        // A quarter turn clockwise from the direction to the other line, so the cap lies ahead
        // when that line is on the left of the walking direction. Height, chainage and value stay
        // those of the last point.
        cap.p = Moved(lastQ.p, d2, bearing + quarter);
        append(cap);
        sEnd across = other;
        // Here the bearing leads away from the ring's inside, past the other line, so the offset
        // is positive.
        across.p = Moved(Moved(other.p, d1, bearing), d2, bearing + quarter);
        append(across);
        // The second run adds just end points, so its starting point is added here. After the
        // second run the ring's first point is already there, and closing the record leads back to
        // it.
        if (forward) {
            sEnd start = other;
            start.p = Moved(other.p, d1, bearing);
            append(start);
        }
    }
    CloseSegmentRecord(description);
    return 1;
}
