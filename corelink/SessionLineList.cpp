// The line list export: the selected lines, grouped under the name of the
// line file each comes from, one record per point, single line or route
// section. Other programs read the file, so its lines end with CR LF as the
// format has it.
#include "corelink/Session.h"

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

#include <cstdarg>
#include <strings.h>

namespace {

// The file is open in binary mode, so no other translation takes place. Texts must be passed with
// a bare "\n": "Version=7\n\n" gives two CR LF pairs, while "\r\n" would come out as CR CR LF.
void WriteLine(CStdioFile& file, const CString& text)
{
    // Each "\n" of the format becomes CR LF.
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == '\n')
            out += "\r\n";
        else
            out += text[i];
    }
    file.WriteString(out);
}

// The attribute lets the compiler check the arguments against the format string.
CString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
CString Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return text;
}

} // namespace

// Walks the selection in its own order and writes a PRO heading whenever the file name differs
// from that of the line before. Lines are not gathered by file: a selection from files A, B, A
// gives three headings.
void CSession::ExportLineList(const CString& fileName)
{
    const CSurveyLine* current = m_selection.GetSize() > 0 ? Selection().GetFirstSelectedLine() : nullptr;
    if (current == nullptr)
        return;
    CStdioFile file;
    if (!file.Open(fileName, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeBinary))
        return;

    WriteLine(file, Format("Version=%d\n\n", m_version));
    WriteLine(file, "; Column1:\tLineType ('P'=Point, 'L'=Single Line, 'R'=Route)\n");
    WriteLine(file, "; Column2:\tRecord Number (zero for route sections)\n");
    WriteLine(file, "; Column3..6:\tStart/End Coordinate (E1, N1, E2, N2) (n/a for points)\n");
    WriteLine(file, "; Column7..8:\tStart/End MP for Lines, Start/End KP for Routes, (n/a for points)\n");
    WriteLine(file, "; Column9:\tLinename (n/a for route sections)\n");
    WriteLine(file, "; Column10:\t'r'=Reversed\n");
    WriteLine(file, "; Records are preceeded with their linedatabase filename\n\n");
    std::string currentFile = current->file_name;
    WriteLine(file, Format("PRO=%s\n", currentFile.c_str()));

    for (INT_PTR i = 0; i < m_selection.GetSize(); ++i) {
        const int32_t index = m_selection[i].index;
        // An entry whose index lies outside m_lines, or whose slot is null, is skipped and the
        // export goes on.
        const CSurveyLine* line = index >= 0 && index < m_lines.GetSize() ? m_lines[index] : nullptr;
        if (line == nullptr)
            continue;
        if (strcasecmp(line->file_name.c_str(), currentFile.c_str()) != 0) {
            currentFile = line->file_name;
            WriteLine(file, Format("\nPRO=%s\n", currentFile.c_str()));
        }
        const char* mark = line->HasLineFlags(CSurveyLine::eFlagReversed) ? "r" : "";
        const char* name = line->line_name.c_str();
        const std::vector<CSection>& sections = line->GetSections();
        if (sections.empty())
            continue;
        // Reading the first section relies on the check for an empty list just above.
        const sSectionRecord first = sections.front().GetRecord();
        switch (line->line_type) {
        case 0:
            WriteLine(file, Format("P, %3d, %.2lf, %.2lf, , , , , , %s\n", line->record_number, first.startX,
                                   first.startY, name));
            break;
        // Only the first section of a single line is written, with its KP values unscaled: 12345.0
        // appears as 12345.00.
        case 1:
            WriteLine(file, Format("L, %3d, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf, %.2lf, %s, %s\n", line->record_number,
                                   first.startX, first.startY, first.endX, first.endY, first.startKp, first.endKp,
                                   mark, name));
            break;
        case 2:
            // One record per section, but only the first carries the route's record number and
            // name: record 7 with three sections gives 7, 0, 0. The reversed mark is repeated on
            // each. KP values are scaled by 0.001, so 12345.0 appears as 12.345.
            for (size_t k = 0; k < sections.size(); ++k) {
                const sSectionRecord r = sections[k].GetRecord();
                WriteLine(file, Format("R, %3d, %.2lf, %.2lf, %.2lf, %.2lf, %.3lf, %.3lf, %s, %s\n",
                                       k == 0 ? line->record_number : 0, r.startX, r.startY, r.endX, r.endY,
                                       r.startKp * 0.001, r.endKp * 0.001, mark, k == 0 ? name : ""));
            }
            break;
        default:
            break;
        }
    }
    // Written even when no selected line gave a record; a file without it was not exported to the
    // end.
    WriteLine(file, "EOF\n");
    file.Close();
}
