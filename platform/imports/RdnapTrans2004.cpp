#include "platform/imports/RdnapTrans2004.h"

#include <mutex>

#include "platform/win32/DynamicLibrary.h"

void EnsureRdnapTrans2004Registered()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterInProcessModule(kRdnapTrans2004Library, nullptr, 0); });
}
