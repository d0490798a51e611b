#pragma once

#include <set>
#include <string>

namespace orvdsc::bench {

// What the kernel counts of this process's threads, for the idle wake-up figures.

// The ids of this process's threads now (the names in /proc/self/task).
std::set<std::string> Tasks();

// How often thread `task` has given up the processor to wait (its voluntary context switches):
// each wake-up from a wait adds one. -1 when the thread is gone.
long VoluntarySwitches(const std::string& task);

} // namespace orvdsc::bench
