/*
 * Parses a UPnP description with libxml2 into a DeviceDescription and picks an icon from it.
 * Parsing builds a tree and requires a "root" element with a "device" child. It then copies
 * selected child texts, each trimmed and bounded, plus up to MAX_ICONS icons that have a URL.
 */
#include "discovery/sources/glib/DeviceDescription.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

#include "discovery/sources/ServiceUrlCheck.h"
#include "text/Ascii.h"

namespace orvdsc {
namespace {

constexpr std::size_t MAX_ICONS = 16;

struct DocFree {
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
struct XmlFree {
    void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};

// Element names compare without their namespace prefix: devices write "root" in the UPnP
// device namespace, some with a prefix.
bool IsElement(const xmlNode* node, const char* name) {
    // libxml keeps the prefix apart from node->name, so a prefixed "u:root" still matches "root".
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode* Child(const xmlNode* parent, const char* name) {
    // Looks only at direct children; the first match wins.
    for (const xmlNode* node = parent->children; node != nullptr; node = node->next) {
        if (IsElement(node, name)) {
            return node;
        }
    }
    return nullptr;
}

// Trims XML white space (space, tab, carriage return, line feed), which is narrower than the
// "C" locale's.
std::string_view Trim(std::string_view text) {
    // Vertical tab and form feed are kept, because XML does not count them as white space.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The text of the child element `name`, trimmed and bounded; empty when there is none.
std::string ChildText(const xmlNode* parent, const char* name, std::size_t maxBytes) {
    const xmlNode* child = parent != nullptr ? Child(parent, name) : nullptr;
    if (child == nullptr) {
        return std::string();
    }
    // xmlNodeGetContent returns a newly allocated copy of the whole text content, which XmlFree
    // releases.
    std::unique_ptr<xmlChar, XmlFree> content(xmlNodeGetContent(child));
    if (!content) {
        return std::string();
    }
    return BoundedText(Trim(reinterpret_cast<const char*>(content.get())), maxBytes);
}

} // namespace

std::optional<DeviceDescription> ParseDeviceDescription(std::string_view document,
                                                        const ServiceLimits& limits) {
    // xmlReadMemory takes an int size, hence the INT32_MAX bound next to the configured one.
    if (document.size() > limits.maxDescription || document.size() > INT32_MAX) {
        return std::nullopt;
    }
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !IsElement(root, "root")) {
        return std::nullopt;
    }
    const xmlNode* device = Child(root, "device");
    if (device == nullptr) {
        return std::nullopt;
    }

    DeviceDescription description;
    // URLBase is read from the root element; the other fields come from the device.
    description.urlBase = ChildText(root, "URLBase", limits.maxUrl);
    description.udn = ChildText(device, "UDN", limits.maxField);
    description.friendlyName = ChildText(device, "friendlyName", limits.maxField);
    description.deviceType = ChildText(device, "deviceType", limits.maxField);
    description.presentationUrl = ChildText(device, "presentationURL", limits.maxUrl);
    if (const xmlNode* iconList = Child(device, "iconList")) {
        for (const xmlNode* node = iconList->children;
             node != nullptr && description.icons.size() < MAX_ICONS; node = node->next) {
            if (!IsElement(node, "icon")) {
                continue;
            }
            DeviceDescription::Icon icon;
            icon.mimeType = ChildText(node, "mimetype", limits.maxField);
            icon.url = ChildText(node, "url", limits.maxUrl);
            // At most 8 characters, so the digit loop stays below 100,000,000, well within
            // unsigned range.
            std::string width = ChildText(node, "width", 8);
            // Any non-digit resets width to 0 and stops the loop: "64" gives 6 and then 64, "64px"
            // gives 0, and empty text leaves 0.
            for (char c : width) {
                if (!ascii::IsDigit(c)) {
                    icon.width = 0;
                    break;
                }
                icon.width = icon.width * 10 + static_cast<unsigned>(c - '0');
            }
            // Icons without a URL are dropped and do not count toward MAX_ICONS.
            if (!icon.url.empty()) {
                description.icons.push_back(std::move(icon));
            }
        }
    }
    return description;
}

const DeviceDescription::Icon* PreferredIcon(const DeviceDescription& description) {
    // Icons {jpeg 48, png 256, png 64} return the png 64; {png 256, png 0} return the png 256;
    // with no PNG at all, the jpeg.
    const DeviceDescription::Icon* anyPng = nullptr;
    for (const auto& icon : description.icons) {
        if (icon.mimeType != "image/png") {
            continue;
        }
        // A width of 0 (missing or not numeric) never qualifies here, but such an icon can still
        // be the fallback PNG.
        if (icon.width > 0 && icon.width <= 128) {
            return &icon;
        }
        if (anyPng == nullptr) {
            anyPng = &icon;
        }
    }
    if (anyPng != nullptr) {
        return anyPng;
    }
    return description.icons.empty() ? nullptr : &description.icons.front();
}

} // namespace orvdsc
