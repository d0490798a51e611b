// Endpoint presentation: the HTML of real endpoints through the shipping template, the endpoint
// tags, element ids, the scheme list on every render and the messages that views and the
// discoverer post.

#include "discovery/client/EndpointView.h"
#include "EndpointFixture.h"
#include "discovery/client/ClientDiscoverer.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/EndpointTagHandler.h"
#include "discovery/engine/DiscoveryConfig.h"
#include "text/Ascii.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace orvdsc::test {
namespace {

// Each test starts from a copy of the shipping content and changes its resources; every view gets
// a newly built ContentStore, so a change made between two views is seen by the second.
class EndpointViewTest : public ::testing::Test {
  protected:
    void SetUp() override { content.CopyFrom(GetProgramContent()); }
    ContentStore& Store() {
        // Build rebuilds the tables from the current maps, and the new store replaces the one from
        // the last view.
        store = std::make_unique<ContentStore>(content.Build());
        return *store;
    }
    // Every view gets the same device address; callers pass a port that matches the port=
    // attribute of the query.
    std::unique_ptr<EndpointView> View(const std::string& query, uint32_t port = 80) {
        return std::make_unique<EndpointView>(Attributes(query), DeviceAddress(), port, Store(),
                                              poster);
    }
    // The HTML that OnAdded posts, or "<nothing>".
    std::string Added(const std::string& query, uint32_t port = 80) {
        auto view = View(query, port);
        // Messages from earlier views are dropped, so only what OnAdded posts is looked at.
        poster.messages.clear();
        view->OnAdded();
        if (poster.messages.empty()) {
            return "<nothing>";
        }
        // An added view posts one WMU_EP_ADDED, with its element id in WParam and the HTML in
        // LParam.
        EXPECT_EQ(poster.messages.size(), 1u);
        EXPECT_EQ(poster.messages[0].Number(), WMU_EP_ADDED);
        EXPECT_EQ(poster.messages[0].WParam(), view->elementId);
        return poster.messages[0].LParam();
    }
    // Replaces the endpoint template that views render, for tests that write small templates
    // record by record.
    void SetTemplate(const std::string& bytes) { content.SetResource("TEMPLATE", "BODY", bytes); }

    TestContent content;
    std::unique_ptr<ContentStore> store;
    FakePoster poster;
};

// Port 8080 is not the scheme's default, so it appears in the link and in its text;
// icon_loc=server puts icon_file behind the endpoint URL.
TEST_F(EndpointViewTest, ShippingTemplateRendersTheWholeFragment) {
    // One case written out in full, as a reader of the page sees it.
    EXPECT_EQ(Added("port=8080&_dp_vers=1&descr=Lab+printer&icon_loc=server&icon_file=img/"
                    "logo.gif",
                    8080),
              "<table border=\"0\" width=\"100%\">\n"
              " <tr>\n"
              "  <td>\n"
              "   <h2><a href=\"orvdsc:open,http://192.168.1.20:8080/\">"
              "http://192.168.1.20:8080/</a></h2>\n"
              "   <table class=\"epattrs\">\n"
              "\n"
              "    <tr>\n"
              "     <th>Description:</th>\n"
              "     <td>Lab printer</td>\n"
              "    </tr>\n"
              "\n"
              "   </table>\n"
              "  </td>\n"
              "\n"
              "  <td align=\"right\" valign=\"top\">"
              "<img src=\"http://192.168.1.20:8080/img/logo.gif\"></td>\n"
              "\n"
              " </tr>\n"
              "</table><hr>\n"
              "\n");
}

TEST_F(EndpointViewTest, DescriptionsAndIconsInEveryForm) {
    // Two named URL resources, the same base without and with a trailing slash, for icon_loc=url
    // where icon_file names one of them.
    content.SetResource("URL", "LOGOS", "http://cdn.example/icons");
    content.SetResource("URL", "SLASHED", "http://cdn.example/icons/");
    const std::string http = "http://192.168.1.20/";
    struct Case {
        std::string query;
        std::optional<std::string> descr;
        std::optional<std::string> icon;
    };
    // Read with the expected icons: icon_file finds a URL resource whether written logos or Logos,
    // an unknown name gives "orvdsc:404", a.gif after either base gives one slash, "sub/" is
    // appended directly, a quote anywhere drops the icon, resource icons refuse names with a space
    // or dot, and icon_loc must be given and spelled in lower case.
    const Case cases[] = {
        {"port=80&_dp_vers=1", {}, {}},
        {"port=80&_dp_vers=1&descr=", "", {}},
        // Hostile values are quoted where the template quotes them.
        {"port=80&_dp_vers=1&descr=%3Cscript%3Ealert(%22x%22)%3C/script%3E%26",
         "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;",
         {}},
        {"port=80&_dp_vers=1&icon_loc=server&icon_file=a.gif", {}, http + "a.gif"},
        // A double quote would close the src attribute: no icon at all.
        {"port=80&_dp_vers=1&icon_loc=server&icon_file=a.gif%22onerror=%22x", {}, {}},
        {"port=80&_dp_vers=1&icon_loc=resource&icon_file=spinner", {}, "orvdsc:res,spinner"},
        {"port=80&_dp_vers=1&icon_loc=resource&icon_file=spin+ner", {}, {}},
        {"port=80&_dp_vers=1&icon_loc=resource&icon_file=spin.gif", {}, {}},
        {"port=80&_dp_vers=1&icon_loc=url&icon_file=nothing&icon_name=a.gif", {}, "orvdsc:404"},
        {"port=80&_dp_vers=1&icon_loc=url&icon_file=logos&icon_name=a.gif",
         {},
         "http://cdn.example/icons/a.gif"},
        {"port=80&_dp_vers=1&icon_loc=url&icon_file=Logos", {}, "http://cdn.example/icons/"},
        {"port=80&_dp_vers=1&icon_loc=url&icon_file=slashed&icon_name=a.gif",
         {},
         "http://cdn.example/icons/a.gif"},
        {"port=80&_dp_vers=1&icon_loc=url&icon_file=logos&icon_name=sub/",
         {},
         "http://cdn.example/iconssub/"},
        {"port=80&_dp_vers=1&icon_loc=url&icon_file=logos&icon_name=a%22.gif", {}, {}},
        {"port=80&_dp_vers=1&icon_loc=Server&icon_file=a.gif", {}, {}},
        {"port=80&_dp_vers=1&icon_file=a.gif", {}, {}},
        {"port=80&_dp_vers=1&descr=Cam&icon_loc=server&icon_file=x.png", "Cam", http + "x.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Added(c.query), Fragment(http, http, c.descr, c.icon)) << c.query;
    }
}

TEST_F(EndpointViewTest, SchemesAndPortsShapeTheUrl) {
    // Port 443 alone selects https and drops the default port; scheme=https on port 8443 keeps the
    // port in the URL.
    EXPECT_EQ(Added("port=443&_dp_vers=1", 443),
              Fragment("https://192.168.1.20/", "https://192.168.1.20/", {}, {}));
    EXPECT_EQ(Added("port=8443&_dp_vers=1&scheme=https", 8443),
              Fragment("https://192.168.1.20:8443/", "https://192.168.1.20:8443/", {}, {}));
}

TEST_F(EndpointViewTest, SchemeListDecidesWhatIsShown) {
    struct Case {
        std::optional<std::string> list; // LIST SCHEME, or none
        const char* scheme;
        bool shown;
    };
    // The list holds NUL-separated names and matching is exact, so "HTTP" is hidden; a last entry
    // without its NUL still counts, an empty list hides everything, and no list at all shows every
    // scheme, even a hostile one.
    const Case cases[] = {
        {std::string("http\0https\0", 11), "http", true},
        {std::string("http\0https\0", 11), "https", true},
        {std::string("http\0https\0", 11), "ftp", false},
        {std::string("http\0https\0", 11), "HTTP", false},
        {std::string("http\0", 5), "https", false},
        {std::string("https\0", 6), "http", false},
        {std::string("http\0https", 10), "https", true}, // the last entry may lack its NUL
        {std::string(), "http", false},                  // an empty list shows nothing
        {std::nullopt, "ftp", true},                     // no list shows everything
        {std::nullopt, "x\"onmouseover=\"alert(1)", true},
    };
    for (const Case& c : cases) {
        if (c.list) {
            content.SetResource("LIST", "SCHEME", *c.list);
        } else {
            // The erased resource is absent from the store that View builds next.
            content.resources.erase({"LIST", "SCHEME"});
        }
        auto view = View(std::string("port=80&_dp_vers=1&scheme=") + c.scheme);
        poster.messages.clear();
        view->OnAdded();
        EXPECT_EQ(poster.messages.size(), c.shown ? 1u : 0u) << c.scheme;
        EXPECT_EQ(view->hidden, !c.shown) << c.scheme;
        // A change that keeps the scheme keeps the decision: the shown view changes in place,
        // the hidden one stays out of the page.
        AttrList changed =
            Attributes(std::string("port=80&_dp_vers=1&descr=new&scheme=") + c.scheme);
        // The same scheme with a changed descr: a shown view follows its ADDED with
        // WMU_EP_CHANGED, and a hidden one posts nothing at all.
        view->UpdateAttributes(changed);
        AttrListFree(changed);
        std::vector<uint32_t> kinds;
        for (const WindowMessage& m : poster.messages) {
            kinds.push_back(m.Number());
        }
        const std::vector<uint32_t> expected =
            c.shown ? std::vector<uint32_t>{WMU_EP_ADDED, WMU_EP_CHANGED} : std::vector<uint32_t>{};
        EXPECT_EQ(kinds, expected) << c.scheme;
    }
}

TEST_F(EndpointViewTest, SchemeChangesTakeTheEndpointOutOfThePageAndBack) {
    // The shipping list ("http", "https"); each answer in turn, and what the page is told.
    const std::string injection = "http%22%3E%3C/a%3E%3Ciframe+src=%22orvdsc:open,http://"
                                  "x.invalid/%22%3E%3C/iframe%3E%3Cb+x=%22";
    struct Step {
        std::string scheme;
        std::optional<uint32_t> posted;
    };
    // Trace: http is shown (ADDED), https is still shown (CHANGED), the injected scheme is not
    // listed so the element is removed, ftp posts nothing while hidden, http shows it again
    // (ADDED), "HTTP" differs in case and removes it, javascript stays hidden, https adds it back.
    const Step steps[] = {
        {"http", WMU_EP_ADDED},       {"https", WMU_EP_CHANGED}, {injection, WMU_EP_REMOVED},
        {"ftp", std::nullopt},        {"http", WMU_EP_ADDED},    {"HTTP", WMU_EP_REMOVED},
        {"javascript", std::nullopt}, {"https", WMU_EP_ADDED},
    };
    auto view = View("port=8080&_dp_vers=1&scheme=" + steps[0].scheme, 8080);
    poster.messages.clear();
    std::size_t before = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (i == 0) {
            view->OnAdded();
        } else {
            AttrList answer = Attributes("port=8080&_dp_vers=1&scheme=" + steps[i].scheme);
            view->UpdateAttributes(answer);
            AttrListFree(answer);
        }
        const Step& step = steps[i];
        ASSERT_EQ(poster.messages.size(), before + (step.posted ? 1 : 0)) << i;
        // hidden is true after a REMOVED step or a silent step, and false after ADDED or CHANGED.
        EXPECT_EQ(view->hidden, step.posted != WMU_EP_ADDED && step.posted != WMU_EP_CHANGED) << i;
        if (!step.posted) {
            continue;
        }
        const WindowMessage& m = poster.messages.back();
        EXPECT_EQ(m.Number(), *step.posted) << i;
        if (m.Number() == WMU_EP_REMOVED) {
            // A removal carries the element id in LParam and an empty WParam, the other way round
            // from added and changed.
            EXPECT_EQ(m.WParam(), "");
            EXPECT_EQ(m.LParam(), view->elementId);
        } else {
            EXPECT_EQ(m.WParam(), view->elementId);
            // Port 8080 is the default for neither shipping scheme, so it stays in the expected
            // URL.
            const std::string url = step.scheme + "://192.168.1.20:8080/";
            EXPECT_EQ(m.LParam(), Fragment(url, url, {}, {})) << i;
        }
        before = poster.messages.size();
    }
}

TEST_F(EndpointViewTest, HostileSchemeIsNeverShownWithTheShippingList) {
    // "ep-url" goes unquoted into an attribute; the shipping scheme list keeps device-chosen
    // schemes (and so quotes) out of the page.
    EXPECT_EQ(Added("port=80&_dp_vers=1&scheme=x%22onmouseover=%22alert(1)"), "<nothing>");
}

TEST(AttributeSafeUrl, EncodesWhatCouldLeaveOrChangeTheAttribute) {
    struct Case {
        std::string url;
        std::string safe;
    };
    // Quotes, angle brackets, backquote, space, ampersand and control bytes become percent escapes
    // with upper-case hex; backslash, an existing "%22", bytes above 0x7F and "=", "?" and "#"
    // pass unchanged.
    const Case cases[] = {
        {"http://192.168.1.20/", "http://192.168.1.20/"},
        {"https://192.168.1.20:8443/", "https://192.168.1.20:8443/"},
        {"a\"b'c", "a%22b%27c"},
        {"<b>`x`</b>", "%3Cb%3E%60x%60%3C/b%3E"},
        {"a b&amp;c", "a%20b%26amp;c"},
        {std::string("\0\t\n\r\x1F\x7F", 6), "%00%09%0A%0D%1F%7F"},
        {"\\%22\xC3\xA9=?#", "\\%22\xC3\xA9=?#"}, // kept as they are
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttributeSafeUrl(c.url), c.safe) << c.url;
    }

    // Whatever the bytes, none comes out that ends a quoted attribute, opens markup or a
    // character reference, or is a control byte or space.
    std::string every;
    // All 256 byte values go through once, and each output byte is checked against the forbidden
    // set.
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    const std::string safe = AttributeSafeUrl(every);
    for (char c : safe) {
        auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte > 0x20 && byte != 0x7F && std::strchr("\"'<>`&", c) == nullptr)
            << static_cast<int>(byte);
    }
}

TEST_F(EndpointViewTest, EpUrlKeepsAnyDeviceSchemeInsideItsAttribute) {
    // Without a scheme list every endpoint is shown, so the URL itself must be safe; the
    // server icon's address starts with the same URL.
    content.resources.erase({"LIST", "SCHEME"});
    struct Case {
        std::string scheme; // as the answer encodes it
        std::string url;    // as the page gets it
    };
    // The query parser decodes the scheme and AttributeSafeUrl encodes it again: "%22" and "%20"
    // come back as they went in, while "x%26quot%3B" decodes to "x&quot;" and returns as
    // "x%26quot;", since ";" is not encoded.
    const Case cases[] = {
        {"http", "http://192.168.1.20:8080/"},
        {"https", "https://192.168.1.20:8080/"},
        {"http%22%3E%3C/a%3E%3Ciframe%20src=%22orvdsc:open,http://x.invalid/%22%3E%3C/"
         "iframe%3E%3Cb%20x=%22",
         "http%22%3E%3C/a%3E%3Ciframe%20src=%22orvdsc:open,http://x.invalid/%22%3E%3C/"
         "iframe%3E%3Cb%20x=%22://192.168.1.20:8080/"},
        {"a%27b%60c%09d%0A", "a%27b%60c%09d%0A://192.168.1.20:8080/"},
        {"x%26quot%3B", "x%26quot;://192.168.1.20:8080/"},
    };
    for (const Case& c : cases) {
        // The icon's expected address is the same encoded URL with "a.gif" behind it.
        EXPECT_EQ(
            Added("port=8080&_dp_vers=1&icon_loc=server&icon_file=a.gif&scheme=" + c.scheme, 8080),
            Fragment(c.url, c.url, {}, c.url + "a.gif"))
            << c.scheme;
    }
}

TEST_F(EndpointViewTest, EndpointTagsAnswerTheirNamesOnly) {
    SetTemplate(Substitution("moniker", "quote=html") + Text("|") +
                If("is-class", "class=printer", Text("printer")) + Text("|") +
                Substitution("ep-url", "trim-rear=&trunc=7") + Text("|") +
                Substitution("attr-val", "name=descr"));
    auto view = View("port=80&_dp_vers=1&class=camera&class=printer&descr=d");
    EXPECT_EQ(std::string(view->RenderEndpoint().get()),
              std::string(view->elementId) + "|printer|http://|d");
    // Class matching is case-sensitive: "Printer" does not satisfy class=printer, so the is-class
    // block writes nothing.
    auto other = View("port=80&_dp_vers=1&class=Printer&descr=d");
    EXPECT_EQ(std::string(other->RenderEndpoint().get()),
              std::string(other->elementId) + "||http://|d");

    // Templates that end the render: nothing is posted.
    const std::string failing[] = {
        If("is-class", "", Text("x")),            // no "class" argument
        Substitution("icon-url"),                 // no icon attributes
        Substitution("moniker2"),                 // no scope answers
        Substitution("Moniker"),                  //
        Substitution("have-icon"),                // a test used as a substitution
        If("moniker", "", Text("x")),             // a value used as a test
        Substitution("attr-val", "name=missing"), // no value, no default
        std::string("\x07\x00\x00", 3),           // damaged data
    };
    // Each of these makes the render fail, so OnAdded posts nothing and Added returns "<nothing>".
    for (const std::string& bytes : failing) {
        SetTemplate(bytes);
        EXPECT_EQ(Added("port=80&_dp_vers=1&class=printer"), "<nothing>");
    }
    // A view with no BODY template at all posts nothing either.
    content.resources.erase({"TEMPLATE", "BODY"});
    EXPECT_EQ(Added("port=80&_dp_vers=1"), "<nothing>");
    // One zero byte renders an empty string, and an empty result is not posted.
    SetTemplate(std::string(1, '\0'));
    EXPECT_EQ(Added("port=80&_dp_vers=1"), "<nothing>") << "a template that writes nothing";
}

TEST_F(EndpointViewTest, InvalidUtf8FromDevicesIsReplaced) {
    // The lone Latin-1 byte E9 becomes one U+FFFD; the valid two- and four-byte sequences pass; ED
    // A0 80, an encoded surrogate, becomes three U+FFFD, one per byte.
    std::string html = Added("port=80&_dp_vers=1&descr=caf%E9+%C3%A9+%F0%9F%98%80+%ED%A0%80");
    EXPECT_NE(html.find("<td>caf\xEF\xBF\xBD \xC3\xA9 \xF0\x9F\x98\x80 "
                        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD</td>"),
              std::string::npos)
        << html;
}

// The final hex part must equal the view sequence number, which counts up by one per view, so ids
// differ even when a new view reuses the memory of the last one.
TEST_F(EndpointViewTest, ElementIdsAreShortUniqueAndCountTheViews) {
    // "ep_", eight upper-case hex digits, "_", at least one upper-case hex digit.
    auto wellFormed = [](const std::string& id) {
        auto hex = [](char c) { return ascii::IsHexDigit(c) && !ascii::IsLower(c); };
        if (id.size() < 13 || id.compare(0, 3, "ep_") != 0 || id[11] != '_') {
            return false;
        }
        for (std::size_t i = 3; i < id.size(); ++i) {
            if (i != 11 && !hex(id[i])) {
                return false;
            }
        }
        return true;
    };
    std::set<std::string> ids;
    // The first view below takes this number; each later one takes the next.
    uint32_t first = ViewSequence();
    for (uint32_t i = 0; i < 20; ++i) {
        // Each view is destroyed before the next, which may take its memory.
        auto view = View("port=80&_dp_vers=1");
        std::string id = view->elementId;
        EXPECT_LE(id.size(), 20u);
        EXPECT_TRUE(wellFormed(id)) << id;
        char tail[16];
        std::snprintf(tail, sizeof tail, "_%X", first + i);
        EXPECT_EQ(id.substr(id.rfind('_')), tail);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 20u);
}

// One endpoint goes through creation, adding, an equal answer, a changed answer and expiry, and
// the exact messages posted are compared.
TEST(ClientDiscoverer, MessageSequenceOfOneEndpoint) {
    TestContent content;
    content.CopyFrom(GetProgramContent());
    ContentStore store(content.Build());
    FakePoster poster;
    ClientDiscoverer discoverer(ShippingDiscoveryDefaults(), store, poster);

    AttrList answer = Attributes("port=80&_dp_vers=1&descr=One");
    Endpoint* endpoint = discoverer.CreateEndpoint(DeviceAddress(), 80, answer);
    ASSERT_NE(endpoint, nullptr);
    // CreateEndpoint takes ownership by setting the caller's list to null.
    EXPECT_EQ(answer, nullptr) << "the view took the list over";
    std::string id = static_cast<EndpointView*>(endpoint)->elementId;
    endpoint->OnAdded();

    AttrList same = Attributes("port=80&_dp_vers=1&descr=One");
    endpoint->UpdateAttributes(same);
    ASSERT_NE(same, nullptr) << "an equal answer stays with the caller";
    AttrListFree(same);
    AttrList changed = Attributes("port=80&_dp_vers=1&descr=Two");
    endpoint->UpdateAttributes(changed);
    // A changed answer is taken over like the first one, so it must not be freed here.
    EXPECT_EQ(changed, nullptr);
    discoverer.OnEndpointExpired(endpoint);

    const std::string url = "http://192.168.1.20/";
    std::vector<WindowMessage> expected = {
        WindowMessage::EndpointAdded(id, Fragment(url, url, "One", {})),
        WindowMessage::EndpointChanged(id, Fragment(url, url, "Two", {})),
        WindowMessage::EndpointRemoved(id),
    };
    ASSERT_EQ(poster.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(poster.messages[i].Number(), expected[i].Number()) << i;
        EXPECT_EQ(poster.messages[i].WParam(), expected[i].WParam()) << i;
        EXPECT_EQ(poster.messages[i].LParam(), expected[i].LParam()) << i;
    }

    // Discarded endpoints go silently; so does the expiry of a hidden one: the page never had it.
    AttrList quiet = Attributes("port=80&_dp_vers=1");
    // Discarding a created endpoint or null posts nothing; the ftp endpoint is hidden by the
    // shipping scheme list, so its add and its expiry post nothing, and the count stays at 3.
    discoverer.DiscardEndpoint(discoverer.CreateEndpoint(DeviceAddress(), 80, quiet));
    discoverer.DiscardEndpoint(nullptr);
    AttrList ftp = Attributes("port=21&_dp_vers=1&scheme=ftp");
    Endpoint* hidden = discoverer.CreateEndpoint(DeviceAddress(), 21, ftp);
    hidden->OnAdded();
    discoverer.OnEndpointExpired(hidden);
    EXPECT_EQ(poster.messages.size(), 3u);
}

TEST(ClientDiscoverer, FailedPostLeavesTheMessageWithTheSenderAndTheViewWorking) {
    TestContent content;
    content.CopyFrom(GetProgramContent());
    ContentStore store(content.Build());
    FakePoster poster;
    // Every post fails from the start, so the element from OnAdded never reaches the page.
    poster.accept = false;
    ClientDiscoverer discoverer(ShippingDiscoveryDefaults(), store, poster);
    AttrList answer = Attributes("port=80&_dp_vers=1");
    Endpoint* endpoint = discoverer.CreateEndpoint(DeviceAddress(), 80, answer);
    endpoint->OnAdded();
    EXPECT_EQ(poster.attempts, 1);
    // Each later answer brings what the page lacks: the element that never reached it, then
    // its removal once the scheme leaves the list, until that, too, gets through.
    const struct {
        bool accept;
        const char* answer;
        uint32_t posted; // 0: the post failed
    } steps[] = {
        {true, "port=80&_dp_vers=1&descr=x", WMU_EP_ADDED},
        {false, "port=80&_dp_vers=1&scheme=ftp", 0},
        {true, "port=80&_dp_vers=1&scheme=ftp&descr=y", WMU_EP_REMOVED},
        {true, "port=80&_dp_vers=1&scheme=http", WMU_EP_ADDED},
    };
    // Trace: the first accepted update posts ADDED, since the page never got the element; the
    // failed ftp update leaves the page still holding it, so the next accepted ftp answer posts
    // REMOVED; http then adds it once more.
    for (const auto& step : steps) {
        poster.accept = step.accept;
        const std::size_t before = poster.messages.size();
        AttrList changed = Attributes(step.answer);
        endpoint->UpdateAttributes(changed);
        AttrListFree(changed);
        ASSERT_EQ(poster.messages.size(), before + (step.posted != 0 ? 1 : 0)) << step.answer;
        if (step.posted != 0) {
            EXPECT_EQ(poster.messages.back().Number(), step.posted) << step.answer;
        }
    }
    // One failed add and one attempt per step: 1 + 4 = 5.
    EXPECT_EQ(poster.attempts, 5);
    poster.accept = false;
    discoverer.OnEndpointExpired(endpoint); // posts in vain, destroys all the same
    // The failed post on expiry still counts as an attempt: 5 + 1 = 6.
    EXPECT_EQ(poster.attempts, 6);
}

} // namespace
} // namespace orvdsc::test
