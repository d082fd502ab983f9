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
