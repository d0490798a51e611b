/*
 * Derives and maintains an endpoint's URL. The constructor takes ownership of the answer's
 * attribute list and builds the URL, and the destructor frees every owned buffer. UpdateAttributes
 * swaps in a changed list and frees the old url and scheme copy before calling BuildUrl, so
 * BuildUrl always starts from empty fields. It calls OnChanged only after the rebuild.
 */
#include "discovery/engine/Endpoint.h"

#include <cstdio>
#include <cstring>

#include "discovery/engine/EngineClock.h"
#include "discovery/engine/SocketUtil.h"
#include "text/Memory.h"
#include "text/StringUtil.h"

namespace orvdsc {

namespace {

const char schemeHttp[] = "http";
const char schemeHttps[] = "https";

} // namespace

Endpoint::Endpoint(AttrList answer, uint32_t sourceAddress, uint32_t answerPort)
    : attributes(answer), lastSeen(SystemClock().Now()), address(sourceAddress),
      port(static_cast<uint16_t>(answerPort)) {
    // The back pointer lets a walk over the table's links reach the endpoint that owns each link.
    engineState.link.owner = this;
    BuildUrl();
}

Endpoint::~Endpoint() {
    AttrListFree(attributes);
    MemFree(url);
    MemFree(schemeCopy);
    MemFree(engineState.answerCopy);
}

void Endpoint::BuildUrl() {
    const char* given = AttrListValue(attributes, "scheme");
    schemeCopy = nullptr;
    if (given == nullptr) {
        scheme = port == 443 ? schemeHttps : schemeHttp;
    } else if ((schemeCopy = DupString(given)) == nullptr) {
        scheme = schemeHttp;
    } else {
        std::size_t length = std::strlen(schemeCopy);
        if (length >= 3 && std::strcmp(schemeCopy + length - 3, "://") == 0) {
            schemeCopy[length - 3] = '\0';
        }
        if (std::strcmp(schemeCopy, schemeHttp) == 0 || std::strcmp(schemeCopy, schemeHttps) == 0) {
            // Known schemes point at the constants so that the default-port test below can compare
            // pointers instead of text.
            scheme = std::strcmp(schemeCopy, schemeHttp) == 0 ? schemeHttp : schemeHttps;
            MemFree(schemeCopy);
            schemeCopy = nullptr;
        } else {
            scheme = schemeCopy;
        }
    }
    bool defaultPort =
        (port == 80 && scheme == schemeHttp) || (port == 443 && scheme == schemeHttps);
    // ":65535" plus its terminator fits in eight bytes, and an empty part leaves the port out of
    // the URL.
    char portPart[8] = "";
    if (!defaultPort) {
        std::snprintf(portPart, sizeof portPart, ":%u", static_cast<unsigned>(port));
    }
    char host[16];
    FormatDottedQuad(address, host);
    url = JoinStrings(scheme, "://", host, portPart, "/", nullptr);
}

void Endpoint::UpdateAttributes(AttrList& newAttributes) {
    UpdateAttributes(newAttributes, SystemClock().Now());
}

void Endpoint::UpdateAttributes(AttrList& newAttributes, std::time_t seenAt) {
    lastSeen = seenAt;
    // On an equal list only lastSeen moves, and the caller still owns newAttributes.
    if (AttrListEqual(attributes, newAttributes)) {
        return;
    }
    AttrListFree(attributes);
    attributes = newAttributes;
    // Clearing the caller's variable marks that the list now belongs to this endpoint.
    newAttributes = nullptr;
    MemFree(url);
    MemFree(schemeCopy);
    url = nullptr;
    schemeCopy = nullptr;
    BuildUrl();
    OnChanged();
}

bool Endpoint::HasClass(const char* name) const {
    for (AttrNode* node = attributes; node != nullptr; node = node->next) {
        // Every "class" attribute is checked, so any one of several can match.
        if (std::strcmp(node->name, "class") == 0 && std::strcmp(node->value, name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace orvdsc
