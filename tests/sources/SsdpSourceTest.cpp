// The SSDP source against real UPnP root devices (GUPnP) and raw announcements inside a private
// network namespace: presentation URLs resolved and checked, hostile descriptions kept as data,
// a page on another host dropped, oversized descriptions refused, byebye and max-age expiry.

#include "discovery/sources/glib/SsdpSource.h"

#include <gtest/gtest.h>
#include <libgupnp/gupnp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "discovery/sources/glib/GlibHandles.h"
#include "sources/LoopWait.h"
#include "sources/NamespaceRig.h"
#include "sources/RecordLog.h"

namespace orvdsc::test {
namespace {

const std::string HOST = test::DEVICE_ADDRESS;

std::string Description(const std::string& udn, const std::string& device) {
    return "<?xml version=\"1.0\"?>\n"
           "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
           "  <specVersion><major>1</major><minor>0</minor></specVersion>\n"
           "  <device>\n"
           "    <deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>\n"
           "    <manufacturer>Test</manufacturer><modelName>Test</modelName>\n"
           "    <UDN>" +
           udn + "</UDN>\n" + device +
           "  </device>\n"
           "</root>\n";
}

// Sends one SSDP announcement from the device address into the namespace's multicast group.
void Announce(const std::string& usn, const std::string& location, int maxAge) {
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    in_addr local{};
    inet_pton(AF_INET, HOST.c_str(), &local);
    setsockopt(sock, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    std::string message = "NOTIFY * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\n"
                          "Cache-Control: max-age=" +
                          std::to_string(maxAge) + "\r\nLocation: " + location +
                          "\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\nServer: test/1 "
                          "UPnP/1.0 test/1\r\nUSN: " +
                          usn + "::upnp:rootdevice\r\n\r\n";
    EXPECT_EQ(sendto(sock, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&group),
                     sizeof group),
              static_cast<ssize_t>(message.size()));
    close(sock);
}

// The description files that the root devices serve, and the two that are served by path for
// the raw announcements.
struct HostedFiles {
    std::string raw;
    std::string huge;
};

// Writes a description per root device (one with hostile text, one with a relative page, one
// with a page on another host, one without a page) and those for the raw announcements.
HostedFiles WriteDescriptions(test::TempFolder& folder) {
    HostedFiles files;
    folder.Write("cam.xml",
                 Description("uuid:cam-1",
                             "    <friendlyName>&lt;b&gt;Lab&lt;/b&gt; \"cam\" &amp;amp; "
                             "'x'</friendlyName>\n"
                             "    <iconList><icon><mimetype>image/png</mimetype><width>48"
                             "</width><height>48</height><depth>24</depth><url>/icon.png"
                             "</url></icon></iconList>\n"
                             "    <presentationURL>/index.html</presentationURL>\n"));
    folder.Write("rel.xml",
                 Description("uuid:rel-1",
                             "    <friendlyName>Relative</friendlyName>\n"
                             "    <presentationURL>admin/?a=\"b\"&lt;</presentationURL>\n"));
    folder.Write("away.xml", Description("uuid:away-1", "    <friendlyName>Away</friendlyName>\n"
                                                        "    <presentationURL>http://10.77.0.99/"
                                                        "</presentationURL>\n"));
    folder.Write("bare.xml", Description("uuid:bare-1", "    <friendlyName>Bare</friendlyName>\n"));
    files.raw = folder.Write(
        "raw.xml", Description("uuid:raw-1", "    <friendlyName>Raw</friendlyName>\n"
                                             "    <presentationURL>/raw/</presentationURL>\n"));
    files.huge = folder.Write(
        "huge.xml",
        Description("uuid:huge-1", "    <friendlyName>" + std::string(100000, 'h') +
                                       "</friendlyName>\n"
                                       "    <presentationURL>/huge/</presentationURL>\n"));
    return files;
}

// The two root devices with pages on their own address are found; the one whose page lies on
// another host is dropped and counted; the one without a page gives nothing.
void ExpectRootDevicesFound(GMainContext* context, const test::RecordLog& log,
                            const SsdpSource& source, const std::string& base,
                            const std::string& hostileName, const std::string& camLocation) {
    const std::string camUrl = base + "/index.html";
    auto found = [&] {
        return log.ByDescr(hostileName) != nullptr && log.ByDescr("Relative") != nullptr &&
               source.Counters().foreignHost >= 1;
    };
    ASSERT_TRUE(test::RunUntil(context, found, 20)) << [&] {
        std::string seen = "location " + camLocation + "\n";
        for (const std::string& event : log.events) {
            seen += event + "\n";
        }
        return seen;
    }();
    const ServiceRecord* cam = log.ByDescr(hostileName);
    EXPECT_EQ(test::RecordLog::Url(*cam), camUrl);
    EXPECT_EQ(cam->deviceClass, "urn:schemas-upnp-org:device:Basic:1");
    EXPECT_EQ(cam->iconUrl, base + "/icon.png");
    EXPECT_EQ(cam->interfaceName, "d0");
    const ServiceRecord* relative = log.ByDescr("Relative");
    EXPECT_EQ(test::RecordLog::Url(*relative), base + "/admin/?a=%22b%22%3C");
    EXPECT_EQ(log.ByDescr("Away"), nullptr);
    EXPECT_EQ(source.Counters().foreignHost, 1u);
    EXPECT_EQ(log.ByDescr("Bare"), nullptr);
}

// A raw announcement with a short max-age is found and expires without a byebye; one whose
// description is too large is refused; one pointing off the link is not fetched.
void ExpectAnnouncementsChecked(GMainContext* context, const test::RecordLog& log,
                                const SsdpSource& source, const std::string& base) {
    std::uint64_t failedBefore = source.Counters().lookupFailed;
    std::uint64_t foreignBefore = source.Counters().foreignHost;
    Announce("uuid:huge-1", base + "/huge.xml", 1800);
    Announce("uuid:off-1", "http://10.99.0.1:80/desc.xml", 1800);
    Announce("uuid:raw-1", base + "/raw.xml", 2);
    ASSERT_TRUE(test::RunUntil(
        context, [&] { return log.ByUrl(base + "/raw/") != nullptr; }, 10));
    ASSERT_TRUE(test::RunUntil(
        context,
        [&] {
            return source.Counters().lookupFailed > failedBefore &&
                   source.Counters().foreignHost > foreignBefore;
        },
        10));
    EXPECT_EQ(log.ByUrl(base + "/huge/"), nullptr);
    ASSERT_TRUE(test::RunUntil(
        context, [&] { return log.ByUrl(base + "/raw/") == nullptr; }, 10))
        << "the announcement did not expire";
}

void RunInside() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    {
        test::TempFolder folder;
        const std::string hostileName = "<b>Lab</b> \"cam\" &amp; 'x'";
        const HostedFiles hosted = WriteDescriptions(folder);

        test::RecordLog log;
        SsdpOptions options;
        options.interfaces = {"d0"}; // no context on loopback: every count below is d0's own
        SsdpSource source(context, log, options);
        source.Start();

        GError* error = nullptr;
        GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(HOST.c_str()));
        GObjectPtr<GUPnPContext> device(
            gupnp_context_new_for_address(address.get(), 0, GSSDP_UDA_VERSION_1_0, &error));
        ASSERT_TRUE(device) << (error != nullptr ? error->message : "");
        std::string base =
            "http://" + HOST + ":" + std::to_string(gupnp_context_get_port(device.get()));
        gupnp_context_host_path(device.get(), hosted.raw.c_str(), "/raw.xml");
        gupnp_context_host_path(device.get(), hosted.huge.c_str(), "/huge.xml");

        std::vector<GObjectPtr<GUPnPRootDevice>> roots;
        for (const char* file : {"cam.xml", "rel.xml", "away.xml", "bare.xml"}) {
            GUPnPRootDevice* root =
                gupnp_root_device_new(device.get(), file, folder.Path().c_str(), &error);
            ASSERT_NE(root, nullptr) << file << ": " << (error != nullptr ? error->message : "");
            gupnp_root_device_set_available(root, TRUE);
            roots.emplace_back(root);
        }
        std::string camLocation = gupnp_root_device_get_description_document_name(roots[0].get());

        ASSERT_NO_FATAL_FAILURE(
            ExpectRootDevicesFound(context, log, source, base, hostileName, camLocation));
        ASSERT_NO_FATAL_FAILURE(ExpectAnnouncementsChecked(context, log, source, base));

        // byebye removes the device.
        const std::string camUrl = base + "/index.html";
        gupnp_root_device_set_available(roots[0].get(), FALSE);
        ASSERT_TRUE(test::RunUntil(
            context, [&] { return log.ByUrl(camUrl) == nullptr; }, 10));
        EXPECT_NE(log.ByDescr("Relative"), nullptr);
        roots.clear();
        device.reset();
    }
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

TEST(SsdpSourceNamespace, FindsPagesOfRootDevices) {
    if (test::InsidePrivateNamespace()) {
        RunInside();
        return;
    }
    test::NamespaceRun run =
        test::RunInPrivateNamespace("SsdpSourceNamespace.FindsPagesOfRootDevices");
    if (run.skipReason) {
        GTEST_SKIP() << *run.skipReason;
    }
    EXPECT_EQ(run.exitStatus, 0) << "the run inside the namespace failed (output above)";
}

} // namespace
} // namespace orvdsc::test
