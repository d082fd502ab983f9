/*
 * Pins down the error layer: the last error kept per thread, the numbers of the codes, the system
 * message texts and the translation of errno values. Several message tests go through
 * FormatSystem, which turns a FormatMessageA call into a string and a failure into a marker. They
 * then read the last error at once, before another call can replace it. The errno tests join the
 * parts: a mapped code must be the expected one and must also have a system text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win32/Error.h"

namespace {

TEST(LastError, IsPerThreadAndStartsAtSuccess)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts as something other than ERROR_SUCCESS, so the check after the join proves that the
    // thread stored its own value here.
    DWORD seenByOther = 12345;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    // The join has to come before seenByOther is read, because the variable is not atomic and the
    // other thread writes it.
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(ErrorCodes, KeepTheirWindowsNumbers)
{
    // Stored files and peers carry these numbers, so they must not drift.
    struct Case {
        DWORD code;
        DWORD number;
    } const cases[] = {
        {ERROR_SUCCESS, 0},           {ERROR_FILE_NOT_FOUND, 2},     {ERROR_PATH_NOT_FOUND, 3},
        {ERROR_ACCESS_DENIED, 5},     {ERROR_INVALID_HANDLE, 6},     {ERROR_NOT_ENOUGH_MEMORY, 8},
        {ERROR_INVALID_PARAMETER, 87}, {ERROR_INSUFFICIENT_BUFFER, 122}, {ERROR_ALREADY_EXISTS, 183},
        {ERROR_MORE_DATA, 234},       {WAIT_TIMEOUT, 258},           {ERROR_NO_MORE_ITEMS, 259},
        {ERROR_BADKEY, 1010},         {ERROR_NO_TOKEN, 1008},        {ERROR_NO_UNICODE_TRANSLATION, 1113},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, c.number);
}

// Builds the string from exactly the n characters reported, so a wrong count shows up as a wrong
// text. A return of 0 becomes "<fail>", which matches none of the expected texts, and the last
// error is left for the caller to read.
std::string FormatSystem(DWORD code, DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         DWORD language = 0x0400)
{
    char buffer[512];
    const DWORD n = FormatMessageA(flags, nullptr, code, language, buffer, sizeof buffer, nullptr);
    return n == 0 ? std::string("<fail>") : std::string(buffer, n);
}

TEST(FormatMessage, GivesWindowsTextsWithTheirLineEnd)
{
    struct Case {
        DWORD code;
        const char* text;
    } const cases[] = {
        {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
        {ERROR_MORE_DATA, "More data is available.\r\n"},
        {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
        {WAIT_TIMEOUT, "The wait operation timed out.\r\n"},
        {ERROR_BADKEY, "The configuration registry key is invalid.\r\n"},
        {ERROR_NO_UNICODE_TRANSLATION,
         "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSystem(c.code), c.text) << c.code;
}

TEST(FormatMessage, AcceptsNeutralAndEnglishLanguagesOnly)
{
    EXPECT_EQ(FormatSystem(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_FROM_SYSTEM, 0), "Access is denied.\r\n");
    EXPECT_EQ(FormatSystem(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_FROM_SYSTEM, 0x0409), "Access is denied.\r\n");
    // A language that is not accepted makes the call fail; it does not fall back to the English
    // text.
    EXPECT_EQ(FormatSystem(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_FROM_SYSTEM, 0x0407), "<fail>");
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
}

TEST(FormatMessage, UnknownCodeFailsWithMessageNotFound)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FormatSystem(0x12345678), "<fail>");
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

TEST(FormatMessage, InsertsNeedIgnoreInserts)
{
    // This text contains the insert %1 and no arguments are passed, so the call has nothing to put
    // there and fails. With FORMAT_MESSAGE_IGNORE_INSERTS the "%1" stays in the text as it is.
    EXPECT_EQ(FormatSystem(ERROR_MR_MID_NOT_FOUND, FORMAT_MESSAGE_FROM_SYSTEM), "<fail>");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_NE(FormatSystem(ERROR_MR_MID_NOT_FOUND).find("0x%1"), std::string::npos);
}

TEST(FormatMessage, ShortBufferFailsWithInsufficientBuffer)
{
    const char* text = "Access is denied.\r\n";
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    // The text is 19 characters long. A buffer of 19 is refused because the closing zero needs a
    // twentieth byte; with 20 the call succeeds and returns 19, leaving the zero out of the count.
    const auto exact = static_cast<DWORD>(std::strlen(text));
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer, exact, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer, exact + 1, nullptr),
              exact);
    EXPECT_STREQ(buffer, text);
}

TEST(FormatMessage, AllocatesABufferForLocalFree)
{
    LPSTR text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer that the
    // call fills in, hence the cast. The caller owns the result and gives it back with LocalFree.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, n), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(text[n], '\0');
    EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(FormatMessage, RefusesSourcesOtherThanTheSystem)
{
    char buffer[64];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "x", 0, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(FormatMessageA(0, nullptr, ERROR_ACCESS_DENIED, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ErrnoMapping, GivesTheWindowsCodeOfEachFailure)
{
    // The mapping is not one to one: EACCES, EPERM and EISDIR all give ERROR_ACCESS_DENIED, and
    // EIO and EHOSTDOWN both give ERROR_GEN_FAILURE. A code therefore cannot be turned back into
    // the errno it came from.
    struct Case {
        int errnoValue;
        DWORD code;
    } const cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {ENOSPC, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ETIMEDOUT, ERROR_TIMEOUT},
        {EIO, ERROR_GEN_FAILURE},
        {EHOSTDOWN, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Win32ErrorFromErrno(c.errnoValue), c.code) << c.errnoValue;
}

TEST(ErrnoMapping, EveryMappedCodeHasASystemText)
{
    // A caller showing the text of a mapped failure must never get "unknown".
    for (int e = 0; e < 200; ++e) {
        const DWORD code = Win32ErrorFromErrno(e);
        const char* text = HvlSystemErrorText(code);
        // Stops the test on null, since building a std::string from a null pointer is undefined.
        ASSERT_NE(text, nullptr) << "errno " << e << " code " << code;
        const std::string s(text);
        EXPECT_GE(s.size(), 3u);
        EXPECT_EQ(s.substr(s.size() - 3), ".\r\n") << code;
    }
}

} // namespace
