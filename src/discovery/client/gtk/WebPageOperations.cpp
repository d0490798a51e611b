#include "discovery/client/gtk/WebPageOperations.h"

#include "discovery/client/Utf8Text.h"

#include <webkit2/webkit2.h>

#include <string_view>

namespace orvdsc {

namespace {

// The letters of a batch: the insertions at the body's start, at its end and behind an anchor
// element (in capitals when a class name follows), a removal, an inner-HTML change, and the
// marking of the body as a live region. Each change's strings follow in this order: id, HTML,
// anchor (for 'a'), class name (for capitals).
constexpr char OP_INSERT_START = 'b';
constexpr char OP_INSERT_END = 'e';
constexpr char OP_INSERT_AFTER = 'a';
constexpr char OP_REMOVE = 'r';
constexpr char OP_SET_HTML = 'h';
constexpr char OP_MARK_LIVE = 'l';

// Applies one batch in order. Runs in the isolated world: it sees the page's DOM but none of
// the page's own script objects. Arguments: `ops`, `text` and `lengths` as described above
// (lengths comma-separated), `iconAlt`. A change that finds no element does nothing, as a
// failed page operation leaves the page as it was.
//
// New elements wait in one document fragment per place until the batch ends, or until a
// change is about to remove or rewrite the element the fragment is to go next to (or one that
// holds it); so the page sees each place's insertions as one, in the order the one-by-one
// insertions would have left: the newest first at the body's start and behind an anchor, the
// newest last at the body's end. Until then they are found by id through `made`.
constexpr const char APPLY_CHANGES[] = R"JS(
const sizes = lengths === '' ? [] : lengths.split(',');
let offset = 0;
let next = 0;
const take = () => {
    const size = Number(sizes[next++]);
    const value = text.slice(offset, offset + size);
    offset += size;
    return value;
};
const body = document.body;
const made = new Map();
const waiting = new Map();
const markLive = (container) => {
    if (container && !container.hasAttribute('aria-live')) container.setAttribute('aria-live', 'polite');
};
const describeImages = (element) => {
    for (const image of element.getElementsByTagName('img')) {
        if (!image.hasAttribute('alt')) image.alt = iconAlt;
    }
};
const place = (key) => {
    const w = waiting.get(key);
    waiting.delete(key);
    try {
        if (w.where === 'end') {
            markLive(body);
            body.appendChild(w.fragment);
        } else if (w.where === 'start') {
            markLive(body);
            body.insertBefore(w.fragment, body.firstChild);
        } else if (w.anchor.parentNode) {
            markLive(w.anchor.parentNode);
            w.anchor.parentNode.insertBefore(w.fragment, w.anchor.nextSibling);
        }
    } catch (e) {
    }
};
const placeAround = (element) => {
    for (const [key, w] of Array.from(waiting)) {
        if (element.contains(w.where === 'after' ? w.anchor : body)) place(key);
    }
};
const find = (id) => made.get(id) || document.getElementById(id);
let applied = 0;
for (const op of ops) {
    try {
        const lower = op.toLowerCase();
        if (lower === 'b' || lower === 'e' || lower === 'a') {
            const id = take();
            const html = take();
            const anchorId = lower === 'a' ? take() : null;
            const cls = op !== lower ? take() : null;
            if (!body) continue;
            let anchor = null;
            if (anchorId !== null) {
                anchor = find(anchorId);
                if (!anchor || !anchor.parentNode) continue;
            }
            const element = document.createElement('div');
            element.id = id;
            element.innerHTML = html;
            if (cls !== null) element.className = cls;
            describeImages(element);
            if (anchor && made.get(anchorId) === anchor) {
                anchor.parentNode.insertBefore(element, anchor.nextSibling);
            } else {
                const where = lower === 'b' ? 'start' : lower === 'e' ? 'end' : 'after';
                const key = where === 'after' ? 'after:' + anchorId : where;
                let w = waiting.get(key);
                if (w && w.anchor !== anchor) {
                    place(key);
                    w = undefined;
                }
                if (!w) {
                    w = {where, anchor, fragment: document.createDocumentFragment()};
                    waiting.set(key, w);
                }
                if (where === 'end') w.fragment.appendChild(element);
                else w.fragment.insertBefore(element, w.fragment.firstChild);
            }
            if (!made.has(id)) made.set(id, element);
        } else if (op === 'r') {
            const id = take();
            const element = find(id);
            if (!element) continue;
            placeAround(element);
            element.remove();
            if (made.get(id) === element) made.delete(id);
        } else if (op === 'h') {
            const id = take();
            const html = take();
            const element = find(id);
            if (!element) continue;
            placeAround(element);
            element.innerHTML = html;
            describeImages(element);
        } else if (op === 'l') {
            markLive(body);
        } else {
            continue;
        }
        ++applied;
    } catch (e) {
    }
}
for (const key of Array.from(waiting.keys())) place(key);
return applied;
)JS";

// Text per batch (strings and lengths) before a new batch is begun: building and handing over
// a call of this size takes a few milliseconds of the main loop.
constexpr std::size_t BATCH_TEXT_LIMIT = 1 << 20;
// The least time between two calls: about one frame.
constexpr long long FRAME_MICROS = 16000;

// An element that exists only as its future contents until it is inserted: the page learns of
// it in the same call that puts it in place.
class QueuedElement : public EndpointElement {
  public:
    QueuedElement(std::string elementId, std::string elementHtml)
        : id(std::move(elementId)), html(std::move(elementHtml)) {}
    HResult SetClassName(const std::string& name) override {
        className = name;
        return HR_OK;
    }
    std::string id;
    std::string html;
    std::optional<std::string> className;
};

void OnViewLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    static_cast<WebPageOperations*>(data)->OnLoadChanged(event);
}

} // namespace

struct WebPageOperations::Shared {
    WebPageOperations* owner = nullptr;
    unsigned inFlight = 0;
    std::size_t changesDone = 0;
};

namespace {

// What the answer of one call needs: the shared state and how many changes the call carried.
struct CallRecord {
    std::shared_ptr<WebPageOperations::Shared> shared;
    std::size_t changes;
};

} // namespace

const char* WebPageOperations::WorldName() {
    return "orvdsc-page";
}

const char* WebPageOperations::IconAlternative() {
    return "Device icon";
}

WebPageOperations::WebPageOperations(WebKitWebView* webView, std::function<void()> loadFinished)
    : view(webView), onLoadFinished(std::move(loadFinished)), shared(std::make_shared<Shared>()) {
    g_object_ref(view);
    shared->owner = this;
    g_signal_connect(view, "load-changed", G_CALLBACK(OnViewLoadChanged), this);
}

WebPageOperations::~WebPageOperations() {
    // Answers still on their way find no owner any more.
    shared->owner = nullptr;
    if (sendSource != 0) {
        g_source_remove(sendSource);
    }
    g_signal_handlers_disconnect_by_data(view, this);
    g_object_unref(view);
}

HResult WebPageOperations::NavigateTo(const std::string& url) {
    if (url.empty() || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        return HR_INVALIDARG;
    }
    // Changes asked for before the navigation belong to the page that is being left; if that
    // page has not finished loading, they never reach any page.
    Flush();
    batches.clear();
    webkit_web_view_load_uri(view, url.c_str());
    return HR_OK;
}

HResult WebPageOperations::QueryPageLoading(bool& loading) {
    loading = webkit_web_view_is_loading(view) != FALSE;
    return HR_OK;
}

HResult WebPageOperations::CreateEndpointElement(const std::string& id, const std::string& html,
                                                 std::unique_ptr<EndpointElement>& element) {
    element = std::make_unique<QueuedElement>(id, html);
    return HR_OK;
}

HResult WebPageOperations::InsertEndpointElement(EndpointElement& element,
                                                 const std::optional<std::string>& anchor) {
    auto& queued = static_cast<QueuedElement&>(element);
    char op = OP_INSERT_START;
    const InsertPlace place = ClassifyInsertAnchor(anchor);
    if (place == InsertPlace::BodyEnd) {
        op = OP_INSERT_END;
    } else if (place == InsertPlace::AfterElement) {
        op = OP_INSERT_AFTER;
    }
    Batch& batch = OpenBatch();
    batch.ops += queued.className ? static_cast<char>(g_ascii_toupper(op)) : op;
    AddString(batch, queued.id);
    AddString(batch, queued.html);
    if (place == InsertPlace::AfterElement) {
        AddString(batch, *anchor);
    }
    if (queued.className) {
        AddString(batch, *queued.className);
    }
    ++batch.changes;
    ScheduleSend();
    return HR_OK;
}

HResult WebPageOperations::RemoveElementById(const std::string& id) {
    Batch& batch = OpenBatch();
    batch.ops += OP_REMOVE;
    AddString(batch, id);
    ++batch.changes;
    ScheduleSend();
    return HR_OK;
}

HResult WebPageOperations::SetElementHtml(const std::string& id, const std::string& html) {
    Batch& batch = OpenBatch();
    batch.ops += OP_SET_HTML;
    AddString(batch, id);
    AddString(batch, html);
    ++batch.changes;
    ScheduleSend();
    return HR_OK;
}

WebPageOperations::Batch& WebPageOperations::OpenBatch() {
    if (batches.empty() ||
        batches.back().text.size() + batches.back().lengths.size() >= BATCH_TEXT_LIMIT) {
        batches.emplace_back();
    }
    return batches.back();
}

void WebPageOperations::AddString(Batch& batch, const std::string& value) {
    // A string handed to the page ends at its first NUL, as a C string does; bytes that are not
    // UTF-8 become replacement characters rather than spoiling the whole batch.
    std::string_view text(value.c_str());
    std::string repaired;
    if (!IsValidUtf8(text)) {
        repaired = ValidUtf8(text);
        text = repaired;
    }
    if (!batch.lengths.empty()) {
        batch.lengths += ',';
    }
    batch.lengths += std::to_string(Utf16Length(text));
    batch.text.append(text);
}

void WebPageOperations::ScheduleSend() {
    if (sendSource != 0 || shared->inFlight > 0 || batches.empty() ||
        webkit_web_view_is_loading(view)) {
        return;
    }
    const long long wait = lastSendMicros + FRAME_MICROS - g_get_monotonic_time();
    if (wait <= 0) {
        sendSource = g_idle_add_full(G_PRIORITY_DEFAULT, OnSendSource, this, nullptr);
    } else {
        sendSource = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(wait / 1000 + 1),
                                        OnSendSource, this, nullptr);
    }
}

int WebPageOperations::OnSendSource(void* data) {
    auto* self = static_cast<WebPageOperations*>(data);
    self->sendSource = 0;
    self->SendOne();
    return G_SOURCE_REMOVE;
}

void WebPageOperations::Flush() {
    if (sendSource != 0) {
        g_source_remove(sendSource);
        sendSource = 0;
    }
    while (!batches.empty() && !webkit_web_view_is_loading(view)) {
        SendOne();
    }
}

void WebPageOperations::SendOne() {
    if (batches.empty() || webkit_web_view_is_loading(view)) {
        return;
    }
    Batch batch = std::move(batches.front());
    batches.pop_front();
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    if (markLiveRegion) {
        batch.ops.insert(batch.ops.begin(), OP_MARK_LIVE);
        markLiveRegion = false;
    }
    g_variant_builder_add(&arguments, "{sv}", "ops", g_variant_new_string(batch.ops.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "text", g_variant_new_string(batch.text.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "lengths",
                          g_variant_new_string(batch.lengths.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "iconAlt", g_variant_new_string(IconAlternative()));
    ++shared->inFlight;
    ++callsSent;
    lastSendMicros = g_get_monotonic_time();
    webkit_web_view_call_async_javascript_function(
        view, APPLY_CHANGES, -1, g_variant_builder_end(&arguments), WorldName(), nullptr, nullptr,
        reinterpret_cast<GAsyncReadyCallback>(OnCallDone), new CallRecord{shared, batch.changes});
}

void WebPageOperations::OnCallDone(void* source, void* result, void* data) {
    auto* call = static_cast<CallRecord*>(data);
    // The outcome of each change is not reported: a failed page operation leaves the page as
    // it was and nobody is told, so only the reply itself is consumed here.
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), G_ASYNC_RESULT(result), nullptr);
    if (value != nullptr) {
        g_object_unref(value);
    }
    Shared& state = *call->shared;
    --state.inFlight;
    state.changesDone += call->changes;
    if (state.owner != nullptr) {
        state.owner->OnCallFinished();
    }
    delete call;
}

void WebPageOperations::OnCallFinished() {
    ScheduleSend();
}

void WebPageOperations::OnLoadChanged(int loadEvent) {
    if (loadEvent != WEBKIT_LOAD_FINISHED) {
        return;
    }
    // The new page's body becomes a live region in the first call to it, ahead of that call's
    // changes, so that the first insertion is announced, too; a page that never gets a change
    // needs no call for it.
    markLiveRegion = true;
    ScheduleSend();
    if (onLoadFinished) {
        onLoadFinished();
    }
}

unsigned WebPageOperations::CallsInFlight() const {
    return shared->inFlight;
}

std::size_t WebPageOperations::ChangesDone() const {
    return shared->changesDone;
}

std::size_t WebPageOperations::QueuedChanges() const {
    std::size_t count = 0;
    for (const Batch& batch : batches) {
        count += batch.changes;
    }
    return count;
}

} // namespace orvdsc
