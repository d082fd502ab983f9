// Fields of header records by byte offset. Entries that came through the
// settings buffer carry whatever size the core gave them, so a field is read
// or written only when the entry's data holds all of it.
#pragma once

#include "definitions/HdrList.h"

#include <cstring>

inline bool HdrHolds(const sHdrEntry& entry, int offset, int width)
{
    return entry.pData && offset >= 0 && width >= 0 && entry.nSize >= offset + width;
}

template <class T> bool HdrGetField(const sHdrEntry& entry, int offset, T& value)
{
    if (!HdrHolds(entry, offset, static_cast<int>(sizeof(T))))
        return false;
    std::memcpy(&value, entry.pData + offset, sizeof(T));
    return true;
}

// The field, or the fallback when the entry is too short for it.
template <class T> T HdrFieldOr(const sHdrEntry& entry, int offset, T fallback)
{
    T value = fallback;
    return HdrGetField(entry, offset, value) ? value : fallback;
}

template <class T> bool HdrSetField(sHdrEntry& entry, int offset, T value)
{
    if (!HdrHolds(entry, offset, static_cast<int>(sizeof(T))))
        return false;
    std::memcpy(entry.pData + offset, &value, sizeof(T));
    return true;
}

// Fields of a record block being built (the caller sized it).
template <class T> T BlockGet(const BYTE* block, int offset)
{
    T value;
    std::memcpy(&value, block + offset, sizeof(T));
    return value;
}
template <class T> void BlockPut(BYTE* block, int offset, T value) { std::memcpy(block + offset, &value, sizeof(T)); }
