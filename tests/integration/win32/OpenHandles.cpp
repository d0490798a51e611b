/*
 * Asks Windows for this process's handle count; if the call fails, the count stays 0.
 */
#include "integration/OpenHandles.h"

#include <windows.h>

namespace orvdsc::test {

int OpenHandleCount() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return static_cast<int>(count);
}

} // namespace orvdsc::test
