/*
 * Puts the rows of other discovery sources onto the page as window messages. Each row is kept as
 * an Entry keyed by row id, and byUrl maps its URL back to that id. Row additions and changes
 * store a cloned record and call Publish, which either hides the row or renders it and posts an
 * addition or a change. Render runs the body template with three pushed tag scopes over a
 * RecordEndpoint that stands in for an engine endpoint. entry.shown records whether the page holds
 * the element and chooses which message is posted.
 */
#include "discovery/client/ServiceRowView.h"

#include "discovery/client/ContentStore.h"
#include "discovery/client/EndpointTagHandler.h"
#include "discovery/client/SchemeList.h"
#include "discovery/client/Utf8Text.h"
#include "discovery/client/WindowMessages.h"
#include "discovery/engine/Endpoint.h"
#include "discovery/sources/RecordAttributes.h"
#include "template/ListScope.h"
#include "template/OutputBuffer.h"
#include "template/ResourceStream.h"
#include "template/Tag.h"
#include "template/TagResult.h"
#include "template/TemplateRun.h"
#include "text/Memory.h"
#include "text/Status.h"
#include "text/StringUtil.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace orvdsc {
namespace {

// A record seen as an endpoint, for the endpoint tag handler: the presentation's attributes of
// the record and the row's URL (with its path) in place of the engine's "scheme://host:port/".
class RecordEndpoint final : public Endpoint {
  public:
    RecordEndpoint(const ServiceRecord& record, const std::string& rowUrl)
        : Endpoint(RecordAttributes(record), record.address, record.port) {
        // The url built by the base constructor is freed and replaced by a copy of the row's URL;
        // Render treats a null url as failure.
        MemFree(url);
        url = DupString(rowUrl.c_str());
    }
    void OnAdded() override {}
    void OnChanged() override {}
};

// The icon of a record is the absolute URL its source found on the same device; the attributes
// never carry one (RecordAttributes leaves the icon names out), so this scope answers first.
class RecordIconHandler final : public TagHandler {
  public:
    // The URL is passed through AttributeSafeUrl once here, so every icon-url tag writes the same
    // prepared text and have-icon tests that text.
    explicit RecordIconHandler(const std::string& iconUrl) : icon(AttributeSafeUrl(iconUrl)) {}

    int Substitute(Tag& tag) override {
        if (std::strcmp(tag.name(), "icon-url") == 0) {
            return tag.WriteValue(icon.c_str());
        }
        // TAG_PASS hands every other tag on to the scopes pushed before this one.
        return TAG_PASS;
    }
    int Test(Tag& tag) override {
        if (std::strcmp(tag.name(), "have-icon") == 0) {
            return BoolResult(!icon.empty());
        }
        return TAG_PASS;
    }

  private:
    std::string icon;
};

} // namespace

ServiceRowView::ServiceRowView(const ContentStore& store, WindowMessagePoster& messagePoster,
                               OrvpShows shows)
    : content(store), poster(messagePoster), orvpShows(std::move(shows)) {}

ServiceRowView::~ServiceRowView() = default;

std::string ServiceRowView::Render(const ServiceRecord& record, const std::string& url,
                                   const std::string& elementId) const {
    uint32_t size = 0;
    const unsigned char* body = content.FindResourceData("template", "body", size);
    if (body == nullptr) {
        return {};
    }
    RecordEndpoint endpoint(record, url);
    if (endpoint.url == nullptr) {
        return {};
    }
    OutputBuffer output;
    ResourceStream stream(body, size);
    TemplateRun run;
    ListScope attributeScope(endpoint.attributes, "attr");
    EndpointTagHandler endpointScope(endpoint, elementId.c_str(), content);
    RecordIconHandler iconScope(record.iconUrl);
    int result;
    {
        // Pushed outer to inner, so the icon scope is asked first; all three are popped at the
        // block's end, before the output is taken.
        PushedScope outer(run, attributeScope);
        PushedScope middle(run, endpointScope);
        PushedScope inner(run, iconScope);
        result = RunTemplate(run, stream, output);
    }
    // Any failed run gives an empty string, which Publish takes as nothing to post.
    if (result != ST_OK) {
        return {};
    }
    CString html(output.Take());
    if (!html) {
        return {};
    }
    return ValidUtf8(html.get());
}

void ServiceRowView::Publish(Entry& entry) {
    // The scheme list is read from the content again on each publish; a row is hidden when its
    // scheme is not listed or when an endpoint of our own protocol already shows its URL.
    const bool hidden = !SchemeList(content).Allows(entry.record.scheme.c_str()) ||
                        (orvpShows && orvpShows(entry.url));
    if (hidden) {
        if (entry.shown) {
            WindowMessage message = WindowMessage::EndpointRemoved(entry.elementId);
            // shown turns false only when the removal was posted; after a failed post it stays
            // true, so the next Publish tries the removal again.
            entry.shown = !poster.Post(message);
        }
        return;
    }
    std::string html = Render(entry.record, entry.url, entry.elementId);
    // An empty render posts nothing and leaves shown as it was, so the page keeps any HTML it
    // already has.
    if (html.empty()) {
        return;
    }
    WindowMessage message = entry.shown
                                ? WindowMessage::EndpointChanged(entry.elementId, std::move(html))
                                : WindowMessage::EndpointAdded(entry.elementId, std::move(html));
    // shown is set only on a successful post; after a failed addition it stays false and the next
    // Publish posts EndpointAdded again.
    if (poster.Post(message)) {
        entry.shown = true;
    }
}

void ServiceRowView::OnRowAdded(const ServiceRow& row) {
    // A row without a record to show gets no entry; a later change with a record reaches
    // OnRowAdded through the not-found path in OnRowChanged.
    if (row.shown == nullptr) {
        return;
    }
    // "sv_", at most 16 hex digits and the NUL fit in 21 bytes; row id 255 gives "sv_FF".
    char id[21];
    std::snprintf(id, sizeof id, "sv_%" PRIX64, row.id);
    // operator[] reuses an existing entry for a repeated id, keeping its shown flag, so Publish
    // then posts a change.
    Entry& entry = entries[row.id];
    entry.elementId = id;
    entry.url = row.url;
    entry.record = row.shown->Clone();
    // When two rows share a URL, the later row id wins here.
    byUrl[row.url] = row.id;
    Publish(entry);
}

void ServiceRowView::OnRowChanged(const ServiceRow& row) {
    auto found = entries.find(row.id);
    if (found == entries.end()) {
        OnRowAdded(row);
        return;
    }
    if (row.shown != nullptr) {
        // A change without a record keeps the previous record but still republishes it, for
        // example after a change in the scheme list.
        found->second.record = row.shown->Clone();
    }
    Publish(found->second);
}

void ServiceRowView::OnRowRemoved(const ServiceRow& row) {
    auto found = entries.find(row.id);
    if (found == entries.end()) {
        return;
    }
    if (found->second.shown) {
        WindowMessage message = WindowMessage::EndpointRemoved(found->second.elementId);
        // The post's result is ignored; the entry is dropped either way.
        static_cast<void>(poster.Post(message));
    }
    // Dropped together with the entry, so OnOrvpUrl and ShownId stop finding the row.
    byUrl.erase(found->second.url);
    entries.erase(found);
}

void ServiceRowView::OnOrvpUrl(const std::string& url) {
    auto found = byUrl.find(url);
    if (found != byUrl.end()) {
        // Each id in byUrl was entered together with its entry, so at() finds it.
        Publish(entries.at(found->second));
    }
}

std::string ServiceRowView::ShownId(const std::string& url) const {
    auto found = byUrl.find(url);
    if (found == byUrl.end()) {
        return {};
    }
    const Entry& entry = entries.at(found->second);
    // Empty both for a hidden row and for one whose addition was never posted successfully.
    return entry.shown ? entry.elementId : std::string();
}

} // namespace orvdsc
