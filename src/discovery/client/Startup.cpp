/*
 * Runs start-up through the shell's StartupSteps, in the order the steps require. The settings are
 * loaded before the window exists, and the start page is requested before the window logic is
 * created.
 */
#include "discovery/client/Startup.h"

#include "discovery/client/ContentStore.h"
#include "discovery/client/ShellSettings.h"
#include "discovery/client/WindowServices.h"

#include <optional>

namespace orvdsc {

Startup::Startup(const ContentStore& store, StartupSteps& shellSteps, QuitPoster& quitPoster)
    : content(store), steps(shellSteps), quit(quitPoster) {}

bool Startup::Run(int showCommand) {
    ShellSettings settings;
    // The || chain stops at the first failure, so each later step runs only after every earlier
    // one has succeeded.
    if (!steps.CheckEngineVersion() || !steps.ApplyInstancePolicy(showCommand) ||
        !LoadSettings(content, settings) || !steps.CreateBrowserWindow()) {
        return false;
    }
    // A failed start page does not end Run; LoadStartPage has posted a quit code, and the window
    // then stays hidden.
    const bool loading = LoadStartPage();
    // Created even when the start page failed, so the loop can run until the posted quit code
    // arrives.
    steps.CreateWindowLogic(settings);
    if (!steps.InitSockets()) {
        return false;
    }
    if (loading) {
        steps.ShowWindow(showCommand);
    }
    return true;
}

bool Startup::LoadStartPage() {
    const std::optional<std::string> start = content.LoadStringAlloc(IDS_START_URL);
    if (!start) {
        quit.PostQuit(QUIT_NO_START_URL);
        return false;
    }
    if (Failed(steps.NavigateTo(*start))) {
        quit.PostQuit(QUIT_START_PAGE_FAILED);
        return false;
    }
    return true;
}

} // namespace orvdsc
