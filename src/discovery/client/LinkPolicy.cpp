#include "discovery/client/LinkPolicy.h"

#include "discovery/client/SchemeList.h"

namespace orvdsc {
namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiLower(text[i]) != AsciiLower(prefix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

LinkDecision DecideLink(const LinkNavigation& navigation, const SchemeList& schemes) {
    LinkDecision decision;
    if (!StartsWithIgnoringCase(navigation.uri, OPEN_LINK_PREFIX)) {
        return decision;
    }
    decision.cancel = true;
    if (!navigation.linkClicked || !navigation.userGesture || navigation.redirect ||
        !navigation.mainFrame) {
        return decision;
    }
    std::string_view url = navigation.uri.substr(OPEN_LINK_PREFIX.size());
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !schemes.Allows(url.substr(0, colon))) {
        return decision;
    }
    decision.open = std::string(url);
    return decision;
}

} // namespace orvdsc
