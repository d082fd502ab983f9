// The registry keys of the session's definitions ("AutoSurvey", "Backup",
// "ClsDef", "FixDef", "ReplayDef"): each lies beside the session's own key,
// under the parent store's section name, with its product and group, in the
// current user's hive.
#pragma once

#include "foundation/HVLRegistry.h"

// The store of the definition's key.
inline CHVLRegistry OpenDefinitionKey(const CHVLRegistry& parent, LPCSTR key)
{
    return CHVLRegistry(parent.GetSectionName(), key, parent.GetProduct(), parent.GetGroup(), HKEY_CURRENT_USER,
                        false);
}

// Deletes the definition's key tree, as a save does first.
inline void DeleteDefinitionKey(const CHVLRegistry& parent, LPCSTR key)
{
    CHVLRegistry::DeleteSettings(parent.GetSectionName(), key, parent.GetProduct(), parent.GetGroup());
}

// The registry holds a SYSTEMTIME in its own field order, 16 bytes.
inline void PackSystemTime(const SYSTEMTIME& t, BYTE out[16])
{
    const WORD fields[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<BYTE>(fields[i] & 0xFF);
        out[2 * i + 1] = static_cast<BYTE>(fields[i] >> 8);
    }
}

inline SYSTEMTIME UnpackSystemTime(const BYTE in[16])
{
    SYSTEMTIME t{};
    WORD* fields[8] = {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute, &t.wSecond, &t.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        *fields[i] = static_cast<WORD>(in[2 * i] | (in[2 * i + 1] << 8));
    return t;
}
