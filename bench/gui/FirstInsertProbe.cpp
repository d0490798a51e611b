// Preloaded into the discovery window by the launch benchmark (LD_PRELOAD): it notes when the
// first batch of page changes that inserts an endpoint element has been applied in the page,
// without any hook in the program itself. It stands between the program and the web engine's
// script call: a call whose "ops" argument holds an insertion gets its completion wrapped, and
// the first such completion writes "visible <monotonic microseconds>" to the file descriptor
// named by ORVDSC_PROBE_FD.

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The letters of the page operations' batches that insert an element (with and without a
// class name): at the body's start, at its end, behind an anchor element.
constexpr char INSERT_OPS[] = "beaBEA";

using CallFunction = void (*)(WebKitWebView*, const gchar*, gssize, GVariant*, const char*,
                              const char*, GCancellable*, GAsyncReadyCallback, gpointer);

struct Pending {
    GAsyncReadyCallback callback;
    gpointer data;
};

bool reported = false;

bool InsertsElement(GVariant* arguments) {
    if (arguments == nullptr || !g_variant_is_of_type(arguments, G_VARIANT_TYPE_VARDICT)) {
        return false;
    }
    const char* ops = nullptr;
    if (!g_variant_lookup(arguments, "ops", "&s", &ops)) {
        return false;
    }
    return std::strpbrk(ops, INSERT_OPS) != nullptr;
}

void Report() {
    const char* fd = std::getenv("ORVDSC_PROBE_FD");
    if (reported || fd == nullptr) {
        return;
    }
    reported = true;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "visible %lld\n",
                                     static_cast<long long>(g_get_monotonic_time()));
    if (write(std::atoi(fd), line, static_cast<std::size_t>(length)) != length) {
        std::perror("probe");
    }
}

void OnApplied(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    Report();
    if (pending->callback != nullptr) {
        pending->callback(source, result, pending->data);
    }
    delete pending;
}

} // namespace

extern "C" void webkit_web_view_call_async_javascript_function(
    WebKitWebView* view, const gchar* body, gssize length, GVariant* arguments,
    const char* worldName, const char* sourceUri, GCancellable* cancellable,
    GAsyncReadyCallback callback, gpointer data) {
    static auto real = reinterpret_cast<CallFunction>(
        dlsym(RTLD_NEXT, "webkit_web_view_call_async_javascript_function"));
    if (arguments != nullptr) {
        g_variant_ref_sink(arguments);
    }
    if (!reported && InsertsElement(arguments)) {
        real(view, body, length, arguments, worldName, sourceUri, cancellable, OnApplied,
             new Pending{callback, data});
    } else {
        real(view, body, length, arguments, worldName, sourceUri, cancellable, callback, data);
    }
    if (arguments != nullptr) {
        g_variant_unref(arguments);
    }
}
