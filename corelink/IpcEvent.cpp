/*
 * Creates or opens the named event on construction and closes its handle on destruction.
 */
#include "corelink/IpcEvent.h"

#include "platform/win32/Kernel.h"

CIpcEvent::CIpcEvent(LPCSTR name) : m_name(name)
{
    m_handle = CreateEventA(nullptr, TRUE, FALSE, m_name);
}

CIpcEvent::~CIpcEvent()
{
    if (m_handle)
        CloseHandle(m_handle);
}
