#include "WindowFixture.h"

#include "discovery/client/PageOperations.h"
#include "discovery/client/WindowMessages.h"

#include <algorithm>
#include <deque>
#include <map>
#include <thread>
#include <vector>

// Built three times, over contents that differ only in the insertion anchor: absent (new
// endpoints before the body's first child), "END" (after its last child) and the id of an
// element of the start page (directly behind that element). Devices P, Q and R turn up one
// after another; the page must then hold them in the order that the anchor rule gives.
namespace orvdsc::test {
namespace {

constexpr char BODY_ORDER[] = R"JS(
JSON.stringify(Array.from(document.body.children).map(e => {
    if (e.tagName !== 'DIV' || !e.id.startsWith('ep_')) return e.id;
    const link = e.querySelector('a');
    return link ? link.textContent.replace(/^.*:(\d+)\/$/, '$1') : '?';
}))
)JS";

using AnchorOrder = WindowFixture;

TEST_F(AnchorOrder, EndpointsStandInTheAnchorsOrder) {
    WaitForStartPage();
    const DeviceList all{{"port=8001&descr=P", "127.0.0.2"},
                         {"port=8002&descr=Q", "127.0.0.2"},
                         {"port=8003&descr=R", "127.0.0.2"}};
    for (std::size_t shown = 1; shown <= all.size(); ++shown) {
        // The devices seen so far answer again unchanged, so only the newest is added.
        LoopbackDevices devices(DeviceList(all.begin(), all.begin() + static_cast<long>(shown)));
        ASSERT_EQ(devices.Start(), 0);
        WaitForEndpointCount(static_cast<int>(shown), 8000);
    }
    EXPECT_EQ(Evaluate(View(), BODY_ORDER), ORVDSC_E2E_EXPECTED_ORDER);
}

// A burst of additions, changes and removals, posted at once by a worker thread so that the
// window applies them in a few batched script calls, must leave the page exactly as the changes
// made one by one would: the right elements, in the anchor's order, with their latest HTML;
// changes to an element added earlier in the same burst and removals of such an element
// included.
TEST_F(AnchorOrder, ABurstOfChangesEndsAsTheChangesOneByOne) {
    WaitForStartPage();
    const InsertPlace place = ClassifyInsertAnchor(app->Logic()->Settings().insertAnchor);
    const bool newestFirst = place != InsertPlace::BodyEnd;

    std::vector<WindowMessage> burst;
    std::deque<std::string> order; // the endpoint ids as the page must end, in body order
    std::map<std::string, std::string> text;
    auto add = [&](int n) {
        const std::string id = "ep_burst_" + std::to_string(n);
        burst.push_back(
            WindowMessage::EndpointAdded(id, "<p class=\"t\">" + std::to_string(n) + "</p>"));
        newestFirst ? order.push_front(id) : order.push_back(id);
        text[id] = std::to_string(n);
    };
    auto change = [&](int n) {
        const std::string id = "ep_burst_" + std::to_string(n);
        burst.push_back(
            WindowMessage::EndpointChanged(id, "<p class=\"t\">" + std::to_string(n) + "b</p>"));
        if (text.count(id) != 0) {
            text[id] = std::to_string(n) + "b";
        }
    };
    auto remove = [&](int n) {
        const std::string id = "ep_burst_" + std::to_string(n);
        burst.push_back(WindowMessage::EndpointRemoved(id));
        order.erase(std::find(order.begin(), order.end(), id));
        text.erase(id);
    };
    for (int n = 0; n < 20; ++n) {
        add(n);
    }
    change(5);
    remove(3);
    remove(0);
    for (int n = 20; n < 25; ++n) {
        add(n);
    }
    remove(20);
    change(22);
    change(22);
    remove(19);
    add(25);
    change(0); // an element that is gone: nothing happens

    const unsigned callsBefore = app->Page()->CallsSent();
    std::thread worker([&] {
        for (WindowMessage& message : burst) {
            static_cast<void>(app->Poster().Post(message));
        }
    });
    worker.join();
    const std::string expectedIds = [&] {
        std::string ids = "[";
        for (const std::string& id : order) {
            ids += (ids.size() > 1 ? ",\"" : "\"") + id + "\"";
        }
        return ids + "]";
    }();
    EXPECT_EQ(WaitForEndpointCount(static_cast<int>(order.size()), 8000), expectedIds);
    ASSERT_TRUE(RunUntil(
        [&] { return app->Page()->QueuedChanges() == 0 && app->Page()->CallsInFlight() == 0; },
        5000));
    // Far fewer script calls than changes: the burst went in batches.
    EXPECT_LE(app->Page()->CallsSent() - callsBefore, 3u);

    std::string expectedText = "{";
    for (const auto& [id, value] : text) {
        expectedText += (expectedText.size() > 1 ? ",\"" : "\"") + id + "\":\"" + value + "\"";
    }
    expectedText += "}";
    EXPECT_EQ(Evaluate(View(), R"JS(
        const texts = {};
        for (const e of Array.from(document.querySelectorAll('body > div[id^="ep_"]')).sort(
                 (a, b) => a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
            texts[e.id] = e.textContent;
        JSON.stringify(texts)
    )JS"),
              expectedText);
    EXPECT_EQ(Evaluate(View(), "String(document.getElementById('intro_txt'))"), "null");
    if (place == InsertPlace::AfterElement) {
        EXPECT_EQ(Evaluate(View(), "document.getElementById('ep_list_head').nextElementSibling.id"),
                  order.front());
    }
}

} // namespace
} // namespace orvdsc::test
