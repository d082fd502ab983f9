/*
 * Searches a folder in one go and then walks the result. FindFile splits the path, collects the
 * matches with their attributes, sizes and times into m_entries and puts a scanned list in order;
 * FindNextFile only moves an index over that list, so later changes in the folder stay unseen
 * until the next FindFile. The getters read the entry last stepped to, and give an empty, zero or
 * FALSE answer until FindNextFile has been called once after a successful FindFile.
 */
#include "platform/mfc/FileFind.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Error.h"

#include <algorithm>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool HasWildcards(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

std::string Folded(const CString& name)
{
    std::string folded = name.str();
    // The cast to BYTE keeps characters above 127 from reaching the table lookup as negative
    // values.
    for (char& c : folded)
        c = static_cast<char>(HvlToLower1252(static_cast<BYTE>(c)));
    return folded;
}

int64_t Nanoseconds(const timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The entry's attributes and times, the link itself not followed.
bool Describe(const std::string& path, CFileFind::Entry& entry)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    struct stat target = info;
    // Only the size comes from a link's target; a dangling link falls back to its own data, which
    // is no regular file, and so gets length 0.
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &target) != 0)
        target = info;
    entry.attributes = GetFileAttributesA(path.c_str());
    if (entry.attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    entry.length = S_ISREG(target.st_mode) ? static_cast<ULONGLONG>(target.st_size) : 0;
    entry.writeTime = Nanoseconds(info.st_mtim);
    entry.accessTime = Nanoseconds(info.st_atim);
    entry.changeTime = Nanoseconds(info.st_ctim);
    return true;
}

} // namespace

BOOL CFileFind::FindFile(LPCSTR name, DWORD)
{
    Close();
    std::string full = name && *name ? std::string(name) : std::string("*.*");
    size_t cut = std::string::npos;
    for (size_t i = full.size(); i-- > 0;)
        if (IsSeparator(full[i])) {
            cut = i;
            break;
        }
    // The folder part keeps its trailing separator so that names can simply be appended:
    // "data\maps\*.txt" gives "data/maps/" and "*.txt".
    std::string folder = cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
    const std::string pattern = cut == std::string::npos ? full : full.substr(cut + 1);
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    m_root = folder.c_str();
    // A path that ends in a separator names no entry and fails here, with m_root already set.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::string listed = folder.empty() ? std::string(".") : folder;

    if (!HasWildcards(pattern)) {
        // One name: the entry of that spelling, else the one that matches
        // without regard to case.
        Entry entry;
        if (Describe(folder + pattern, entry)) {
            entry.name = pattern.c_str();
            m_entries.push_back(entry);
        }
    }
    // Reached for wildcards and for a plain name without an exact hit; in the second case several
    // names that differ only in case may match.
    if (m_entries.empty()) {
        DIR* dir = ::opendir(listed.c_str());
        if (dir == nullptr) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        while (dirent* item = ::readdir(dir)) {
            if (!HvlWildcardMatch(pattern.c_str(), item->d_name))
                continue;
            Entry entry;
            entry.name = item->d_name;
            // An entry that can't be described, such as one deleted since readdir gave it, is left
            // out without failing the search.
            if (Describe(folder + item->d_name, entry))
                m_entries.push_back(entry);
        }
        ::closedir(dir);
        // readdir promises no order. Names equal when folded are ordered by their bytes, so
        // "A.txt" comes before "a.txt" on every run.
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            const std::string fa = Folded(a.name), fb = Folded(b.name);
            return fa != fb ? fa < fb : a.name.str() < b.name.str();
        });
    }
    if (m_entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// With two matches the calls give TRUE, FALSE, FALSE: the second FALSE-free step is the first
// call, the second call lands on the last entry, and only the third sets ERROR_NO_MORE_FILES,
// leaving that entry current.
BOOL CFileFind::FindNextFile()
{
    if (m_next >= m_entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    ++m_next;
    m_found = true;
    return m_next < m_entries.size();
}

void CFileFind::Close()
{
    m_entries.clear();
    m_root.Empty();
    m_next = 0;
    m_found = false;
}

const CFileFind::Entry* CFileFind::Current() const
{
    // m_next is one past the current entry, hence the index m_next - 1.
    return m_found && m_next >= 1 && m_next <= m_entries.size() ? &m_entries[m_next - 1] : nullptr;
}

CString CFileFind::GetFileName() const
{
    const Entry* entry = Current();
    return entry ? entry->name : CString();
}

CString CFileFind::GetFilePath() const
{
    const Entry* entry = Current();
    return entry ? m_root + entry->name : CString();
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // A dot at index 0 starts no extension, so ".profile" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    return dot > 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const
{
    const Entry* entry = Current();
    return entry ? entry->length : 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME& time) const
{
    const Entry* entry = Current();
    if (!entry)
        return FALSE;
    // 100-nanosecond ticks from 1601, as Windows keeps file times.
    const uint64_t ticks = static_cast<uint64_t>(entry->writeTime / 100 + 116444736000000000LL);
    // The 64-bit count is split into halves; a write time of 0 gives 0xD53E8000 here and
    // 0x019DB1DE in the high half.
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& time) const
{
    const Entry* entry = Current();
    if (!entry)
        return FALSE;
    // Whole seconds only: 1999999999 nanoseconds become 1.
    time = CTime(entry->writeTime / 1000000000);
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& time) const
{
    const Entry* entry = Current();
    if (!entry)
        return FALSE;
    time = CTime(entry->accessTime / 1000000000);
    return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& time) const
{
    // Linux keeps no creation time here; the last status change stands in.
    const Entry* entry = Current();
    if (!entry)
        return FALSE;
    time = CTime(entry->changeTime / 1000000000);
    return TRUE;
}

DWORD CFileFind::GetAttributes() const
{
    const Entry* entry = Current();
    return entry ? entry->attributes : 0;
}

BOOL CFileFind::IsDots() const
{
    const Entry* entry = Current();
    return entry && IsDirectory() && (entry->name == "." || entry->name == "..");
}

BOOL CFileFind::MatchesMask(DWORD mask) const
{
    const Entry* entry = Current();
    // One shared bit is enough, so a mask of several flags asks for any of them, and a mask of 0
    // never matches.
    return entry && (entry->attributes & mask) != 0;
}
