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
    switch (type) {
    case CGeoidLine::eTypeEnh:
        line.CreateConvertProject();
        line.InitLines(1);
        while (file.ReadString(text)) {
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
        while (file.ReadString(text)) {
            if (CGeoidLine::ParseGeoidLine(text, record)) {
                ++points;
                const int n = static_cast<int>(record.attr2);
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
                line.AppendVertex(n - 2, record, 2);
            }
            advance();
        }
        return points;
    }
    case CGeoidLine::eTypeSz: {
        line.CreateConvertProject();
        line.InitLines(3);
        sSzFileHeader header{};
        while (file.ReadString(text)) {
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
            while (file.ReadString(text)) {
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
