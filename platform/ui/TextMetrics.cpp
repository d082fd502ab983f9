/*
 * Measures text through one process-wide metric pointer, which starts at a fixed-width metric and
 * is swapped and restored by scoped objects, so nested scopes must end in reverse order.
 */
#include "platform/ui/TextMetrics.h"

#include <atomic>
#include <cstdint>

namespace {

const Hvl::ui::FixedTextMetrics g_fixed;
std::atomic<const Hvl::ui::ITextMetrics*> g_current{&g_fixed};

} // namespace

namespace Hvl::ui {

SIZE FixedTextMetrics::TextExtent(const CWnd*, LPCSTR, int count) const
{
    // Multiplied as long long and capped, so a large count cannot wrap: 400000000 characters of
    // width 7 make 2800000000, returned as 2147483647.
    long long width = static_cast<long long>(count < 0 ? 0 : count) * m_charWidth;
    return SIZE{static_cast<LONG>(width > INT32_MAX ? INT32_MAX : width), m_lineHeight};
}

const ITextMetrics& CurrentTextMetrics()
{
    return *g_current.load();
}

ScopedTextMetrics::ScopedTextMetrics(const ITextMetrics& metrics) : m_previous(g_current.exchange(&metrics))
{
}

ScopedTextMetrics::~ScopedTextMetrics()
{
    g_current.store(m_previous);
}

} // namespace Hvl::ui

SIZE GetWindowTextExtent(const CWnd* window, LPCSTR text, int count)
{
    if (!text || count < 0)
        count = 0;
    return Hvl::ui::CurrentTextMetrics().TextExtent(window, text ? text : "", count);
}
