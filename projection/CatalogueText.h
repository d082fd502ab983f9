// Field reading of the geodesy catalogue files (SPHEROID.DAT, SHIFTS.DAT):
// each field is the text up to the next separator, untrimmed; numbers are
// read as by atoi and atof, so a damaged field gives 0.
#pragma once

#include "platform/mfc/String.h"

#include <cstdlib>
#include <functional>
#include <string>

// The field at pos, which then moves past its separator (or to the end).
inline std::string NextCatalogueField(const std::string& line, size_t& pos, char separator)
{
    if (pos >= line.size())
        return std::string();
    const size_t end = line.find(separator, pos);
    std::string field = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? line.size() : end + 1;
    return field;
}

inline int CatalogueInt(const std::string& field) { return std::atoi(field.c_str()); }
inline double CatalogueDouble(const std::string& field) { return std::atof(field.c_str()); }

// The version of a header line: the integer after a leading "V", else 0.
inline int CatalogueVersion(const std::string& header)
{
    return !header.empty() && header[0] == 'V' ? std::atoi(header.c_str() + 1) : 0;
}

// Reads a catalogue file: the header line (after leading "#" lines when
// asked) gives the version; every further line that is neither empty nor
// begins with "#" goes to onRecord with that version. False when the file
// cannot be opened or a read fails (the error is shown to the user; the
// records handed over so far stay with the caller).
bool ReadCatalogueFile(const CString& path, bool skipCommentsBeforeHeader, const std::function<void(int)>& onHeader,
                       const std::function<void(const CString&, int)>& onRecord);
