/*
 * Owns the definition lists and fixes the order in which they are freed.
 */
#include "driver/ui/HelmLinkShared.h"

CHelmLinkShared::CHelmLinkShared() : m_setups(std::make_unique<CAdjDefList>()) {}

CHelmLinkShared::~CHelmLinkShared()
{
    // The set-ups refer to the observations: they go first.
    m_setups.reset();
    Observations.DeleteAll();
    Nodes.DeleteAll();
    Objects.DeleteAll();
    Systems.DeleteAll();
}

std::unique_ptr<CAdjDefList> CHelmLinkShared::SwapSetups(std::unique_ptr<CAdjDefList> setups)
{
    // Setups() dereferences m_setups unchecked, so null is turned into an empty list.
    if (!setups)
        setups = std::make_unique<CAdjDefList>();
    CSingleLock lock(&SetupLock, TRUE);
    m_setups.swap(setups);
    return setups;
}
