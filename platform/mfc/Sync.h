// Synchronisation objects within one process: a recursive critical section
// and the scoped lock that holds one.
#pragma once

#include "platform/mfc/Object.h"

#include <mutex>

class CSyncObject : public CObject {
public:
    ~CSyncObject() override = default;
    // TRUE when the object was taken within dwTimeout milliseconds.
    virtual BOOL Lock(DWORD dwTimeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
};

// A critical section that one thread may enter several times; it is free
// again after as many Unlock calls as Lock calls.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    BOOL Lock() { m_mutex.lock(); return TRUE; }
    BOOL Lock(DWORD dwTimeout) override;
    BOOL Unlock() override { m_mutex.unlock(); return TRUE; }

private:
    std::recursive_timed_mutex m_mutex;
};

// Holds a sync object for a scope: the destructor unlocks what Lock took.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // Taking a lock already held by this object succeeds without taking it twice.
    BOOL Lock(DWORD dwTimeout = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
};
