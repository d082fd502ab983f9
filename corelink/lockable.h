// The lock interface of the shared-memory buffers.
#pragma once

#include "platform/win32/Types.h"

namespace Hvl {

// A lock that can be held exclusively (one writer) or shared (any number of
// readers). Time-outs are in milliseconds; INFINITE (0xFFFFFFFF) waits for ever.
class ILockable {
public:
    virtual ~ILockable() = default;
    // True when the exclusive lock is held.
    virtual bool ExclusiveLock(DWORD timeout) = 0;
    // True when the shared lock is held.
    virtual bool SharedLock(DWORD timeout) = 0;
    // Releases whatever this object holds.
    virtual void Unlock() = 0;
    // True while this object holds the lock in either mode.
    virtual bool IsLocked() const = 0;
};

} // namespace Hvl
