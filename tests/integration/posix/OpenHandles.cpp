/*
 * Counts the entries in /proc/self/fd, including "." and ".."; returns 0 if the directory cannot
 * be opened.
 */
#include "integration/OpenHandles.h"

#include <dirent.h>

namespace orvdsc::test {

int OpenHandleCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

} // namespace orvdsc::test
