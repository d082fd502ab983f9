/*
 * Gives out library handles for two kinds of module: tables of exports registered inside the
 * process, and shared objects opened with dlopen. LoadLibraryA looks for a bare name among the
 * registrations, otherwise opens an absolute path, and records a new Module in the open map either
 * way. GetProcAddress and FreeLibrary accept only handles found in that map, then work on the
 * Module after releasing the lock. One mutex guards both maps.
 */
#include "platform/win32/DynamicLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/win32/Error.h"

namespace {

// A null loaded pointer marks an in-process module; GetProcAddress and FreeLibrary choose their
// path by it.
struct Module {
    void* loaded = nullptr;                    // dlopen handle, or null in-process
    std::map<std::string, FARPROC> exports;    // in-process only
};

struct Modules {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const Module>> registered; // by folded name
    std::map<Module*, std::shared_ptr<const Module>> open;           // handle -> module
};

// Built on first use, so registrations made during static initialization of other source files
// find it ready.
Modules& TheModules()
{
    static Modules modules;
    return modules;
}

std::string FoldAscii(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

BOOL RegisterInProcessModule(LPCSTR libraryName, const InProcessExport* exports, size_t count)
{
    if (!libraryName || !*libraryName)
        return FALSE;
    auto module = std::make_shared<Module>();
    // A null export table registers an empty module, and entries without a name are skipped. For a
    // repeated name the last address wins.
    for (size_t i = 0; exports && i < count; ++i)
        if (exports[i].name)
            module->exports[exports[i].name] = exports[i].address;
    Modules& modules = TheModules();
    std::lock_guard guard(modules.lock);
    // Handles already open hold their own copy of the exports, so replacing the entry does not
    // change them.
    modules.registered[FoldAscii(libraryName)] = std::move(module);
    return TRUE;
}

BOOL UnregisterInProcessModule(LPCSTR libraryName)
{
    if (!libraryName)
        return FALSE;
    Modules& modules = TheModules();
    std::lock_guard guard(modules.lock);
    return modules.registered.erase(FoldAscii(libraryName)) ? TRUE : FALSE;
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string name = fileName;
    Modules& modules = TheModules();
    {
        std::lock_guard guard(modules.lock);
        // A name with a slash or backslash is treated as a path and skips the registry, even if
        // its last part matches a registered name.
        auto found = name.find_first_of("/\\") == std::string::npos ? modules.registered.find(FoldAscii(name))
                                                                      : modules.registered.end();
        if (found != modules.registered.end()) {
            // A fresh handle per load, so each FreeLibrary ends one of them.
            auto handle = std::make_shared<Module>(*found->second);
            Module* key = handle.get();
            modules.open[key] = std::move(handle);
            return key;
        }
    }
    if (name[0] != '/') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Called without the lock, because the library's initializers run inside dlopen and may call
    // back into these functions; the mutex is not recursive. RTLD_NOW makes unresolved functions
    // fail here rather than at a later call.
    void* loaded = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto handle = std::make_shared<Module>();
    handle->loaded = loaded;
    // The key must be read before the move below empties the pointer.
    Module* key = handle.get();
    std::lock_guard guard(modules.lock);
    modules.open[key] = std::move(handle);
    return key;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    Modules& modules = TheModules();
    std::shared_ptr<const Module> handle;
    {
        std::lock_guard guard(modules.lock);
        // The handle value is only compared with the map's keys, not dereferenced, so an unknown
        // pointer leads to ERROR_INVALID_HANDLE.
        auto found = modules.open.find(static_cast<Module*>(module));
        if (found != modules.open.end())
            handle = found->second;
    }
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!procName || !*procName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (!handle->loaded) {
        auto found = handle->exports.find(procName);
        // An export registered with a null address counts as missing.
        if (found == handle->exports.end() || !found->second) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return found->second;
    }
    void* address = dlsym(handle->loaded, procName);
    if (!address) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE module)
{
    Modules& modules = TheModules();
    std::shared_ptr<const Module> handle;
    {
        std::lock_guard guard(modules.lock);
        auto found = modules.open.find(static_cast<Module*>(module));
        if (found == modules.open.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Taking the Module out of the map first makes a second FreeLibrary on the handle fail,
        // and lets dlclose run without the lock, since library finalizers may call back in.
        handle = std::move(found->second);
        modules.open.erase(found);
    }
    if (handle->loaded && dlclose(handle->loaded) != 0)
        return FALSE;
    return TRUE;
}
