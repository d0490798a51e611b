#pragma once

#include "discovery/client/ShowCommands.h"

#include <optional>
#include <string>

namespace orvdsc {

// What a starting instance does when another instance of the program runs for the same user.
enum class InstanceAction {
    Run,                // go on beside the first instance
    ShowPreviousAndEnd, // show the first instance's window with `showCommand`, then end
    EndSilently,        // end without showing anything
    ClosePrevious,      // ask the first instance to close, wait up to closeWaitMs for it to
                        // end: go on when it ended (or could not be reached), else end
};

struct InstanceDecision {
    InstanceAction action = InstanceAction::Run;
    int showCommand = 0; // with ShowPreviousAndEnd
};

constexpr int INSTANCE_CLOSE_WAIT_MS = 1000;

// The single-instance policy of string 23 ("MULTI_SHOW_PREVIOUS", "MULTI_CLOSE_PREVIOUS",
// compared exactly; absent or anything else lets both run). `otherInstance`: another instance
// holds the per-user marker; `previousWindow`: its main window was found.
InstanceDecision DecideInstancePolicy(bool otherInstance, bool previousWindow,
                                      const std::optional<std::string>& policy, int showCommand);

} // namespace orvdsc
