// Shortening a path for display to the width a window has for it.
#include "infrastructure/FileUtils.h"

#include "platform/ui/TextMetrics.h"
#include "platform/ui/Wnd.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

LONG WidthOf(const CWnd* window, const CString& text)
{
    return GetWindowTextExtent(window, text, text.GetLength()).cx;
}

} // namespace

CString ShortenPathToWidth(const CString& path, const CWnd* window, int width)
{
    CString drive, folder, name, extension;
    SplitPath(path, &drive, &folder, &name, &extension);
    if (folder.IsEmpty())
        return path;
    // The gap keeps the separator the path itself uses.
    const char separator = IsSeparator(folder.GetAt(0)) ? folder.GetAt(0) : '\\';
    if (IsSeparator(folder.GetAt(0)))
        folder = folder.Mid(1);
    const CString gap = CString(separator) + "..." + CString(separator);

    if (width == -1) {
        RECT client{};
        if (window)
            window->GetClientRect(&client);
        width = client.right - client.left - 4;
    }

    if (WidthOf(window, path) <= width)
        return path;
    const CString file = name + extension;
    if (WidthOf(window, drive + file) > width)
        return path;

    bool fits = false;
    while (!fits && !folder.IsEmpty()) {
        int cut = -1;
        for (int i = 0; i < folder.GetLength() && cut < 0; ++i)
            if (IsSeparator(folder.GetAt(i)))
                cut = i;
        folder = cut < 0 ? CString() : folder.Mid(cut + 1);
        fits = WidthOf(window, drive + gap + folder + file) <= width;
    }
    if (fits)
        return drive + gap + folder + file;
    // Every folder dropped and still too wide: the gap, one more separator
    // and the file (C:\...\\f.txt), the form callers' texts know.
    return drive + gap + CString(separator) + file;
}
