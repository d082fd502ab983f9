// DXF, DWG and DGN drawings converted into and out of the open project.
#include "dtm/TMProjectFile.h"

#include "platform/mfc/MessageBox.h"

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
        fits = name.size() < sizeof(text);
        if (fits)
            std::memcpy(text, name.c_str(), name.size() + 1);
    }
};

} // namespace

std::string CTMProjectFile::NewProjectForDrawing()
{
    const std::string drawing = m_projectPath;
    m_projectPath = drawing.substr(0, drawing.size() - 3) + "pro";
    m_status = TM_NewProject(m_projectPath.c_str(), &m_lockState);
    m_view = 0;
    m_newLayerColour1 = m_newLayerColour2 = 14;
    return drawing;
}

int CTMProjectFile::ImportDrawingFile()
{
    Guard guard(*this);
    const bool dxf = EndsWithNoCase(m_projectPath, ".dxf");
    if (!dxf && !EndsWithNoCase(m_projectPath, ".dwg"))
        return 0;
    const std::string drawing = NewProjectForDrawing();
    ImportDwg(dxf ? 1 : 0, drawing.c_str());
    return 1;
}

int CTMProjectFile::ImportDgnFile()
{
    Guard guard(*this);
    if (!EndsWithNoCase(m_projectPath, ".dgn"))
        return 0;
    const std::string drawing = NewProjectForDrawing();
    ImportDgn(drawing.c_str(), "", 1, 0, 1, 0);
    return 1;
}

BOOL CTMProjectFile::ImportDwg(int dxf, const char* file)
{
    Guard guard(*this);
    const NameBuffer name(file ? file : "");
    m_status = name.fits ? TM_DwgIn(dxf, m_view, name.text) : TM_FILE_ERROR;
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
    return m_status == 0;
}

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
            m_status = -1;
        }
    }
    if (m_status == 0 && error != 0)
        m_status = error;
    if (m_status != 0) {
        m_message.Format("Could not write DGN file %s\n(Status %d)", target.c_str(), m_status);
        ShowMessage(0);
    } else {
        m_message.Format("Successfully exported to DGN File %s", target.c_str());
        ShowMessage(MB_ICONINFORMATION);
    }
    return m_status == 0;
}
