#include "discovery/client/gtk/WebPageOperations.h"

#include <webkit2/webkit2.h>

namespace orvdsc {

namespace {

// Applies the queued changes in order. Runs in the isolated world: it sees the page's DOM but
// none of the page's own script objects. `changes` is a dictionary "0".."count-1" of records
// {op, id, html, cls?, place, anchor}; a change that finds no element does nothing, as a
// failed page operation leaves the page as it was.
constexpr const char APPLY_CHANGES[] = R"JS(
let applied = 0;
for (let i = 0; i < count; ++i) {
    const c = changes[String(i)];
    try {
        if (c.op === 'insert') {
            const body = document.body;
            if (!body) continue;
            const element = document.createElement('div');
            element.id = c.id;
            element.innerHTML = c.html;
            if (c.cls !== undefined) element.className = c.cls;
            if (c.place === 'end') {
                body.appendChild(element);
            } else if (c.place === 'after') {
                const anchor = document.getElementById(c.anchor);
                if (!anchor || !anchor.parentNode) continue;
                anchor.parentNode.insertBefore(element, anchor.nextSibling);
            } else {
                body.insertBefore(element, body.firstChild);
            }
        } else if (c.op === 'remove') {
            const element = document.getElementById(c.id);
            if (!element) continue;
            element.remove();
        } else if (c.op === 'html') {
            const element = document.getElementById(c.id);
            if (!element) continue;
            element.innerHTML = c.html;
        }
        ++applied;
    } catch (e) {
    }
}
return applied;
)JS";

// An element that exists only as its future contents until it is inserted: the page learns of
// it in the same call that puts it in place.
class QueuedElement : public EndpointElement {
  public:
    QueuedElement(std::string elementId, std::string elementHtml)
        : id(std::move(elementId)), html(std::move(elementHtml)) {}
    HResult SetClassName(const std::string& name) override {
        className = name;
        return S_OK;
    }
    std::string id;
    std::string html;
    std::optional<std::string> className;
};

GVariant* StringValue(const std::string& text) {
    return g_variant_new_string(text.c_str());
}

} // namespace

const char* WebPageOperations::WorldName() {
    return "orvdsc-page";
}

WebPageOperations::WebPageOperations(WebKitWebView* webView)
    : view(webView), inFlight(std::make_shared<unsigned>(0)) {
    g_object_ref(view);
}

WebPageOperations::~WebPageOperations() {
    if (flushSource != 0) {
        g_source_remove(flushSource);
    }
    g_object_unref(view);
}

HResult WebPageOperations::NavigateTo(const std::string& url) {
    if (url.empty() || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        return E_INVALIDARG;
    }
    // Changes asked for before the navigation belong to the page that is being left.
    Flush();
    webkit_web_view_load_uri(view, url.c_str());
    return S_OK;
}

HResult WebPageOperations::QueryPageLoading(bool& loading) {
    loading = webkit_web_view_is_loading(view) != FALSE;
    return S_OK;
}

HResult WebPageOperations::CreateEndpointElement(const std::string& id, const std::string& html,
                                                 std::unique_ptr<EndpointElement>& element) {
    element = std::make_unique<QueuedElement>(id, html);
    return S_OK;
}

HResult WebPageOperations::InsertEndpointElement(EndpointElement& element,
                                                 const std::optional<std::string>& anchor) {
    auto& queued = static_cast<QueuedElement&>(element);
    Change change{"insert", queued.id, queued.html, queued.className, "start", {}};
    switch (ClassifyInsertAnchor(anchor)) {
    case InsertPlace::BodyStart:
        break;
    case InsertPlace::BodyEnd:
        change.place = "end";
        break;
    case InsertPlace::AfterElement:
        change.place = "after";
        change.anchor = *anchor;
        break;
    }
    Queue(std::move(change));
    return S_OK;
}

HResult WebPageOperations::RemoveElementById(const std::string& id) {
    Queue(Change{"remove", id, {}, std::nullopt, {}, {}});
    return S_OK;
}

HResult WebPageOperations::SetElementHtml(const std::string& id, const std::string& html) {
    Queue(Change{"html", id, html, std::nullopt, {}, {}});
    return S_OK;
}

void WebPageOperations::Queue(Change change) {
    pending.push_back(std::move(change));
    if (flushSource == 0) {
        flushSource = g_idle_add_full(G_PRIORITY_DEFAULT, OnFlushIdle, this, nullptr);
    }
}

int WebPageOperations::OnFlushIdle(void* data) {
    auto* self = static_cast<WebPageOperations*>(data);
    self->flushSource = 0;
    self->Flush();
    return G_SOURCE_REMOVE;
}

void WebPageOperations::Flush() {
    if (flushSource != 0) {
        g_source_remove(flushSource);
        flushSource = 0;
    }
    if (pending.empty()) {
        return;
    }
    GVariantBuilder changes;
    g_variant_builder_init(&changes, G_VARIANT_TYPE("a{sv}"));
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Change& change = pending[i];
        GVariantBuilder record;
        g_variant_builder_init(&record, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&record, "{sv}", "op", g_variant_new_string(change.op));
        g_variant_builder_add(&record, "{sv}", "id", StringValue(change.id));
        g_variant_builder_add(&record, "{sv}", "html", StringValue(change.html));
        if (change.className) {
            g_variant_builder_add(&record, "{sv}", "cls", StringValue(*change.className));
        }
        g_variant_builder_add(&record, "{sv}", "place", StringValue(change.place));
        g_variant_builder_add(&record, "{sv}", "anchor", StringValue(change.anchor));
        const std::string key = std::to_string(i);
        g_variant_builder_add(&changes, "{sv}", key.c_str(), g_variant_builder_end(&record));
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "changes", g_variant_builder_end(&changes));
    g_variant_builder_add(&arguments, "{sv}", "count",
                          g_variant_new_double(static_cast<double>(pending.size())));
    pending.clear();
    ++*inFlight;
    webkit_web_view_call_async_javascript_function(
        view, APPLY_CHANGES, -1, g_variant_builder_end(&arguments), WorldName(), nullptr, nullptr,
        reinterpret_cast<GAsyncReadyCallback>(OnCallDone), new std::shared_ptr<unsigned>(inFlight));
}

void WebPageOperations::OnCallDone(void* source, void* result, void* data) {
    auto* counter = static_cast<std::shared_ptr<unsigned>*>(data);
    // The outcome of each change is not reported: a failed page operation leaves the page as
    // it was and nobody is told, so only the reply itself is consumed here.
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), G_ASYNC_RESULT(result), nullptr);
    if (value != nullptr) {
        g_object_unref(value);
    }
    --**counter;
    delete counter;
}

} // namespace orvdsc
