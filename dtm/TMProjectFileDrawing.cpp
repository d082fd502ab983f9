// Drawing the project through the engine's callbacks, the view window, the
// grid and point-style settings, and the 64-colour drawing palette.
#include "dtm/TMProjectFile.h"

#include "cad/colour_palette.h"
#include "infrastructure/Environment.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/File.h"
#include "platform/ui/PaintDC.h"
#include "platform/win32/Profile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace
{

// Wraps the index modulo 16, so 17 gives the colour of 1. The index must not be negative; EgaColor
// filters that out before calling.
COLORREF EgaColour(int index)
{
    const std::uint32_t rgb = Hvl::cad::ega_rgb(static_cast<std::uint32_t>(index % 16));
    // The packed value has red in its third byte and blue in its lowest, while a COLORREF has red
    // lowest, so the bytes are taken apart and put together again.
    return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

// Repeats the 16 EGA colours four times, so that entries 1, 17, 33 and 49 start out equal.
std::array<COLORREF, 64> InitialPalette()
{
    std::array<COLORREF, 64> p{};
    for (int k = 0; k < 64; ++k)
        p[static_cast<size_t>(k)] = EgaColour(k % 16);
    return p;
}

// The drawing's device context while a drawing runs, and the palette.
HDC g_drawDC = nullptr;
// Read by GetPaletteColor and partly overwritten by LoadColorMaps; entries that no INI file sets
// keep their EGA colour.
std::array<COLORREF, 64> g_palette = InitialPalette();

// A whole decimal integer of an INI value, blanks around it allowed.
std::optional<int> IniInteger(std::string_view text)
{
    // Blanks are stripped by hand because from_chars does not skip leading ones and would stop at
    // trailing ones.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the parse to reach the end of the text rejects "12x", which stops at the x. Empty
    // text and numbers too large for an int fail here as well.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A palette entry "red green blue", each a whole number of 0 to 255; "0 0 0"
// stands for white.
std::optional<COLORREF> PaletteColour(std::string_view text)
{
    int rgb[3] = {};
    for (int& component : rgb) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        // With no blank left, find_first_of gives npos and the minimum cuts that to the rest of
        // the text. When a component is missing the length is 0, and IniInteger then rejects the
        // empty piece.
        const size_t length = std::min(text.find_first_of(" \t"), text.size());
        const std::optional<int> value = IniInteger(text.substr(0, length));
        if (!value || *value < 0 || *value > 255)
            return std::nullopt;
        component = *value;
        text.remove_prefix(length);
    }
    if (text.find_first_not_of(" \t") != std::string_view::npos)
        return std::nullopt; // a fourth component
    if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0)
        return RGB(255, 255, 255);
    return RGB(static_cast<BYTE>(rgb[0]), static_cast<BYTE>(rgb[1]), static_cast<BYTE>(rgb[2]));
}

constexpr int kPointStyleIndex = 9; // the tenth integer of the display settings

CString IniPath()
{
    return GetModulePath(true) + CTMProjectFile::IniFileName;
}

// The world window's pixel size and offsets for the rectangle (steps of the
// drawing shared by both forms).
void FitRectangle(TMViewPort& v, const RECT& r, int keepAspect)
{
    v.width = r.right - r.left;
    v.height = r.bottom - r.top;
    const double dx = v.xmax - v.xmin, dy = v.ymax - v.ymin;
    // Without keepAspect the window is stretched over the whole rectangle. The zero tests protect
    // the divisions below.
    if (!keepAspect || dx == 0.0 || dy == 0.0 || v.aspect == 0.0)
        return;
    // Shrinks the side that has room to spare. A 200 by 100 rectangle with a 10 by 10 world window
    // and aspect 1 compares 1000 with 2000, so the width becomes 100 and the height stays.
    if (v.height * dx <= dy * v.aspect * v.width)
        v.width = static_cast<int>(std::ceil(dx / dy / v.aspect * v.height)) & 0xFFFF;
    else
        v.height = static_cast<int>(std::ceil(dy / dx * v.aspect * v.width)) & 0xFFFF;
}

// Holds the drawing's device context with a black pen selected, and gives
// back the device context's own pen at the end.
class DrawingScope
{
  public:
    // Publishes the device context in g_drawDC, because the engine's drawing callbacks receive no
    // context of their own. The scope must therefore surround each TM_PlotWindow call, and only
    // one scope can be active at a time.
    explicit DrawingScope(HDC dc) : m_dc(dc)
    {
        g_drawDC = dc;
        HPEN black = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
        m_original = SelectObject(dc, black);
        // A null result means the black pen was not selected, so it is deleted here and the
        // destructor has nothing to restore.
        if (!m_original)
            DeleteObject(black);
    }
    ~DrawingScope()
    {
        // SelectObject returns the pen selected last, which is the black one or one made by
        // GraphicSetColor. That pen is deleted only after it has left the device context.
        if (m_original)
            DeleteObject(SelectObject(m_dc, m_original));
        // From here on the callbacks do nothing, so a late call cannot draw on a context that is
        // no longer valid.
        g_drawDC = nullptr;
    }
    // A copy would restore the original pen and delete the current one a second time.
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

  private:
    HDC m_dc;
    HGDIOBJ m_original = nullptr;
};

// Falls back to the area Windows asked to have repainted. The context is read only when rect is
// null, and both callers have ruled out a null context by then.
RECT PaintRectangle(CPaintDC* dc, const RECT* rect)
{
    return rect ? *rect : dc->m_ps.rcPaint;
}

} // namespace

void CTMProjectFile::Draw(CPaintDC* dc, const RECT* rect, int keepAspect)
{
    if (!dc)
        return;
    Guard guard(*this);
    // A zero pixel size means the view has not been fitted yet, so the window is set to the full
    // extents. Later calls find a size and keep the panned or zoomed window.
    if (m_viewPort.width == 0 || m_viewPort.height == 0)
        ComputeViewExtents(0.0, 0);
    if (m_viewPort.valid == 0)
        return;
    const RECT r = PaintRectangle(dc, rect);
    DrawingScope scope(dc->GetSafeHdc());
    // The clip area is one pixel larger than the rectangle on each side.
    TM_SetClip(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    m_viewPort.offsetX = m_viewPort.offsetY = 0;
    // Must come before W and H are read, since it sets the pixel size that the viewport and the
    // interpolation below use.
    FitRectangle(m_viewPort, r, keepAspect);
    const double W = m_viewPort.width, H = m_viewPort.height;
    const double xmin = m_viewPort.xmin, ymin = m_viewPort.ymin, xmax = m_viewPort.xmax, ymax = m_viewPort.ymax;
    TM_SetViewport(0, 0, m_viewPort.width, m_viewPort.height);
    // ymax is paired with pixel row 0 because pixel rows count downwards while world y counts
    // upwards.
    TM_SetWorld(xmin, ymax, xmax, ymin);
    // Protects the divisions by W and H in the next call.
    if (W == 0.0 || H == 0.0)
        return;
    // Converts the rectangle's edges to world coordinates by linear interpolation, so only the
    // part under it is plotted. With W 200, xmin 0 and xmax 100, a left edge at pixel 50 gives
    // (150 * 0 + 50 * 100) / 200 = 25.
    m_status = TM_PlotWindow(((W - r.left) * xmin + r.left * xmax) / W, ((H - r.bottom) * ymax + r.bottom * ymin) / H,
                             ((W - r.right) * xmin + r.right * xmax) / W, ((H - r.top) * ymax + r.top * ymin) / H, 0,
                             m_view, 0, 0, -1, 4, 0, 0, 0, 1, 0);
}

// Unlike Draw, it neither computes extents nor tests the valid flag, and it plots a constant range
// of -99999 to 99999 both ways. The scale sets the world size: 2 gives 6 by 8. FitRectangle still
// updates the pixel size stored in the view.
void CTMProjectFile::DrawFixedWindow(CPaintDC* dc, const RECT* rect, int keepAspect, int scale)
{
    if (!dc)
        return;
    Guard guard(*this);
    const RECT r = PaintRectangle(dc, rect);
    DrawingScope scope(dc->GetSafeHdc());
    TM_SetClip(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    FitRectangle(m_viewPort, r, keepAspect);
    TM_SetViewport(static_cast<int>(-m_viewPort.xmin), static_cast<int>(m_viewPort.ymin),
                   static_cast<int>(-m_viewPort.xmax), static_cast<int>(m_viewPort.ymax));
    TM_SetWorld(3.0 * scale, 4.0 * scale, 0.0, 0.0);
    m_status = TM_PlotWindow(-99999, -99999, 99999, 99999, 0, m_view, 0, 0, -1, 4, 0, 0, 0, 1, 0);
}

// A zoom of 0 fetches the full extents from the engine; any other value scales the present window
// about its centre, so 0.5 halves it and 2 doubles it.
void CTMProjectFile::ComputeViewExtents(double zoom, int)
{
    Guard guard(*this);
    TMViewPort& v = m_viewPort;
    double f = zoom;
    if (zoom == 0.0) {
        m_status = TM_GetViewExtents(m_view, &v.xmin, &v.ymin, &v.xmax, &v.ymax, &v.aspect, &v.valid);
        const double cx = (v.xmin + v.xmax) / 2.0, cy = (v.ymin + v.ymax) / 2.0;
        // Makes the window square around its centre. Extents of 0..100 by 0..40 become 0..100 by
        // -30..70, and the factor 1.2 then widens them to -10..110 by -40..80.
        const double side = std::max(v.xmax - v.xmin, v.ymax - v.ymin);
        v.xmin = cx - side / 2.0;
        v.xmax = cx + side / 2.0;
        v.ymin = cy - side / 2.0;
        v.ymax = cy + side / 2.0;
        f = 1.2;
    }
    double dx = v.xmax - v.xmin, dy = v.ymax - v.ymin;
    // A side under 5 world units counts as 5, so a single point still gets a window with an area.
    // Repeated zooming by 0.5 therefore stops at a side of 2.5.
    if (std::abs(dx) < 5.0)
        dx = 5.0;
    if (std::abs(dy) < 5.0)
        dy = 5.0;
    const double cx = (v.xmin + v.xmax) / 2.0, cy = (v.ymin + v.ymax) / 2.0;
    v.xmin = cx - dx * f / 2.0;
    v.xmax = cx + dx * f / 2.0;
    v.ymin = cy - dy * f / 2.0;
    v.ymax = cy + dy * f / 2.0;
}

// Shifts the window by a fraction of its own size: 0 raises y, 1 lowers it, 2 lowers x and 3
// raises it. With fraction 0.25, direction 0 turns y 0..100 into 25..125. Other directions move
// nothing, and the direction is returned unchanged.
int CTMProjectFile::PanView(int direction, double fraction)
{
    TMViewPort& v = m_viewPort;
    const double dx = (v.xmax - v.xmin) * fraction, dy = (v.ymax - v.ymin) * fraction;
    switch (direction) {
    case 0:
        v.ymin += dy;
        v.ymax += dy;
        break;
    case 1:
        v.ymin -= dy;
        v.ymax -= dy;
        break;
    case 2:
        v.xmin -= dx;
        v.xmax -= dx;
        break;
    case 3:
        v.xmin += dx;
        v.xmax += dx;
        break;
    default:
        break;
    }
    return direction;
}

// Keeps the window's size: x from 0 to 100 centred on 80 becomes 30 to 130.
void CTMProjectFile::CenterView(double x, double y)
{
    TMViewPort& v = m_viewPort;
    const double hx = (v.xmax - v.xmin) / 2.0, hy = (v.ymax - v.ymin) / 2.0;
    v.xmin = x - hx;
    v.xmax = x + hx;
    v.ymin = y - hy;
    v.ymax = y + hy;
}

// Accepts two opposite corners in either order and keeps the minimum below the maximum. Pixel
// size, aspect and valid flag stay as they were.
void CTMProjectFile::SetView(double x1, double y1, double x2, double y2)
{
    m_viewPort.xmin = std::min(x1, x2);
    m_viewPort.xmax = std::max(x1, x2);
    m_viewPort.ymin = std::min(y1, y2);
    m_viewPort.ymax = std::max(y1, y2);
}

// Saves the whole view, pixel size and valid flag included, for PopView to bring back, last in
// first out.
void CTMProjectFile::PushView()
{
    m_viewPorts.Add(m_viewPort);
}

BOOL CTMProjectFile::PopView()
{
    const INT_PTR n = m_viewPorts.GetSize();
    // With nothing saved, the present view stays untouched.
    if (n == 0)
        return FALSE;
    m_viewPort = m_viewPorts[n - 1];
    m_viewPorts.RemoveAt(n - 1);
    return TRUE;
}

// The same test by which Draw decides to compute the full extents first.
BOOL CTMProjectFile::IsViewEmpty() const
{
    return m_viewPort.width == 0 || m_viewPort.height == 0;
}

// Width over height of the world window, 2 for 200 by 100; a window without height gives 0 instead
// of a division by zero.
double CTMProjectFile::GetViewAspect() const
{
    const double dy = m_viewPort.ymax - m_viewPort.ymin;
    return dy == 0.0 ? 0.0 : (m_viewPort.xmax - m_viewPort.xmin) / dy;
}

void CTMProjectFile::PixelToWorld(int px, int py, double* x, double* y) const
{
    const TMViewPort& v = m_viewPort;
    double wx = 0.0, wy = 0.0;
    // Before the view has a pixel size both results are 0.
    if (v.width != 0 && v.height != 0) {
        wx = v.xmin + (v.xmax - v.xmin) * px / v.width;
        // Row 0 is the top and gives ymax, and row height gives ymin.
        wy = v.ymax - py * (v.ymax - v.ymin) / v.height;
    }
    if (x)
        *x = wx;
    if (y)
        *y = wy;
}

void CTMProjectFile::WorldToPixel(double x, double y, POINT* point) const
{
    if (!point)
        return;
    const TMViewPort& v = m_viewPort;
    point->x = point->y = 0;
    // Leaves the point at 0, 0 when there is no pixel size or the window has no extent to divide
    // by.
    if (v.width == 0 || v.height == 0 || v.xmax == v.xmin || v.ymax == v.ymin)
        return;
    // The inverse of PixelToWorld, with the fraction cut off: in a window of 0..100 over 200
    // pixels, x 25 gives 50.
    point->x = static_cast<LONG>((x - v.xmin) * v.width / (v.xmax - v.xmin));
    point->y = static_cast<LONG>((v.ymax - y) * v.height / (v.ymax - v.ymin));
}

BOOL CTMProjectFile::GetGridSettings(int* on, double* spacing1, double* spacing2, int* value1, int* value2)
{
    Guard guard(*this);
    double d[4] = {};
    int i[3] = {};
    m_status = TM_GetGridSettings(m_view, &d[0], &d[1], &d[2], &d[3], &i[0], &i[1], &i[2]);
    // Just the value 1 counts as on. The outputs are written even when the engine reports an
    // error, so the return value must be tested first.
    if (on)
        *on = i[0] == 1;
    if (spacing1)
        *spacing1 = d[0];
    if (spacing2)
        *spacing2 = d[1];
    if (value1)
        *value1 = i[1];
    if (value2)
        *value2 = i[2];
    return m_status == 0;
}

BOOL CTMProjectFile::SetGridSettings(int on, double spacing1, double spacing2, int value1, int value2)
{
    Guard guard(*this);
    double d[4] = {};
    int i[3] = {};
    // The present settings are read so that d[2] and d[3], which have no parameter here, go back
    // unchanged.
    TM_GetGridSettings(m_view, &d[0], &d[1], &d[2], &d[3], &i[0], &i[1], &i[2]);
    m_status = TM_SetGridSettings(m_view, spacing1, spacing2, d[2], d[3], on != 0, value1, value2);
    return m_status == 0;
}

BOOL CTMProjectFile::SetPointStyle(int style)
{
    Guard guard(*this);
    // Values outside 1 to 3 are moved to the nearest limit, so 0 becomes 1 and 7 becomes 3.
    style = std::clamp(style, 1, 3);
    double d = 0.0;
    int i[14] = {};
    m_status = TM_GetDisplaySettings(&d, i);
    // An unchanged style needs neither a write nor a new registration.
    if (m_status != 0 || i[kPointStyleIndex] == style)
        return m_status == 0;
    i[kPointStyleIndex] = style;
    m_status = TM_SetDisplaySettings(d, i);
    // The point callback is chosen from the style at registration, so a new style shows only after
    // registering again. This also sets m_status, so the result covers both steps.
    if (m_status == 0)
        RegisterDrawingCallbacks();
    return m_status == 0;
}

// Falls back to 1, the dot, when the settings cannot be read, and leaves m_status alone.
int CTMProjectFile::GetPointStyle()
{
    Guard guard(*this);
    double d = 0.0;
    int i[14] = {};
    return TM_GetDisplaySettings(&d, i) == 0 ? i[kPointStyleIndex] : 1;
}

BOOL CTMProjectFile::RegisterDrawingCallbacks()
{
    Guard guard(*this);
    // Style 1 draws points as dots, the other styles as crosses.
    m_status = P3RegisterCallbacksGraphic(GraphicSetColor, GraphicMoveTo, GraphicLineTo,
                                          GetPointStyle() == 1 ? GraphicPointDot : GraphicPointCross, nullptr);
    return m_status == 0;
}

void CTMProjectFile::GraphicSetColor(unsigned short index)
{
    if (!g_drawDC)
        return;
    HPEN pen = CreatePen(PS_SOLID, 0, GetPaletteColor(index));
    HGDIOBJ replaced = SelectObject(g_drawDC, pen);
    // The replaced pen is the scope's black one or that of an earlier call, and nothing else holds
    // it, so it is deleted here. If the selection failed, the new pen is deleted instead.
    if (replaced)
        DeleteObject(replaced);
    else
        DeleteObject(pen);
}

void CTMProjectFile::GraphicMoveTo(int x, int y)
{
    if (g_drawDC)
        MoveToEx(g_drawDC, x, y, nullptr);
}

void CTMProjectFile::GraphicLineTo(int x, int y)
{
    if (g_drawDC)
        LineTo(g_drawDC, x, y);
}

void CTMProjectFile::GraphicPointDot(int x, int y)
{
    GraphicMoveTo(x, y);
    // LineTo leaves out its end point, so this paints the single pixel at x.
    GraphicLineTo(x + 1, y);
}

void CTMProjectFile::GraphicPointCross(int x, int y)
{
    // Each arm covers three pixels, x - 1 to x + 1, because the end at x + 2 is not painted.
    GraphicMoveTo(x - 1, y);
    GraphicLineTo(x + 2, y);
    GraphicMoveTo(x, y - 1);
    GraphicLineTo(x, y + 2);
}

// Indexes above 63 give the last entry.
COLORREF CTMProjectFile::GetPaletteColor(unsigned short index)
{
    return g_palette[std::min<size_t>(index, 63)];
}

// A negative index gives black; others wrap, so 18 gives colour 2.
COLORREF CTMProjectFile::EgaColor(int index)
{
    return index < 0 ? 0 : EgaColour(index);
}

// Returns FALSE for an empty result, as when the key is absent and the default is empty. Text
// beyond 259 characters is cut off to fit the buffer.
BOOL CTMProjectFile::GetIniValue(const CString& section, const CString& key, CString& value,
                                 const CString& defaultValue)
{
    char buffer[260] = {};
    const DWORD n = GetPrivateProfileStringA(section, key, defaultValue, buffer, sizeof buffer, IniPath());
    value = buffer;
    return n > 0;
}

// Works in two steps: the colour map lists palette indexes, and the palette lists colours. Entry j
// of g_palette receives the colour whose index stands in map entry j % n.
void CTMProjectFile::LoadColorMaps()
{
    CFileStatus status;
    // Without an INI file the palette stays as it is.
    if (!CFile::GetStatus(IniPath(), status))
        return;
    CString name, text;
    GetIniValue("Colormaps", "CurrentColormap", name, "");
    CString section;
    section.Format("Colormap.%s", name.GetString());
    GetIniValue(section, "ColormapSize", text, "");
    const int n = IniInteger(text.GetString()).value_or(0);
    if (n < 1)
        return;
    // The palette has 64 entries at most and entry j takes map entry j % n, so
    // no entry past the 64th is ever used: a huge size read from the file
    // costs no memory and no reads.
    const int used = std::min(n, 64);
    std::vector<std::optional<int>> map(static_cast<size_t>(used));
    for (int k = 0; k < used; ++k) {
        CString key;
        key.Format("%d", k);
        GetIniValue(section, key, text, "");
        map[static_cast<size_t>(k)] = IniInteger(text.GetString());
        if (!map[static_cast<size_t>(k)])
            HLog::Log(HLog::Warning, "Colour map %s: entry %d \"%s\" is no palette index; skipped",
                      name.GetString(), k, text.GetString());
    }

    GetIniValue("Palettes", "CurrentPalette", name, "");
    section.Format("Palette.%s", name.GetString());
    GetIniValue(section, "PaletteSize", text, "");
    // A missing or negative size becomes 0, which leaves the palette unchanged.
    const int m = std::clamp(IniInteger(text.GetString()).value_or(0), 0, 64);
    std::vector<std::optional<COLORREF>> colours;
    for (int k = 0; k < m; ++k) {
        CString key;
        key.Format("%d", k);
        GetIniValue(section, key, text, "");
        // Invalid entries are stored too, as empty ones, so that a colour's position stays equal
        // to its index.
        colours.push_back(PaletteColour(text.GetString()));
        if (!colours.back())
            HLog::Log(HLog::Warning,
                      "Palette %s: entry %d \"%s\" is no colour of red, green and blue of 0 to 255; skipped",
                      name.GetString(), k, text.GetString());
    }
    // A map entry naming no valid colour of the palette leaves its palette
    // entry as it was.
    for (int j = 0; j < m; ++j) {
        // With n 8, entry 10 uses map entry 2; if that holds 5, entry 10 gets colour 5. Since j is
        // below 64, j % n stays within the entries read.
        const std::optional<int> index = map[static_cast<size_t>(j % n)];
        if (index && *index >= 0 && *index < m && colours[static_cast<size_t>(*index)])
            g_palette[static_cast<size_t>(j)] = *colours[static_cast<size_t>(*index)];
    }
}
