#pragma once

#include "template/TagHandler.h"

#include <string>
#include <string_view>

namespace orvdsc {

class ContentStore;
class Endpoint;

// The template names that need the endpoint itself, for one render of one endpoint:
//   Substitute  "moniker"    the element id that the page knows the endpoint by
//               "ep-url"     the endpoint's URL (ends with "/"), made safe for an attribute
//                            (AttributeSafeUrl)
//               "icon-url"   the icon's URL by "icon_loc": "server" (the endpoint's URL, made
//                            safe in the same way, and "icon_file"), "resource" ("orvdsc:res,"
//                            and "icon_file"), "url"
//                            (the resource url/<icon_file> as base, "/" unless either side
//                            already has one, then "icon_name"; "orvdsc:404" without the
//                            resource); ST_BAD_ARG without "icon_file"/"icon_loc" or with
//                            another "icon_loc"
//   Test        "have-icon"  whether "icon-url" gives a usable address in which nothing that
//                            came from the device can close the HTML attribute it is written in
//               "is-class"   whether a "class" attribute equals the argument "class"
//                            (ST_BAD_ARG without it)
// Values go through the tag's WriteValue, so the tag's filters apply. Names compare whole and
// case-sensitively; anything else is TAG_PASS. An endpoint without URL (memory ran out when it
// was built) gives ST_NO_MEMORY for "ep-url" and a "server" icon.
//
// The template writes the URL unquoted between the double quotes of an href, and a device
// chooses its "scheme" freely, so the URL is made safe before any of the tag's filters: a URL of
// a listed scheme ("http", "https") has nothing to encode and keeps its exact bytes.
class EndpointTagHandler : public TagHandler {
  public:
    // Reads the endpoint's URL and attributes, the element id and the content's "url" base
    // texts; all three must outlive the handler, which lives for one render.
    EndpointTagHandler(const Endpoint& endpoint, const char* elementId,
                       const ContentStore& content);

    [[nodiscard]] int Substitute(Tag& tag) override;
    [[nodiscard]] int Test(Tag& tag) override;

  private:
    [[nodiscard]] int WriteIconUrl(Tag& tag);
    bool HasIcon() const;

    const Endpoint& endpoint;
    const char* elementId;
    const ContentStore& content;
};

// `url` with every byte that could end an HTML attribute value, open markup or change what the
// attribute holds percent-encoded as %HH: the double and single quote, "<", ">", the backtick,
// "&" (a character reference would change the value), the space and every control byte (0x00 to
// 0x1F, 0x7F). All other bytes, "%" and "\" among them, are kept.
std::string AttributeSafeUrl(std::string_view url);

} // namespace orvdsc
