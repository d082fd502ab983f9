/*
 * Checks a lookup from numeric id to a driver's fixed text; an id without a text, such as 104 or
 * -1, gives an empty string.
 */
#include "platform/imports/ResourceStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResourceStringsTest, TheDriversTextsByIdAndNothingForAnUnknownId)
{
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {103, "AutoPilot to %s:%d - %s"},
        {42290, "Please use the Controller's Driver Settings to hide this driver from the Windows Taskbar"},
        {42884, "AutoPilotTrack.zmtline"},
        {42885, "AUTOPILOTTRACK"},
        {20100, "Tide Gauge"},
        {104, ""},
        {-1, ""},
    };
    // Wrapping in std::string compares contents, not pointers.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(HRS_GetString(c.id)), c.text) << c.id;
}

} // namespace
