/*
 * Turns decimal degrees into degree-minute-second records, works on C streams with 64-bit
 * positions and either byte order, and builds relative paths and temporary file names. The
 * functions keep no changing state between calls. ReadItems and WriteItems share SwapItemBytes for
 * the byte order, and the two temporary-folder functions walk the same variable list in the same
 * order. A stream from OpenFileW can go to the seek, tell, read and write functions, and closing
 * it is left to the caller.
 */
#include "infrastructure/FileHelpers.h"

#include "foundation/unicode.h"
#include "platform/win32/CodePage.h"

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The temporary-folder variables, in the order they are asked.
constexpr const char* kTempVariables[] = {"VEQTMP", "TMP", "TEMP", "TMPDIR"};

// Used when no variable names a folder.
constexpr const char* kSystemTempFolder = "/tmp";

// Reversing the bytes of one item changes its byte order: 01 02 03 04 becomes 04 03 02 01.
void SwapOne(unsigned char* item, size_t size)
{
    std::reverse(item, item + size);
}

} // namespace

// ------------------------------------------------------------------- angles

sDms DegreesToDmsRecord(double angle, bool longitude)
{
    sDms dms;
    dms.hemisphere = 'N';
    // The split works on the absolute value, so the sign survives only in the hemisphere:
    // -12.2578125 without longitude gives 12 degrees, m = 15.46875, hence 15 minutes and 28.125
    // seconds, and 'S'.
    const double absolute = std::fabs(angle);
    dms.degrees = static_cast<int32_t>(std::floor(absolute));
    const double m = (absolute - dms.degrees) * 60.0;
    dms.minutes = static_cast<int32_t>(std::floor(m));
    dms.seconds = static_cast<float>((m - dms.minutes) * 60.0);

    // The largest single-precision value below 60: a value that rounds up to
    // it is a full minute.
    static const float limit = std::nextafter(60.0f, 0.0f);
    // The carries must run in this order, because the first can cause the second: 9.9999999999
    // starts as 9 degrees, 59 minutes and seconds that round to 60.0f, and ends as 10, 0, 0.
    if (dms.seconds >= limit) {
        dms.seconds = 0.0f;
        ++dms.minutes;
    }
    if (dms.minutes >= 60) {
        dms.minutes = 0;
        ++dms.degrees;
    }
    if (longitude)
        dms.hemisphere = angle < 0 ? 'W' : 'E';
    else
        dms.hemisphere = angle < 0 ? 'S' : 'N';
    return dms;
}

// -------------------------------------------------------------------- files

FILE* OpenFileW(const std::u16string& path, const char* mode)
{
    if (!mode)
        return nullptr;
    try {
        // Both texts must be valid; the file system takes UTF-8 bytes.
        Hvl::utf8_to_utf16(mode);
        const std::string narrow = Hvl::utf16_to_utf8(path);
        // fopen stops at the first zero byte, so a path with one inside would open a different,
        // shorter name.
        if (narrow.empty() || narrow.find('\0') != std::string::npos)
            return nullptr;
        return std::fopen(narrow.c_str(), mode);
    } catch (...) {
        return nullptr;
    }
}

std::u16string Utf8ToWideString(const std::string& text)
{
    return Hvl::utf8_to_utf16(text);
}

std::string WideToUtf8String(const std::u16string& text)
{
    return Hvl::utf16_to_utf8(text);
}

int SeekFile64(FILE* file, int64_t offset, int origin)
{
    if (!file)
        return -1;
    return ::fseeko(file, static_cast<off_t>(offset), origin);
}

int64_t TellFile64(FILE* file)
{
    if (!file)
        return -1;
    return static_cast<int64_t>(::ftello(file));
}

size_t ReadItems(void* buffer, size_t itemSize, size_t count, FILE* file, int byteOrder)
{
    if ((byteOrder != ITEMS_SWAPPED && byteOrder != ITEMS_NATIVE) || !file || !buffer)
        return 0;
    const size_t read = std::fread(buffer, itemSize, count, file);
    if (byteOrder == ITEMS_SWAPPED)
        SwapItemBytes(buffer, itemSize, count);
    return read;
}

size_t WriteItems(const void* buffer, size_t itemSize, size_t count, FILE* file, int byteOrder)
{
    if (!file || !buffer)
        return 0;
    if (byteOrder == ITEMS_NATIVE)
        return std::fwrite(buffer, itemSize, count, file);
    if (byteOrder != ITEMS_SWAPPED)
        return 0;
    // The copy takes itemSize * count bytes for the duration of the call, which counts for large
    // arrays.
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(buffer),
                                    static_cast<const unsigned char*>(buffer) + itemSize * count);
    SwapItemBytes(copy.data(), itemSize, count);
    return std::fwrite(copy.data(), itemSize, count, file);
}

void SwapItemBytes(void* buffer, size_t itemSize, size_t count)
{
    if (itemSize < 2 || count == 0 || !buffer)
        return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < count; ++i)
        SwapOne(bytes + i * itemSize, itemSize);
}

// ---------------------------------------------------------------- path texts

std::string FsRelativePath(const std::string& path, const std::string& base)
{
    namespace fs = boost::filesystem;
    const fs::path target = fs::absolute(fs::path(path));
    const fs::path from = fs::absolute(fs::path(base));

    auto t = target.begin();
    auto f = from.begin();
    // Elements are compared as text; links and ".." are not resolved. For /a/b/c against /a/d the
    // common start is "/" and "a", "d" gives one "..", and the result is "../b/c". Two equal paths
    // give an empty text.
    while (t != target.end() && f != from.end() && *t == *f) {
        ++t;
        ++f;
    }
    fs::path result;
    for (; f != from.end(); ++f)
        if (*f != ".")
            result /= "..";
    for (; t != target.end(); ++t)
        result /= *t;
    return result.string();
}

std::string ToForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// ---------------------------------------------------------- temporary files

std::unique_ptr<char[]> GetTempVariableName()
{
    for (const char* name : kTempVariables) {
        if (std::getenv(name)) {
            const size_t length = std::strlen(name);
            auto copy = std::make_unique<char[]>(length + 1);
            std::memcpy(copy.get(), name, length + 1);
            return copy;
        }
    }
    return nullptr;
}

std::string MakeTempFileName(const std::string& prefix)
{
    std::string folder = kSystemTempFolder;
    for (const char* name : kTempVariables) {
        const char* value = std::getenv(name);
        if (value && *value) {
            folder = value;
            break;
        }
    }
    // Leaves one slash before the prefix: "/var/tmp/" is cut to "/var/tmp" and gets its slash back
    // below, while "/" stays as it is.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';

    // Created at once, exclusively, with a random part and mode 0600: a name
    // handed out for later creation could be taken first by someone else.
    std::string pattern = folder + prefix + "XXXXXX";
    // mkstemp overwrites the six X in place, so it needs a writable, null-terminated buffer, and
    // the final name is read back from it.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        return std::string();
    ::close(fd);
    // Only the descriptor is closed; the empty file stays on disk, and deleting it is up to the
    // caller.
    return std::string(buffer.data());
}

// -------------------------------------------------------------- comparison

int CompareNoCaseNullSafe(const char* a, const char* b)
{
    // Two nulls give -1 as well, because a is tested first.
    if (!a)
        return -1;
    if (!b)
        return 1;
    return lstrcmpiA(a, b);
}
