#include "WindowFixture.h"

// Built three times, over contents that differ only in the insertion anchor: absent (new
// endpoints before the body's first child), "END" (after its last child) and the id of an
// element of the start page (directly behind that element). Devices P, Q and R turn up one
// after another; the page must then hold them in the order that the anchor rule gives.
namespace orvdsc::e2e {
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

} // namespace
} // namespace orvdsc::e2e
