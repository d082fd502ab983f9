#include "platform/win32/Profile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

std::string Trimmed(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

struct Entry {
    std::string section, key, value;
};

std::vector<Entry> ReadProfile(const char* file, std::vector<std::string>& sections)
{
    std::vector<Entry> entries;
    std::ifstream in(file ? file : "");
    std::string section;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            section = Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inSection = true;
            sections.push_back(section);
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        std::string value = Trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        entries.push_back({section, Trimmed(line.substr(0, eq)), value});
    }
    return entries;
}

// Names each ended by a NUL, the list by another, cut to fit.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size)
{
    if (size < 2) {
        if (size == 1)
            out[0] = '\0';
        return 0;
    }
    DWORD n = 0;
    for (const std::string& name : names) {
        // The name's characters and its terminating NUL.
        for (size_t k = 0; k <= name.size(); ++k) {
            if (n >= size - 2) {
                out[n] = out[n + 1] = '\0';
                return size - 2;
            }
            out[n++] = name.c_str()[k];
        }
    }
    out[n] = '\0';
    return n;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0)
        return 0;
    std::vector<std::string> sections;
    const std::vector<Entry> entries = ReadProfile(lpFileName, sections);
    if (!lpAppName)
        return CopyList(sections, lpReturnedString, nSize);
    if (!lpKeyName) {
        std::vector<std::string> keys;
        for (const Entry& e : entries)
            if (SameName(e.section, lpAppName))
                keys.push_back(e.key);
        return CopyList(keys, lpReturnedString, nSize);
    }
    std::string value = Trimmed(lpDefault ? lpDefault : "");
    for (const Entry& e : entries) {
        if (SameName(e.section, lpAppName) && SameName(e.key, lpKeyName)) {
            value = e.value;
            break;
        }
    }
    const size_t n = std::min<size_t>(value.size(), nSize - 1);
    std::memcpy(lpReturnedString, value.data(), n);
    lpReturnedString[n] = '\0';
    return static_cast<DWORD>(n);
}
