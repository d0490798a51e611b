#include "WindowFixture.h"
#include "sources/AvahiPublisher.h"
#include "sources/NamespaceRig.h"

#include "discovery/sources/glib/GlibHandles.h"

#include <glib.h>
#include <libgupnp/gupnp.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

// The window over the shipping content with DNS-SD services of a real Avahi daemon, inside the
// private network and mount namespaces of the sources' rig (a veth link, a private system bus, a
// daemon of the test's own). The test re-runs itself inside them; nothing leaves them. Skipped
// where namespaces may not be made or the daemons are not installed.
namespace orvdsc::test {
namespace {

using test::AvahiDaemon;
using test::AvahiPublisher;
using test::InsidePrivateNamespace;
using test::NamespaceRun;
using test::PrivateSystemBus;
using test::RunInPrivateNamespace;
using test::TempFolder;

// The rows of the page: every endpoint element's link text, sorted, as JSON.
constexpr const char* ROW_URLS = R"JS(
    JSON.stringify(Array.from(document.querySelectorAll(
        'body > div[id^="ep_"] h2 a, body > div[id^="sv_"] h2 a')).map(a => a.textContent).sort())
)JS";

// Who shows http://10.77.0.1:8080/: the element id's prefix and the description.
constexpr const char* OWNER_OF_8080 = R"JS(
    (() => {
        const rows = Array.from(document.querySelectorAll(
            'body > div[id^="ep_"], body > div[id^="sv_"]')).filter(
                d => d.querySelector('h2 a').textContent === 'http://10.77.0.1:8080/');
        if (rows.length !== 1) return 'rows: ' + rows.length;
        return rows[0].id.substring(0, 3) + ':' + rows[0].querySelector('table.epattrs td').textContent;
    })()
)JS";

class SourcesInWindow : public WindowFixture {
  protected:
    void SetUp() override {
        if (!InsidePrivateNamespace()) {
            return; // the outer run only starts the inner one
        }
        // The bus and the daemon before the window: its discovery starts with the start page.
        bus = std::make_unique<PrivateSystemBus>();
        ASSERT_TRUE(bus->Ready()) << "the private system bus did not start";
        avahi = std::make_unique<AvahiDaemon>();
        avahi->Start();
        WindowFixture::SetUp();
    }
    void TearDown() override {
        if (!InsidePrivateNamespace()) {
            return;
        }
        WindowFixture::TearDown();
        avahi.reset();
        bus.reset();
    }
    std::string Rows() { return Evaluate(View(), ROW_URLS).value_or("?"); }
    bool WaitForRows(const std::string& expected) {
        return RunUntil([&] { return Rows() == expected; }, 20000);
    }

    std::unique_ptr<PrivateSystemBus> bus;
    std::unique_ptr<AvahiDaemon> avahi;
};

TEST_F(SourcesInWindow, DnsSdServicesAreRowsOfTheirPagesAndGoWithTheirServices) {
    if (!InsidePrivateNamespace()) {
        NamespaceRun run = RunInPrivateNamespace(
            "SourcesInWindow.DnsSdServicesAreRowsOfTheirPagesAndGoWithTheirServices");
        if (run.skipReason) {
            GTEST_SKIP() << *run.skipReason;
        }
        EXPECT_EQ(run.exitStatus, 0);
        return;
    }
    WaitForStartPage();
    AvahiPublisher publisher(g_main_context_default());
    ASSERT_TRUE(RunUntil([&] { return publisher.Running(); }, 10000));
    // Two services of one page are one row; a path is part of the URL; hostile names, paths and
    // TXT values stay text.
    ASSERT_TRUE(publisher.Publish("Plain", "_http._tcp", 8080, {}));
    ASSERT_TRUE(publisher.Publish("Twin of plain", "_http._tcp", 8080, {"txtvers=1"}));
    ASSERT_TRUE(publisher.Publish("Admin panel", "_http._tcp", 80, {"path=/admin/"}));
    ASSERT_TRUE(publisher.Publish("<img src=x onerror=alert(1)><b id=planted>x</b>", "_http._tcp",
                                  8081,
                                  {"path=/a\"><b id=planted2>", "descr=<b id=planted3>",
                                   "icon_loc=server", "icon_file=x.gif"}));
    const std::string all = R"(["http://10.77.0.1/admin/","http://10.77.0.1:8080/",)"
                            R"("http://10.77.0.1:8081/a%22%3E%3Cb%20id=planted2%3E"])";
    EXPECT_TRUE(WaitForRows(all)) << Rows();
    EXPECT_EQ(Evaluate(View(), "document.querySelectorAll('img[src=x], [id^=planted]').length"),
              "0");
    EXPECT_EQ(Evaluate(View(), "String(document.body.textContent.includes("
                               "'<img src=x onerror=alert(1)><b id=planted>x</b>'))"),
              "true");

    // Removal of a service removes its row; the row of two services stays while one is left.
    publisher.Withdraw("Admin panel", "_http._tcp");
    publisher.Withdraw("Plain", "_http._tcp");
    const std::string two = R"(["http://10.77.0.1:8080/",)"
                            R"("http://10.77.0.1:8081/a%22%3E%3Cb%20id=planted2%3E"])";
    EXPECT_TRUE(WaitForRows(two)) << Rows();
    // The row of 8080 stays throughout; its owner changes once the removal of "Plain" is seen,
    // which may come after that of "Admin panel".
    EXPECT_EQ(WaitForValue(View(), OWNER_OF_8080, "sv_:Twin of plain", 20000), "sv_:Twin of plain");

    // Our own protocol's device answers for that page: still one row, and now it is ours.
    LoopbackDevices ours(DeviceList{{"port=8080&descr=Answer%20of%20ours", test::DEVICE_ADDRESS}},
                         1176, {"mcast:238.17.40.9"}, 1175);
    ASSERT_EQ(ours.Start(), 0);
    EXPECT_EQ(WaitForValue(View(), OWNER_OF_8080, "ep_:Answer of ours", 20000),
              "ep_:Answer of ours");
    EXPECT_EQ(Rows(), two);
    publisher.Withdraw("Twin of plain", "_http._tcp");
    publisher.Withdraw("<img src=x onerror=alert(1)><b id=planted>x</b>", "_http._tcp");
    EXPECT_TRUE(WaitForRows(R"(["http://10.77.0.1:8080/"])")) << Rows();
    EXPECT_EQ(Evaluate(View(), OWNER_OF_8080), "ep_:Answer of ours");
}

std::string Description(const std::string& udn, const std::string& device) {
    return "<?xml version=\"1.0\"?>\n"
           "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
           "  <specVersion><major>1</major><minor>0</minor></specVersion>\n"
           "  <device>\n"
           "    <deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>\n"
           "    <manufacturer>Test</manufacturer><modelName>Test</modelName>\n"
           "    <UDN>" +
           udn + "</UDN>\n" + device + "  </device>\n</root>\n";
}

TEST_F(SourcesInWindow, SsdpDevicesAreRowsOfTheirPresentationPagesUntilByebye) {
    if (!InsidePrivateNamespace()) {
        NamespaceRun run = RunInPrivateNamespace(
            "SourcesInWindow.SsdpDevicesAreRowsOfTheirPresentationPagesUntilByebye");
        if (run.skipReason) {
            GTEST_SKIP() << *run.skipReason;
        }
        EXPECT_EQ(run.exitStatus, 0);
        return;
    }
    WaitForStartPage();
    TempFolder folder;
    const std::string hostileName = "<img src=x onerror=alert(1)><b id=planted>Lab</b>";
    folder.Write("cam.xml",
                 Description("uuid:cam-1",
                             "    <friendlyName>&lt;img src=x onerror=alert(1)&gt;&lt;b "
                             "id=planted&gt;Lab&lt;/b&gt;</friendlyName>\n"
                             "    <iconList><icon><mimetype>image/png</mimetype><width>48"
                             "</width><height>48</height><depth>24</depth><url>/icon.png"
                             "</url></icon></iconList>\n"
                             "    <presentationURL>/index.html</presentationURL>\n"));
    folder.Write("away.xml", Description("uuid:away-1", "    <friendlyName>Away</friendlyName>\n"
                                                        "    <presentationURL>http://10.77.0.99/"
                                                        "</presentationURL>\n"));
    GError* error = nullptr;
    GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(test::DEVICE_ADDRESS));
    GObjectPtr<GUPnPContext> device(
        gupnp_context_new_for_address(address.get(), 0, GSSDP_UDA_VERSION_1_0, &error));
    ASSERT_TRUE(device) << (error != nullptr ? error->message : "");
    const std::string base = std::string("http://") + test::DEVICE_ADDRESS + ":" +
                             std::to_string(gupnp_context_get_port(device.get()));
    std::vector<GObjectPtr<GUPnPRootDevice>> roots;
    for (const char* file : {"cam.xml", "away.xml"}) {
        GUPnPRootDevice* root =
            gupnp_root_device_new(device.get(), file, folder.Path().c_str(), &error);
        ASSERT_NE(root, nullptr) << file << ": " << (error != nullptr ? error->message : "");
        gupnp_root_device_set_available(root, TRUE);
        roots.emplace_back(root);
    }

    // The page of the camera, with its name as text and its icon; the page on another host is
    // not listed.
    EXPECT_TRUE(WaitForRows("[\"" + base + "/index.html\"]")) << Rows();
    EXPECT_EQ(Evaluate(View(), "document.querySelectorAll('img[src=x], [id^=planted]').length"),
              "0");
    EXPECT_EQ(Evaluate(View(), "String(document.body.textContent.includes('" + hostileName + "'))"),
              "true");
    EXPECT_EQ(Evaluate(View(), "document.querySelector('body > div[id^=\"sv_\"] img')"
                               ".getAttribute('src')"),
              base + "/icon.png");

    // byebye takes the row away.
    gupnp_root_device_set_available(roots[0].get(), FALSE);
    EXPECT_TRUE(WaitForRows("[]")) << Rows();
    roots.clear();
}

} // namespace
} // namespace orvdsc::test
