/*
 * Creates or opens named paging-file mappings and maps a view of the whole of each. The
 * constructor and OpenExisting both hold a named mutex from before the mapping is looked up until
 * they return, so a process that finds a name in use finds its segment already filled. Only the
 * constructor fills a segment, and only one it has just made. The keep functions and the size
 * query work on the mapping handle through the platform layer.
 */
#include "corelink/shared_memory_segment.h"

#include "platform/win32/Error.h"
#include "platform/win32/Kernel.h"

#include <cstring>
#include <stdexcept>

namespace Hvl {

namespace {

// Holds the per-name creation guard so that deciding between a new and an
// opened segment, and filling a new one, is one step for all processes.
class CreationGuard {
public:
    explicit CreationGuard(const std::string& segment_name)
    {
        const std::string guard_name = segment_name + "CTOR_MUX";
        m_mutex = CreateMutexA(nullptr, FALSE, guard_name.c_str());
        if (m_mutex) {
            const DWORD r = WaitForSingleObject(m_mutex, INFINITE);
            // An abandoned guard is ours as well: its holder died mid-creation.
            m_owned = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        }
    }
    ~CreationGuard()
    {
        if (m_mutex) {
            if (m_owned)
                ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
        }
    }
    bool Owned() const { return m_owned; }

private:
    HANDLE m_mutex = nullptr;
    bool m_owned = false;
};

} // namespace

SharedMemorySegment::SharedMemorySegment(const std::string& name, DWORD size_high, DWORD size_low,
                                         const void* initial_data)
    : m_size((static_cast<uint64_t>(size_high) << 32) | size_low)
{
    CreationGuard guard(name);
    if (!guard.Owned())
        throw std::runtime_error("Could not create shared memory: " + name);
    if (m_size == 0)
        return;

    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, size_high, size_low, name.c_str());
    if (!m_mapping)
        throw std::runtime_error("Could not create shared memory: " + name);
    // CreateFileMappingA returns a handle for an existing name too. Only the last error tells the
    // two cases apart, so it is read before another call can overwrite it.
    m_new = GetLastError() != ERROR_ALREADY_EXISTS;

    MapWholeView(name);
    if (m_new) {
        if (initial_data)
            std::memcpy(m_view, initial_data, static_cast<size_t>(m_size));
        else
            std::memset(m_view, 0, static_cast<size_t>(m_size));
    }
}

void SharedMemorySegment::MapWholeView(const std::string& name)
{
    // A length of 0 maps up to the end of the segment, so an opener that asked for less still gets
    // all of it.
    m_view = MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!m_view) {
        // When a constructor throws, the destructor does not run, so the handle is closed here.
        // Clearing it stops the destructor, which does run on the OpenExisting path, from closing
        // it twice.
        CloseHandle(m_mapping);
        m_mapping = nullptr;
        throw std::runtime_error("Could not create view of shared memory: " + name);
    }
}

std::unique_ptr<SharedMemorySegment> SharedMemorySegment::OpenExisting(const std::string& name)
{
    CreationGuard guard(name);
    if (!guard.Owned())
        throw std::runtime_error("Could not create shared memory: " + name);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (!mapping) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return nullptr;
        throw std::runtime_error("Could not create shared memory: " + name);
    }
    std::unique_ptr<SharedMemorySegment> segment(new SharedMemorySegment);
    segment->m_mapping = mapping;
    // This is the segment's own size, whereas a constructor that opens an existing name keeps the
    // size it was asked for.
    segment->m_size = Hvl::kernel::MappingSize(mapping);
    segment->MapWholeView(name);
    return segment;
}

uint64_t SharedMemorySegment::GetMappedSize() const
{
    return m_mapping ? Hvl::kernel::MappingSize(m_mapping) : 0;
}

bool SharedMemorySegment::KeepWhile(const SharedMemorySegment& keeper)
{
    return m_mapping && keeper.m_mapping && Hvl::kernel::KeepMappingAlive(m_mapping, keeper.m_mapping);
}

void SharedMemorySegment::EndKeep()
{
    if (m_mapping)
        Hvl::kernel::EndKeepMappingAlive(m_mapping);
}

SharedMemorySegment::~SharedMemorySegment()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
}

} // namespace Hvl
