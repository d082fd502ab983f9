// CWaitCursor: shows the busy cursor for its lifetime. The window model
// draws no cursor of its own, so without a display it does nothing; it
// marks the long operations that would show it.
#pragma once

class CWaitCursor {
public:
    CWaitCursor() {}
    ~CWaitCursor() {}
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
};
