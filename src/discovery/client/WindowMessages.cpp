/*
 * Maps each private message number to the raw parameter that holds its element id, HTML or URL.
 */
#include "discovery/client/WindowMessages.h"

namespace orvdsc {
namespace {

// A function-local static, so readers can return a reference that stays valid after the call.
const std::string& Nothing() {
    static const std::string empty;
    return empty;
}

} // namespace

const std::string& WindowMessage::ElementId() const {
    switch (number) {
    case WMU_EP_ADDED:
    case WMU_EP_CHANGED:
        return wParam;
    case WMU_EP_REMOVED:
        return lParam;
    default:
        return Nothing();
    }
}

const std::string& WindowMessage::Html() const {
    return number == WMU_EP_ADDED || number == WMU_EP_CHANGED ? lParam : Nothing();
}

const std::string& WindowMessage::Url() const {
    return number == WMU_OPEN_URL ? lParam : Nothing();
}

} // namespace orvdsc
