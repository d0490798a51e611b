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
        case SW_SHOWNORMAL:
        case SW_SHOWMAXIMIZED:
        case SW_SHOW:
        case SW_RESTORE:
            return {InstanceAction::ShowPreviousAndEnd, showCommand};
        case SW_SHOWDEFAULT:
            return {InstanceAction::ShowPreviousAndEnd, SW_SHOW};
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
