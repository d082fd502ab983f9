// The window model's one way to measure text: the extent of a text drawn in
// a window's font. Until the display backend measures with pango, the metric
// is a fixed width per character and a fixed line height; tests install their
// own metric with ScopedTextMetrics.
#pragma once

#include "platform/win32/Types.h"

class CWnd;

namespace Hvl::ui {

class ITextMetrics
{
  public:
    virtual ~ITextMetrics() = default;
    // The width and height in pixels of the first count bytes of text
    // drawn in the window's font (the window may be null: the default font).
    virtual SIZE TextExtent(const CWnd* window, LPCSTR text, int count) const = 0;
};

// Every character the same width, every line the same height.
class FixedTextMetrics : public ITextMetrics
{
  public:
    static constexpr LONG kCharWidth = 7;
    static constexpr LONG kLineHeight = 13;

    explicit FixedTextMetrics(LONG charWidth = kCharWidth, LONG lineHeight = kLineHeight)
        : m_charWidth(charWidth), m_lineHeight(lineHeight)
    {
    }
    SIZE TextExtent(const CWnd* window, LPCSTR text, int count) const override;

  private:
    LONG m_charWidth;
    LONG m_lineHeight;
};

// The metric in use; the fixed one unless another is installed.
const ITextMetrics& CurrentTextMetrics();

// Installs a metric for the lifetime of the object (process-wide); the
// previous one comes back when it ends. The metric must outlive the object.
class ScopedTextMetrics
{
  public:
    explicit ScopedTextMetrics(const ITextMetrics& metrics);
    ~ScopedTextMetrics();
    ScopedTextMetrics(const ScopedTextMetrics&) = delete;
    ScopedTextMetrics& operator=(const ScopedTextMetrics&) = delete;

  private:
    const ITextMetrics* m_previous;
};

} // namespace Hvl::ui

// The extent of the text in the window's font, with the metric in use: what
// a device context borrowed from the window measures. A null text or a
// negative count gives the extent of no text (width 0, one line's height).
SIZE GetWindowTextExtent(const CWnd* window, LPCSTR text, int count);
