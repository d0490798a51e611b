#pragma once

#include "discovery/client/HResult.h"

#include <string>

namespace orvdsc {

class ContentStore;
class QuitPoster;
struct ShellSettings;

// The steps of start-up that need the platform, as the shell performs them on the main thread.
// Each step that can fail returns false when it did; what the user must know of a failure, the
// step has shown already.
class StartupSteps {
  public:
    virtual ~StartupSteps() = default;

    // The web engine is recent enough for the page operations.
    [[nodiscard]] virtual bool CheckEngineVersion() = 0;
    // This instance may go on beside, or after, another instance of the program.
    [[nodiscard]] virtual bool ApplyInstancePolicy(int showCommand) = 0;
    // The main window exists, hidden, with the web view in it and the program's URL scheme.
    [[nodiscard]] virtual bool CreateBrowserWindow() = 0;
    // Starts loading `url` in the view; a failure means the view refused it.
    [[nodiscard]] virtual HResult NavigateTo(const std::string& url) = 0;
    // Puts the window's logic in place over `settings` and starts its sound's quiet period.
    virtual void CreateWindowLogic(const ShellSettings& settings) = 0;
    // The one-time preparation of sockets for discovery.
    [[nodiscard]] virtual bool InitSockets() = 0;
    virtual void ShowWindow(int showCommand) = 0;
};

// Start-up, from the web engine's version to the shown window, in this order; each step that
// fails ends start-up, and the process then ends with exit status 0:
//   1. CheckEngineVersion   2. ApplyInstancePolicy   3. the settings from the string table
//   4. CreateBrowserWindow
//   5. the start page (string 16) is asked for at once, so that the web engine starts its work
//      while the rest is set up: without string 16 the loop is to end at its first turn with
//      QUIT_NO_START_URL, when the view refuses it with QUIT_START_PAGE_FAILED; start-up goes on
//   6. CreateWindowLogic   7. InitSockets
//   8. the window is shown, unless step 5 posted a quit code: then it stays hidden.
// Nothing is served to the view before the message loop runs, so the logic is in place by the
// time the start page reports itself.
class Startup {
  public:
    // All three must outlive the object.
    Startup(const ContentStore& content, StartupSteps& steps, QuitPoster& quit);

    // True when the message loop may run (a quit code may be pending); false when the process
    // ends at once.
    [[nodiscard]] bool Run(int showCommand);

  private:
    // Step 5; true when the view is loading the start page.
    [[nodiscard]] bool LoadStartPage();

    const ContentStore& content;
    StartupSteps& steps;
    QuitPoster& quit;
};

} // namespace orvdsc
