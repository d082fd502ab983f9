// The four definition lists a driver framework holds (observations, nodes,
// header list, systems), filled from the core's settings buffer.
#pragma once

#include "corelink/DefinitionLists.h"
#include "definitions/HdrList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObsDefList.h"
#include "definitions/SysDefList.h"

class CDriverDefLists : public IDefinitionLists {
public:
    CDriverDefLists() = default;
    ~CDriverDefLists() override; // frees every record
    CDriverDefLists(const CDriverDefLists&) = delete;
    CDriverDefLists& operator=(const CDriverDefLists&) = delete;

    void DeleteAll() override;
    // Blocks 4, 5, 23 and 19; a block beyond the buffer's count is skipped.
    void ReadFromSettings(CIpcBuffer& settings) override;

    CObsDefList& Observations() { return m_observations; }
    CNodeDefList& Nodes() { return m_nodes; }
    CHdrList& Headers() { return m_headers; }
    CSysDefList& Systems() { return m_systems; }

private:
    CObsDefList m_observations;
    CNodeDefList m_nodes;
    CHdrList m_headers;
    CSysDefList m_systems;
};
