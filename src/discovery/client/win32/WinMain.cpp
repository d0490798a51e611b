#include "discovery/client/ProgramContent.h"
#include "discovery/client/win32/HostedBrowserControl.h"
#include "discovery/client/win32/Win32Application.h"

#include <windows.h>

// The discovery window. Nothing is read from the command line; the previous-instance handle is
// a leftover of 16-bit Windows. The exit code is the quit code that ended the message loop.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    orvdsc::HostedBrowserControl browser(orvdsc::GetProgramContent());
    orvdsc::Win32Application application(orvdsc::GetProgramContent(), browser);
    if (!application.Start(showCommand)) {
        return 0;
    }
    return application.RunMessageLoop();
}
