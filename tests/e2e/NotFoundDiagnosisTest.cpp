#include "WindowFixture.h"

#include "discovery/client/ContentStore.h"

#include <sched.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

// The diagnosis below the not-found page, in the real window over the shipping discovery
// defaults (multicast on every interface that is up and can multicast) with a not-found wait of
// 3 seconds, inside a private network namespace that this test makes: its loopback, and a veth
// pair whose window side carries a name with markup in it. No system bus
// is reachable, so the DNS-SD source has no daemon. Nothing leaves the namespace. Skipped where
// namespaces may not be made.
namespace orvdsc::test {
namespace {

// An interface name that is markup if it is ever spliced into the page.
constexpr char HOSTILE_INTERFACE[] = "<b>lan&";
constexpr char NOTHING_HEARD[] = "nothing was heard at all: a firewall may drop UDP port 1175";
constexpr char WRONG_VERSION[] = "answers were rejected: device speaks another version";

// The rows of the block's table, each as its cells' text: an array, and as a JSON text.
constexpr char ROW_CELLS[] = "Array.from(document.querySelectorAll('#orvdsc-diagnosis tr'))"
                             ".map(r => Array.from(r.cells).map(c => c.textContent))";
const std::string ROWS = std::string("JSON.stringify(") + ROW_CELLS + ")";

// The items of one of the block's lists, as a JSON text.
std::string Items(const char* listClass) {
    return std::string("JSON.stringify(Array.from(document.querySelectorAll('#orvdsc-diagnosis "
                       "ul.") +
           listClass + " li')).map(li => li.textContent))";
}

// `text` as a JSON string literal, for a script.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

class NotFoundDiagnosis : public WindowFixture {
  protected:
    static void SetUpTestSuite() {
        // Before the window opens: the web engine's processes inherit the namespace, and the
        // bus library reads the address once.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvdsc-test-bus", 1);
        isolated = unshare(CLONE_NEWNET) == 0 &&
                   Shell("ip link set lo up && ip route add 224.0.0.0/4 dev lo src 127.0.0.1") == 0;
        hostileInterface =
            isolated && Shell(std::string("ip link add '") + HOSTILE_INTERFACE +
                              "' type veth peer name peer0 && ip addr add 10.9.8.7/24 dev '" +
                              HOSTILE_INTERFACE + "' && ip link set peer0 up && ip link set '" +
                              HOSTILE_INTERFACE + "' up") == 0;
    }
    void SetUp() override {
        if (!isolated) {
            GTEST_SKIP() << "network namespaces are not permitted here; the shipping defaults "
                            "are not run outside one";
        }
        WindowFixture::SetUp();
    }

    // Waits for the not-found page with its block, then a little longer: the block must come
    // exactly once.
    void WaitForDiagnosis() {
        ASSERT_TRUE(RunUntil(
            [this] {
                const char* uri = webkit_web_view_get_uri(View());
                return uri != nullptr && std::strcmp(uri, "orvdsc:res,notfound") == 0 &&
                       !webkit_web_view_is_loading(View());
            },
            10000));
        ASSERT_EQ(WaitForValue(View(),
                               "String(document.querySelectorAll('#orvdsc-diagnosis').length)", "1",
                               5000),
                  "1");
        RunFor(500);
        EXPECT_EQ(Evaluate(View(), "String(document.querySelectorAll('#orvdsc-diagnosis').length)"),
                  "1");
    }

    static bool isolated;
    static bool hostileInterface;
};

bool NotFoundDiagnosis::isolated = false;
bool NotFoundDiagnosis::hostileInterface = false;

TEST_F(NotFoundDiagnosis, SilenceShowsThePageIntactWithEveryInterfaceAndTheFirewallHint) {
    WaitForStartPage();
    WaitForDiagnosis();

    // The page as served, and the block as the body's last element behind it.
    uint32_t size = 0;
    const unsigned char* served = app->Content().FindResourceData("CONTENT", "LIB.NOTFOUND", size);
    ASSERT_NE(served, nullptr);
    const std::string servedText(reinterpret_cast<const char*>(served), size);
    EXPECT_EQ(Evaluate(View(), "(() => { const body = document.body.cloneNode(true);"
                               "body.querySelector('#orvdsc-diagnosis').remove();"
                               "const page = new DOMParser().parseFromString(" +
                                   JsonString(servedText) +
                                   ", 'text/html').body;"
                                   "return String(body.innerHTML === page.innerHTML); })()"),
              "true");
    EXPECT_EQ(Evaluate(View(), "document.body.lastElementChild.id + ' ' + "
                               "document.body.lastElementChild.className"),
              "orvdsc-diagnosis orvdsc-diagnosis");

    const std::string rows = Evaluate(View(), ROWS).value_or("");
    EXPECT_NE(rows.find(R"(["Interface","Address","Queries sent","Datagrams heard","Accepted",)"
                        R"("Rejected"])"),
              std::string::npos)
        << rows;
    // Every interface is listed, loopback too; queries went out and nothing came back.
    EXPECT_NE(rows.find(R"x(["lo (not queried)","127.0.0.1","0","0","0","none"])x"),
              std::string::npos)
        << rows;
    EXPECT_EQ(Evaluate(View(), std::string("(() => { const rows = ") + ROW_CELLS +
                                   ".slice(1); const asked = rows.filter(r => r[2] !== '0');"
                                   "return String(asked.length > 0 && asked.every("
                                   "r => r[3] === '0' && r[5] === 'none')); })()"),
              "true")
        << rows;
    if (hostileInterface) {
        // The name is shown as the text it is; no element of it reached the page.
        EXPECT_NE(rows.find(R"(["<b>lan&","10.9.8.7",")"), std::string::npos) << rows;
        EXPECT_EQ(
            Evaluate(View(), "String(document.querySelectorAll('#orvdsc-diagnosis b').length)"),
            "0");
    }
    EXPECT_EQ(Evaluate(View(), Items("orvdsc-hints")), std::string("[\"") + NOTHING_HEARD + "\"]");
    const std::string sources = Evaluate(View(), Items("orvdsc-sources")).value_or("");
    EXPECT_NE(sources.find("\"DNS-SD: "), std::string::npos) << sources;
    EXPECT_NE(sources.find("\"SSDP: "), std::string::npos) << sources;

    // For people to look at: the page as painted once the block has been drawn.
    RunFor(800);
    Screenshot(std::string(ORVDSC_E2E_ARTIFACTS) + "/not-found-diagnosis.png");
}

TEST_F(NotFoundDiagnosis, AnswersOfAnotherVersionAreNamedAndRetryFindsTheDeviceAgain) {
    WaitForStartPage();
    {
        LoopbackDevices old(DeviceList{{"port=8080&_dp_vers=2&descr=Old", "127.0.0.2"}}, 1176,
                            {"mcast:238.17.40.9"}, 1175);
        ASSERT_EQ(old.Start(), 0);
        WaitForDiagnosis();
    }
    const std::string rows = Evaluate(View(), ROWS).value_or("");
    EXPECT_NE(rows.find(" wrong version\"]"), std::string::npos) << rows;
    EXPECT_EQ(Evaluate(View(), Items("orvdsc-hints")), std::string("[\"") + WRONG_VERSION + "\"]");

    // Retry: the start page without the block, and a device that now answers in it.
    LoopbackDevices current(DeviceList{{"port=8080&descr=Current", "127.0.0.3"}}, 1176,
                            {"mcast:238.17.40.9"}, 1175);
    ASSERT_EQ(current.Start(), 0);
    Evaluate(View(), "document.querySelector('a[href=\"orvdsc:root\"]').click(); 'clicked'");
    WaitForEndpointCount(1, 10000);
    EXPECT_EQ(
        Evaluate(View(), "document.querySelector('body > div[id^=\"ep_\"] h2 a').textContent"),
        "http://127.0.0.3:8080/");
    EXPECT_EQ(Evaluate(View(), "String(document.querySelectorAll('#orvdsc-diagnosis').length)"),
              "0");
}

} // namespace
} // namespace orvdsc::test
