// CIpcEvent: a named manual-reset event that the core process and a driver
// process meet on.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CIpcEvent : public CObject {
public:
    // Creates the event (manual reset, not signalled) or opens it when another
    // process made it first; an opened event keeps its state.
    explicit CIpcEvent(LPCSTR name);
    ~CIpcEvent() override; // closes the handle
    CIpcEvent(const CIpcEvent&) = delete;
    CIpcEvent& operator=(const CIpcEvent&) = delete;

    // Null when the event could not be made.
    HANDLE GetHandle() const { return m_handle; }
    const CString& GetName() const { return m_name; }

private:
    CString m_name;
    HANDLE m_handle = nullptr;
};
