// The scanner's list: one row per page over every source with our own protocol shown first,
// events printed only when the printed line changes, the sorted list of --list, when that list
// has settled, the --interface filter, and the hand-over of the engine's records to the loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/engine/SocketUtil.h"
#include "discovery/sources/RecordAttributes.h"
#include "discovery/sources/ServiceMerge.h"
#include "tools/scan/InterfaceFilter.h"
#include "tools/scan/ListSettle.h"
#include "tools/scan/ScanRows.h"
#include "tools/scan/ScanSession.h"

namespace orvdsc::test {
namespace {

// A stream in a temporary file, read back as text.
class Captured {
  public:
    // std::tmpfile opens a file for update that is deleted when it is closed, so the destructor's
    // fclose is all the cleanup; copying is deleted so that one object alone closes the stream.
    Captured() : file(std::tmpfile()) {}
    ~Captured() { std::fclose(file); }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    std::FILE* Stream() const { return file; }
    std::string Text() const {
        // Flushing first makes the writer's buffered output visible, and rewinding reads it from
        // the start.
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            text.append(chunk, got);
        }
        // Seeking back to the end leaves the position where the writer expects it, so output
        // written after this read is appended instead of overwriting what was read; Text can be
        // called again later in a test and returns everything so far.
        std::fseek(file, 0, SEEK_END);
        return text;
    }

  private:
    std::FILE* file;
};

// Splits at each newline and keeps only terminated lines: the text a, newline, b gives just "a",
// and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// "event source url interface" of each JSON event line.
std::vector<std::string> Events(const std::string& text) {
    // Looks for the string-valued field "name":" and returns the text up to the next quote; that
    // pattern is name.size() + 4 characters long, so the offset lands on the value's first
    // character. A missing or non-string field, such as the numeric port, gives "null".
    auto field = [](const std::string& line, const std::string& name) {
        std::size_t at = line.find("\"" + name + "\":\"");
        if (at == std::string::npos) {
            return std::string("null");
        }
        at += name.size() + 4;
        return line.substr(at, line.find('"', at) - at);
    };
    std::vector<std::string> events;
    for (const std::string& line : Lines(text)) {
        events.push_back(field(line, "event") + " " + field(line, "source") + " " +
                         field(line, "url") + " " + field(line, "interface"));
    }
    return events;
}

// Builds a DNS-SD record for an http page with one TXT attribute, note=<b>, which the first test
// expects printed raw in the JSON line; the list built here is handed to the record through its
// head pointer.
ServiceRecord DnsSd(const char* key, uint32_t address, uint16_t port, const char* path,
                    const char* interfaceName) {
    ServiceRecord record;
    record.source = ServiceSource::DnsSd;
    record.key = key;
    record.address = address;
    record.scheme = "http";
    record.port = port;
    record.path = path;
    record.descr = "Printer";
    record.interfaceName = interfaceName;
    AttrListBuilder txt;
    EXPECT_TRUE(AppendAttr(txt, "note", "<b>"));
    record.attributes.reset(txt.head);
    return record;
}

// Parses fields as a query string such as port=80&descr=Ours, takes the scheme from it or http
// when it is absent, and lets OrvpRecord build the record; the literal is copied into a
// std::string so that a writable buffer is passed.
ServiceRecord Orvp(uint32_t address, uint16_t port, const char* fields, const char* interfaceName) {
    std::string text = fields;
    AttrListPtr answer(ParseQueryString(text.data()));
    const char* scheme = AttrListValue(answer.get(), "scheme");
    ServiceRecord record =
        OrvpRecord(address, port, scheme != nullptr ? scheme : "http", answer.get());
    record.interfaceName = interfaceName;
    return record;
}

const uint32_t DEVICE = AddressFromOctets(10, 0, 0, 5);

TEST(ScanRows, OneRowPerPageShowingOurOwnProtocolFirst) {
    Captured out;
    ScanPrinter printer(out.Stream(), true);
    ScanRows rows(printer, true);
    ServiceMerge merge(rows);

    // The first add of a page prints one full JSON line with port, scheme, descr and the TXT
    // attributes.
    merge.OnServiceAdded(DnsSd("d0 printer", DEVICE, 80, "/", "d0"));
    EXPECT_EQ(Lines(out.Text()),
              std::vector<std::string>{
                  "{\"event\":\"added\",\"source\":\"dns-sd\",\"address\":\"10.0.0.5\",\"port\":80,"
                  "\"url\":\"http://10.0.0.5/\",\"interface\":\"d0\",\"attributes\":[[\"port\","
                  "\"80\"],[\"scheme\",\"http\"],[\"descr\",\"Printer\"],[\"note\",\"<b>\"]]}"});
    // The same service heard on a second interface is the same page, shown as it was.
    merge.OnServiceAdded(DnsSd("d1 printer", DEVICE, 80, "/", "d1"));
    // Our own protocol's answer for the page wins; when it goes, DNS-SD is shown again.
    merge.OnServiceAdded(Orvp(DEVICE, 80, "port=80&descr=Ours", "d0"));
    // A change that leaves the printed line as it was prints nothing, which is why only one
    // changed orvp event appears below.
    merge.OnServiceChanged(Orvp(DEVICE, 80, "port=80&descr=Ours", "d0"));
    merge.OnServiceRemoved(Orvp(DEVICE, 80, "", "d0"));
    // Another path on the same device is a page of its own.
    merge.OnServiceAdded(DnsSd("d0 admin", DEVICE, 80, "/admin", "d0"));
    // Removing the d0 copy leaves the page shown through d1, so a changed line for d1 is printed
    // rather than a removal; only the removal of the last copy prints removed.
    merge.OnServiceRemoved(DnsSd("d0 printer", DEVICE, 80, "/", "d0"));
    merge.OnServiceRemoved(DnsSd("d1 printer", DEVICE, 80, "/", "d1"));
    EXPECT_EQ(Events(out.Text()), (std::vector<std::string>{
                                      "added dns-sd http://10.0.0.5/ d0",
                                      "changed orvp http://10.0.0.5/ d0",
                                      "changed dns-sd http://10.0.0.5/ d0",
                                      "added dns-sd http://10.0.0.5/admin d0",
                                      "changed dns-sd http://10.0.0.5/ d1",
                                      "removed dns-sd http://10.0.0.5/ d1",
                                  }));
    // While it was shown, the answer of our own protocol carried its own descr in place of
    // Printer.
    EXPECT_NE(out.Text().find("[\"descr\",\"Ours\"]"), std::string::npos);
    // Only the admin page is left, yet two pages were added over the run: the root page, counted
    // once despite its two interfaces, and admin.
    EXPECT_EQ(rows.Count(), 1u);
    EXPECT_EQ(rows.AddedCount(), 2u);
}

TEST(ScanRows, ListModePrintsNothingUntilTheSortedList) {
    Captured out;
    // With both flags false, no event lines are printed while records arrive; only PrintList
    // writes.
    ScanPrinter printer(out.Stream(), false);
    ScanRows rows(printer, false);
    ServiceMerge merge(rows);
    merge.OnServiceAdded(Orvp(AddressFromOctets(10, 0, 0, 10), 80, "port=80", "eth0"));
    merge.OnServiceAdded(DnsSd("a", AddressFromOctets(10, 0, 0, 9), 8080, "/", "eth0"));
    merge.OnServiceAdded(Orvp(AddressFromOctets(10, 0, 0, 9), 80, "port=80", "eth1"));
    merge.OnServiceAdded(Orvp(AddressFromOctets(192, 168, 0, 1), 1, "port=1", "eth1"));
    merge.OnServiceRemoved(Orvp(AddressFromOctets(192, 168, 0, 1), 1, "", "eth1"));
    EXPECT_EQ(out.Text(), "");
    printer.PrintList(rows.Sorted());
    EXPECT_EQ(Lines(out.Text()),
              (std::vector<std::string>{
                  "SOURCE ADDRESS          PORT  INTERFACE  URL                              "
                  "ATTRIBUTES",
                  "orvp   10.0.0.9           80  eth1       http://10.0.0.9/                 "
                  "port=80",
                  "dns-sd 10.0.0.9         8080  eth0       http://10.0.0.9:8080/            "
                  "port=8080 scheme=http descr=Printer note=<b>",
                  "orvp   10.0.0.10          80  eth0       http://10.0.0.10/                "
                  "port=80",
              }));

    Captured empty;
    ScanPrinter emptyPrinter(empty.Stream(), false);
    // An empty list prints nothing, not even the header line.
    emptyPrinter.PrintList({});
    EXPECT_EQ(empty.Text(), "");
}

TEST(ListSettle, SettlesAfterThreeRoundsThatBroughtNothingNew) {
    const struct {
        const char* what;
        std::vector<uint64_t> addedAtRound; // rows added so far, as each round goes out
        std::size_t settlesAt;              // the round (from 1) at which it settles
    } cases[] = {
        {"nothing to find", {0, 0, 0, 0, 0}, 4},
        {"devices answer the first round", {0, 2, 2, 2, 2, 2}, 5},
        {"a source found devices before the first round", {3, 3, 3, 3, 3}, 4},
        {"a late device", {0, 0, 0, 1, 1, 1, 1, 1}, 7},
        {"devices trickle in", {0, 1, 2, 3, 3, 3, 3, 3}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ListSettle settle;
        std::size_t settledAt = 0;
        // Each case feeds its cumulative counts one round at a time and stops at the first round
        // that settles. The first round only sets the base, so rows found before it are not new:
        // with 0,0,0,1,1,1,1,1, round 4 brings the device and rounds 5, 6 and 7 bring nothing, so
        // it settles at 7.
        for (std::size_t round = 1; round <= c.addedAtRound.size() && settledAt == 0; ++round) {
            if (settle.OnRound(c.addedAtRound[round - 1])) {
                settledAt = round;
            }
        }
        EXPECT_EQ(settledAt, c.settlesAt);
    }
}

TEST(InterfaceFilter, PassesRecordsOfTheNamedInterfacesOnly) {
    class Log : public ServiceSink {
      public:
        void OnServiceAdded(const ServiceRecord& r) override { Add("added", r); }
        void OnServiceChanged(const ServiceRecord& r) override { Add("changed", r); }
        void OnServiceRemoved(const ServiceRecord& r) override { Add("removed", r); }
        void OnSourceStatus(const SourceStatus& s) override { events.push_back(s.detail); }
        // Records each call as event, key and interface, and each status by its detail alone.
        void Add(const char* what, const ServiceRecord& r) {
            events.push_back(std::string(what) + " " + r.key + " " + r.interfaceName);
        }
        std::vector<std::string> events;
    };
    Log log;
    // Only d0 and wlan0 pass, so b on d1 is dropped in all three of its calls.
    InterfaceFilter filter(log, {"d0", "wlan0"});
    filter.OnServiceAdded(DnsSd("a", DEVICE, 80, "/", "d0"));
    filter.OnServiceAdded(DnsSd("b", DEVICE, 81, "/", "d1"));
    filter.OnServiceChanged(DnsSd("b", DEVICE, 81, "/", "d1"));
    filter.OnServiceRemoved(DnsSd("b", DEVICE, 81, "/", "d1"));
    filter.OnServiceChanged(DnsSd("a", DEVICE, 80, "/", "d1"));    // moved out: gone
    filter.OnServiceChanged(DnsSd("a", DEVICE, 80, "/", "wlan0")); // moved in: new again
    // A change that stays on wlan0, here a new path, passes as a change.
    filter.OnServiceChanged(DnsSd("a", DEVICE, 80, "/x", "wlan0"));
    filter.OnServiceRemoved(DnsSd("a", DEVICE, 80, "/x", "wlan0"));
    // A second removal of a record the filter no longer passes is dropped.
    filter.OnServiceRemoved(DnsSd("a", DEVICE, 80, "/x", "wlan0"));
    // Statuses pass whatever the interfaces.
    filter.OnSourceStatus(SourceStatus{ServiceSource::DnsSd, SourceState::Running, "status"});
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"added a d0", "removed a d1", "added a wlan0",
                                        "changed a wlan0", "removed a wlan0", "status"}));

    Log all;
    // An empty list of names lets every record through, even one with no interface name.
    InterfaceFilter open(all, {});
    open.OnServiceAdded(DnsSd("c", DEVICE, 80, "/", ""));
    EXPECT_EQ(all.events, std::vector<std::string>{"added c "});
}

// Holds posted tasks until the test runs them, as a loop thread would.
class HeldLoop final : public ScanLoop {
  public:
    // Posts can come from a worker thread, so the queue is guarded by the mutex.
    void Post(std::function<void()> task) override {
        std::lock_guard<std::mutex> hold(lock);
        tasks.push_back(std::move(task));
    }
    // No clock is offered; the session tests call OnClockRound themselves.
    bool StartClock(uint32_t, std::function<void()>) override { return false; }
    void Run(double) override {}
    void Quit() override { ++quits; }
    void Drain() override {
        std::deque<std::function<void()>> now;
        {
            std::lock_guard<std::mutex> hold(lock);
            // The queue is swapped out under the lock and run outside it, so a task that posts
            // again does not block on the held mutex; what it posts waits for the next Drain.
            now.swap(tasks);
        }
        for (auto& task : now) {
            task();
        }
    }
    // Counts Quit calls so that tests can see when the session ended the loop.
    int quits = 0;

  private:
    std::mutex lock;
    std::deque<std::function<void()>> tasks;
};

TEST(ScanSession, TheEngineRecordsReachTheListOnlyOnTheLoop) {
    HeldLoop loop;
    Captured out;
    Captured errors;
    ScanPrinter printer(out.Stream(), true);
    ScanRows rows(printer, true);
    ServiceMerge merge(rows);
    ScanSession session(loop, merge, rows, errors.Stream(), false, false);
    // Records handed over on another thread are only posted to the loop here.
    std::thread worker([&] {
        session.OnOrvpRecord(ScanEvent::ADDED, Orvp(DEVICE, 80, "port=80", "eth0"));
        session.OnOrvpRecord(ScanEvent::CHANGED, Orvp(DEVICE, 80, "port=80&descr=x", "eth0"));
        session.OnOrvpRecord(ScanEvent::ADDED, Orvp(DEVICE, 443, "port=443&scheme=https", "eth0"));
        session.OnOrvpRecord(ScanEvent::REMOVED,
                             Orvp(DEVICE, 443, "port=443&scheme=https", "eth0"));
    });
    worker.join();
    // Until the test drains the loop, nothing has been printed or counted.
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(rows.Count(), 0u);
    // Draining on this thread runs the posted tasks in the order posted, one event per call; the
    // https record prints without its port 443.
    loop.Drain();
    EXPECT_EQ(Events(out.Text()), (std::vector<std::string>{
                                      "added orvp http://10.0.0.5/ eth0",
                                      "changed orvp http://10.0.0.5/ eth0",
                                      "added orvp https://10.0.0.5/ eth0",
                                      "removed orvp https://10.0.0.5/ eth0",
                                  }));
    EXPECT_EQ(errors.Text(), "");
}

TEST(ScanSession, ListEndsTheLoopOnceSettledAndVerboseTellsEachRound) {
    HeldLoop loop;
    Captured out;
    Captured errors;
    ScanPrinter printer(out.Stream(), true);
    ScanRows rows(printer, false);
    ServiceMerge merge(rows);
    ScanSession session(loop, merge, rows, errors.Stream(), true, true);
    // Round 1 sets the base of zero; the record added after it makes round 2 the one with
    // something new, and rounds 3 to 5 are the three empty rounds that settle, so Quit comes at
    // round 5, not 4.
    session.OnClockRound();
    merge.OnServiceAdded(DnsSd("a", DEVICE, 80, "/", "d0"));
    for (int round = 2; round <= 4; ++round) {
        session.OnClockRound();
        EXPECT_EQ(loop.quits, 0) << round;
    }
    session.OnClockRound();
    EXPECT_EQ(loop.quits, 1);
    // Settling only ends the loop: nothing is written to out, while each round's line goes to
    // errors.
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(Lines(errors.Text()), (std::vector<std::string>{
                                        "orvdsc-scan: round 1: 0 listed, 0 new",
                                        "orvdsc-scan: round 2: 1 listed, 1 new",
                                        "orvdsc-scan: round 3: 1 listed, 0 new",
                                        "orvdsc-scan: round 4: 1 listed, 0 new",
                                        "orvdsc-scan: round 5: 1 listed, 0 new",
                                    }));
}

TEST(ScanSession, SourceStatusesAreToldWhenASourceCannotWork) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        HeldLoop loop;
        Captured out;
        Captured errors;
        ScanPrinter printer(out.Stream(), true);
        ScanRows rows(printer, true);
        ServiceMerge merge(rows);
        ScanSession session(loop, merge, rows, errors.Stream(), false, verbose);
        // Statuses that reach the rows are forwarded to the session, which prints them.
        rows.onStatus = [&session](const SourceStatus& s) { session.OnSourceStatus(s); };
        merge.OnSourceStatus({ServiceSource::Ssdp, SourceState::Running, "searching"});
        merge.OnSourceStatus(
            {ServiceSource::DnsSd, SourceState::Unavailable, "daemon not running"});
        // The source that cannot work is told in either mode, the running SSDP status only when
        // verbose.
        std::string expected = "orvdsc-scan: dns-sd: daemon not running\n";
        if (verbose) {
            expected = "orvdsc-scan: ssdp: searching\n" + expected;
        }
        EXPECT_EQ(errors.Text(), expected);
        // Statuses are kept per source: by these checks, index 1 holds dns-sd and index 2 ssdp.
        EXPECT_EQ(session.Statuses()[1].detail, "daemon not running");
        EXPECT_EQ(session.Statuses()[2].state, SourceState::Running);
    }
}

} // namespace
} // namespace orvdsc::test
