// The page's link interception: which navigations are cancelled and which URL, if any, goes to
// the user's default handler.

#include "discovery/client/LinkPolicy.h"
#include "discovery/client/SchemeList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvdsc::test {
namespace {

struct Kind {
    bool linkClicked;
    bool userGesture;
    bool redirect;
    bool mainFrame;
};
constexpr Kind USER_LINK{true, true, false, true};

TEST(LinkPolicy, OnlyAUsersLinkInThePageOpensAListedScheme) {
    const SchemeList shipping(std::string_view("http\0https\0", 11));
    struct Case {
        const char* uri;
        Kind kind;
        bool cancel;
        std::optional<std::string> open;
    };
    const Case cases[] = {
        // The user's activation of a device link: the text behind the prefix, unchanged.
        {"orvdsc:open,http://192.168.1.20/", USER_LINK, true, "http://192.168.1.20/"},
        {"ORVDSC:Open,https://192.168.1.20:8443/a%20b?x=1&y=%41", USER_LINK, true,
         "https://192.168.1.20:8443/a%20b?x=1&y=%41"},
        // The same address reached any other way opens nothing: a frame's load, a refresh or a
        // script (no link), a script's click (no gesture), a redirect, a subframe or new window.
        {"orvdsc:open,http://192.168.1.20/", {false, false, false, true}, true, std::nullopt},
        {"orvdsc:open,http://192.168.1.20/", {false, true, false, true}, true, std::nullopt},
        {"orvdsc:open,http://192.168.1.20/", {true, false, false, true}, true, std::nullopt},
        {"orvdsc:open,http://192.168.1.20/", {true, true, true, true}, true, std::nullopt},
        {"orvdsc:open,http://192.168.1.20/", {true, true, false, false}, true, std::nullopt},
        // Schemes the page never shows.
        {"orvdsc:open,file:///etc/passwd", USER_LINK, true, std::nullopt},
        {"orvdsc:open,javascript:alert(1)", USER_LINK, true, std::nullopt},
        {"orvdsc:open,HTTP://192.168.1.20/", USER_LINK, true, std::nullopt},
        {"orvdsc:open,http", USER_LINK, true, std::nullopt},
        {"orvdsc:open,:http://192.168.1.20/", USER_LINK, true, std::nullopt},
        {"orvdsc:open,", USER_LINK, true, std::nullopt},
        // Not the prefix: the view goes on as it would.
        {"orvdsc:root", USER_LINK, false, std::nullopt},
        {"orvdsc:res,spinner", {false, false, false, false}, false, std::nullopt},
        {"http://192.168.1.20/", USER_LINK, false, std::nullopt},
        {"orvdsc:open", USER_LINK, false, std::nullopt},
        {"xorvdsc:open,http://192.168.1.20/", USER_LINK, false, std::nullopt},
    };
    for (const Case& c : cases) {
        LinkNavigation navigation{c.uri, c.kind.linkClicked, c.kind.userGesture, c.kind.redirect,
                                  c.kind.mainFrame};
        LinkDecision decision = DecideLink(navigation, shipping);
        EXPECT_EQ(decision.cancel, c.cancel) << c.uri;
        EXPECT_EQ(decision.open, c.open) << c.uri;
    }
}

TEST(LinkPolicy, TheSchemeListDecidesAsItDoesForThePage) {
    // Without a list every endpoint is shown, so every scheme opens; with an empty one none.
    const LinkNavigation file{"orvdsc:open,file:///etc/passwd", true, true, false, true};
    EXPECT_EQ(DecideLink(file, SchemeList(std::nullopt)).open, "file:///etc/passwd");
    const LinkNavigation http{"orvdsc:open,http://192.168.1.20/", true, true, false, true};
    EXPECT_EQ(DecideLink(http, SchemeList(std::string_view())).open, std::nullopt);
    EXPECT_TRUE(DecideLink(http, SchemeList(std::string_view())).cancel);
    EXPECT_EQ(DecideLink(http, SchemeList(std::string_view("https\0http", 10))).open,
              "http://192.168.1.20/");
}

} // namespace
} // namespace orvdsc::test
