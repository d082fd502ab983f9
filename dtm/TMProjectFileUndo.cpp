// The engine's undo level, the program folder and the size warning of line
// database files.
#include "dtm/TMProjectFile.h"

#include "infrastructure/Environment.h"
#include "platform/mfc/File.h"
#include "platform/mfc/MessageBox.h"

#include <algorithm>

// Wraps the engine's undo calls and adds two file helpers. The undo methods hold a Guard, keep the
// engine's status in m_status and return TRUE when it is 0. SetUndoPoint raises m_undoAvailable,
// and Undo sets it anew from the engine's count.
BOOL CTMProjectFile::UndoInit(int value)
{
    Guard guard(*this);
    m_status = TM_UndoInit(value);
    return m_status == 0;
}

BOOL CTMProjectFile::SetUndoPoint()
{
    Guard guard(*this);
    m_status = TM_SetUndoCmd(0, &m_undoCommand);
    m_undoAvailable = 1;
    return m_status == 0;
}

BOOL CTMProjectFile::Undo()
{
    Guard guard(*this);
    int count = 0;
    m_status = TM_SelectUndoRecs(0, &count);
    if (count > 0)
        m_status = TM_UndoCommand(0);
    // Counted again after the undo, so the flag tells what is left to undo.
    TM_SelectUndoRecs(0, &count);
    m_undoAvailable = count > 0;
    return m_status == 0;
}

void CTMProjectFile::GetModuleFolder(CString& folder, int folderOnly, int keepSeparator)
{
    CString path = GetModulePath(false).Left(260);
    if (folderOnly) {
        const int cut = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
        if (cut >= 0)
            path = path.Left(keepSeparator ? cut + 1 : cut);
    }
    folder = path;
}

BOOL CTMProjectFile::CheckLineDatabaseSize(const char* path)
{
    CFileStatus status;
    // The limit is 2.5 * 1024 * 1024 bytes; a file of exactly that size, or one whose status can't
    // be read, passes without a question.
    if (!path || !CFile::GetStatus(path, status) || status.m_size <= 2621440ull)
        return TRUE;
    CString text;
    text.Format("The filesize of the selected linedatabase file %s\nis larger than the recommended maximum filesize "
                "(2.5 MB)\nSelect OK if you want to continue...",
                path);
    return AfxMessageBox(text, 0x131) == IDOK;
}
