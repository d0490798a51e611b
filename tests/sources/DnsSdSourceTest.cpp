// The DNS-SD source against a real Avahi daemon on a private system bus, inside a private network
// namespace: the daemon's absence, services with and without a path, hostile names and TXT
// values, one row per page, removal, TXT changes and the loss of the daemon.

#include "discovery/sources/glib/DnsSdSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "discovery/sources/ServiceMerge.h"
#include "sources/AvahiPublisher.h"
#include "sources/LoopWait.h"
#include "sources/NamespaceRig.h"
#include "sources/RecordLog.h"

namespace orvdsc::test {
namespace {

const std::string HOST = test::DEVICE_ADDRESS;

class RowCount : public ServiceRowSink {
  public:
    void OnRowAdded(const ServiceRow&) override { ++rows; }
    void OnRowChanged(const ServiceRow&) override {}
    void OnRowRemoved(const ServiceRow&) override { --rows; }
    int rows = 0;
};

// Fans one sink's events out to a log and a merge.
class Tee : public ServiceSink {
  public:
    Tee(ServiceSink& a, ServiceSink& b) : first(a), second(b) {}
    void OnServiceAdded(const ServiceRecord& r) override {
        first.OnServiceAdded(r);
        second.OnServiceAdded(r);
    }
    void OnServiceChanged(const ServiceRecord& r) override {
        first.OnServiceChanged(r);
        second.OnServiceChanged(r);
    }
    void OnServiceRemoved(const ServiceRecord& r) override {
        first.OnServiceRemoved(r);
        second.OnServiceRemoved(r);
    }
    void OnSourceStatus(const SourceStatus& s) override {
        first.OnSourceStatus(s);
        second.OnSourceStatus(s);
    }

  private:
    ServiceSink& first;
    ServiceSink& second;
};

std::string Attr(const ServiceRecord& record, const char* name) {
    const char* value = AttrListValue(record.attributes.get(), name);
    return value != nullptr ? value : "(none)";
}

std::string Statuses(const test::RecordLog& log) {
    std::string text;
    for (const SourceStatus& status : log.statuses) {
        text += std::to_string(static_cast<int>(status.state)) + " " + status.detail + "\n";
    }
    return text;
}

// Without a system bus the source says so at once and goes on without records. (In a process of
// its own: the bus library keeps the first bus address it read.)
void RunWithoutBus() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    {
        g_setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", TRUE);
        test::RecordLog log;
        DnsSdSource lonely(context, log);
        lonely.Start();
        ASSERT_EQ(log.statuses.size(), 1u);
        EXPECT_EQ(log.statuses.back().state, SourceState::Unavailable);
        EXPECT_NE(log.statuses.back().detail.find("cannot reach the Avahi daemon"),
                  std::string::npos)
            << log.statuses.back().detail;
        EXPECT_TRUE(log.events.empty());
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

// Publishes the services of the scenario: two on one page, one with a path, one over https,
// one with hostile name and TXT values, and one whose path holds a control character.
void PublishServices(test::AvahiPublisher& publisher, const std::string& hostileName) {
    ASSERT_TRUE(publisher.Publish("Plain", "_http._tcp", 8080, {}));
    ASSERT_TRUE(publisher.Publish("Twin of plain", "_http._tcp", 8080, {"txtvers=1"}));
    ASSERT_TRUE(publisher.Publish("Admin panel", "_http._tcp", 80, {"path=/admin/"}));
    ASSERT_TRUE(publisher.Publish("Secure", "_https._tcp", 443, {"PATH=s?x=1"}));
    ASSERT_TRUE(publisher.Publish(hostileName, "_http._tcp", 8081,
                                  {"path=/a\"><iframe src=x>", "note=<script>alert(1)</script>",
                                   std::string("bin=\x01\xff\"", 7)}));
    ASSERT_TRUE(publisher.Publish("Injected", "_http._tcp", 8082, {"path=/x\r\nSet-Cookie: a=b"}));
}

// Waits until every valid service is a record and the injected one has been counted as a bad
// URL.
void ExpectAllFound(GMainContext* context, const test::RecordLog& log, const DnsSdSource& source) {
    const std::vector<std::string> urls = {
        "http://" + HOST + ":8080/", "http://" + HOST + "/admin/", "https://" + HOST + "/s?x=1",
        "http://" + HOST + ":8081/a%22%3E%3Ciframe%20src=x%3E"};
    auto allThere = [&] {
        for (const std::string& url : urls) {
            if (log.ByUrl(url) == nullptr) {
                return false;
            }
        }
        return log.current.size() == 5 && source.Counters().badUrl >= 1;
    };
    ASSERT_TRUE(test::RunUntil(context, allThere, 20)) << [&] {
        std::string seen;
        for (const std::string& event : log.events) {
            seen += event + "\n";
        }
        return seen;
    }();
}

// The hostile values are the record's bytes; nothing of them reaches the URL unencoded.
void ExpectHostileValuesKept(const test::RecordLog& log, const std::string& hostileName) {
    const ServiceRecord* hostile = log.ByDescr(hostileName);
    ASSERT_NE(hostile, nullptr);
    EXPECT_EQ(Attr(*hostile, "note"), "<script>alert(1)</script>");
    EXPECT_EQ(Attr(*hostile, "bin"), std::string("\x01\xff\"", 3));
    EXPECT_EQ(Attr(*hostile, "path"), "/a\"><iframe src=x>");
    ASSERT_NE(hostile->attributes, nullptr);
    EXPECT_STREQ(hostile->attributes->name, "path"); // in the order the service gave them
    EXPECT_EQ(hostile->interfaceName, "d0");
    EXPECT_EQ(hostile->scheme, "http");
    // The service with a control character in its path gave no record at all.
    EXPECT_EQ(log.ByDescr("Injected"), nullptr);
}

// Two services on one page are one row.
void ExpectOneRowPerPage(const RowCount& rows, const ServiceMerge& merge) {
    EXPECT_EQ(rows.rows, 4);
    ASSERT_NE(merge.FindRow("http://" + HOST + ":8080/"), nullptr);
    std::string shown = merge.FindRow("http://" + HOST + ":8080/")->shown->descr;
    EXPECT_TRUE(shown == "Plain" || shown == "Twin of plain") << shown;
    EXPECT_EQ(merge.RecordCount(), 5u);
}

// A TXT change reaches the open resolver as a change of the record, and withdrawn services are
// removed.
void ExpectChangeAndWithdrawal(GMainContext* context, test::AvahiPublisher& publisher,
                               const test::RecordLog& log) {
    ASSERT_TRUE(publisher.UpdateTxt("Plain", "_http._tcp", {"path=/moved/"}));
    ASSERT_TRUE(test::RunUntil(
        context, [&] { return log.ByUrl("http://" + HOST + ":8080/moved/") != nullptr; }, 10));

    publisher.Withdraw("Admin panel", "_http._tcp");
    ASSERT_TRUE(test::RunUntil(
        context, [&] { return log.ByUrl("http://" + HOST + "/admin/") == nullptr; }, 10));
    EXPECT_NE(std::find(log.events.begin(), log.events.end(), "removed http://" + HOST + "/admin/"),
              log.events.end());
}

// The daemon goes: every record goes with it, and the source says why. And it comes back by
// itself when the daemon does.
void ExpectDaemonLossAndReturn(GMainContext* context, test::AvahiDaemon& avahi,
                               const test::RecordLog& log, const RowCount& rows) {
    avahi.Stop();
    ASSERT_TRUE(test::RunUntil(
        context,
        [&] {
            return log.current.empty() && log.statuses.back().state == SourceState::Unavailable;
        },
        20));
    EXPECT_EQ(rows.rows, 0);
    std::size_t before = log.statuses.size();
    avahi.Start();
    ASSERT_TRUE(test::RunUntil(
        context,
        [&] {
            return log.statuses.size() > before &&
                   log.statuses.back().state == SourceState::Running;
        },
        20));
}

void RunInside() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.Ready()) << "the private system bus did not start";
    test::RecordLog log;
    RowCount rows;
    ServiceMerge merge(rows);
    Tee tee(log, merge);
    DnsSdSource source(context, tee);
    test::RecordLog httpOnlyLog;
    DnsSdOptions httpOnly;
    httpOnly.schemes = [](std::string_view scheme) { return scheme == "http"; };
    DnsSdSource httpOnlySource(context, httpOnlyLog, httpOnly);

    // The bus is there, the daemon is not: said, and the source waits for it.
    source.Start();
    httpOnlySource.Start();
    ASSERT_TRUE(test::RunUntil(
        context, [&] { return log.HasStatus(SourceState::Unavailable, "daemon not running"); }, 10))
        << Statuses(log);

    test::AvahiDaemon avahi;
    avahi.Start();
    ASSERT_TRUE(test::RunUntil(
        context, [&] { return log.HasStatus(SourceState::Running, "daemon running"); }, 20))
        << "the source did not find the daemon when it appeared";

    test::AvahiPublisher publisher(context);
    ASSERT_TRUE(test::RunUntil(
        context, [&] { return publisher.Running(); }, 10));
    const std::string hostileName = "<b>Lab</b> \"cam\" &amp; 'x'";
    ASSERT_NO_FATAL_FAILURE(PublishServices(publisher, hostileName));
    ASSERT_NO_FATAL_FAILURE(ExpectAllFound(context, log, source));
    ASSERT_NO_FATAL_FAILURE(ExpectHostileValuesKept(log, hostileName));
    ASSERT_NO_FATAL_FAILURE(ExpectOneRowPerPage(rows, merge));

    // The client's scheme list: a source that shows only http leaves the https service out.
    ASSERT_TRUE(test::RunUntil(
        context,
        [&] {
            return httpOnlyLog.current.size() == 4 &&
                   httpOnlySource.Counters().schemeNotListed >= 1;
        },
        10));
    EXPECT_EQ(httpOnlyLog.ByUrl("https://" + HOST + "/s?x=1"), nullptr);

    ASSERT_NO_FATAL_FAILURE(ExpectChangeAndWithdrawal(context, publisher, log));
    ASSERT_NO_FATAL_FAILURE(ExpectDaemonLossAndReturn(context, avahi, log, rows));

    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

TEST(DnsSdSourceNamespace, SaysSoWithoutASystemBus) {
    if (test::InsidePrivateNamespace()) {
        RunWithoutBus();
        return;
    }
    test::NamespaceRun run =
        test::RunInPrivateNamespace("DnsSdSourceNamespace.SaysSoWithoutASystemBus");
    if (run.skipReason) {
        GTEST_SKIP() << *run.skipReason;
    }
    EXPECT_EQ(run.exitStatus, 0) << "the run inside the namespace failed (output above)";
}

TEST(DnsSdSourceNamespace, FindsServicesOfARealDaemon) {
    if (test::InsidePrivateNamespace()) {
        RunInside();
        return;
    }
    test::NamespaceRun run =
        test::RunInPrivateNamespace("DnsSdSourceNamespace.FindsServicesOfARealDaemon");
    if (run.skipReason) {
        GTEST_SKIP() << *run.skipReason;
    }
    EXPECT_EQ(run.exitStatus, 0) << "the run inside the namespace failed (output above)";
}

} // namespace
} // namespace orvdsc::test
