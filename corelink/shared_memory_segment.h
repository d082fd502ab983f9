// One named shared-memory segment whose creation is serialised across
// processes.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Hvl {

// A named file mapping of the paging file with a view of all of it. The first
// process to create a name gets a new segment filled from the initial data (or
// zero); later ones open it with its own size and contents, whatever size they
// ask for. A segment of size 0 has neither mapping nor view.
class SharedMemorySegment {
public:
    // Throws std::runtime_error "Could not create shared memory: <name>" or
    // "Could not create view of shared memory: <name>".
    SharedMemorySegment(const std::string& name, DWORD size_high, DWORD size_low,
                        const void* initial_data = nullptr);
    ~SharedMemorySegment();
    SharedMemorySegment(const SharedMemorySegment&) = delete;
    SharedMemorySegment& operator=(const SharedMemorySegment&) = delete;

    // The start of the mapped bytes; null for a segment of size 0.
    void* GetView() const { return m_view; }
    // The size that was asked for (an opened segment keeps its own).
    uint64_t GetRequestedSize() const { return m_size; }
    // True when this object created the segment, false when it opened it.
    bool IsNew() const { return m_new; }

    // Opens the segment only when it exists; null when it does not. Throws as
    // the constructor when it exists but cannot be mapped.
    static std::unique_ptr<SharedMemorySegment> OpenExisting(const std::string& name);
    // The size of the segment itself (an opened one keeps its creator's size);
    // 0 without a mapping.
    uint64_t GetMappedSize() const;
    // Keeps the segment in existence while `keeper` exists, also after every
    // process has closed it; false when either has no mapping or the keep
    // cannot be recorded. EndKeep lets it go with its last holder again.
    bool KeepWhile(const SharedMemorySegment& keeper);
    void EndKeep();

private:
    SharedMemorySegment() = default;
    void MapWholeView(const std::string& name);

    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    uint64_t m_size = 0;
    bool m_new = false;
};

} // namespace Hvl
