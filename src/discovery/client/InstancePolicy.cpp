#include "discovery/client/InstancePolicy.h"

namespace orvdsc {

InstanceDecision DecideInstancePolicy(bool otherInstance, bool previousWindow,
                                      const std::optional<std::string>& policy, int showCommand) {
    if (!otherInstance || !policy) {
        return {InstanceAction::Run, 0};
    }
    if (*policy == "MULTI_SHOW_PREVIOUS") {
        // Only commands that make a window visible and active are passed on; a minimised or
        // hidden start of the second instance must not pop the first one up.
        if (!previousWindow) {
            return {InstanceAction::EndSilently, 0};
        }
        switch (showCommand) {
        case SHOW_NORMAL:
        case SHOW_MAXIMIZED:
        case SHOW_CURRENT:
        case SHOW_RESTORE:
            return {InstanceAction::ShowPreviousAndEnd, showCommand};
        case SHOW_DEFAULT:
            return {InstanceAction::ShowPreviousAndEnd, SHOW_CURRENT};
        default:
            return {InstanceAction::EndSilently, 0};
        }
    }
    if (*policy == "MULTI_CLOSE_PREVIOUS" && previousWindow) {
        return {InstanceAction::ClosePrevious, 0};
    }
    return {InstanceAction::Run, 0};
}

} // namespace orvdsc
