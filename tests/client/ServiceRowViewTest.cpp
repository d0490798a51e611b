// The other sources' rows in the window: a record rendered through the shipping template with
// the endpoint's escaping, one row per page through the merge, and the rule that our own
// protocol's page wins, learned from the engine's own messages through the URL registry.

#include "discovery/client/ServiceRowView.h"
#include "EndpointFixture.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/EndpointView.h"
#include "discovery/client/OrvpUrlRegistry.h"
#include "discovery/sources/ServiceMerge.h"
#include "discovery/sources/ServiceUrlCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

ServiceRecord MakeRecord(ServiceSource source, const std::string& key, uint16_t port,
                         const std::string& path, const std::string& descr,
                         const std::string& txt = "") {
    ServiceRecord record;
    record.source = source;
    record.key = key;
    record.address = DeviceAddress();
    record.scheme = "http";
    record.port = port;
    record.path = path;
    record.descr = descr;
    if (!txt.empty()) {
        record.attributes = AttrListPtr(Attributes(txt));
    }
    return record;
}

// One message as the test reads it: kind, element id and, for additions and changes, the HTML.
struct Seen {
    uint32_t number;
    std::string id;
};

class ServiceRowViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        content.CopyFrom(GetProgramContent());
        Rebuild();
    }
    // A store over the content as it is now, with a view and a merge over that store.
    void Rebuild() {
        merge.reset();
        rows.reset();
        store = std::make_unique<ContentStore>(content.Build());
        rows = std::make_unique<ServiceRowView>(
            *store, window, [this](const std::string& url) { return registry.Shows(url); });
        merge = std::make_unique<ServiceMerge>(*rows);
    }
    // Hands the window's new messages to the registry, in order, as the main loop does, and
    // returns them.
    std::vector<Seen> Pump() {
        std::vector<Seen> seen;
        while (delivered < window.messages.size()) {
            // Copy: the row view may post while the registry's changes are handled.
            WindowMessage message = window.messages[delivered++];
            seen.push_back({message.Number(), message.ElementId()});
            for (const auto& change : registry.Delivered(message)) {
                rows->OnOrvpUrl(change.url);
            }
        }
        return seen;
    }
    std::unique_ptr<EndpointView> Orvp(const std::string& query, uint32_t port) {
        return std::make_unique<EndpointView>(Attributes(query), DeviceAddress(), port, *store,
                                              registry);
    }

    TestContent content;
    std::unique_ptr<ContentStore> store;
    FakePoster window;
    OrvpUrlRegistry registry{window};
    std::unique_ptr<ServiceRowView> rows;
    std::unique_ptr<ServiceMerge> merge;
    std::size_t delivered = 0;
};

TEST_F(ServiceRowViewTest, RecordsRenderThroughTheTemplateWithTheEndpointsEscaping) {
    const std::string base = "http://192.168.1.20:8080";
    struct Case {
        const char* what;
        ServiceRecord record;
        std::string url; // as the page's link has it
        std::optional<std::string> descr;
        std::optional<std::string> icon;
    };
    ServiceRecord withIcon = MakeRecord(ServiceSource::Ssdp, "u", 8080, "/", "Cam");
    withIcon.iconUrl = base + "/icon.png";
    ServiceRecord hostileIcon = MakeRecord(ServiceSource::Ssdp, "u", 8080, "/", "Cam");
    hostileIcon.iconUrl = base + "/i\"onerror=\"x<b>.png";
    std::vector<Case> cases;
    cases.push_back({"path and instance name",
                     MakeRecord(ServiceSource::DnsSd, "k", 8080, "/admin/?a=1", "Lab printer"),
                     base + "/admin/?a=1", "Lab printer", std::nullopt});
    cases.push_back(
        {"hostile name stays text",
         MakeRecord(ServiceSource::DnsSd, "k", 8080, "/", "<script>alert(\"x\")</script>&"),
         base + "/", "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;", std::nullopt});
    cases.push_back({"TXT pairs cannot plant an icon or shadow the name",
                     MakeRecord(ServiceSource::DnsSd, "k", 8080, "/", "Real",
                                "descr=Fake&icon_loc=server&icon_file=a.gif&scheme=javascript"),
                     base + "/", "Real", std::nullopt});
    cases.push_back(
        {"icon of the device", std::move(withIcon), base + "/", "Cam", base + "/icon.png"});
    cases.push_back({"icon URL cannot leave its attribute", std::move(hostileIcon), base + "/",
                     "Cam", base + "/i%22onerror=%22x%3Cb%3E.png"});
    for (const Case& c : cases) {
        std::string url =
            BuildServiceUrl(c.record.scheme, c.record.address, c.record.port, c.record.path);
        EXPECT_EQ(rows->Render(c.record, url, "sv_1"), Fragment(c.url, c.url, c.descr, c.icon))
            << c.what;
    }
}

TEST_F(ServiceRowViewTest, OnePageFromTwoSourcesIsOneRowUntilBothAreGone) {
    ServiceRecord dnsSd = MakeRecord(ServiceSource::DnsSd, "d", 80, "/", "From DNS-SD");
    ServiceRecord ssdp = MakeRecord(ServiceSource::Ssdp, "s", 80, "/", "From SSDP");
    ServiceRecord other = MakeRecord(ServiceSource::Ssdp, "o", 80, "/other", "Other page");
    merge->OnServiceAdded(ssdp);
    merge->OnServiceAdded(dnsSd);
    merge->OnServiceAdded(other);
    std::vector<Seen> seen = Pump();
    ASSERT_EQ(seen.size(), 3u);
    const std::string row = seen[0].id;
    EXPECT_EQ(seen[0].number, WMU_EP_ADDED);
    EXPECT_EQ(seen[1].number, WMU_EP_CHANGED); // DNS-SD now wins the row, same element
    EXPECT_EQ(seen[1].id, row);
    EXPECT_NE(window.messages[1].Html().find("From DNS-SD"), std::string::npos);
    EXPECT_EQ(seen[2].number, WMU_EP_ADDED);
    EXPECT_NE(seen[2].id, row);
    EXPECT_EQ(row.rfind("sv_", 0), 0u);

    merge->OnServiceRemoved(dnsSd);
    seen = Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, WMU_EP_CHANGED);
    EXPECT_NE(window.messages.back().Html().find("From SSDP"), std::string::npos);
    merge->OnServiceRemoved(ssdp);
    seen = Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, WMU_EP_REMOVED);
    EXPECT_EQ(seen[0].id, row);
}

TEST_F(ServiceRowViewTest, OurOwnProtocolsPageWinsAndTheOtherComesBackWhenItGoes) {
    // The engine's endpoint at http://192.168.1.20:8080/ and a DNS-SD service for the same page.
    // Only "http" is listed, so that our endpoint can leave the page by changing its scheme.
    content.SetResource("LIST", "SCHEME", std::string("http\0", 5));
    Rebuild();
    ServiceRecord dnsSd = MakeRecord(ServiceSource::DnsSd, "d", 8080, "/", "From DNS-SD");
    merge->OnServiceAdded(dnsSd);
    std::vector<Seen> seen = Pump();
    ASSERT_EQ(seen.size(), 1u);
    const std::string row = seen[0].id;

    auto endpoint = Orvp("port=8080&_dp_vers=1&descr=Ours", 8080);
    endpoint->OnAdded();
    seen = Pump(); // the engine's addition, then the row's removal that it caused
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].number, WMU_EP_ADDED);
    EXPECT_EQ(seen[0].id, endpoint->elementId);
    EXPECT_EQ(seen[1].number, WMU_EP_REMOVED);
    EXPECT_EQ(seen[1].id, row);
    EXPECT_EQ(rows->ShownId("http://192.168.1.20:8080/"), "");

    // Changes of the DNS-SD record while ours is shown stay off the page.
    dnsSd.descr = "Renamed";
    merge->OnServiceChanged(dnsSd);
    EXPECT_TRUE(Pump().empty());

    // Our endpoint leaves the page (its scheme left the list): the row comes back, renamed.
    auto https = Orvp("port=8080&_dp_vers=1&scheme=https", 8080);
    https->OnAdded(); // never shown: the list hides it, nothing posted
    EXPECT_TRUE(Pump().empty());
    WindowMessage gone = WindowMessage::EndpointRemoved(endpoint->elementId);
    ASSERT_TRUE(registry.Post(gone));
    seen = Pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].number, WMU_EP_ADDED);
    EXPECT_EQ(seen[1].id, row);
    EXPECT_NE(window.messages.back().Html().find("Renamed"), std::string::npos);
}

TEST_F(ServiceRowViewTest, TheOrvpRowHidesOnlyItsOwnUrlAndAnEndpointMovingUrlsIsFollowed) {
    ServiceRecord root = MakeRecord(ServiceSource::DnsSd, "a", 80, "/", "Root");
    ServiceRecord tls = MakeRecord(ServiceSource::DnsSd, "b", 443, "/", "Tls");
    tls.scheme = "https";
    merge->OnServiceAdded(root);
    merge->OnServiceAdded(tls);
    ASSERT_EQ(Pump().size(), 2u);
    // Ours at http://192.168.1.20/ hides the "Root" row only.
    auto endpoint = Orvp("port=80&_dp_vers=1", 80);
    endpoint->OnAdded();
    std::vector<Seen> seen = Pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].number, WMU_EP_REMOVED);
    EXPECT_EQ(rows->ShownId("http://192.168.1.20/"), "");
    EXPECT_NE(rows->ShownId("https://192.168.1.20/"), "");
    // It changes to https on 443: the "Tls" row goes and the "Root" row comes back.
    AttrList changed = Attributes("port=443&_dp_vers=1&scheme=https");
    endpoint->port = 443;
    endpoint->UpdateAttributes(changed);
    AttrListFree(changed);
    seen = Pump();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].number, WMU_EP_CHANGED);
    EXPECT_NE(rows->ShownId("http://192.168.1.20/"), "");
    EXPECT_EQ(rows->ShownId("https://192.168.1.20/"), "");
}

TEST(OrvpUrlRegistry, OnlyTheEnginesDeliveredMessagesCount) {
    FakePoster window;
    OrvpUrlRegistry registry(window);
    // A failed post leaves nothing behind to be matched later.
    window.accept = false;
    registry.NoteEndpointUrl("ep_1", "http://10.0.0.1/");
    WindowMessage lost = WindowMessage::EndpointAdded("ep_1", "x");
    EXPECT_FALSE(registry.Post(lost));
    window.accept = true;
    // A message of the same id posted past the registry (another source's row) does not count.
    EXPECT_TRUE(registry.Delivered(WindowMessage::EndpointAdded("ep_1", "x")).empty());
    EXPECT_FALSE(registry.Shows("http://10.0.0.1/"));
    // Two endpoints of ours at one URL: it stays shown until both are gone.
    for (const char* id : {"ep_1", "ep_2"}) {
        registry.NoteEndpointUrl(id, "http://10.0.0.1/");
        WindowMessage added = WindowMessage::EndpointAdded(id, "x");
        ASSERT_TRUE(registry.Post(added));
    }
    EXPECT_EQ(registry.Delivered(window.messages[0]).size(), 1u);
    EXPECT_TRUE(registry.Delivered(window.messages[1]).empty());
    WindowMessage removed = WindowMessage::EndpointRemoved("ep_1");
    ASSERT_TRUE(registry.Post(removed));
    EXPECT_TRUE(registry.Delivered(window.messages[2]).empty());
    EXPECT_TRUE(registry.Shows("http://10.0.0.1/"));
    removed = WindowMessage::EndpointRemoved("ep_2");
    ASSERT_TRUE(registry.Post(removed));
    auto changes = registry.Delivered(window.messages[3]);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].shown);
    EXPECT_FALSE(registry.Shows("http://10.0.0.1/"));
    // The engine stopped with an endpoint on the page and one message still on its way: after
    // Reset neither counts.
    for (const char* id : {"ep_3", "ep_4"}) {
        registry.NoteEndpointUrl(id, "http://10.0.0.3/");
        WindowMessage added = WindowMessage::EndpointAdded(id, "x");
        ASSERT_TRUE(registry.Post(added));
    }
    EXPECT_EQ(registry.Delivered(window.messages[4]).size(), 1u);
    registry.Reset();
    EXPECT_FALSE(registry.Shows("http://10.0.0.3/"));
    EXPECT_TRUE(registry.Delivered(window.messages[5]).empty());
    EXPECT_FALSE(registry.Shows("http://10.0.0.3/"));
}

} // namespace
} // namespace orvdsc::test
