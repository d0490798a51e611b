#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvdsc {

class SchemeList;

// The prefix of the page's links that open a URL outside the view: "orvdsc:open," and the URL.
constexpr std::string_view OPEN_LINK_PREFIX = "orvdsc:open,";

// A navigation that the page's view is about to make, as far as the link interception needs it.
struct LinkNavigation {
    std::string_view uri;     // where the view would go
    bool linkClicked = false; // the activation of a link (by mouse or keyboard)
    bool userGesture = false; // set off by the user, not by a script or a timer
    bool redirect = false;    // a redirect of an earlier navigation
    bool mainFrame = false;   // replaces the page itself (not a frame in it, not a new window)
};

struct LinkDecision {
    bool cancel = false;             // the view must not make the navigation
    std::optional<std::string> open; // the URL to hand to the user's default handler
};

// What the view does with a navigation. One whose URI begins with OPEN_LINK_PREFIX (compared
// without regard to ASCII case) is always cancelled: the view never goes there. Its URL, the text
// behind the prefix unchanged, is opened only when the user activated a link of the page itself
// (a link click with a user gesture in the main frame, no redirect) and the URL's scheme, the
// text before its first ':', is in `schemes`. So nothing that a device manages to put into the
// page (a frame, a refresh, a form) opens anything on its own, and a link opens only the kind
// of address the page shows. Every other navigation goes on as it is.
LinkDecision DecideLink(const LinkNavigation& navigation, const SchemeList& schemes);

} // namespace orvdsc
