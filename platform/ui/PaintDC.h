// CPaintDC: the device context of a window's painting: a recording device
// context (platform/ui/Gdi.h) over the window's client rectangle, which is
// the paint rectangle. It goes when the object does.
#pragma once

#include "platform/mfc/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

class CPaintDC : public CDC
{
  public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    PAINTSTRUCT m_ps{};
};
