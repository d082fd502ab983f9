// File mappings backed by memory, and their views.
//
// A named mapping's segment holds the object's state in its first pages and
// the mapped bytes after them; an unnamed one lives in a memory file. The
// size is fixed when the mapping is created, so an opened mapping keeps its
// own size. Each view keeps the process-local record alive, as a view keeps
// its mapping alive on Windows after the handle is closed.
#include "platform/win32/KernelInternal.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

using namespace Hvl::kernel::detail;

namespace {

constexpr DWORD kErrorInvalidAddress = 487;   // Windows' ERROR_INVALID_ADDRESS
constexpr DWORD kErrorMappedAlignment = 1132; // Windows' ERROR_MAPPED_ALIGNMENT

struct view_entry {
    size_t length;
    std::shared_ptr<object_record> mapping;
};

struct view_table {
    std::mutex mutex;
    std::map<const void*, view_entry> views;
};

view_table& views()
{
    static auto* table = new view_table; // never destroyed: views may outlive static destruction
    return *table;
}

} // namespace

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR lpName)
{
    if (hFile != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE); // only memory-backed mappings are offered
        return nullptr;
    }
    const uint64_t size = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    if ((flProtect & 0xFFu) != PAGE_READWRITE || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string key = segment_key(lpName);
    DWORD error = ERROR_SUCCESS;
    bool existed = false;
    std::shared_ptr<object_record> record = key.empty()
                                                ? make_private(object_kind::mapping, size, error)
                                                : open_named(object_kind::mapping, key, true, size, nullptr, existed, error);
    if (!record) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE h = Hvl::kernel::adopt_handle(record);
    if (h)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR lpName)
{
    const std::string key = segment_key(lpName);
    if (key.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    bool existed = false;
    auto record = open_named(object_kind::mapping, key, false, 0, nullptr, existed, error);
    if (!record) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE h = Hvl::kernel::adopt_handle(record);
    if (h)
        SetLastError(ERROR_SUCCESS);
    return h;
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap)
{
    auto record = record_of(hFileMappingObject);
    if (!record)
        return nullptr;
    if (record->kind != object_kind::mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    int prot = 0;
    if (dwDesiredAccess & FILE_MAP_WRITE) // FILE_MAP_ALL_ACCESS includes it
        prot = PROT_READ | PROT_WRITE;
    else if (dwDesiredAccess & FILE_MAP_READ)
        prot = PROT_READ;
    if (prot == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const uint64_t size = record->state->size;
    const uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    if (offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0) {
        SetLastError(kErrorMappedAlignment);
        return nullptr;
    }
    if (offset >= size || dwNumberOfBytesToMap > size - offset) {
        SetLastError(ERROR_ACCESS_DENIED); // beyond the end of the mapping
        return nullptr;
    }
    const size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(size - offset);
    void* p = mmap(nullptr, length, prot, MAP_SHARED, record->fd, static_cast<off_t>(header_bytes() + offset));
    if (p == MAP_FAILED) {
        SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(errno));
        return nullptr;
    }
    auto& table = views();
    std::lock_guard lock(table.mutex);
    table.views[p] = view_entry{length, std::move(record)};
    SetLastError(ERROR_SUCCESS);
    return p;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    view_entry entry;
    {
        auto& table = views();
        std::lock_guard lock(table.mutex);
        auto it = table.views.find(lpBaseAddress);
        if (it == table.views.end()) {
            SetLastError(kErrorInvalidAddress);
            return FALSE;
        }
        entry = std::move(it->second);
        table.views.erase(it);
    }
    munmap(const_cast<void*>(lpBaseAddress), entry.length);
    return TRUE; // the record (and perhaps the mapping) goes with entry
}

namespace Hvl::kernel {

namespace {

std::shared_ptr<object_record> named_mapping(HANDLE handle)
{
    auto record = record_of(handle);
    if (record && (record->kind != object_kind::mapping || record->key.empty() || record->fd < 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return record;
}

} // namespace

BOOL KeepMappingAlive(HANDLE mapping, HANDLE keeper)
{
    auto kept = named_mapping(mapping);
    auto by = kept ? named_mapping(keeper) : nullptr;
    if (!kept || !by)
        return FALSE;
    struct stat st {};
    if (by->key.size() >= kMaxKeyBytes || kept == by) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (fstat(by->fd, &st) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    lock_state(kept->state);
    std::memcpy(kept->state->keeper_key, by->key.c_str(), by->key.size() + 1);
    kept->state->keeper_ino = static_cast<uint64_t>(st.st_ino);
    unlock_state(kept->state);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL EndKeepMappingAlive(HANDLE mapping)
{
    auto kept = named_mapping(mapping);
    if (!kept)
        return FALSE;
    // This process holds it through the handle: its release unlinks it when nothing else does.
    lock_state(kept->state);
    kept->state->keeper_ino = 0;
    unlock_state(kept->state);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

uint64_t MappingSize(HANDLE mapping)
{
    auto record = record_of(mapping);
    if (!record)
        return 0;
    if (record->kind != object_kind::mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return record->state->size;
}

} // namespace Hvl::kernel
