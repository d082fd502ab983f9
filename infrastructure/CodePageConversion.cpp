/*
 * Converts text between 8-bit code pages, UTF-8 and UTF-16. The UTF-8 pair leaves the work to the
 * foundation helpers and only translates their failures. The UTF-16 pair calls the system
 * conversion itself: first into a stack buffer or one sized by estimate, then, if that was too
 * small, into a heap buffer of the size the system asks for. The system's last error decides
 * between that second try and an exception.
 */
#include "infrastructure/CodePageConversion.h"

#include "foundation/ansi_utf8.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Error.h"

#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// The system's last error in its HRESULT form (FACILITY_WIN32).
[[noreturn]] void ThrowLastConversionError()
{
    // Has to run straight after the failing call, before anything else can replace the last error.
    // Error 87, for example, becomes 0x80070057.
    const DWORD error = GetLastError();
    const auto hresult = static_cast<int32_t>(error == 0 ? 0x80004005u /* E_FAIL */ : (0x80070000u | (error & 0xFFFFu)));
    throw std::system_error(hresult, std::system_category(), "code-page conversion failed");
}

} // namespace

std::string MbcsToUtf8(const CString& text) { return Hvl::detail::ansi_to_utf8(text.str()); }

CString Utf8ToMbcs(const std::string& text)
{
    std::string ansi;
    try {
        if (!Hvl::detail::utf8_to_ansi(text, true, ansi))
            throw std::range_error("bad conversion");
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Could not reserve memory for UTF-8 to MCBS conversion.");
    }
    // As a C text: the result ends at its first NUL.
    return CString(ansi.c_str());
}

std::u16string AnsiToWide(LPCSTR text, UINT codePage)
{
    if (!text)
        return {};
    if (codePage == 0)
        codePage = CP_THREAD_ACP;
    // Texts of up to 127 characters convert on the stack.
    WCHAR stack[128];
    // Length -1 makes the system convert the terminating null too and count it, so the buffer
    // holds a finished text and even an empty text gives 1. A result of 0 therefore means failure.
    int converted = MultiByteToWideChar(codePage, 0, text, -1, stack, 128);
    if (converted > 0)
        return std::u16string(stack);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        ThrowLastConversionError();
    const int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (needed <= 0)
        ThrowLastConversionError();
    std::unique_ptr<WCHAR[]> heap;
    try {
        heap.reset(new WCHAR[static_cast<size_t>(needed)]);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    converted = MultiByteToWideChar(codePage, 0, text, -1, heap.get(), needed);
    if (converted <= 0)
        ThrowLastConversionError();
    return std::u16string(heap.get());
}

CString WideToAnsi(const std::u16string& text, UINT codePage)
{
    if (codePage == 0)
        codePage = CP_THREAD_ACP;
    // Room for 4 bytes per unit, on the stack for texts of up to 31 units.
    const size_t units = text.find(u'\0') == std::u16string::npos ? text.size() + 1 : text.find(u'\0') + 1;
    char stack[128];
    std::unique_ptr<char[]> heap;
    char* buffer = stack;
    int room = static_cast<int>(sizeof stack);
    // 32 units with the terminator need 32 * 4 = 128 bytes and just fit the stack; 33 need 132 and
    // go to the heap.
    if (units * 4 > sizeof stack) {
        // The room is passed to the system as an int, so units * 4 must not overflow one.
        if (units > static_cast<size_t>(std::numeric_limits<int>::max() / 4))
            throw std::length_error("code-page conversion: text too long");
        room = static_cast<int>(units * 4);
        try {
            heap.reset(new char[static_cast<size_t>(room)]);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
        buffer = heap.get();
    }
    int converted = WideCharToMultiByte(codePage, 0, text.c_str(), -1, buffer, room, nullptr, nullptr);
    if (converted <= 0) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            ThrowLastConversionError();
        // The estimate of 4 bytes per unit was too small for this code page: ask for the exact
        // size and replace the buffer. buffer has to be set again, since the reset frees the
        // memory it may point to.
        const int needed = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (needed <= 0)
            ThrowLastConversionError();
        try {
            heap.reset(new char[static_cast<size_t>(needed)]);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
        buffer = heap.get();
        converted = WideCharToMultiByte(codePage, 0, text.c_str(), -1, buffer, needed, nullptr, nullptr);
        if (converted <= 0)
            ThrowLastConversionError();
    }
    return CString(buffer);
}

CString StdStringToCString(const std::string& text) { return CString(text.c_str()); }

std::string CStringToStdString(const CString& text) { return text.str(); }
