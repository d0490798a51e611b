// orvdsc-scan as the user runs it, with every source, inside a private network and mount
// namespace: a device of our own protocol (orvdsc-responder), DNS-SD services published through
// a private Avahi daemon and a UPnP root device. The scanner lists each page once with the
// source that wins it, follows service removal and byebye, and --interface leaves out what was
// heard elsewhere.

#include <gtest/gtest.h>
#include <libgupnp/gupnp.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/sources/glib/GlibHandles.h"
#include "sources/AvahiPublisher.h"
#include "sources/LoopWait.h"
#include "sources/NamespaceRig.h"
#include "support/ChildProcess.h"

namespace orvdsc::test {
namespace {

const std::string HOST = DEVICE_ADDRESS;

// The devices of the other protocols, on a thread of their own with its own main context, so
// that they answer while the test reads the scanner: two DNS-SD services (one on the page of our
// own device, one with a path) and a UPnP root device with a presentation page.
class DeviceThread {
  public:
    DeviceThread() : thread([this] { Main(); }) {}
    ~DeviceThread() {
        Call([this] { quit = true; });
        thread.join();
    }
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // Waits until every device is published; false (with `problem` set) when one failed.
    bool WaitReady() {
        auto state = ready.get_future().wait_for(std::chrono::seconds(30));
        return state == std::future_status::ready && problem.empty();
    }
    const std::string& Problem() const { return problem; }
    const std::string& SsdpPage() const { return ssdpPage; }

    // Runs `work` on the device thread and waits for it.
    void Call(const std::function<void()>& work) {
        std::promise<void> done;
        auto* task = new std::function<void()>([&] {
            work();
            done.set_value();
        });
        GSource* idle = g_idle_source_new();
        g_source_set_callback(
            idle,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(idle, context);
        g_source_unref(idle);
        done.get_future().wait();
    }

    void WithdrawAdmin() {
        Call([this] { publisher->Withdraw("Admin", "_http._tcp"); });
    }
    void ByeByeRoot() {
        Call([this] { gupnp_root_device_set_available(root.get(), FALSE); });
    }

  private:
    void Fail(const std::string& why) {
        problem = why;
        ready.set_value();
    }

    void Main() {
        g_main_context_push_thread_default(context);
        {
            publisher = std::make_unique<AvahiPublisher>(context);
            if (!RunUntil(
                    context, [&] { return publisher->Running(); }, 20)) {
                Fail("the publisher did not reach the daemon");
            } else if (!publisher->Publish("Shared", "_http._tcp", 8080, {"txtvers=1"}) ||
                       !publisher->Publish("Admin", "_http._tcp", 8081, {"path=/admin/"})) {
                Fail("the daemon refused a service");
            } else {
                StartRootDevice();
            }
            while (!quit) {
                g_main_context_iteration(context, TRUE);
            }
            root.reset();
            upnp.reset();
            publisher.reset();
        }
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    void StartRootDevice() {
        folder.Write("root.xml",
                     "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
                     "<specVersion><major>1</major><minor>0</minor></specVersion>\n<device>\n"
                     "<deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>\n"
                     "<friendlyName>Lab camera</friendlyName><manufacturer>Test</manufacturer>"
                     "<modelName>Test</modelName><UDN>uuid:scan-cam-1</UDN>\n"
                     "<presentationURL>/index.html</presentationURL>\n</device>\n</root>\n");
        GError* error = nullptr;
        GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(HOST.c_str()));
        upnp.reset(gupnp_context_new_for_address(address.get(), 0, GSSDP_UDA_VERSION_1_0, &error));
        if (!upnp) {
            Fail(std::string("no UPnP context: ") + (error != nullptr ? error->message : ""));
            return;
        }
        root.reset(gupnp_root_device_new(upnp.get(), "root.xml", folder.Path().c_str(), &error));
        if (!root) {
            Fail(std::string("no root device: ") + (error != nullptr ? error->message : ""));
            return;
        }
        gupnp_root_device_set_available(root.get(), TRUE);
        ssdpPage = "http://" + HOST + ":" + std::to_string(gupnp_context_get_port(upnp.get())) +
                   "/index.html";
        ready.set_value();
    }

    GMainContext* context = g_main_context_new();
    TempFolder folder;
    std::unique_ptr<AvahiPublisher> publisher;
    GObjectPtr<GUPnPContext> upnp;
    GObjectPtr<GUPnPRootDevice> root;
    std::string ssdpPage;
    std::string problem;
    std::promise<void> ready;
    bool quit = false; // device thread only
    std::thread thread;
};

// The value of a string member of a JSON line, or "(none)".
std::string Member(const std::string& line, const std::string& name) {
    std::size_t at = line.find("\"" + name + "\":\"");
    if (at == std::string::npos) {
        return "(none)";
    }
    at += name.size() + 4;
    return line.substr(at, line.find('"', at) - at);
}

// The list as the events left it: URL -> "source interface".
class EventReplay {
  public:
    void Take(const std::string& line) {
        std::string event = Member(line, "event");
        std::string url = Member(line, "url");
        if (event == "removed") {
            rows.erase(url);
        } else {
            rows[url] = Member(line, "source") + " " + Member(line, "interface");
        }
    }
    std::map<std::string, std::string> rows;
};

std::vector<std::string> Scan(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ToolPath("orvdsc-scan"));
    return arguments;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

const std::string OURS = "http://" + HOST + ":8080/";
const std::string ADMIN = "http://" + HOST + ":8081/admin/";

// The settled list: every page once, our own device winning the page it shares with a DNS-SD
// service, sorted by port (all on one address).
void CheckList(const DeviceThread& devices) {
    ProcessResult list = RunProcess(
        Scan({"--list", "--json", "--interval", "2", "--timeout", "60"}), std::chrono::seconds(90));
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    std::vector<std::string> rows = Lines(list.out);
    ASSERT_EQ(rows.size(), 5u) << list.out << list.err;
    EXPECT_EQ(rows.front(), "[");
    EXPECT_EQ(rows.back(), "]");
    std::map<std::string, std::string> listed;
    int lastPort = 0;
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
        listed[Member(rows[i], "url")] =
            Member(rows[i], "source") + " " + Member(rows[i], "interface");
        int port = std::stoi(rows[i].substr(rows[i].find("\"port\":") + 7));
        EXPECT_LT(lastPort, port) << "not sorted:\n" << list.out;
        lastPort = port;
    }
    ASSERT_EQ(listed.count(OURS), 1u) << list.out;
    // Our device answers from the namespace's own address: the system names the link or loopback.
    EXPECT_TRUE(listed[OURS] == "orvp d0" || listed[OURS] == "orvp lo") << list.out;
    EXPECT_EQ(listed[ADMIN], "dns-sd d0") << list.out;
    EXPECT_EQ(listed[devices.SsdpPage()], "ssdp d0") << list.out;
    EXPECT_NE(list.out.find("[\"descr\",\"Lab camera\"]"), std::string::npos) << list.out;
}

// Events: the same three pages, then the service's removal and the device's byebye.
void CheckEvents(DeviceThread& devices) {
    ChildProcess scan(Scan({"--json", "--interval", "2"}));
    EventReplay replay;
    std::string line;
    auto readUntil = [&](const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline &&
               scan.ReadLine(line, std::chrono::seconds(30))) {
            replay.Take(line);
        }
        return done();
    };
    ASSERT_TRUE(readUntil([&] {
        return replay.rows.size() == 3 && replay.rows.count(OURS) == 1 &&
               replay.rows[OURS].rfind("orvp ", 0) == 0;
    })) << scan.Output()
        << scan.Errors();
    EXPECT_EQ(replay.rows[ADMIN], "dns-sd d0");
    EXPECT_EQ(replay.rows[devices.SsdpPage()], "ssdp d0");
    devices.WithdrawAdmin();
    devices.ByeByeRoot();
    ASSERT_TRUE(readUntil([&] { return replay.rows.size() == 1; })) << scan.Errors();
    EXPECT_TRUE(replay.rows[OURS] == "orvp d0" || replay.rows[OURS] == "orvp lo")
        << replay.rows[OURS];
    scan.Signal(SIGTERM);
    EXPECT_EQ(scan.Wait(), 0) << scan.Errors();
}

// DNS-SD alone, narrowed to an interface where nothing was heard: an empty list, status 3.
void CheckNarrowedToNothing() {
    ProcessResult none = RunProcess(Scan({"--list", "--json", "--source", "dns-sd", "--interface",
                                          "d1", "--interval", "1", "--timeout", "60"}),
                                    std::chrono::seconds(90));
    EXPECT_EQ(none.exitStatus, 3) << none.err;
    EXPECT_EQ(none.out, "[]\n");
}

void RunInside() {
    PrivateSystemBus bus;
    ASSERT_TRUE(bus.Ready()) << "the private system bus did not start";
    AvahiDaemon avahi;
    avahi.Start();
    ChildProcess responder({ToolPath("orvdsc-responder"), "--device", "port=8080&descr=Ours"});
    std::string ready;
    ASSERT_TRUE(responder.ReadLine(ready)) << responder.Errors();
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    DeviceThread devices;
    ASSERT_TRUE(devices.WaitReady()) << devices.Problem();
    CheckList(devices);
    CheckEvents(devices);
    CheckNarrowedToNothing();
    responder.Signal(SIGTERM);
    EXPECT_EQ(responder.Wait(), 0);
}

TEST(ScannerNamespace, ListsEveryPageOnceWithTheSourceThatWinsIt) {
    if (InsidePrivateNamespace()) {
        RunInside();
        return;
    }
    NamespaceRun run = RunInPrivateNamespace("ScannerNamespace.*");
    if (run.skipReason) {
        GTEST_SKIP() << *run.skipReason;
    }
    EXPECT_EQ(run.exitStatus, 0) << "the run inside the namespace failed (output above)";
}

} // namespace
} // namespace orvdsc::test
