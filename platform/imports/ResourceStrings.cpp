#include "platform/imports/ResourceStrings.h"

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kStrings[] = {
    // The autopilot driver: caption, the answer to the close box, the track
    // file and its layer.
    {103, "AutoPilot to %s:%d - %s"},
    {42290, "Please use the Controller's Driver Settings to hide this driver from the Windows Taskbar"},
    {42884, "AutoPilotTrack.zmtline"},
    {42885, "AUTOPILOTTRACK"},
    // Tide strategies.
    {20082, "Disabled"},
    {20100, "Tide Gauge"},
    {20101, "Tide File"},
    {20115, "Mean Water Level Model"},
    {20154, "Unknown"},
    {20461, "No Tide"},
    {20464, "Closest Tide Gauge"},
    {20465, "Computed Tide"},
};

} // namespace

const char* HRS_GetString(int id)
{
    for (const Entry& e : kStrings)
        if (e.id == id)
            return e.text;
    return "";
}
