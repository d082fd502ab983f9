// The recording device contexts and pens of Gdi.h.
#include "platform/ui/Gdi.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace
{

struct RecordingDC {
    RECT paint{};
    HPEN pen = nullptr;
    HPEN stock = nullptr;
    POINT position{0, 0};
    std::vector<GdiSegment> segments;
};

struct Pen {
    COLORREF colour = 0;
    int selections = 0;
};

struct Objects {
    std::mutex lock;
    std::map<const void*, std::unique_ptr<RecordingDC>> dcs;
    std::map<const void*, std::unique_ptr<Pen>> pens;
};

Objects& objects()
{
    static Objects o;
    return o;
}

RecordingDC* FindDC(Objects& o, HDC hdc)
{
    auto it = o.dcs.find(hdc);
    return it == o.dcs.end() ? nullptr : it->second.get();
}

Pen* FindPen(Objects& o, const void* pen)
{
    auto it = o.pens.find(pen);
    return it == o.pens.end() ? nullptr : it->second.get();
}

HPEN NewPen(Objects& o, COLORREF colour)
{
    auto pen = std::make_unique<Pen>();
    pen->colour = colour;
    HPEN handle = reinterpret_cast<HPEN>(pen.get());
    o.pens.emplace(pen.get(), std::move(pen));
    return handle;
}

} // namespace

HDC CreateRecordingDC(const RECT& paint)
{
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    auto dc = std::make_unique<RecordingDC>();
    dc->paint = paint;
    // The stock pen every device context starts with; it goes with the DC.
    dc->pen = dc->stock = NewPen(o, RGB(0, 0, 0));
    FindPen(o, dc->pen)->selections = 1;
    HDC handle = reinterpret_cast<HDC>(dc.get());
    o.dcs.emplace(dc.get(), std::move(dc));
    return handle;
}

BOOL DeleteRecordingDC(HDC hdc)
{
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    RecordingDC* dc = FindDC(o, hdc);
    if (!dc)
        return FALSE;
    if (Pen* pen = FindPen(o, dc->pen))
        --pen->selections;
    // The stock pen goes with its device context unless another holds it.
    const void* stock = dc->stock;
    o.dcs.erase(hdc);
    if (Pen* pen = FindPen(o, stock); pen && pen->selections <= 0)
        o.pens.erase(stock);
    return TRUE;
}

std::vector<GdiSegment> RecordedSegments(HDC hdc)
{
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    RecordingDC* dc = FindDC(o, hdc);
    return dc ? dc->segments : std::vector<GdiSegment>();
}

BOOL GetRecordingRect(HDC hdc, RECT* rect)
{
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    RecordingDC* dc = FindDC(o, hdc);
    if (!dc || !rect)
        return FALSE;
    *rect = dc->paint;
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style != PS_SOLID || width != 0)
        return nullptr;
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    return NewPen(o, colour & 0xFFFFFFu);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    RecordingDC* dc = FindDC(o, hdc);
    Pen* pen = FindPen(o, object);
    if (!dc || !pen)
        return nullptr;
    HPEN previous = dc->pen;
    if (Pen* old = FindPen(o, previous))
        --old->selections;
    ++pen->selections;
    dc->pen = static_cast<HPEN>(object);
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    Pen* pen = FindPen(o, object);
    if (!pen || pen->selections > 0)
        return FALSE;
    o.pens.erase(object);
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old)
{
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    RecordingDC* dc = FindDC(o, hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    Objects& o = objects();
    std::lock_guard<std::mutex> guard(o.lock);
    RecordingDC* dc = FindDC(o, hdc);
    if (!dc)
        return FALSE;
    const Pen* pen = FindPen(o, dc->pen);
    dc->segments.push_back({pen ? pen->colour : 0, static_cast<int>(dc->position.x),
                            static_cast<int>(dc->position.y), x, y});
    dc->position = POINT{x, y};
    return TRUE;
}
