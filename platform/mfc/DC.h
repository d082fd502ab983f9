// The device-context object of the application framework, in its least form: it wraps
// a handle of the drawing layer and hands it out.
#pragma once

#include "platform/win32/Types.h"

class CDC
{
  public:
    CDC() = default;
    explicit CDC(HDC hdc) : m_hDC(hdc) {}
    virtual ~CDC() = default;

    HDC GetSafeHdc() const { return m_hDC; }

    HDC m_hDC = nullptr;
};
