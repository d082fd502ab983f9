// The line options of the geoid model: the survey-line import, the line
// model's load and its writer.
#include "geoid/GeoidLine.h"
#include "geoid/GeoidModel.h"

#include "dtm/Profil2000.h"
#include "dtm/TMProjectFile.h"
#include "infrastructure/HLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// The low 32 bits of the file's size, 0 when its status cannot be read.
unsigned FileSize32(const CString& path)
{
    struct stat status {};
    if (::stat(path.GetString(), &status) != 0)
        return 0;
    return static_cast<unsigned>(static_cast<unsigned long long>(status.st_size) & 0xffffffffu);
}

// The lines of a survey-line text file, ended by LF, CR LF or a CR alone:
// CStdioFile ends a line at LF only, so a file whose lines end in CR alone
// would reach the parsers as one line and lose all but its first.
class CSourceLines
{
  public:
    explicit CSourceLines(CStdioFile& file) : m_file(file) {}

    // The next line without its line end; false at the end of the file.
    bool Next(CString& line)
    {
        if (m_at < 0) {
            if (!m_file.ReadString(m_text))
                return false;
            m_at = 0;
        }
        const int cr = m_text.Find('\r', m_at);
        if (cr < 0) {
            line = m_at == 0 ? m_text : m_text.Mid(m_at);
            m_at = -1;
            return true;
        }
        line = m_text.Mid(m_at, cr - m_at);
        // A CR that ends the text ends its last line (CR CR LF is one end).
        m_at = cr + 1 < m_text.GetLength() ? cr + 1 : -1;
        return true;
    }

  private:
    CStdioFile& m_file;
    CString m_text;
    int m_at = -1; // where the next line of m_text starts; -1: read on
};

// A line number as the line-numbered format keeps it, the value truncated
// towards zero; false for a value no int holds (NaN and infinities too).
bool LineNumberOf(double value, int& number)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;
    number = static_cast<int>(value);
    return true;
}

} // namespace

void CGeoidModel::DeleteLine()
{
    delete m_pLine;
    m_pLine = nullptr;
}

int CGeoidModel::ReadLineRecords(int type, IGeoidProgress* progress, int range, int& sets, CString& unread)
{
    CGeoidLine& line = *m_pLine;
    CStdioFile& file = line.m_file;
    int position = 0;
    // After every line read: the bytes read so far, or one more line.
    auto advance = [&]() {
        position = range > 100 ? static_cast<int>(std::min<ULONGLONG>(file.GetPosition(), 0x7fffffff)) : position + 1;
        UpdateProgress(progress, position, -1, 0);
    };
    TMSegment record{};
    TMRecordInfo description{};
    // The SET record settings of the import, named by the start chainage.
    auto describe = [&]() {
        description = TMRecordInfo{};
        CString name;
        name.Format("KP %.3lf", record.kp1);
        line.DescribeSet(description, name, 4);
    };
    int points = 0;
    CString text;
    CSourceLines lines(file);
    switch (type) {
    case CGeoidLine::eTypeEnh:
        line.CreateConvertProject();
        line.InitLines(1);
        while (lines.Next(text)) {
            // A line without a number (a blank one) is no point.
            if (CGeoidLine::ParseEnhLine(text, record)) {
                ++points;
                if (record.index == 2) {
                    ++sets;
                    describe();
                    line.AddSegmentRecord(sets, description, record);
                } else if (record.index >= 3) {
                    line.AppendSegmentPoint(sets, description, record, 2);
                }
                line.AppendVertex(0, record, 2);
            }
            advance();
        }
        return points;
    case CGeoidLine::eTypeProject:
        line.LoadFromProject(m_strFileName, false);
        line.LinkDtm(m_nLinkOption, m_nLinkAngle, m_nLinkDistance, false);
        return 0;
    case CGeoidLine::eTypeArchive:
        line.ResetForFile(m_strFileName, false);
        return 0;
    case CGeoidLine::eTypeLines: {
        line.CreateConvertProject();
        line.InitLines(3);
        int remembered = 0;
        int refused = 0;
        int lineNumber = 0;
        while (lines.Next(text)) {
            ++lineNumber;
            const TMSegment before = record;
            const bool parsed = CGeoidLine::ParseGeoidLine(text, record);
            int n = 0;
            if (parsed && !LineNumberOf(record.attr2, n)) {
                // No line can take the point; the records go on as if the
                // line had not been there. The first is logged, all counted.
                if (refused++ == 0)
                    HLog::Log(HLog::Warning,
                              "Survey line file %s: line %d: the line number %g does not fit its "
                              "field; the point is not read",
                              m_strFileName.GetString(), lineNumber, record.attr2);
                record = before;
            } else if (parsed) {
                ++points;
                if (n == remembered) {
                    record.index = 1;
                } else if (record.index == 1) {
                    remembered = n;
                } else if (record.index == 2) {
                    ++sets;
                    describe();
                    line.AddSegmentRecord(sets, description, record);
                } else {
                    line.AppendSegmentPoint(sets, description, record, 2);
                }
                line.AppendVertex(n >= 2 && n <= 4 ? n - 2 : -1, record, 2);
            }
            advance();
        }
        if (refused > 0)
            unread.Format("Lines not read: %d (line number out of range) \n", refused);
        return points;
    }
    case CGeoidLine::eTypeSz: {
        line.CreateConvertProject();
        line.InitLines(3);
        sSzFileHeader header{};
        while (lines.Next(text)) {
            if (CGeoidLine::ParseSzLine(text, header, record)) {
                points += 2;
                ++sets;
                describe();
                line.AddSegmentRecord(sets, description, record);
                line.AppendVertex(0, record, 1);
                line.AppendVertex(2, record, 2);
            }
            advance();
        }
        return points;
    }
    case CGeoidLine::eTypeProfile: {
        line.CreateConvertProject();
        line.InitLines(3);
        int crossLines = 0;
        {
            CProfil2000 profile(line.m_pProject, true);
            profile.m_FileName = m_strFileName;
            while (lines.Next(text)) {
                profile.ReadLine(text);
                advance();
            }
            crossLines = profile.m_nCrossLines;
            unread = profile.UnreadLinesMessage();
        }
        return crossLines;
    }
    default:
        return 0;
    }
}

BOOL CGeoidModel::ReadGeoidLineFile(IGeoidProgress* progress)
{
    if (m_strFileName.IsEmpty())
        return FALSE;
    if (m_pLine && m_pLine->m_strFile != m_strFileName)
        DeleteLine();
    // The source of this file is read again from its start: read on from
    // where the last import ended, it would find nothing and replace what
    // it held with an empty project.
    if (m_pLine && m_pLine->m_file.IsOpen()) {
        try {
            m_pLine->m_file.SeekToBegin();
        } catch (CException* e) {
            e->Delete();
            DeleteLine();
        }
    } else if (m_pLine) {
        DeleteLine();
    }
    if (!m_pLine) {
        auto source = std::make_unique<CGeoidLine>(m_strFileName);
        CFileException error;
        if (!source->Open(&error, static_cast<UINT>(m_Info.m_nDataType))) {
            Report("Unable to open file: %s", m_strFileName);
            return FALSE;
        }
        m_pLine = source.release();
    }
    try {
        m_nLineBufferSize = std::max(m_nLineBufferSize, 80);
        if (m_dFactor != 0.0)
            m_pLine->m_dFactor = m_dFactor;
        m_pLine->m_dOffset = m_dOffset;
        const int option = m_Info.m_nDataOption;
        const int type = option == 30 ? CGeoidLine::GetLineFileType(m_strFileName) : option;
        if (type >= 0)
            m_pLine->m_nFileType = type;
        const unsigned size = FileSize32(m_strFileName);
        const int range = size > 100 ? static_cast<int>(std::min(size, 0x7fffffffu)) : 100;
        UpdateProgress(progress, 0, range, 0);
        int sets = 0;
        CString unread;
        const int count = ReadLineRecords(type, progress, range, sets, unread);
        UpdateProgress(progress, range, -1, 0);
        if (type != CGeoidLine::eTypeProfile)
            m_pLine->ArrangeLines();
        BOOL result = count > 0;
        if (m_bReportErrors) {
            CString summary;
            if (type >= CGeoidLine::eTypeEnh && type <= CGeoidLine::eTypeSz) {
                CString part;
                summary.Format("Number of points : %6d \n\n", count);
                part.Format("Number of sets   : %6d \n", sets);
                summary += part;
                part.Format("Number of lines  : %6d \n", m_pLine->GetLineCount());
                summary += part;
                summary += "\n";
                summary += unread;
            } else if (type == CGeoidLine::eTypeProfile) {
                // Lines lost to a header not found are said where the user sees it.
                summary.Format("Number of cross lines decode: %d \n", count);
                summary += unread;
            } else {
                summary.Format("Number of values : %6d \n", count);
            }
            // The summary box's default button is OK.
            if (HLog::AreMessageBoxesEnabled() && m_confirm && !m_confirm(summary))
                result = FALSE;
        }
        return result;
    } catch (CException* e) {
        e->Delete();
        m_pLine->Abort();
        Report("Unable to read from file: %s", m_strFileName);
        DeleteLine();
        return FALSE;
    }
}

BOOL CGeoidModel::LoadGeoidLineFile(int fileType)
{
    if (m_strFileName.IsEmpty())
        return FALSE;
    if (m_pLine && m_pLine->m_strFile != m_strFileName)
        DeleteLine();
    if (!m_pLine) {
        auto source = std::make_unique<CGeoidLine>(m_strFileName);
        CFileException error;
        if (!source->Load(&error, CFile::typeBinary)) {
            Report("Unable to open file: %s", m_strFileName);
            return FALSE;
        }
        m_pLine = source.release();
    }
    if (m_dFactor != 0.0)
        m_pLine->m_dFactor = m_dFactor;
    m_pLine->m_dOffset = m_dOffset;
    if (fileType == -1)
        fileType = m_Info.m_nFileOption;
    if (fileType >= 0)
        m_pLine->m_nFileType = fileType;
    m_pLine->LinkDtm(m_nLinkOption, m_nLinkAngle, m_nLinkDistance, false);
    return TRUE;
}

int CGeoidModel::WriteGeoidLineFile(const double*, int, IGeoidProgress* progress)
{
    if (m_strFileName.IsEmpty() || !m_pLine)
        return 0;
    CGeoidLine& line = *m_pLine;
    CFileException error;
    if (!line.Create(&error, CFile::typeBinary)) {
        Report("Unable to open file: %s", m_strFileName);
        DeleteLine();
        return 0;
    }
    try {
        if (line.m_nFileType == CGeoidLine::eTypeProfile) {
            line.WriteProject(m_strFileName, false);
        } else {
            UpdateProgress(progress, 0, 4, 0);
            line.SelectLayerSets(-1);
            line.WriteLines();
            UpdateProgress(progress, 1, -1, 0);
            line.WriteBoundary(m_nLinkValue4, m_nLinkValue5);
            UpdateProgress(progress, 2, -1, 0);
            line.LinkDtm(m_nLinkOption, m_nLinkAngle, m_nLinkDistance, false);
            UpdateProgress(progress, 3, -1, 0);
            line.WriteProject(m_strFileName, false);
            UpdateProgress(progress, 4, -1, 0);
        }
        line.Close();
    } catch (CException* e) {
        e->Delete();
        line.Abort();
        Report("Unable to write to file: %s", m_strFileName);
        DeleteLine();
        return 0;
    }
    DeleteLine();
    return static_cast<int>(FileSize32(m_strFileName));
}
