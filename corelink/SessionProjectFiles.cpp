// Project files and single lines of the survey session: how a project file's
// lines enter the session, how reading it again refreshes them and drops the
// ones gone from the file, how a file is removed, the list of recently removed
// files and the modification times by which changed files are found.
//
// Behaviour worth knowing:
// - Every zmt drawing extension, in any case (".zmt", ".ZMT", ".zmtline", ...),
//   is read as a zmt line file; an exact, case-sensitive ".zmt" test would
//   send ".ZMT" files to the PRO reader, which finds no line in them.
// - A PRO drawing that cannot be opened is refused with an error in the log
//   and changes nothing. Its SETs and free points become lines; SET points,
//   PLINEs and records without a name are left out.
// - Removing a project file removes its map entries without regard to case,
//   as its lines and selection entries are; an entry left under another
//   spelling would bring the removed file back on the next reload.
// - The list of removed files is cut back to ten however long it came in.

#include "corelink/Session.h"

#include "corelink/ZmtLineFiles.h"
#include "dtm/SurveyLineProject.h"
#include "dtm/TMProjectFile.h"
#include "infrastructure/CodePageConversion.h"
#include "infrastructure/Environment.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/File.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <set>

namespace {

constexpr uint32_t kSelected = CSurveyLine::eFlagDefault;
constexpr uint32_t kReversed = CSurveyLine::eFlagReversed;

bool SameFile(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b ? b : "") == 0; }

// Index of the first line with that file name (no case) and record number, or -1.
INT_PTR FindLineIndex(const CArray<CSurveyLine*>& lines, const char* fileName, int32_t recordNumber)
{
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CSurveyLine* line = lines[i];
        if (line && line->record_number == recordNumber && SameFile(line->file_name, fileName))
            return i;
    }
    return -1;
}

sSelectedLine MakeEntry(const CSurveyLine& line, INT_PTR index)
{
    sSelectedLine entry;
    entry.index = static_cast<int32_t>(index);
    // Cut to 255 characters so that the stored name keeps its terminator.
    std::strncpy(entry.fileName, line.file_name.c_str(), sizeof(entry.fileName) - 1);
    entry.recordNumber = line.record_number;
    return entry;
}

} // namespace

CSelectedLines CSession::Selection() { return CSelectedLines(m_lines, m_selection, m_autoSurvey); }

void CSession::AppendSelectionEntry(INT_PTR lineIndex) { m_selection.Add(MakeEntry(*m_lines[lineIndex], lineIndex)); }

CSurveyLine* CSession::AddReadLine(const CSurveyLine& line, bool selected, bool appendEntry)
{
    if (UpdateLine(line))
        return nullptr;
    CSurveyLine* copy = new CSurveyLine(line);
    copy->SetLineFlags(kSelected, selected);
    RecomputeLineKp(copy);
    const INT_PTR index = m_lines.Add(copy);
    if (appendEntry)
        AppendSelectionEntry(index);
    return copy;
}

void CSession::RemoveLineAt(INT_PTR i, bool dropEntryByIndex)
{
    CSurveyLine* line = m_lines[i];
    if (dropEntryByIndex && line && line->HasLineFlags(kSelected)) {
        for (INT_PTR k = 0; k < m_selection.GetSize(); ++k) {
            if (m_selection[k].index == i) {
                m_selection.RemoveAt(k);
                break;
            }
        }
    }
    delete line;
    m_lines.RemoveAt(i);
}

void CSession::FinishProjectFileRead(const CString& path)
{
    UpdateProjectFileTime(path);
    RemoveFromMru(path);
    // Entries whose cached index moved with a removed line are found again here.
    Selection().ValidateSelection();
}

// --- Project files --------------------------------------------------------------------

int CSession::AddProjectFile(const CString& path, BOOL select, BOOL mark)
{
    const CString native = ToNativePath(path);
    if (native.IsEmpty() || !FileExists(native))
        return 0;
    const std::u16string wide = AnsiToWide(native);
    if (IsZmtLineFilePath(wide))
        return static_cast<int>(AddZmtLineFile(wide, select, mark).size());
    return AddProFile(native, select, mark);
}

std::vector<CSurveyLine*> CSession::AddZmtLineFile(const std::u16string& path, BOOL select, BOOL mark)
{
    std::vector<CSurveyLine*> added;
    // Positions of geographic layers come into the project's grid through the
    // line transformation; without one they stay as read.
    ZmtPointTransform toGrid;
    if (ISessionLineTransformation* t = m_pLineTransformation)
        toGrid = [t](double& x, double& y, double& z) { t->TransformPoint(x, y, z); };
    const std::vector<CSurveyLine> read = ReadZmtLineFile(path, toGrid);
    if (read.empty())
        return added;

    const CString path8 = WideToAnsi(path);
    const bool selected = select || mark;
    std::set<int32_t> records;
    for (const CSurveyLine& line : read) {
        records.insert(line.record_number);
        if (CSurveyLine* copy = AddReadLine(line, selected, selected))
            added.push_back(copy);
    }

    for (INT_PTR i = m_lines.GetSize() - 1; i >= 0; --i) {
        const CSurveyLine* line = m_lines[i];
        if (line && SameFile(line->file_name, path8) && records.count(line->record_number) == 0)
            RemoveLineAt(i, true);
    }

    FinishProjectFileRead(path8);
    return added;
}

int CSession::AddProFile(const CString& path, BOOL select, BOOL mark)
{
    auto project = std::make_unique<CTMProjectFile>(path.GetString(), 1, 1, 1);
    if (project->GetStatus() != 0) {
        HLog::Log(HLog::Error, "Cannot read the PRO drawing \"%s\" (status %d)", path.GetString(),
                  project->GetStatus());
        return 0;
    }

    const std::string file(path.GetString());
    const bool selected = select || mark;
    std::vector<int32_t> seen;
    int added = 0;
    for (int i = 1; i <= project->GetObjectCount(); ++i) {
        TMRecordInfo info{};
        if (!project->GetRecordInfo(i, &info) || (info.type != TM_POINT && info.type != TM_SET))
            continue;
        info.name[sizeof info.name - 1] = '\0';
        if (info.name[0] == '\0')
            continue;
        CSurveyLine line;
        if (info.type == TM_SET) {
            TMSegment* raw = nullptr;
            const int count = project->GetSegments(i, &raw);
            std::unique_ptr<TMSegment[]> segments(raw);
            // A SET of one segment is a single line, any other a route; a
            // SET whose segments all have zero length gives no line.
            if (count > 0 && segments)
                SurveyLineFromRecords(segments.get(), count, &line);
            line.SetAttributes(file, info.name, i, info.colour);
            if (line.GetSectionCount() < 1)
                continue;
        } else {
            TMPointInfo point{};
            if (!project->GetPointXyz(i, &point) || point.setrec != 0)
                continue;
            line.Initialize(file, info.name, CSurveyLine::eLinePoint, i, info.colour);
            line.SetToPoint(point.x, point.y, point.z, point.attr1, point.attr2, point.radius1);
        }
        if (AddReadLine(line, selected, select != FALSE))
            ++added;
        seen.push_back(i);
    }
    project.reset();

    for (INT_PTR i = m_lines.GetSize() - 1; i >= 0; --i) {
        const CSurveyLine* line = m_lines[i];
        if (!line || !SameFile(line->file_name, path.GetString()))
            continue;
        const auto it = std::find(seen.begin(), seen.end(), line->record_number);
        if (it != seen.end())
            seen.erase(it);
        else
            RemoveLineAt(i, true);
    }

    FinishProjectFileRead(path);
    return added;
}

int CSession::WriteLineToProject(CSurveyLine* line, CTMProjectFile* project)
{
    return WriteSurveyLineToProject(line, project);
}

bool CSession::ReadLineFromProject(CTMProjectFile* project, int record, CSurveyLine* line)
{
    return ReadSurveyLineFromProject(project, record, line);
}

void CSession::RemoveProjectFile(const CString& path)
{
    const CString native = ToNativePath(path);
    for (INT_PTR i = m_lines.GetSize() - 1; i >= 0; --i)
        if (!m_lines[i] || SameFile(m_lines[i]->file_name, native))
            RemoveLineAt(i, false);
    for (INT_PTR k = m_selection.GetSize() - 1; k >= 0; --k)
        if (native.CompareNoCase(m_selection[k].fileName) == 0)
            m_selection.RemoveAt(k);
    Selection().ValidateSelection();

    for (auto it = m_projectFiles.begin(); it != m_projectFiles.end();)
        it = it->first.CompareNoCase(native) == 0 ? m_projectFiles.erase(it) : std::next(it);

    // An earlier copy of the path stays where it is.
    m_mruList.InsertAt(0, native);
    while (m_mruList.GetSize() > kMruMax)
        m_mruList.RemoveAt(m_mruList.GetSize() - 1);
}

BOOL CSession::ReloadChangedProjectFiles(BOOL select, BOOL force)
{
    // Reading a file rewrites the map, so walk a copy of its paths.
    std::vector<CString> paths;
    for (const auto& entry : m_projectFiles)
        paths.push_back(entry.first);
    BOOL read = FALSE;
    for (const CString& path : paths) {
        if (!force && !IsProjectFileChanged(path))
            continue;
        if (FileExists(path))
            read = TRUE;
        AddProjectFile(path, select, FALSE);
    }
    return read;
}

INT_PTR CSession::GetProjectFiles(CStringArray* files) const
{
    if (files) {
        files->RemoveAll();
        for (const auto& entry : m_projectFiles)
            files->Add(entry.first);
    }
    return static_cast<INT_PTR>(m_projectFiles.size());
}

INT_PTR CSession::GetMruList(CStringArray* list) const
{
    if (list) {
        list->RemoveAll();
        for (INT_PTR i = 0; i < m_mruList.GetSize(); ++i)
            list->Add(m_mruList[i]);
    }
    return m_mruList.GetSize();
}

BOOL CSession::IsProjectFile(const CString& path) const
{
    for (const auto& entry : m_projectFiles)
        if (entry.first.CompareNoCase(path) == 0)
            return TRUE;
    return FALSE;
}

bool CSession::IsProjectFileChanged(const CString& path) const
{
    const auto it = m_projectFiles.find(path);
    if (it == m_projectFiles.end())
        return false;
    CFileStatus status;
    return CFile::GetStatus(path, status) && status.m_mtime != it->second;
}

void CSession::UpdateProjectFileTime(const CString& path)
{
    CFileStatus status;
    if (CFile::GetStatus(path, status))
        m_projectFiles[path] = status.m_mtime;
}

void CSession::RemoveProjectFileTime(const CString& path) { m_projectFiles.erase(path); }

void CSession::RemoveFromMru(const CString& path)
{
    for (INT_PTR i = 0; i < m_mruList.GetSize(); ++i) {
        if (m_mruList[i].CompareNoCase(path) == 0) {
            m_mruList.RemoveAt(i);
            return;
        }
    }
}

// --- Single lines -----------------------------------------------------------------------

CSurveyLine* CSession::AddLine(const CSurveyLine& line, BOOL select)
{
    CSurveyLine* copy = new CSurveyLine(line);
    copy->SetLineFlags(kSelected, select != FALSE);
    RecomputeLineKp(copy);
    const INT_PTR index = m_lines.Add(copy);
    if (select)
        AppendSelectionEntry(index);
    return copy;
}

void CSession::AddLineWithPriority(const CSurveyLine& line, int position)
{
    if (!UpdateLine(line)) {
        CSurveyLine* copy = new CSurveyLine(line);
        const bool selected = position >= 0;
        copy->SetLineFlags(kSelected, selected);
        RecomputeLineKp(copy);
        const INT_PTR index = m_lines.Add(copy);
        if (selected) {
            const INT_PTR at = std::min<INT_PTR>(position, m_selection.GetSize());
            m_selection.InsertAt(at, MakeEntry(*copy, index));
        }
    } else if (position == 0) {
        Selection().MoveLineToFront(line.file_name.c_str(), line.record_number, TRUE);
    }
    UpdateProjectFileTime(CString(line.file_name.c_str()));
    Selection().ValidateSelection();
}

BOOL CSession::UpdateLine(const CSurveyLine& line)
{
    const INT_PTR i = FindLineIndex(m_lines, line.file_name.c_str(), line.record_number);
    if (i < 0)
        return FALSE;
    CSurveyLine* existing = m_lines[i];
    const bool wasSelected = existing->HasLineFlags(kSelected);
    const bool wasReversed = existing->HasLineFlags(kReversed);
    const CSurveyLine fresh(line); // the given line may be this very one
    *existing = fresh;
    existing->SetLineFlags(kSelected, wasSelected);
    RecomputeLineKp(existing);
    if (wasReversed && !existing->HasLineFlags(kReversed))
        existing->Reverse(false);
    return TRUE;
}

CSurveyLine* CSession::FindLine(const char* fileName, int32_t recordNumber) const
{
    if (recordNumber == 0 || !fileName || !*fileName)
        return nullptr;
    const INT_PTR i = FindLineIndex(m_lines, fileName, recordNumber);
    return i < 0 ? nullptr : m_lines[i];
}

CSurveyLine* CSession::FindLineByNames(const char* fileName, const char* lineName) const
{
    if (!fileName || !*fileName || !lineName || !*lineName)
        return nullptr;
    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) {
        const CSurveyLine* line = m_lines[i];
        if (line && SameFile(line->file_name, fileName) && SameFile(line->line_name, lineName))
            return m_lines[i];
    }
    return nullptr;
}
