/*
 * Locks a critical section with or without a time limit, and a scoped lock remembers in
 * m_bAcquired whether it holds the object, so its destructor or a second Unlock releases nothing
 * twice.
 */
#include "platform/mfc/Sync.h"

#include "platform/mfc/Exceptions.h"

#include <chrono>

BOOL CCriticalSection::Lock(DWORD dwTimeout)
{
    // INFINITE counted as milliseconds would be a finite wait.
    if (dwTimeout == INFINITE) {
        m_mutex.lock();
        return TRUE;
    }
    return m_mutex.try_lock_for(std::chrono::milliseconds(dwTimeout)) ? TRUE : FALSE;
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject)
{
    if (!pObject)
        AfxThrowInvalidArgException();
    if (bInitialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

BOOL CSingleLock::Lock(DWORD dwTimeout)
{
    if (m_bAcquired)
        return TRUE;
    m_bAcquired = m_pObject->Lock(dwTimeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    if (m_bAcquired) {
        m_pObject->Unlock();
        m_bAcquired = FALSE;
    }
    return TRUE;
}
