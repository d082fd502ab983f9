#include "definitions/DriverDefLists.h"

#include "corelink/IpcBuffer.h"
#include "corelink/SettingsBufferMap.h"

namespace {

bool HasBlock(CIpcBuffer& buffer, int b)
{
    return b >= 1 && static_cast<uint32_t>(b) <= buffer.Buffer().GetBlockCount();
}

} // namespace

CDriverDefLists::~CDriverDefLists()
{
    DeleteAll();
}

void CDriverDefLists::DeleteAll()
{
    m_observations.DeleteAll();
    m_nodes.DeleteAll();
    m_headers.DeleteAll();
    m_systems.DeleteAll();
}

void CDriverDefLists::ReadFromSettings(CIpcBuffer& settings)
{
    // A core that writes fewer blocks leaves the missing lists empty rather
    // than ending the driver on the buffer's out-of-range error.
    if (HasBlock(settings, SETTINGS_BLOCK_OBS_DEFS))
        m_observations.ReadFromIpcBuffer(settings, SETTINGS_BLOCK_OBS_DEFS);
    if (HasBlock(settings, SETTINGS_BLOCK_NODE_DEFS))
        m_nodes.ReadFromIpcBuffer(settings, SETTINGS_BLOCK_NODE_DEFS);
    if (HasBlock(settings, SETTINGS_BLOCK_HEADER_LIST))
        m_headers.ReadFromIpcBuffer(settings, SETTINGS_BLOCK_HEADER_LIST);
    if (HasBlock(settings, SETTINGS_BLOCK_SYS_DEFS))
        m_systems.ReadFromIpcBuffer(settings, SETTINGS_BLOCK_SYS_DEFS);
}
