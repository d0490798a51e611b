#include "WindowFixture.h"
#include "text/Ascii.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

// Devices that try to plant markup or open addresses through their answers, in the real window
// over the loopback content (scheme list "http", "https"; queries every second). Whatever a
// device sends, the page holds only the template's own elements, nothing is handed to the
// default handler without the user, and a user's activation of a device's link opens at most
// the device's own http(s)://address:port/.
namespace orvdsc::test {
namespace {

constexpr int APPEAR_MS = 8000;
constexpr int OPEN_MS = 10000;

// One device of a table: the fields it answers with besides "port" and "descr", the text it
// puts in front of the phase marker in "descr", and whether the page shows it.
struct HostileAnswer {
    const char* fields;
    const char* descr;
    bool shown;
};

const HostileAnswer HOSTILE[] = {
    // A scheme that closes the link and plants a frame whose load would open an address.
    {"scheme=http\"></a><iframe src=\"orvdsc:open,http://x.invalid/\"></iframe><b x=\"", "", false},
    // A scheme that plants a link to a local file, and one that plants a script link.
    {"scheme=http\"></a><a href=\"orvdsc:open,file:///etc/passwd\">passwd</a><b x=\"", "", false},
    {"scheme=http'><a href='orvdsc:open,javascript:alert(1)'>x</a><b x='", "", false},
    // Schemes that are no markup but not listed either.
    {"scheme=javascript", "", false},
    {"scheme=file", "", false},
    {"scheme=HTTP", "", false},
    {"scheme=http x", "", false},
    // Listed schemes with markup in the description and in the icon's parts.
    {"scheme=https", "<iframe src=\"orvdsc:open,http://x.invalid/\"></iframe><b>bold</b>", true},
    {"scheme=http&icon_loc=server&icon_file=x\"><iframe src=\"orvdsc:open,http://x.invalid/\">"
     "</iframe><b x=\"",
     "", true},
    {"scheme=http&icon_loc=server&icon_file=<iframe src=orvdsc:open,http://x.invalid/>", "", true},
    {"scheme=http&icon_loc=url&icon_file=x&icon_name=a\"><b x=\"", "", true},
};

// Percent-encodes everything but letters and digits, for a value in an answer's fields.
std::string Encoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (ascii::IsAlnum(static_cast<char>(c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += ascii::UpperHexDigit(c >> 4);
            out += ascii::UpperHexDigit(c & 15);
        }
    }
    return out;
}

// "name=value&..." with each value encoded.
std::string EncodedFields(const std::string& fields) {
    std::string out;
    std::size_t start = 0;
    while (start <= fields.size()) {
        std::size_t end = fields.find('&', start);
        if (end == std::string::npos) {
            end = fields.size();
        }
        const std::string pair = fields.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!out.empty()) {
            out += '&';
        }
        out += pair.substr(0, equals + 1) + Encoded(pair.substr(equals + 1));
        start = end + 1;
    }
    return out;
}

// Each device of a table answers from its own address and port.
std::string Address(std::size_t i) {
    return "127.0.0." + std::to_string(20 + i);
}
std::string Key(std::size_t i) {
    return Address(i) + ":" + std::to_string(8100 + i);
}
std::string Port(std::size_t i) {
    return std::to_string(8100 + i);
}

// What the page may hold: only the template's elements and attributes inside the endpoint
// elements (and the icons' text alternative that the page operations add), no frame, script or
// form anywhere, and one link per endpoint, to a device URL.
constexpr char PAGE_CHECK[] = R"JS(
const tags = new Set(['TABLE', 'TBODY', 'TR', 'TD', 'TH', 'H2', 'A', 'IMG', 'HR']);
const attrs = new Set(['border', 'width', 'class', 'align', 'valign', 'href', 'src']);
const eps = Array.from(document.querySelectorAll('body > div[id^="ep_"]'));
const foreign = [];
for (const e of eps) {
    for (const n of e.querySelectorAll('*')) {
        if (!tags.has(n.tagName)) foreign.push(n.tagName);
        for (const a of n.attributes)
            if (!attrs.has(a.name) &&
                !(n.tagName === 'IMG' && a.name === 'alt' && a.value === 'Device icon'))
                foreign.push(n.tagName + '@' + a.name);
    }
}
const active = document.querySelectorAll('iframe, frame, object, embed, script, meta, form, base');
const links = eps.map(e => Array.from(e.querySelectorAll('a')).map(a => a.getAttribute('href')))
    .filter(l => l.length !== 1 || !/^orvdsc:open,https?:\/\/127\.0\.0\.\d+:\d+\/$/.test(l[0]));
JSON.stringify({foreign: foreign, active: active.length, links: links})
)JS";
const std::string PAGE_CLEAN = R"({"foreign":[],"active":0,"links":[]})";

class HostileAnswers : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        WaitForStartPage();
        ASSERT_TRUE(RunUntil(
            [this] { return gtk_widget_get_mapped(GTK_WIDGET(app->Window()->Window())); }, 5000));
        xid = XWindowOf(app->Window()->Window());
        ASSERT_NE(xid, 0u);
        baseline = defaultHandler->Received().size();
    }

    // Replaces the devices that answer: device i of HOSTILE with its hostile fields, or with
    // harmless ones ("scheme=http"); every description ends with `marker`.
    void Serve(bool hostile, const std::string& marker) {
        devices.reset();
        DeviceList list;
        for (std::size_t i = 0; i < std::size(HOSTILE); ++i) {
            const std::string fields = hostile ? HOSTILE[i].fields : "scheme=http";
            const std::string descr = (hostile ? HOSTILE[i].descr : "") + std::string(" ") + marker;
            list.emplace_back("port=" + Port(i) + "&" + EncodedFields(fields) +
                                  "&descr=" + Encoded(descr),
                              Address(i));
        }
        devices = std::make_unique<LoopbackDevices>(list);
        ASSERT_EQ(devices->Start(), 0);
    }

    // The devices of the table that the page shows now, as "1,0,..." in table order.
    std::string Shown() {
        std::string keys = "[";
        for (std::size_t i = 0; i < std::size(HOSTILE); ++i) {
            keys += (i > 0 ? ",'" : "'") + Key(i) + "/'";
        }
        keys += "]";
        return Evaluate(View(), "const texts = Array.from(document.querySelectorAll("
                                "'body > div[id^=\"ep_\"]')).map(e => e.textContent);" +
                                    keys +
                                    ".map(k => texts.some(t => t.includes(k)) ? 1 : 0)"
                                    ".join()")
            .value_or("<no answer>");
    }
    static std::string AllShown() {
        std::string shown = "1";
        for (std::size_t i = 1; i < std::size(HOSTILE); ++i) {
            shown += ",1";
        }
        return shown;
    }
    static std::string ExpectedShown() {
        std::string shown;
        for (std::size_t i = 0; i < std::size(HOSTILE); ++i) {
            shown += std::string(i > 0 ? "," : "") + (HOSTILE[i].shown ? "1" : "0");
        }
        return shown;
    }

    // Waits until no endpoint element carries `marker` any more: every device's later answer
    // has been applied to the page (re-rendered or removed).
    bool WaitUntilGone(const std::string& marker) {
        return WaitForValue(View(),
                            "String(Array.from(document.querySelectorAll('body > "
                            "div[id^=\"ep_\"]')).some(e => e.textContent.includes('" +
                                marker + "')))",
                            "false", APPEAR_MS) == "false";
    }

    std::vector<std::string> Opened() const {
        std::vector<std::string> received = defaultHandler->Received();
        received.erase(received.begin(), received.begin() + static_cast<long>(baseline));
        return received;
    }

    // Focuses the first link of the element that shows device `i` and presses Enter, as a
    // user does; false when the page has no link for it.
    bool PressEnterOnFirstLink(std::size_t i) {
        gtk_widget_grab_focus(GTK_WIDGET(View()));
        const std::string focused = Evaluate(View(), R"JS(
            const e = Array.from(document.querySelectorAll('body > div[id^="ep_"]'))
                .find(e => e.textContent.includes(')JS" + Key(i) +
                                                         R"JS(/'));
            const a = e && e.querySelector('a');
            if (a) a.focus();
            a ? String(document.activeElement === a) : 'none'
        )JS")
                                        .value_or("<no answer>");
        if (focused == "none") {
            return false;
        }
        EXPECT_EQ(focused, "true") << Key(i);
        EXPECT_EQ(Shell("xdotool mousemove --window " + std::to_string(xid) +
                        " 5 5 key Return >/dev/null 2>&1"),
                  0);
        return true;
    }

    // Activates the first link of every device by keyboard; each one that has a link must open
    // exactly the device's own URL, and nothing else may be opened.
    void ActivateEveryLink() {
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < std::size(HOSTILE); ++i) {
            const std::size_t before = Opened().size();
            if (!PressEnterOnFirstLink(i)) {
                continue;
            }
            const std::string scheme =
                std::string(HOSTILE[i].fields).rfind("scheme=https", 0) == 0 ? "https" : "http";
            expected.push_back(scheme + "://" + Key(i) + "/");
            EXPECT_TRUE(RunUntil([&] { return Opened().size() > before; }, OPEN_MS)) << Key(i);
        }
        // Time for a late launch that must not happen.
        RunFor(500);
        EXPECT_EQ(Opened(), expected);
        EXPECT_STREQ(webkit_web_view_get_uri(View()), "orvdsc:root");
    }

    std::unique_ptr<LoopbackDevices> devices;
    unsigned long xid = 0;
    std::size_t baseline = 0;
};

TEST_F(HostileAnswers, ChangedAnswersPlantNothingAndOpenNothing) {
    ASSERT_NO_FATAL_FAILURE(Serve(false, "phase-one"));
    WaitForEndpointCount(static_cast<int>(std::size(HOSTILE)), APPEAR_MS);
    ASSERT_EQ(Shown(), AllShown());

    ASSERT_NO_FATAL_FAILURE(Serve(true, "phase-two"));
    ASSERT_TRUE(WaitUntilGone("phase-one"));
    // Time for anything the change could set off (a frame's load, an image's error) to happen.
    RunFor(1000);
    EXPECT_EQ(Opened(), std::vector<std::string>{}) << "opened without a click";
    EXPECT_EQ(Evaluate(View(), PAGE_CHECK), PAGE_CLEAN);
    EXPECT_EQ(Shown(), ExpectedShown());
    ActivateEveryLink();

    // Harmless again: every device is back in the page, and its link works.
    const std::size_t before = Opened().size();
    baseline += before;
    ASSERT_NO_FATAL_FAILURE(Serve(false, "phase-three"));
    WaitForEndpointCount(static_cast<int>(std::size(HOSTILE)), APPEAR_MS);
    ASSERT_TRUE(WaitUntilGone("phase-two"));
    EXPECT_EQ(Evaluate(View(), PAGE_CHECK), PAGE_CLEAN);
    ASSERT_TRUE(PressEnterOnFirstLink(0));
    EXPECT_TRUE(RunUntil([&] { return !Opened().empty(); }, OPEN_MS));
    EXPECT_EQ(Opened(), std::vector<std::string>{"http://" + Key(0) + "/"});
}

TEST_F(HostileAnswers, FirstAnswersPlantNothingAndOpenNothing) {
    ASSERT_NO_FATAL_FAILURE(Serve(true, "phase-two"));
    int shown = 0;
    for (const HostileAnswer& answer : HOSTILE) {
        shown += answer.shown ? 1 : 0;
    }
    WaitForEndpointCount(shown, APPEAR_MS);
    // Time for the hidden devices' answers and anything they could set off.
    RunFor(1500);
    EXPECT_EQ(Opened(), std::vector<std::string>{}) << "opened without a click";
    EXPECT_EQ(Evaluate(View(), PAGE_CHECK), PAGE_CLEAN);
    EXPECT_EQ(Shown(), ExpectedShown());
    ActivateEveryLink();
}

TEST_F(HostileAnswers, OnlyAUsersLinkActivationInThePageOpensAListedScheme) {
    // Navigations that the page's content could set off, each to its own address. None is a
    // user's activation of a link in the page itself with a listed scheme, so none opens.
    const char* const attempts[] = {
        "const f = document.createElement('iframe'); f.src = 'orvdsc:open,http://127.0.0.9:1/';"
        "document.body.appendChild(f);",
        "const m = document.createElement('meta'); m.httpEquiv = 'refresh';"
        "m.content = '0;url=orvdsc:open,http://127.0.0.9:2/'; document.head.appendChild(m);",
        "location.href = 'orvdsc:open,http://127.0.0.9:3/';",
        "const f = document.createElement('form'); f.action = 'orvdsc:open,http://127.0.0.9:4/';"
        "document.body.appendChild(f); f.submit();",
        "const a = document.createElement('a'); a.target = '_blank';"
        "a.href = 'orvdsc:open,http://127.0.0.9:5/'; document.body.appendChild(a); a.click();",
        "window.open('orvdsc:open,http://127.0.0.9:6/');",
        // Links in the page, clicked, whose targets are not listed.
        "const a = document.createElement('a'); a.href = 'orvdsc:open,file:///etc/passwd';"
        "document.body.appendChild(a); a.click();",
        "const a = document.createElement('a'); a.href = 'orvdsc:open,javascript:alert(1)';"
        "document.body.appendChild(a); a.click();",
        "const a = document.createElement('a'); a.href = 'orvdsc:open,HTTP://127.0.0.9:7/';"
        "document.body.appendChild(a); a.click();",
    };
    for (const char* attempt : attempts) {
        Evaluate(View(), std::string(attempt) + " 'done'");
    }
    RunFor(1000);
    EXPECT_EQ(Opened(), std::vector<std::string>{});
    EXPECT_STREQ(webkit_web_view_get_uri(View()), "orvdsc:root");

    // The user's own activation of a listed link goes through, and alone.
    gtk_widget_grab_focus(GTK_WIDGET(View()));
    Evaluate(View(), "const a = document.createElement('a'); a.id = 'mine';"
                     "a.href = 'orvdsc:open,https://127.0.0.9:9/'; a.textContent = 'mine';"
                     "document.body.insertBefore(a, document.body.firstChild); a.focus(); 'ok'");
    ASSERT_EQ(Shell("xdotool mousemove --window " + std::to_string(xid) +
                    " 5 5 key Return >/dev/null 2>&1"),
              0);
    EXPECT_TRUE(RunUntil([&] { return !Opened().empty(); }, OPEN_MS));
    RunFor(500);
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://127.0.0.9:9/"});
}

} // namespace
} // namespace orvdsc::test
