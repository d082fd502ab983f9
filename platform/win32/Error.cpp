/*
 * Keeps a last error code for each thread, turns codes into English texts and translates errno
 * values into Win32 codes. FormatMessageA checks its flags and language, finds the text through
 * HvlSystemErrorText, and copies it to the caller's buffer or to a block from LocalAlloc that the
 * caller later gives to LocalFree. Its failures return 0 and leave the reason in the same last
 * error that GetLastError reads. Win32ErrorFromErrno stands apart: it only maps a value and stores
 * nothing.
 */
#include "platform/win32/Error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// One value per thread, so a failure on one thread does not disturb what another reads. It holds
// until the next SetLastError on that thread; reading does not clear it.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// The texts are string literals, so pointers to them stay valid for the whole run and must not be
// freed.
struct MessageEntry {
    DWORD code;
    const char* text;
};

// The English texts of the system message table, as Windows words them. The
// table covers every code this layer reports and every code Win32ErrorFromErrno
// gives, so a caller's error text is never "unknown" for our own failures.
constexpr MessageEntry kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_INVALID_DATA, "The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.\r\n"},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified.\r\n"},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed.\r\n"},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive.\r\n"},
    {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
    {ERROR_WRITE_PROTECT, "The media is write protected.\r\n"},
    {ERROR_NOT_READY, "The device is not ready.\r\n"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, "The system cannot read from the specified device.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {ERROR_HANDLE_EOF, "Reached the end of the file.\r\n"},
    {ERROR_HANDLE_DISK_FULL, "The disk is full.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_BAD_NETPATH, "The network path was not found.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_BROKEN_PIPE, "The pipe has been ended.\r\n"},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified.\r\n"},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty.\r\n"},
    {ERROR_BAD_PATHNAME, "The specified path is invalid.\r\n"},
    {ERROR_BUSY, "The requested resource is in use.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved.\r\n"},
    {ERROR_NO_DATA, "The pipe is being closed.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {WAIT_TIMEOUT, "The wait operation timed out.\r\n"},
    {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
    {ERROR_DIRECTORY, "The directory name is invalid.\r\n"},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller.\r\n"},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore.\r\n"},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
    {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state.\r\n"},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress.\r\n"},
    {ERROR_INVALID_FLAGS, "Invalid flags.\r\n"},
    {ERROR_NO_TOKEN, "An attempt was made to reference a token that does not exist.\r\n"},
    {ERROR_BADDB, "The configuration registry database is corrupt.\r\n"},
    {ERROR_BADKEY, "The configuration registry key is invalid.\r\n"},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened.\r\n"},
    {ERROR_CANTREAD, "The configuration registry key could not be read.\r\n"},
    {ERROR_CANTWRITE, "The configuration registry key could not be written.\r\n"},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {ERROR_POSSIBLE_DEADLOCK, "A potential deadlock condition has been detected.\r\n"},
    {ERROR_NOT_FOUND, "Element not found.\r\n"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "The specified resource language ID cannot be found in the image file.\r\n"},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system.\r\n"},
};

// Language ids are built here by hand (primary in the low 10 bits) so that this
// file does not depend on the locale part of the layer.
bool IsKnownMessageLanguage(DWORD languageId)
{
    // The bits above the low ten carry the sublanguage and are ignored: 0x0409 gives 0x09 and is
    // accepted, 0x0407 gives 0x07 and is refused, and 0 is neutral.
    const DWORD primary = languageId & 0x3FF;
    constexpr DWORD kNeutral = 0x00;
    constexpr DWORD kEnglish = 0x09;
    // The upper bound is needed because the mask drops high bits; 0x10009 would otherwise pass as
    // English.
    return languageId <= 0xFFFF && (primary == kNeutral || primary == kEnglish);
}

} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

// Searches the table from the start and returns null for a code it lacks, without touching the
// last error. ERROR_SUCCESS has an entry, so 0 yields a text as well.
LPCSTR HvlSystemErrorText(DWORD error)
{
    for (const MessageEntry& entry : kMessages) {
        if (entry.code == error)
            return entry.text;
    }
    return nullptr;
}

DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* /*arguments*/)
{
    // These flags ask for other message sources, an argument array or line wrapping. They are
    // refused rather than ignored, so a caller does not get a text laid out differently from what
    // it asked for.
    constexpr DWORD kUnsupported = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE |
                                   FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    // The buffer must be non-null in both modes, as in allocate mode it is where the new pointer
    // is stored.
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & kUnsupported) != 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsKnownMessageLanguage(languageId)) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return 0;
    }
    const char* text = HvlSystemErrorText(messageId);
    if (text == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Inserts are not filled in. A text with a marker, such as the one for ERROR_MR_MID_NOT_FOUND
    // with %1 and %2, is given out only under FORMAT_MESSAGE_IGNORE_INSERTS, with the markers left
    // as they stand.
    if ((flags & FORMAT_MESSAGE_IGNORE_INSERTS) == 0 && std::strchr(text, '%') != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    const size_t length = std::strlen(text);
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        // In allocate mode size is a minimum, not a limit. The ERROR_FILE_EXISTS text has 18
        // characters, so size 0 allocates 19 bytes and size 100 allocates 100.
        const size_t bytes = length + 1 > size ? length + 1 : size;
        auto* memory = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
        if (memory == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // Here buffer is really the address of the caller's LPSTR variable, passed under a cast,
        // so the pointer is stored there instead of text. The caller owns the block and releases
        // it with LocalFree.
        std::memcpy(memory, text, length + 1);
        *reinterpret_cast<LPSTR*>(buffer) = memory;
    } else {
        // The null needs room too: an 18-character text fails with size 18 and fits with 19.
        // Nothing is copied on failure, so no cut text is left behind.
        if (length + 1 > size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, text, length + 1);
    }
    // The count leaves out the terminating null.
    return static_cast<DWORD>(length);
}

// Only LMEM_ZEROINIT affects the result; without it the contents are undefined. Blocks come from
// the C heap, which is what lets LocalFree pass them to std::free.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    // malloc(0) may give null; the local heap always gives a block.
    void* memory = (flags & LMEM_ZEROINIT) != 0 ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (memory == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

// Takes only pointers from LocalAlloc or the C heap. Null is allowed, as std::free ignores it, and
// the null result is the Win32 sign of success.
HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

// Takes the errno value as an argument, so callers should save errno before other calls can change
// it. It does not set the last error; a caller that wants the code reported passes it to
// SetLastError. Several errno values share one code, so the mapping cannot be reversed.
DWORD Win32ErrorFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return ERROR_SUCCESS;
    // ENOENT does not tell whether the last name or a folder before it is missing, so both cases
    // come out as ERROR_FILE_NOT_FOUND. ERROR_PATH_NOT_FOUND is given only for ENOTDIR, where a
    // part of the path used as a folder is not one.
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // opening a folder as a file is refused as access on Windows
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
    case EFAULT:
        return ERROR_INVALID_PARAMETER;
    // Gives ERROR_ALREADY_EXISTS, not ERROR_FILE_EXISTS, though the message table has both;
    // callers comparing codes must test for the former.
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
        return ERROR_BUSY;
    // The file is a program being executed, which is closest to a file in use by another process.
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ENOSYS:
    // On Linux ENOTSUP has the same value as EOPNOTSUPP, so it is covered here, and a case of its
    // own would not compile.
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case EINTR:
        return ERROR_OPERATION_ABORTED;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EDEADLK:
        return ERROR_POSSIBLE_DEADLOCK;
    // Any value not listed becomes a general failure. Since 0 has its own case above, an unknown
    // error cannot be taken for success.
    case EIO:
    default:
        return ERROR_GEN_FAILURE;
    }
}
