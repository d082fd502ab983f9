// DXF, DWG and DGN drawings converted into and out of the open project.
#include "dtm/TMProjectFile.h"

#include "infrastructure/Environment.h"
#include "platform/mfc/MessageBox.h"
#include "platform/win32/FileSystem.h"

#include <cstring>

namespace
{

// The engine takes file names in 256-byte buffers; a longer name would be
// cut into another file's name, so it is refused.
struct NameBuffer {
    char text[256] = {};
    bool fits = true;
    explicit NameBuffer(const std::string& name)
    {
        // The strict comparison keeps a byte for the closing zero: a name of 255 characters fits,
        // one of 256 does not and leaves text empty.
        fits = name.size() < sizeof(text);
        if (fits)
            std::memcpy(text, name.c_str(), name.size() + 1);
    }
};

} // namespace

// Turns m_projectPath from the drawing into a project path beside it, creates that project and
// returns the drawing's path; an empty string means m_status holds the reason why not. The last
// three characters are replaced without a look, so callers check for a three-letter extension
// first: "C:\a\plan.dwg" becomes "C:\a\plan.pro".
std::string CTMProjectFile::NewProjectForDrawing()
{
    const std::string drawing = m_projectPath;
    m_projectPath = drawing.substr(0, drawing.size() - 3) + "pro";
    m_conversionNote.clear();
    // A directory of that name also has attributes, so it stops the conversion just as a file
    // does, before TM_NewProject is reached.
    if (GetFileAttributesA(m_projectPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        m_status = TM_FILE_ERROR;
        m_conversionNote = "Project file " + m_projectPath + " already exists: the drawing " + drawing +
                           " is not converted over it";
        m_message = m_conversionNote.c_str();
        return std::string();
    }
    m_status = TM_NewProject(m_projectPath.c_str(), &m_lockState);
    m_view = 0;
    m_newLayerColour1 = m_newLayerColour2 = 14;
    // The converter keeps a drawing's attribute values where the definitions allow.
    const CString definitions = GetModulePath(true) + AttributeFileName;
    // Definitions are optional: neither a missing file nor the result of loading it touches
    // m_status, so the conversion goes on without them.
    if (m_status == 0 && GetFileAttributesA(definitions) != INVALID_FILE_ATTRIBUTES)
        TM_LoadAttribDefFile(definitions);
    return m_status == 0 ? drawing : std::string();
}

// Must follow the converter call, since it judges by the m_status left there: 0 keeps the new
// project open for further work.
void CTMProjectFile::EndDrawingConversion()
{
    if (m_status != 0)
        TM_CloseProject();
}

// The result tells whether the extension was one for this method, not whether the conversion
// worked: a failed drawing still returns 1, and m_status has to be read for the outcome. On 0 the
// path is unchanged, so another importer can be tried.
int CTMProjectFile::ImportDrawingFile()
{
    // ImportDwg takes a second Guard on the same object while this one is held, so Guard has to
    // allow nesting.
    Guard guard(*this);
    const bool dxf = EndsWithNoCase(m_projectPath, ".dxf");
    if (!dxf && !EndsWithNoCase(m_projectPath, ".dwg"))
        return 0;
    const std::string drawing = NewProjectForDrawing();
    if (!drawing.empty())
        ImportDwg(dxf ? 1 : 0, drawing.c_str());
    EndDrawingConversion();
    return 1;
}

// Follows the same contract as ImportDrawingFile: 1 means the file was a DGN, whatever came of it.
int CTMProjectFile::ImportDgnFile()
{
    Guard guard(*this);
    if (!EndsWithNoCase(m_projectPath, ".dgn"))
        return 0;
    const std::string drawing = NewProjectForDrawing();
    if (!drawing.empty())
        ImportDgn(drawing.c_str(), "", 1, 0, 1, 0);
    EndDrawingConversion();
    return 1;
}

BOOL CTMProjectFile::ImportDwg(int dxf, const char* file)
{
    Guard guard(*this);
    const NameBuffer name(file ? file : "");
    m_status = name.fits ? TM_DwgIn(dxf, m_view, name.text) : TM_FILE_ERROR;
    // The converter's word (GDAL's message of a refused drawing, what it left out).
    m_conversionNote = TM_GetConverterMessage();
    // An empty note leaves m_message alone, so an earlier text is not wiped out by a silent
    // converter.
    if (!m_conversionNote.empty())
        m_message = m_conversionNote.c_str();
    return m_status == 0;
}

BOOL CTMProjectFile::ImportDgn(const char* file, const char* second, int a, int b, int c, int d)
{
    Guard guard(*this);
    const NameBuffer name(file ? file : ""), seed(second ? second : "");
    if (!name.fits || !seed.fits) {
        m_status = TM_FILE_ERROR;
        return FALSE;
    }
    int output = 0;
    try {
        m_status = TM_DgnIn(m_view, a, b, c, d, name.text, seed.text, &output);
    } catch (...) {
        // The converter's failure leaves the status as it was.
    }
    // The converter's word (GDAL's message of a refused drawing, what it left out).
    m_conversionNote = TM_GetConverterMessage();
    if (!m_conversionNote.empty())
        m_message = m_conversionNote.c_str();
    return m_status == 0;
}

// Without a file the project path is the base. The extension is added, not exchanged, unless the
// name already ends with it: "plan.pro" written as DXF becomes "plan.pro.dxf".
BOOL CTMProjectFile::ExportDwg(int dxf, const char* file, int option, int quiet)
{
    Guard guard(*this);
    std::string target = file ? file : m_projectPath;
    const char* extension = dxf ? ".dxf" : ".dwg";
    if (!EndsWithNoCase(target, extension))
        target += extension;
    TM_SelectByView(m_view, 65535, 0, 3, 0);
    const NameBuffer name(target);
    m_status = name.fits ? TM_DwgOut(1.0, 5.0, 3.0, 1, 0, 0, 1, 0, 0, option ? 1 : 0, dxf, m_view, 0, name.text)
                         : TM_FILE_ERROR;
    if (m_status != 0)
        m_message.Format("Could not write DXF file %s\n(Status %d)", target.c_str(), m_status);
    else
        m_message.Format("Successfully exported to DXF File %s", target.c_str());
    // Quiet holds back only the box; the text stays in m_message for the caller.
    if (!quiet)
        ShowMessage(0);
    return m_status == 0;
}

BOOL CTMProjectFile::ExportDgn(const char* file, const char* second, const char* third)
{
    Guard guard(*this);
    const std::string target = file ? file : "";
    const NameBuffer name(target), seed(second ? second : ""), extra(third ? third : "");
    int error = 0;
    if (!name.fits || !seed.fits || !extra.fits) {
        m_status = TM_FILE_ERROR;
    } else {
        try {
            m_status = TM_DgnOut(m_view, 1, name.text, seed.text, extra.text, &error);
        } catch (...) {
            // A thrown failure gets a status of its own, so it runs into the same error report
            // below as a returned one.
            m_status = -1;
        }
    }
    // The converter answers in two ways, by result and by error. The second counts only if the
    // first is 0, so the earlier status is not overwritten.
    if (m_status == 0 && error != 0)
        m_status = error;
    if (m_status != 0) {
        m_message.Format("Could not write DGN file %s\n(Status %d)", target.c_str(), m_status);
        ShowMessage(0);
    } else {
        m_message.Format("Successfully exported to DGN File %s", target.c_str());
        // What the format could not hold as it stood (long texts split).
        if (const std::string note = TM_GetConverterMessage(); !note.empty())
            m_message += ("\n\n" + note).c_str();
        ShowMessage(MB_ICONINFORMATION);
    }
    return m_status == 0;
}
