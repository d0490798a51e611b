#include "discovery/client/EndpointView.h"

#include "discovery/client/ContentStore.h"
#include "discovery/client/EndpointTagHandler.h"
#include "discovery/client/SchemeList.h"
#include "discovery/client/Utf8Text.h"
#include "discovery/client/WindowMessages.h"
#include "template/ListScope.h"
#include "template/OutputBuffer.h"
#include "template/ResourceStream.h"
#include "template/TemplateRun.h"
#include "text/Status.h"

#include <atomic>
#include <cstdio>

namespace orvdsc {
namespace {

// Views are made on the one worker thread; the counter is atomic only so that tests and tools
// that run several engines at once keep ids unique, too.
std::atomic<uint32_t> viewSequence{0};

} // namespace

uint32_t ViewSequence() {
    return viewSequence.load();
}

EndpointView::EndpointView(AttrList answer, uint32_t from, uint32_t webPort,
                           const ContentStore& store, WindowMessagePoster& messagePoster)
    : Endpoint(answer, from, webPort), content(store), poster(messagePoster) {
    // Only the low 32 bits of the address fit the 20 characters of an id; uniqueness rests on
    // the sequence number, which no two views of a run share.
    auto identity = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    std::snprintf(elementId, sizeof elementId, "ep_%08X_%X", identity, viewSequence++);
}

bool EndpointView::IsHiddenScheme() const {
    return !SchemeList(content).Allows(scheme);
}

CString EndpointView::RenderEndpoint() {
    uint32_t size = 0;
    const unsigned char* body = content.FindResourceData("template", "body", size);
    if (body == nullptr) {
        return nullptr;
    }
    OutputBuffer output;
    ResourceStream stream(body, size);
    TemplateRun run;
    ListScope attributeScope(attributes, "attr");
    EndpointTagHandler endpointScope(*this, elementId, content);
    int result;
    {
        PushedScope outer(run, attributeScope);
        PushedScope inner(run, endpointScope);
        result = RunTemplate(run, stream, output);
    }
    if (result != ST_OK) {
        return nullptr;
    }
    return CString(output.Take());
}

void EndpointView::OnAdded() {
    Publish();
}

void EndpointView::OnChanged() {
    Publish();
}

void EndpointView::Publish() {
    hidden = IsHiddenScheme();
    if (hidden) {
        // Out of the page as if it had expired; a failed post leaves it shown, to try again.
        if (shown) {
            WindowMessage message = WindowMessage::EndpointRemoved(elementId);
            shown = !poster.Post(message);
        }
        return;
    }
    CString html = RenderEndpoint();
    if (!html) {
        return;
    }
    poster.NoteEndpointUrl(elementId, url);
    WindowMessage message = shown ? WindowMessage::EndpointChanged(elementId, ValidUtf8(html.get()))
                                  : WindowMessage::EndpointAdded(elementId, ValidUtf8(html.get()));
    if (poster.Post(message)) {
        shown = true;
    }
}

} // namespace orvdsc
