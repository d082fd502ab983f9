// Telling whether a process that left its id in shared memory still runs.
#pragma once

#include <cstdint>

namespace Hvl {

// A process as the lock records it: its id and its start time (clock ticks
// since boot), so that a reused id is not taken for the process that died.
struct ProcessIdentity {
    uint32_t pid = 0;
    uint64_t start_time = 0;
};

// This process.
ProcessIdentity CurrentProcessIdentity();
// True while the process runs; a zombie, a missing process or one whose start
// time differs counts as ended. A start time of 0 is not compared.
bool IsProcessRunning(const ProcessIdentity& process);

} // namespace Hvl
