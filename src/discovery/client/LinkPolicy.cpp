/*
 * Turns one pending navigation into a cancel flag and an optional URL to open, checking the
 * prefix, then the navigation's origin, then the scheme.
 */
#include "discovery/client/LinkPolicy.h"

#include "discovery/client/SchemeList.h"
#include "text/Ascii.h"

namespace orvdsc {

LinkDecision DecideLink(const LinkNavigation& navigation, const SchemeList& schemes) {
    LinkDecision decision;
    if (!ascii::StartsWithNoCase(navigation.uri, OPEN_LINK_PREFIX)) {
        return decision;
    }
    // Every path below cancels, and only a passing scheme also sets open.
    decision.cancel = true;
    if (!navigation.linkClicked || !navigation.userGesture || navigation.redirect ||
        !navigation.mainFrame) {
        return decision;
    }
    std::string_view url = navigation.uri.substr(OPEN_LINK_PREFIX.size());
    std::size_t colon = url.find(':');
    // A URL without a colon has no scheme, so nothing opens.
    if (colon == std::string_view::npos || !schemes.Allows(url.substr(0, colon))) {
        return decision;
    }
    decision.open = std::string(url);
    return decision;
}

} // namespace orvdsc
