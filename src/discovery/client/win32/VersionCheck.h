#pragma once

#include "discovery/client/HResult.h"

namespace orvdsc {

class MessageBoxes;

// The browser component's version: what "shdocvw.dll" reports through DllGetVersion.
struct BrowserVersion {
    HResult result = HR_FAIL; // failure: the version could not be read
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long build = 0;
};
BrowserVersion ReadBrowserVersion();

// True when the browser may be used (major version 5 or later). Otherwise shows, without owner,
// text 4 with the error's system text when the version cannot be read, or text 5 when it is too
// old, both under caption 3.
[[nodiscard]] bool CheckBrowserVersion(MessageBoxes& boxes);

} // namespace orvdsc
