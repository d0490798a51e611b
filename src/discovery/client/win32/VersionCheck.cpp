/*
 * Reads the version of shdocvw.dll through its exported DllGetVersion and decides whether the
 * browser component is new enough to start. When it is not, or the version cannot be read, an
 * error box is shown.
 */
#include "discovery/client/win32/VersionCheck.h"

#include "discovery/client/MessageBoxes.h"
#include "discovery/client/ShellSettings.h"

#include <windows.h>

#include <shlwapi.h>

namespace orvdsc {

BrowserVersion ReadBrowserVersion() {
    BrowserVersion version;
    // The library is loaded only for this query and is freed before returning, whether or not the
    // lookup succeeded.
    HMODULE library = LoadLibraryW(L"shdocvw.dll");
    if (library == nullptr) {
        version.result = HRESULT_FROM_WIN32(GetLastError());
        return version;
    }
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(library, "DllGetVersion")));
    if (getVersion == nullptr) {
        version.result = HR_FAIL;
    } else {
        // DllGetVersion needs cbSize set to the structure's size. The fields are copied only on
        // success, so a failed call leaves them at 0.
        DLLVERSIONINFO info{};
        info.cbSize = sizeof(info);
        version.result = getVersion(&info);
        if (SUCCEEDED(version.result)) {
            version.major = info.dwMajorVersion;
            version.minor = info.dwMinorVersion;
            version.build = info.dwBuildNumber;
        }
    }
    FreeLibrary(library);
    return version;
}

bool CheckBrowserVersion(MessageBoxes& boxes) {
    const BrowserVersion version = ReadBrowserVersion();
    if (FAILED(version.result)) {
        boxes.ShowErrorMessage(false, IDS_START_FAILED, IDS_ENGINE_VERSION_UNKNOWN, BOX_OK,
                               version.result);
        return false;
    }
    // A readable version below 5, such as 4.71, fails; 5.0 and later pass.
    if (version.major < 5) {
        boxes.ShowMessage(false, IDS_START_FAILED, IDS_ENGINE_TOO_OLD, BOX_ICON_ERROR);
        return false;
    }
    return true;
}

} // namespace orvdsc
