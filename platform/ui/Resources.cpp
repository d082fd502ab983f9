#include "platform/ui/Resources.h"

#include <deque>
#include <mutex>
#include <string>
#include <strings.h>
#include <unistd.h>

struct HRSRC__ {
    std::string typeName; // empty for a numeric type
    WORD typeId = 0;
    WORD id = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
};

namespace {

std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

// A deque keeps the entries' addresses (the handles) stable as it grows.
std::deque<HRSRC__>& ResourceTable()
{
    static std::deque<HRSRC__> table;
    return table;
}

// The program's module handle: any fixed non-null value no caller reads.
int g_programModule;

std::string ProgramFileName()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Matches(LPCSTR wanted, const std::string& name, WORD number)
{
    if (IS_INTRESOURCE(wanted))
        return name.empty() && number == static_cast<WORD>(reinterpret_cast<uintptr_t>(wanted));
    return !name.empty() && strcasecmp(wanted, name.c_str()) == 0;
}

} // namespace

HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    if (!lpModuleName || !*lpModuleName)
        return &g_programModule;
    std::string name(lpModuleName);
    size_t sep = name.find_last_of("/\\");
    if (sep != std::string::npos)
        name = name.substr(sep + 1);
    const std::string program = ProgramFileName();
    if (!program.empty() && (strcasecmp(name.c_str(), program.c_str()) == 0 ||
                             strcasecmp(name.c_str(), (program + ".exe").c_str()) == 0))
        return &g_programModule;
    return nullptr;
}

HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType)
{
    if (hModule != &g_programModule || !lpName || !lpType)
        return nullptr;
    // Only numeric ids are embedded.
    if (!IS_INTRESOURCE(lpName))
        return nullptr;
    const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(lpName));
    std::lock_guard<std::mutex> hold(TableLock());
    for (HRSRC__& entry : ResourceTable())
        if (entry.id == id && Matches(lpType, entry.typeName, entry.typeId))
            return &entry;
    return nullptr;
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo)
{
    if (hModule && hModule != &g_programModule)
        return nullptr;
    return hResInfo;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo)
{
    if ((hModule && hModule != &g_programModule) || !hResInfo)
        return 0;
    return hResInfo->size;
}

LPVOID LockResource(HGLOBAL hResData)
{
    if (!hResData)
        return nullptr;
    auto* entry = static_cast<HRSRC__*>(hResData);
    return entry->size ? const_cast<BYTE*>(entry->data) : nullptr;
}

namespace Hvl::ui {

void RegisterProgramResource(LPCSTR typeName, WORD typeId, WORD id, const BYTE* data, DWORD size)
{
    std::lock_guard<std::mutex> hold(TableLock());
    HRSRC__ entry;
    entry.typeName = typeName ? typeName : "";
    entry.typeId = typeName ? 0 : typeId;
    entry.id = id;
    entry.data = data;
    entry.size = data ? size : 0;
    ResourceTable().push_back(std::move(entry));
}

} // namespace Hvl::ui
