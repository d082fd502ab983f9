#include "platform/gtk/TextPango.h"

#include "platform/ui/Label.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <mutex>

// The leak checker's suppressions for these libraries: platform/sanitizer.

namespace Hvl::gtk
{

namespace
{

// Code points of cp1252's 0x80..0x9F; 0 where the code page has none.
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One context for measuring, shared by every thread under a lock: pango's
// objects are not thread-safe.
struct Measurer {
    std::mutex lock;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
};

Measurer& TheMeasurer()
{
    static Measurer* m = new Measurer;
    return *m;
}

} // namespace

FontSpec FontOf(const CWnd* window)
{
    FontSpec spec;
    if (const auto* label = dynamic_cast<const CLabel*>(window)) {
        if (label->GetFontSize() > 0)
            spec.pointSize = label->GetFontSize();
        spec.bold = label->IsBold() != FALSE;
    }
    return spec;
}

std::string ToUtf8(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t c = byte;
        if (byte >= 0x80 && byte < 0xA0)
            c = kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : U'?';
        AppendUtf8(out, c);
    }
    return out;
}

PangoLayout* MakeLayout(cairo_t* cr, const FontSpec& font, const std::string& utf8)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, kFontFamily);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(desc, font.pointSize * 96.0 / 72.0 * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // Fixed hinting-free metrics: the same sizes on every machine.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    return layout;
}

SIZE PangoTextMetrics::TextExtent(const CWnd* window, LPCSTR text, int count) const
{
    const CString part = text && count > 0 ? CString(text, count) : CString();
    Measurer& m = TheMeasurer();
    std::lock_guard guard(m.lock);
    PangoLayout* layout = MakeLayout(m.cr, FontOf(window), ToUtf8(part));
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return SIZE{width, height};
}

const PangoTextMetrics& TheTextMetrics()
{
    static const PangoTextMetrics metrics;
    return metrics;
}

} // namespace Hvl::gtk
