/*
 * Lists this process's thread ids from /proc/self/task and reads each thread's voluntary context
 * switch count from its status file.
 */
#include "ThreadWakeups.h"

#include <dirent.h>
#include <fstream>

namespace orvdsc::bench {

std::set<std::string> Tasks() {
    std::set<std::string> tasks;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            // Skips the "." and ".." entries.
            if (entry->d_name[0] != '.') {
                tasks.insert(entry->d_name);
            }
        }
        closedir(dir);
    }
    return tasks;
}

long VoluntarySwitches(const std::string& task) {
    std::ifstream status("/proc/self/task/" + task + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            // The prefix is 24 characters long, and stol skips the spaces after it.
            return std::stol(line.substr(24));
        }
    }
    return -1;
}

} // namespace orvdsc::bench
