// The project object's life cycle, lock file and project-wide queries.
#include "dtm/TMProjectFile.h"

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"
#include "platform/mfc/MessageBox.h"
#include "platform/win32/FileSystem.h"

#include <cstring>
#include <strings.h>

namespace
{

// Opens or creates one project in an engine context of its own and answers questions about it as a
// whole: lock, path, limits, versions, header and units. The constructor makes the context,
// settles the path, reads or creates the project, then sets up view and layers and repairs
// records; a nonzero status ends it early. Engine calls act on the selected context, so members
// hold a Guard around them. Results meet in m_status, m_lockState and m_message, and later calls
// overwrite them. Closing does not save, so WriteProject has to come before destruction.
bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The lock file beside a project, as the engine names it: the path up to its
// last '.' (of the file name) followed by ".plk".
std::string LockFilePath(const std::string& path)
{
    // A dot before the last separator belongs to a folder: "jobs.v2/road" gives
    // "jobs.v2/road.plk", not "jobs.plk", while "jobs/road.pro" gives "jobs/road.plk".
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".plk";
    return path.substr(0, dot) + ".plk";
}

} // namespace

CTMProjectFile::CTMProjectFile(const char* path, int loadAttributes, int showMessages, int createSurveyLayer)
{
    m_status = TM_ContextCreate(&m_context);
    // Taken only after the context is created, because the guard selects the value m_context has
    // at this moment.
    Guard guard(*this);
    int records = 0, points = 0, layers = 0;
    TM_GetMaxObjects(&records, &points, &layers);
    TM_SetMaxObjects(0, 9999999, 9999999, 500);
    if (m_status != 0) {
        if (showMessages) {
            m_message = "Could not create a context handle to open a TM project file";
            ShowMessage(MB_ICONSTOP);
        }
        return;
    }

    // Shorter paths cannot name a project: the template stands in.
    if (!path || std::strlen(path) < 4)
        path = "Template.pro";
    m_projectPath = path;

    // Stays false for a project copied from the template, which so keeps the template's units and
    // layers.
    bool newlyCreated = false;
    if (FileExists(m_projectPath)) {
        // A drawing given instead of a project is converted into a new
        // project beside it.
        if (!ImportDrawingFile() && !ImportDgnFile()) {
            // Called for its side effect, the removal of a leftover read lock. The result is
            // ignored because TM_ReadProject reports the lock state itself.
            ReadLockStatus();
            m_status = TM_ReadProject(m_projectPath.c_str(), &m_lockState);
        }
        if (m_status == TM_CORRUPTED) {
            // Told also to silent callers: they log the message.
            FormatCorruptedMessage();
            if (showMessages)
                ShowMessage(MB_OK);
        } else if ((m_status != 0 || (m_lockState != TM_LOCK_NONE && m_lockState != TM_LOCK_OWN_LEFTOVER)) &&
                   (showMessages || (m_status != 0 && !m_conversionNote.empty()))) {
            // The CString returned by GetLockStatusText lives until the end of this statement, so
            // its pointer stays valid while Format runs.
            m_message.Format("Could not open project file %s\n\nLock Status: %s\n\n(Check also maximum objects "
                             "setting, if status (%d) is not zero)",
                             m_projectPath.c_str(), GetLockStatusText().GetString(), m_status);
            // A refused drawing says why, also to silent callers.
            if (m_status != 0 && !m_conversionNote.empty())
                m_message += ("\n\n" + m_conversionNote).c_str();
            if (showMessages)
                ShowMessage(MB_OK);
        }
    } else {
        const size_t separator = m_projectPath.find_last_of("/\\");
        const std::string folder =
            separator == std::string::npos ? std::string() : m_projectPath.substr(0, separator + 1);
        // For "jobs/new.pro" this is "jobs/Template.pro"; without a separator the template is
        // sought in the current directory.
        const std::string templatePath = folder + "Template.pro";
        // The TRUE passed to CopyFileA makes the copy fail rather than replace a project that
        // appeared since the check above.
        if (FileExists(templatePath)) {
            // A failed copy leaves nothing to read: the read's status tells it.
            CopyFileA(templatePath.c_str(), m_projectPath.c_str(), TRUE);
            ReadLockStatus();
            m_status = TM_ReadProject(m_projectPath.c_str(), &m_lockState);
            if (m_status == TM_CORRUPTED)
                FormatCorruptedMessage();
        } else {
            m_status = TM_NewProject(m_projectPath.c_str(), &m_lockState);
            newlyCreated = true;
        }
    }
    // Only the status decides here: a foreign lock with status 0 may have been reported above, yet
    // the set-up goes on.
    if (m_status != 0)
        return;

    RegisterDrawingCallbacks();
    m_viewPort = TMViewPort{};
    if (loadAttributes)
        LoadAttributeDefinitions(1);
    else
        m_attributesAvailable = 0;
    m_view = 0;
    m_newLayerColour1 = m_newLayerColour2 = 14;
    if (newlyCreated) {
        if (createSurveyLayer)
            CreateSurveyLinesLayer();
        // Read first so that only the factor and the code change; the other ten values go back as
        // they were.
        UnitSettings u;
        ReadUnitSettings(u);
        u.factor = 1.0;
        u.code = 77; // 'M'
        WriteUnitSettings(u);
    }
    const int n = GetLayerCount();
    // Prefers layer 1 and falls back to 0: five layers give 1, one layer gives min(0, 1) = 0, and
    // none gives -1, raised to 0.
    m_currentLayer = std::max(0, std::min(n - 1, 1));
    m_dtmLayers.clear();
    m_nonDtmLayers.clear();
    ValidateRecords();
    UpdateAllSetRadii();
    // Must follow the two calls above, whose repairs may change records; otherwise a project just
    // opened would already count as changed.
    TM_SetDirtyFlag(0);
    m_undoAvailable = 0;
}

CTMProjectFile::~CTMProjectFile()
{
    Guard guard(*this);
    m_viewPorts.RemoveAll();
    // The project is closed while its context still exists and is selected.
    TM_CloseProject();
    TM_ContextDestroy(m_context);
}

BOOL CTMProjectFile::WriteProject(const char* newPath, int mode, int showMessage)
{
    Guard guard(*this);
    // The new path is kept even when the write is then refused or fails, so a later call with null
    // uses it too.
    if (newPath)
        m_projectPath = newPath;
    // The extension is compared without regard to case; the path keeps its own.
    if (!EndsWithNoCase(m_projectPath, ".pro") && !EndsWithNoCase(m_projectPath, ".~pr"))
        m_projectPath += ".pro";
    // Runs before the lock check, so records may be repaired in memory even when nothing gets
    // written.
    ValidateRecords();
    m_status = TM_SetAppVersion(5, 700);
    if (ReadLockStatus() == 0) {
        // Refused by the lock file, without a message box: the status and
        // the lock state say why, and by which kind of lock.
        m_status = TM_LOCKED;
        int state = 0;
        if (TM_ReadLockState(m_projectPath.c_str(), &state) != 0 || state == TM_LOCK_NONE)
            state = TM_LOCK_OWN_LEFTOVER; // a lock of this very process
        // Status and lock state must both be stored before the message is built, since
        // FormatWriteFailure takes its text from them.
        m_lockState = state;
        FormatWriteFailure();
        return FALSE;
    }
    m_status = TM_WriteProject(mode, m_projectPath.c_str(), &m_lockState);
    // Only a failed write is reported: a write past our own leftover lock
    // (lock state 3) has written the file.
    if (m_status != 0) {
        FormatWriteFailure();
        if (showMessage)
            ShowMessage(0);
    }
    return m_status == 0;
}

void CTMProjectFile::FormatWriteFailure()
{
    m_message.Format("Could not write project file %s\nLock Status: %s", m_projectPath.c_str(),
                     GetLockStatusText().GetString());
    if (m_status == TM_CHANGED)
        m_message += "\nAnother writer changed it since this project read it";
}

void CTMProjectFile::FormatCorruptedMessage()
{
    m_message.Format("Corrupted project file %s\n\nIts check value does not match its contents: it was damaged "
                     "after it was written and is not opened.",
                     m_projectPath.c_str());
}

int CTMProjectFile::ShowMessage(UINT type)
{
    return AfxMessageBox(m_message, type);
}

bool CTMProjectFile::EndsWithNoCase(const std::string& name, const char* extension)
{
    const size_t n = std::strlen(extension);
    // The length test comes first: for a name shorter than the extension the subtraction would
    // wrap and point outside the string.
    return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

BOOL CTMProjectFile::CompressProject(int showMessage)
{
    Guard guard(*this);
    TM_SetUserSettings(1, 0);
    m_status = TM_CompressProject();
    // Set back after a failure as well; m_status keeps the result of the compression, not of this
    // call.
    TM_SetUserSettings(1, 1);
    if (m_status != 0 && showMessage) {
        m_message = "Could not compress current project";
        ShowMessage(MB_OK);
    }
    return m_status == 0;
}

// Returns 1 when no lock stands in the way and 0 when one does. It leaves m_status and m_lockState
// alone, so WriteProject fills them in itself.
int CTMProjectFile::ReadLockStatus()
{
    Guard guard(*this);
    if (m_projectPath.find('.') == std::string::npos)
        return 1;
    const std::string lockPath = LockFilePath(m_projectPath);
    if (!FileExists(lockPath))
        return 1;
    CString first, second;
    try {
        CStdioFile file(lockPath.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeText);
        file.ReadString(first);
        file.ReadString(second);
        file.Close();
    } catch (CException* e) {
        // MFC exceptions caught by pointer are released with Delete. A lock file that cannot be
        // read counts as a standing lock.
        e->Delete();
        return 0;
    }
    // A read lock only guards the moment a reader opens the project: the
    // engine reads one open file and renames a write over it, so whoever's
    // read lock it is, removing it costs that reader nothing.
    if (second == "Locked for Read")
        return DeleteFileA(lockPath.c_str()) ? 1 : 0;
    // Any other second line, or none at all, is a standing lock.
    return 0;
}

CString CTMProjectFile::GetLockStatusText() const
{
    // Describes the state stored by the last read or write; the disk is not looked at again.
    switch (m_lockState) {
    case 1: return "Not locked";
    case 2: return "Lock file cannot be opened";
    case 3: return "Locked by local user";
    case 4: return "Locked by another user";
    case 5: return "Temporarily locked for reading by another process";
    case 6: return "Temporarily locked for writing by another process";
    default: return "No lock status information available";
    }
}

BOOL CTMProjectFile::IsDirty()
{
    Guard guard(*this);
    int flag = 0;
    m_status = TM_IsProjectDirty(&flag);
    return flag != 0;
}

BOOL CTMProjectFile::IsValidRecord(int record)
{
    Guard guard(*this);
    // The engine answers 0 for a valid record, hence the comparison. The answer is not stored in
    // m_status.
    return TM_ValidRec(record, 0) == 0;
}

BOOL CTMProjectFile::IsValidPoint(int pointNumber)
{
    Guard guard(*this);
    return TM_ValidPoint(pointNumber) == 0;
}

CString CTMProjectFile::GetFileName(int folderOnly) const
{
    Guard guard(*this);
    if (!folderOnly)
        return CString(m_projectPath.c_str());
    // "C:/jobs/road.pro" gives "C:/jobs/", "C:road.pro" gives "C:", and a bare "road.pro" comes
    // back whole.
    size_t cut = m_projectPath.find_last_of("/\\");
    if (cut == std::string::npos)
        cut = m_projectPath.find_last_of(':');
    if (cut == std::string::npos)
        return CString(m_projectPath.c_str());
    return CString(m_projectPath.substr(0, cut + 1).c_str());
}

void CTMProjectFile::SetFileName(const char* path)
{
    Guard guard(*this);
    // Null becomes an empty path, as a std::string must not be assigned a null pointer. Nothing on
    // disk is renamed.
    m_projectPath = path ? path : "";
}

int CTMProjectFile::GetObjectCount()
{
    Guard guard(*this);
    int count = 0;
    m_status = TM_GetObjectCount(&count);
    // Zero can mean an empty project or a failure; m_status tells them apart.
    return m_status == 0 ? count : 0;
}

int CTMProjectFile::GetMaxObjects()
{
    Guard guard(*this);
    int records = 0, points = 0, layers = 0;
    m_status = TM_GetMaxObjects(&records, &points, &layers);
    return records;
}

BOOL CTMProjectFile::SetMaxObjects(int n)
{
    Guard guard(*this);
    int records = 0, points = 0, layers = 0;
    // The point and layer limits are fetched so that they can be passed back unchanged with the
    // new record limit.
    TM_GetMaxObjects(&records, &points, &layers);
    m_status = TM_SetMaxObjects(1, n, points, layers);
    return m_status == 0;
}

float CTMProjectFile::VersionFromInteger(int v)
{
    // The last two digits are the fraction: 570 gives 0.70 + 5 = 5.70, and 1205 gives 12.05.
    return static_cast<float>(v % 100) / 100.0f + static_cast<float>(v / 100);
}

float CTMProjectFile::GetVersion(int engine)
{
    Guard guard(*this);
    int v = 0;
    m_status = engine ? TM_GetEngineVersion(&v) : TM_GetDbaseVersion(&v);
    return VersionFromInteger(m_status == 0 ? v : 0);
}

TMProjectHeader CTMProjectFile::ReadProjectHeader(TMProjectHeader* header)
{
    Guard guard(*this);
    TMProjectHeader h{};
    // The engine fills twelve values, of which three are kept; the other header fields stay zero.
    int out[12] = {};
    m_status = TM_ReadProjectHeader(m_projectPath.c_str(), &out[0], &out[1], &out[2], &out[3], &out[4], &out[5],
                                    &out[6], &out[7], &out[8], &out[9], &out[10], &out[11]);
    h.version = VersionFromInteger(out[1]);
    h.value9 = out[8];
    h.value10 = out[9];
    if (header)
        *header = h;
    return h;
}

int CTMProjectFile::SetViewNumber(int n)
{
    // The cast turns a negative number into a very large one, so one comparison admits just 0 to
    // 4.
    if (static_cast<unsigned>(n) > 4u)
        return 0;
    Guard guard(*this);
    m_view = n;
    return 1;
}

// Takes no Guard and returns the status without storing it: callers hold the guard and decide
// whether to keep the result.
int CTMProjectFile::ReadUnitSettings(UnitSettings& u)
{
    return TM_GetUnitSettings(&u.factor, &u.d2, &u.d3, &u.code, &u.i[0], &u.i[1], &u.i[2], &u.i[3], &u.i[4], &u.i[5],
                              &u.i[6], &u.i[7]);
}

int CTMProjectFile::WriteUnitSettings(const UnitSettings& u)
{
    return TM_SetUnitSettings(u.factor, u.d2, u.d3, u.code, u.i[0], u.i[1], u.i[2], u.i[3], u.i[4], u.i[5], u.i[6],
                              u.i[7]);
}

double CTMProjectFile::GetUnitFactor()
{
    Guard guard(*this);
    UnitSettings u;
    m_status = ReadUnitSettings(u);
    // A failed read counts as metres, so callers who must know have to check m_status.
    return m_status == 0 ? u.factor : 1.0;
}

int CTMProjectFile::SetUnitFactor(double factor)
{
    Guard guard(*this);
    UnitSettings u;
    ReadUnitSettings(u);
    u.factor = factor;
    // Any factor other than exactly 1.0 gets 69, be it 0.3048 or 0.5.
    u.code = factor == 1.0 ? 77 : 69; // 'M' or 'E'
    m_status = WriteUnitSettings(u);
    return m_status;
}

CString CTMProjectFile::GetUnitName()
{
    const double f = GetUnitFactor();
    if (f == 1.0)
        return "Meters";
    // The comparisons are exact: 0.3048 is "Feet", but 0.30481 is "User-Defined". A failed read
    // arrives as 1.0 and has already returned "Meters".
    if (f == 0.3048 || f == 0.304800609601 || f == 0.304800609601219)
        return "Feet";
    return "User-Defined";
}
