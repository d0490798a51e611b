#include "WindowFixture.h"

#include "discovery/client/WindowMessages.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>

// The window over the loopback content: queries to 127.0.0.1:41176 every second, devices expire
// after 6 seconds of silence, endpoints inserted before the body's first child.
namespace orvdsc::test {
namespace {

constexpr int APPEAR_MS = 8000;

// Endpoint elements in body order, each as "address:port|description", as a JSON text.
constexpr char ENDPOINT_SUMMARY[] = R"JS(
JSON.stringify(Array.from(document.querySelectorAll('body > div[id^="ep_"]')).map(e => {
    const link = e.querySelector('a');
    const cell = e.querySelector('table.epattrs td');
    return (link ? link.textContent : '-') + '|' + (cell ? cell.textContent : '');
}))
)JS";

using DeviceFlow = WindowFixture;

TEST_F(DeviceFlow, StartPageIsServedWithItsSpinner) {
    WaitForStartPage();
    EXPECT_EQ(Evaluate(View(), R"JS(
        const intro = document.getElementById('intro_txt');
        const img = intro && intro.querySelector('img');
        JSON.stringify([intro !== null, img && img.getAttribute('src'),
                        img && img.complete && img.naturalWidth, document.readyState])
    )JS"),
              R"([true,"orvdsc:res,spinner",66,"complete"])");
    EXPECT_GE(app->Scheme()->Requests(), 2u);
    // The window carries string 2 as its title and icon 1.
    GtkWindow* window = app->Window()->Window();
    EXPECT_STREQ(gtk_window_get_title(window), "Embedded Webserver Discovery");
    GdkPixbuf* icon = gtk_window_get_icon(window);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
}

TEST_F(DeviceFlow, DevicesAppearChangeAndGoWhenSilent) {
    WaitForStartPage();
    {
        LoopbackDevices devices(
            {{"port=8080&descr=Lab%20printer", "127.0.0.2"}, {"port=80&scheme=http", "127.0.0.3"}});
        ASSERT_EQ(devices.Start(), 0);
        WaitForEndpointCount(2, APPEAR_MS);
        std::string summary = Evaluate(View(), ENDPOINT_SUMMARY).value_or("");
        EXPECT_NE(summary.find(R"("http://127.0.0.2:8080/|Lab printer")"), std::string::npos)
            << summary;
        EXPECT_NE(summary.find(R"("http://127.0.0.3/|")"), std::string::npos) << summary;
        // The intro element went with the first endpoint.
        EXPECT_EQ(Evaluate(View(), "String(document.getElementById('intro_txt'))"), "null");
        // Each element is a DIV holding the rendered fragment: heading link, table, rule.
        EXPECT_EQ(Evaluate(View(), R"JS(
            const e = document.querySelector('body > div[id^="ep_"]');
            JSON.stringify([e.tagName, !!e.querySelector('h2 a[href^="orvdsc:open,http://127.0.0."]'),
                            !!e.querySelector('table.epattrs'), !!e.querySelector('hr')])
        )JS"),
                  R"(["DIV",true,true,true])");
    }
    const std::string before = EndpointIds();
    {
        // The same two devices answer again; one with another description.
        LoopbackDevices devices(DeviceList{{"port=8080&descr=Lab%20printer%202", "127.0.0.2"},
                                           {"port=80&scheme=http", "127.0.0.3"}});
        ASSERT_EQ(devices.Start(), 0);
        const std::string changed =
            WaitForValue(View(),
                         "String(Array.from(document.querySelectorAll('table.epattrs td'))"
                         ".map(c => c.textContent).includes('Lab printer 2'))",
                         "true", APPEAR_MS);
        EXPECT_EQ(changed, "true");
        // Replaced in place: the same elements, the same ids, no new one.
        EXPECT_EQ(EndpointIds(), before);
    }
    // Both fall silent: after the expiry they are removed from the page.
    EXPECT_EQ(WaitForEndpointCount(0, 15000), "[]");
}

TEST_F(DeviceFlow, LinkOpensTheDefaultHandlerAndTheViewStays) {
    WaitForStartPage();
    LoopbackDevices devices(DeviceList{{"port=8080&descr=Camera", "127.0.0.5"}});
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(1, APPEAR_MS);
    const std::size_t before = defaultHandler->Received().size();
    // A user's click on the device's link, and two links that the page could hold: the prefix
    // in capitals and a URL with characters that must pass unchanged.
    Evaluate(View(), R"JS(
        document.querySelector('body > div[id^="ep_"] h2 a').click();
        const extra = document.createElement('a');
        extra.href = 'ORVDSC:OPEN,http://127.0.0.9:81/a%20b?x=1&y=%41';
        document.body.appendChild(extra);
        extra.click();
        'clicked'
    )JS");
    ASSERT_TRUE(RunUntil([&] { return defaultHandler->Received().size() >= before + 2; }, 10000));
    std::vector<std::string> received = defaultHandler->Received();
    received.erase(received.begin(), received.begin() + static_cast<long>(before));
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"http://127.0.0.5:8080/",
                                                  "http://127.0.0.9:81/a%20b?x=1&y=%41"}));
    EXPECT_STREQ(webkit_web_view_get_uri(View()), "orvdsc:root");
    EXPECT_EQ(WaitForEndpointCount(1, 1000).size() > 2, true);
}

TEST_F(DeviceFlow, HostileDeviceAttributesStayInert) {
    WaitForStartPage();
    LoopbackDevices devices(DeviceList{
        // Markup, script, event handlers and a quote break-out attempt in the description.
        {"port=8080&descr=" +
             std::string("%3Cscript%3Ewindow.pwned%3D1%3C%2Fscript%3E%22%27%3E%3Cimg%20src%3Dx"
                         "%20onerror%3D%22window.pwned%3D2%22%3E%3Cb%20onclick%3Dalert(1)%3Ex"),
         "127.0.0.6"},
        // An icon name that tries to leave its attribute; and one with a script scheme.
        {"port=8081&icon_loc=server&icon_file=x%22%20onerror%3D%22window.pwned%3D3", "127.0.0.6"},
        {"port=8082&icon_loc=server&icon_file=javascript:window.pwned%3D4", "127.0.0.6"},
        // A device whose own scheme is a script: it is never shown.
        {"port=8083&scheme=javascript", "127.0.0.6"},
    });
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(3, APPEAR_MS);
    // Time for anything that would run late (an image's error handler) to have run.
    RunFor(1000);
    EXPECT_EQ(Evaluate(View(), R"JS(
        const eps = Array.from(document.querySelectorAll('body > div[id^="ep_"]'));
        const all = eps.flatMap(e => [e, ...e.querySelectorAll('*')]);
        const handlers = all.filter(n => Array.from(n.attributes).some(a => /^on/i.test(a.name)));
        const links = eps.map(e => Array.from(e.querySelectorAll('a')).map(a => a.getAttribute('href')));
        const images = eps.flatMap(e => Array.from(e.querySelectorAll('img')).map(i => i.getAttribute('src')));
        JSON.stringify({count: eps.length, scripts: document.querySelectorAll('script').length,
                        handlers: handlers.length,
                        links: links.every(l => l.length === 1 && l[0].startsWith('orvdsc:open,http://127.0.0.6:808')),
                        images: images,
                        text: eps.some(e => e.textContent.includes('<script>window.pwned=1</script>'))})
    )JS"),
              R"({"count":3,"scripts":0,"handlers":0,"links":true,)"
              R"("images":["http://127.0.0.6:8082/javascript:window.pwned=4"],"text":true})");
    // Nothing ran in the page's own world either.
    auto mainWorld = [&](const char* script) {
        struct Result {
            bool done = false;
            std::string text;
        } result;
        webkit_web_view_evaluate_javascript(
            View(), script, -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* res, gpointer data) {
                auto* r = static_cast<Result*>(data);
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(source), res, nullptr);
                if (value != nullptr) {
                    char* text = jsc_value_to_string(value);
                    r->text = text;
                    g_free(text);
                    g_object_unref(value);
                }
                r->done = true;
            },
            &result);
        RunUntil([&] { return result.done; }, 5000);
        return result.text;
    };
    EXPECT_EQ(mainWorld("typeof window.pwned"), "undefined");
}

TEST_F(DeviceFlow, MessagesKeepTheirOrderAndIdsTieThemTogether) {
    WaitForStartPage();
    // Posted from another thread in one burst, as the worker posts them.
    std::thread worker([this] {
        for (int i = 0; i < 20; ++i) {
            WindowMessage added = WindowMessage::EndpointAdded("ep_t" + std::to_string(i),
                                                               "<p>" + std::to_string(i) + "</p>");
            static_cast<void>(app->Poster().Post(added));
        }
        for (int i = 0; i < 20; i += 2) {
            WindowMessage changed =
                WindowMessage::EndpointChanged("ep_t" + std::to_string(i), "<p>even</p>");
            static_cast<void>(app->Poster().Post(changed));
            WindowMessage removed = WindowMessage::EndpointRemoved("ep_t" + std::to_string(i + 1));
            static_cast<void>(app->Poster().Post(removed));
        }
    });
    worker.join();
    WaitForEndpointCount(10, 5000);
    EXPECT_EQ(Evaluate(View(), R"JS(
        JSON.stringify(Array.from(document.querySelectorAll('body > div[id^="ep_"]'))
            .map(e => e.id + '=' + e.textContent))
    )JS"),
              R"(["ep_t18=even","ep_t16=even","ep_t14=even","ep_t12=even","ep_t10=even",)"
              R"("ep_t8=even","ep_t6=even","ep_t4=even","ep_t2=even","ep_t0=even"])");
}

} // namespace
} // namespace orvdsc::test
