#include "platform/ui/Cursor.h"

#include <atomic>
#include <cstdint>

namespace {

// x in the high half, y in the low: one word, read and set by any thread.
std::atomic<uint64_t> g_cursor{0};

} // namespace

BOOL GetCursorPos(POINT* lpPoint)
{
    if (!lpPoint)
        return FALSE;
    const uint64_t v = g_cursor.load(std::memory_order_relaxed);
    lpPoint->x = static_cast<LONG>(static_cast<int32_t>(v >> 32));
    lpPoint->y = static_cast<LONG>(static_cast<int32_t>(v & 0xFFFFFFFFu));
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    g_cursor.store(v, std::memory_order_relaxed);
    return TRUE;
}
