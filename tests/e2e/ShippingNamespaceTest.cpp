#include "WindowFixture.h"

#include <sched.h>
#include <webkit2/webkit2.h>

// The window over the shipping content and its shipping discovery defaults (multicast to
// 238.17.40.9:1176 on the default interface), run inside a private network namespace that this
// test makes, where the default interface is the namespace's own loopback. Nothing leaves the
// namespace. Skipped where namespaces may not be made.
namespace orvdsc::test {
namespace {

class ShippingInNamespace : public WindowFixture {
  protected:
    static void SetUpTestSuite() {
        // Before the window opens: the web engine's processes inherit the namespace.
        isolated = unshare(CLONE_NEWNET) == 0 &&
                   Shell("ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1") == 0;
    }
    void SetUp() override {
        if (!isolated) {
            GTEST_SKIP() << "network namespaces are not permitted here; the shipping defaults "
                            "are not run outside one";
        }
        WindowFixture::SetUp();
    }
    static bool isolated;
};

bool ShippingInNamespace::isolated = false;

TEST_F(ShippingInNamespace, DevicesAnsweringTheShippingQueryAreShown) {
    WaitForStartPage();
    LoopbackDevices devices(DeviceList{{"port=8080&descr=Namespace%20printer", "127.0.0.2"},
                                       {"port=443&scheme=https", "127.0.0.3"}},
                            1176, {"mcast:238.17.40.9"}, 1175);
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(2, 10000);
    EXPECT_EQ(Evaluate(View(), R"JS(
        JSON.stringify(Array.from(document.querySelectorAll('body > div[id^="ep_"] h2 a'))
            .map(a => a.textContent).sort())
    )JS"),
              R"(["http://127.0.0.2:8080/","https://127.0.0.3/"])");
    // For people to look at: the page as painted once the changes have been drawn.
    RunFor(800);
    Screenshot(std::string(ORVDSC_E2E_ARTIFACTS) + "/shipping-namespace.png");
}

} // namespace
} // namespace orvdsc::test
