/*
 * Tracks which URLs the page shows for endpoints of our own protocol, across two threads. On the
 * worker thread, NoteEndpointUrl fills pending by element id, and Post moves that URL into the
 * in-flight queue together with the message. On the main loop, Delivered pops the queue in order
 * and keeps onPage and the per-URL counts in shownUrls. Only pending and inFlight are shared
 * between the threads and held under the lock; onPage and shownUrls belong to the main loop alone.
 */
#include "discovery/client/OrvpUrlRegistry.h"

namespace orvdsc {
namespace {

bool IsEndpointMessage(uint32_t number) {
    return number == WMU_EP_ADDED || number == WMU_EP_CHANGED || number == WMU_EP_REMOVED;
}

} // namespace

void OrvpUrlRegistry::NoteEndpointUrl(const std::string& elementId, const char* url) {
    std::lock_guard<std::mutex> guard(lock);
    // A second note for the same element before its post replaces the first; a null URL is stored
    // as empty, which Delivered treats as having no URL.
    pending[elementId] = url != nullptr ? url : "";
}

bool OrvpUrlRegistry::Post(WindowMessage& message) {
    if (!IsEndpointMessage(message.Number())) {
        return target.Post(message);
    }
    // Queued before the post and under the lock, so that the main loop never sees the message
    // before its entry, and entries stay in posting order.
    std::lock_guard<std::mutex> guard(lock);
    InFlight entry{message.Number(), message.ElementId(), {}};
    auto noted = pending.find(entry.elementId);
    if (noted != pending.end()) {
        entry.url = noted->second;
    }
    inFlight.push_back(std::move(entry));
    // A failed post takes its entry back off, so the queue matches what the window will receive,
    // and the note stays pending for a later post.
    if (!target.Post(message)) {
        inFlight.pop_back();
        return false;
    }
    if (noted != pending.end()) {
        pending.erase(noted);
    }
    return true;
}

void OrvpUrlRegistry::Reset() {
    {
        std::lock_guard<std::mutex> guard(lock);
        pending.clear();
        inFlight.clear();
    }
    // These two maps are main-loop state, so they are cleared outside the lock.
    onPage.clear();
    shownUrls.clear();
}

void OrvpUrlRegistry::Forget(const std::string& elementId, std::vector<Change>& changes) {
    auto found = onPage.find(elementId);
    if (found == onPage.end()) {
        return;
    }
    std::string url = std::move(found->second);
    onPage.erase(found);
    auto count = shownUrls.find(url);
    // The count is kept per element: when two elements show one URL, the URL is reported gone only
    // when the second one leaves.
    if (count != shownUrls.end() && --count->second == 0) {
        shownUrls.erase(count);
        changes.push_back(Change{std::move(url), false});
    }
}

std::vector<OrvpUrlRegistry::Change> OrvpUrlRegistry::Delivered(const WindowMessage& message) {
    std::vector<Change> changes;
    const uint32_t number = message.Number();
    if (!IsEndpointMessage(number)) {
        return changes;
    }
    InFlight entry;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Only the queue's front can match, since messages arrive in posting order; a mismatch
        // leaves the queue as it was.
        if (inFlight.empty() || inFlight.front().number != number ||
            inFlight.front().elementId != message.ElementId()) {
            return changes; // not one of the engine's messages
        }
        entry = std::move(inFlight.front());
        inFlight.pop_front();
    }
    if (number == WMU_EP_REMOVED) {
        Forget(entry.elementId, changes);
        return changes;
    }
    auto known = onPage.find(entry.elementId);
    // An empty URL, or the same URL again, changes nothing; a new URL first forgets the element's
    // old one, which may report that URL as gone.
    if (entry.url.empty() || (known != onPage.end() && known->second == entry.url)) {
        return changes;
    }
    Forget(entry.elementId, changes);
    onPage[entry.elementId] = entry.url;
    if (++shownUrls[entry.url] == 1) {
        changes.push_back(Change{entry.url, true});
    }
    return changes;
}

} // namespace orvdsc
