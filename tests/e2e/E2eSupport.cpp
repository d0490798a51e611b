/*
 * Helpers for the end-to-end tests, all built on RunUntil, which turns the GLib main context until
 * a predicate holds or a deadline passes. RunFor, Evaluate and WaitForValue wait through it, so
 * window events, WebKit replies and timeouts keep flowing while a test waits. LoopbackDevices
 * hands its device records to a responder, opens it, and then runs it on a thread of its own until
 * Stop or destruction. FakeDefaultHandler builds a temporary XDG tree whose default handler for
 * http, https, PDF and plain text is a script that appends each URL to a file, and Received reads
 * that file back.
 */
#include "E2eSupport.h"

#include <arpa/inet.h>
#include <gdk/gdkx.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <sched.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <sstream>

namespace orvdsc::test {

namespace {

// Does nothing but stays scheduled, so a blocking iteration returns at least every 5 ms.
gboolean KeepAwake(gpointer) {
    return G_SOURCE_CONTINUE;
}

} // namespace

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    // Monotonic microseconds: a 3000 ms timeout from time t gives a deadline of t + 3,000,000.
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
    // A periodic wake-up so that conditions that change without a main-loop event (another
    // thread, another process) are looked at again.
    const guint wake = g_timeout_add(5, KeepAwake, nullptr);
    // Checked before any iteration, so a condition that already holds returns at once, even with a
    // timeout of zero.
    bool held = done();
    while (!held && g_get_monotonic_time() < deadline) {
        // Blocks until some source is ready; the 5 ms wake-up caps each wait, so the deadline is
        // overshot by only a few milliseconds.
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    g_source_remove(wake);
    return held;
}

void RunFor(int milliseconds) {
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(milliseconds) * 1000;
    // The extra second keeps RunUntil's own deadline from ending the wait before `end`.
    RunUntil([end] { return g_get_monotonic_time() >= end; }, milliseconds + 1000);
}

namespace {

// Shared by Evaluate and the asynchronous callback, so it lives on the heap: the callback may
// still run after Evaluate has timed out and returned.
struct Evaluation {
    bool done = false;
    std::optional<std::string> value;
};

void OnEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    auto* evaluation = static_cast<Evaluation*>(data);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    // A script that throws gives a null value here, so `value` stays empty and Evaluate answers
    // nullopt, as it does on timeout.
    if (value != nullptr) {
        char* text = jsc_value_to_string(value);
        evaluation->value = text;
        g_free(text);
        g_object_unref(value);
    }
    evaluation->done = true;
}

} // namespace

std::optional<std::string> Evaluate(WebKitWebView* view, const std::string& script, int timeoutMs) {
    auto* evaluation = new Evaluation;
    // A block keeps each script's declarations to itself; its value is the last expression's.
    const std::string block = "{" + script + "\n}";
    // Runs in the script world named "orvdsc-tests": it sees the page's DOM but keeps its own
    // globals, apart from the page's world.
    webkit_web_view_evaluate_javascript(view, block.c_str(), -1, "orvdsc-tests", nullptr, nullptr,
                                        OnEvaluated, evaluation);
    if (!RunUntil([evaluation] { return evaluation->done; }, timeoutMs)) {
        // The answer may still come; the record is left to it rather than freed under it.
        return std::nullopt;
    }
    std::optional<std::string> value = evaluation->value;
    delete evaluation;
    return value;
}

std::string BodyChildIds(WebKitWebView* view) {
    return Evaluate(view, "JSON.stringify(Array.from(document.body.children).map(e => e.id))")
        .value_or("<no answer>");
}

std::string WaitForValue(WebKitWebView* view, const std::string& script,
                         const std::string& expected, int timeoutMs) {
    // Each poll is a full Evaluate with its own default timeout inside this one; on timeout the
    // last answer seen is returned, so a failed assertion shows it.
    std::string last = "<no answer>";
    RunUntil(
        [&] {
            last = Evaluate(view, script).value_or("<no answer>");
            return last == expected;
        },
        timeoutMs);
    return last;
}

LoopbackDevices::LoopbackDevices(std::vector<std::pair<std::string, std::string>> list,
                                 uint16_t queryPort, std::vector<std::string> options,
                                 uint16_t responsePort)
    : devices(std::move(list)) {
    config.queryPort = queryPort;
    config.defaultResponsePort = responsePort;
    config.socketOptions = std::move(options);
    config.answersPerSecond = 0;
}

LoopbackDevices::~LoopbackDevices() {
    Stop();
}

int LoopbackDevices::Start() {
    for (const auto& [fields, source] : devices) {
        // Stops at the first rejected record, before Open, so nothing runs and no thread is
        // started.
        const int status = responder.AddDevice(fields.c_str(), inet_addr(source.c_str()));
        if (status != 0) {
            return status;
        }
    }
    const int status = responder.Open(config);
    if (status != 0) {
        return status;
    }
    // The thread starts only after Open succeeds; Stop relies on joinable() to know whether Run is
    // going.
    thread = std::thread([this] { responder.Run(); });
    return 0;
}

void LoopbackDevices::Stop() {
    // Does nothing when Start failed or never ran, so the destructor can always call it.
    if (thread.joinable()) {
        responder.Stop();
        thread.join();
    }
}

namespace {

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

} // namespace

FakeDefaultHandler::FakeDefaultHandler() {
    char* made = g_dir_make_tmp("orvdsc-e2e-xdg-XXXXXX", nullptr);
    folder = made;
    g_free(made);
    g_mkdir_with_parents((folder + "/data/applications").c_str(), 0700);
    g_mkdir_with_parents((folder + "/config").c_str(), 0700);
    const std::string recorder = folder + "/record-url";
    // The script appends its first argument, which the desktop entry's %u fills with the URL or
    // file.
    WriteFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + folder + "/opened.txt\"\n");
    g_chmod(recorder.c_str(), 0700);
    WriteFile(folder + "/data/applications/orvdsc-test-recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=URL recorder\nExec=" + recorder +
                  " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
                  "application/pdf;text/plain;\nNoDisplay=true\n");
    WriteFile(folder + "/config/mimeapps.list",
              "[Default Applications]\n"
              "x-scheme-handler/http=orvdsc-test-recorder.desktop\n"
              "x-scheme-handler/https=orvdsc-test-recorder.desktop\n"
              "application/pdf=orvdsc-test-recorder.desktop\n"
              "text/plain=orvdsc-test-recorder.desktop\n");
    // These must be set before anything asks GIO for a default application, or that lookup misses
    // this tree.
    g_setenv("XDG_DATA_HOME", (folder + "/data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), TRUE);
}

FakeDefaultHandler::~FakeDefaultHandler() {
    Shell("rm -rf '" + folder + "'");
}

std::vector<std::string> FakeDefaultHandler::Received() const {
    std::vector<std::string> urls;
    std::ifstream in(folder + "/opened.txt");
    std::string line;
    while (std::getline(in, line)) {
        urls.push_back(line);
    }
    return urls;
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // -1 when the command was ended by a signal or could not be run.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool NamespacesPermitted() {
    return Shell("unshare -n true >/dev/null 2>&1") == 0;
}

unsigned long XWindowOf(void* gtkWindow) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gtkWindow));
    // 0 while the widget has no GdkWindow, that is, before it is realized.
    return window != nullptr ? GDK_WINDOW_XID(window) : 0;
}

bool Screenshot(const std::string& path) {
    return Shell("import -window root '" + path + "' >/dev/null 2>&1") == 0;
}

} // namespace orvdsc::test
