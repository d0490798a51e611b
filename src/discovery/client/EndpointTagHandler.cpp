/*
 * Fills the endpoint-specific names of the body template: Substitute and Test compare the tag name
 * with fixed strings and return TAG_PASS for any other name. URL values go through
 * AttributeSafeUrl before WriteValue, WriteIconUrl builds the icon address from the endpoint's
 * attributes, and HasIcon applies the matching checks so that a template can test before it
 * writes.
 */
#include "discovery/client/EndpointTagHandler.h"

#include "discovery/client/ContentStore.h"
#include "discovery/engine/Endpoint.h"
#include "template/Tag.h"
#include "template/TagResult.h"
#include "text/Ascii.h"
#include "text/Memory.h"
#include "text/Status.h"
#include "text/StringUtil.h"

#include <cstring>
#include <optional>
#include <string>

namespace orvdsc {
namespace {

// Bytes up to 0x20 cover the space and every control byte; 0x7F and the six quote and markup
// characters complete the set.
bool NeedsEncoding(unsigned char c) {
    return c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' ||
           c == '&';
}

bool AllAlnum(const char* text) {
    for (; *text != '\0'; ++text) {
        if (!ascii::IsAlnum(*text)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string AttributeSafeUrl(std::string_view url) {
    std::string safe;
    safe.reserve(url.size());
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (NeedsEncoding(byte)) {
            safe += '%';
            // Each encoded byte becomes two upper-case hex digits, e.g. a double quote (0x22)
            // becomes "%22" and a space "%20".
            safe += ascii::UpperHexDigit(byte >> 4);
            safe += ascii::UpperHexDigit(byte & 0x0F);
        } else {
            safe += c;
        }
    }
    return safe;
}

EndpointTagHandler::EndpointTagHandler(const Endpoint& renderedEndpoint, const char* id,
                                       const ContentStore& store)
    : endpoint(renderedEndpoint), elementId(id), content(store) {}

int EndpointTagHandler::Substitute(Tag& tag) {
    const char* name = tag.name();
    if (std::strcmp(name, "moniker") == 0) {
        return tag.WriteValue(elementId);
    }
    if (std::strcmp(name, "ep-url") == 0) {
        if (endpoint.url == nullptr) {
            return ST_NO_MEMORY;
        }
        // The temporary string lives to the end of the full expression, so c_str stays valid
        // throughout WriteValue.
        return tag.WriteValue(AttributeSafeUrl(endpoint.url).c_str());
    }
    if (std::strcmp(name, "icon-url") == 0) {
        return WriteIconUrl(tag);
    }
    return TAG_PASS;
}

int EndpointTagHandler::Test(Tag& tag) {
    const char* name = tag.name();
    if (std::strcmp(name, "have-icon") == 0) {
        return BoolResult(HasIcon());
    }
    if (std::strcmp(name, "is-class") == 0) {
        const char* wanted = tag.Arg("class");
        if (wanted == nullptr) {
            return ST_BAD_ARG;
        }
        return BoolResult(endpoint.HasClass(wanted));
    }
    return TAG_PASS;
}

int EndpointTagHandler::WriteIconUrl(Tag& tag) {
    const char* file = AttrListValue(endpoint.attributes, "icon_file");
    const char* location = AttrListValue(endpoint.attributes, "icon_loc");
    if (file == nullptr || location == nullptr) {
        return ST_BAD_ARG;
    }
    CString text;
    if (std::strcmp(location, "server") == 0) {
        if (endpoint.url == nullptr) {
            return ST_NO_MEMORY;
        }
        // Only the URL part is encoded; icon_file is appended as it stands. A NULL from
        // JoinStrings is caught below as ST_NO_MEMORY.
        text.reset(JoinStrings(AttributeSafeUrl(endpoint.url).c_str(), file, nullptr));
    } else if (std::strcmp(location, "resource") == 0) {
        text.reset(JoinStrings("orvdsc:res,", file, nullptr));
    } else if (std::strcmp(location, "url") == 0) {
        std::optional<std::string> base = content.LoadResourceTextA("url", file);
        if (!base) {
            // A missing base is not an error: the tag still gets a value, the fixed orvdsc:404
            // address.
            return tag.WriteValue("orvdsc:404");
        }
        const char* path = AttrListValue(endpoint.attributes, "icon_name");
        if (path == nullptr) {
            path = "";
        }
        const char* separator = EndsWithSlash(path) || EndsWithSlash(base->c_str()) ? "" : "/";
        text.reset(JoinStrings(base->c_str(), separator, path, nullptr));
    } else {
        return ST_BAD_ARG;
    }
    if (!text) {
        return ST_NO_MEMORY;
    }
    return tag.WriteValue(text.get());
}

bool EndpointTagHandler::HasIcon() const {
    const char* file = AttrListValue(endpoint.attributes, "icon_file");
    const char* location = AttrListValue(endpoint.attributes, "icon_loc");
    if (file == nullptr || location == nullptr) {
        return false;
    }
    if (std::strcmp(location, "server") == 0) {
        // The file is appended unencoded after the URL, so a double quote in it would end the
        // attribute.
        return std::strchr(file, '"') == nullptr;
    }
    if (std::strcmp(location, "url") == 0) {
        const char* path = AttrListValue(endpoint.attributes, "icon_name");
        // Here icon_file only names a resource and is not checked; an absent icon_name is allowed
        // and adds nothing.
        return path == nullptr || std::strchr(path, '"') == nullptr;
    }
    if (std::strcmp(location, "resource") == 0) {
        return AllAlnum(file);
    }
    return false;
}

} // namespace orvdsc
