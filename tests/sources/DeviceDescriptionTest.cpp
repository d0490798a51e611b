// What the program reads from a UPnP device description, and what it refuses to read.

#include "discovery/sources/glib/DeviceDescription.h"

#include <gtest/gtest.h>

#include <string>

namespace orvdsc::test {
namespace {

// The friendly name is padded with whitespace and carries entities, one of them escaped twice. The
// root device has three icons, and an embedded device has its own UDN and presentation URL; the
// test expects only the root device's values.
const char* const CAMERA = R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
  <specVersion><major>1</major><minor>0</minor></specVersion>
  <URLBase>http://10.0.0.5:49152/</URLBase>
  <device>
    <deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>
    <friendlyName>
       &lt;b&gt;Lab&lt;/b&gt; "cam" &amp;amp; co
    </friendlyName>
    <UDN>uuid:cam-1</UDN>
    <iconList>
      <icon><mimetype>image/jpeg</mimetype><width>48</width><url>/a.jpg</url></icon>
      <icon><mimetype>image/png</mimetype><width>256</width><url>/big.png</url></icon>
      <icon><mimetype>image/png</mimetype><width>48</width><url>/small.png</url></icon>
    </iconList>
    <presentationURL> /index.html </presentationURL>
    <deviceList>
      <device><UDN>uuid:embedded</UDN><presentationURL>/embedded</presentationURL></device>
    </deviceList>
  </device>
</root>)";

TEST(DeviceDescription, TheRootDevicesFieldsAreReadAsText) {
    std::optional<DeviceDescription> description = ParseDeviceDescription(CAMERA, ServiceLimits());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->udn, "uuid:cam-1");
    // Entities are decoded exactly once ("&amp;amp;" becomes "&amp;") and the surrounding
    // whitespace is trimmed; markup in the name stays as plain text.
    EXPECT_EQ(description->friendlyName, "<b>Lab</b> \"cam\" &amp; co");
    EXPECT_EQ(description->deviceType, "urn:schemas-upnp-org:device:Basic:1");
    EXPECT_EQ(description->presentationUrl, "/index.html");
    EXPECT_EQ(description->urlBase, "http://10.0.0.5:49152/");
    ASSERT_EQ(description->icons.size(), 3u);
    const DeviceDescription::Icon* icon = PreferredIcon(*description);
    ASSERT_NE(icon, nullptr);
    // Of jpeg 48, png 256 and png 48, the small png is expected.
    EXPECT_EQ(icon->url, "/small.png");
}

// With maxField 16 and maxDescription 4096, the cases split into three groups. A document under
// the size limit with an over-long field is kept, with the field cut to 16 bytes. A document over
// 4096 bytes is refused whole. A document without a root element holding a device gives nothing.
TEST(DeviceDescription, HostileDocumentsGiveNothingOrBoundedText) {
    ServiceLimits limits;
    limits.maxField = 16;
    limits.maxDescription = 4096;
    struct Case {
        std::string document;
        bool parsed;
        const char* friendlyName;
    };
    const std::string longName =
        "<root><device><friendlyName>" + std::string(100, 'x') + "</friendlyName></device></root>";
    const Case cases[] = {
        {"", false, nullptr},
        {"not xml at all", false, nullptr},
        {"<html><device/></html>", false, nullptr},
        {"<root><specVersion/></root>", false, nullptr},
        {"<root><device/></root>", true, ""},
        {longName, true, "xxxxxxxxxxxxxxxx"},
        {"<root><device><friendlyName>" + std::string(5000, 'y') +
             "</friendlyName></device></root>",
         false, nullptr},
        // An external entity is neither fetched nor substituted.
        {"<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
         "<root><device><friendlyName>&e;</friendlyName></device></root>",
         true, ""},
    };
    for (const Case& c : cases) {
        std::optional<DeviceDescription> description = ParseDeviceDescription(c.document, limits);
        EXPECT_EQ(description.has_value(), c.parsed) << c.document.substr(0, 60);
        if (description && c.friendlyName != nullptr) {
            EXPECT_EQ(description->friendlyName, c.friendlyName);
        }
    }
}

// A png is expected even when it is larger than a jpeg. A png whose width is not a number loses to
// one with a numeric width. An icon without a URL is never chosen, so a list holding only that
// icon gives none.
TEST(DeviceDescription, IconsArePickedPngFirstAndSmall) {
    struct Case {
        const char* icons;
        const char* chosen;
    };
    const Case cases[] = {
        {"", nullptr},
        {"<icon><mimetype>image/jpeg</mimetype><url>/j</url></icon>", "/j"},
        {"<icon><mimetype>image/jpeg</mimetype><url>/j</url></icon>"
         "<icon><mimetype>image/png</mimetype><width>512</width><url>/p</url></icon>",
         "/p"},
        {"<icon><mimetype>image/png</mimetype><width>x</width><url>/odd</url></icon>"
         "<icon><mimetype>image/png</mimetype><width>32</width><url>/s</url></icon>",
         "/s"},
        {"<icon><mimetype>image/png</mimetype><width>32</width></icon>", nullptr},
    };
    for (const Case& c : cases) {
        std::string document =
            std::string("<root><device><iconList>") + c.icons + "</iconList></device></root>";
        std::optional<DeviceDescription> description =
            ParseDeviceDescription(document, ServiceLimits());
        ASSERT_TRUE(description) << c.icons;
        const DeviceDescription::Icon* icon = PreferredIcon(*description);
        if (c.chosen == nullptr) {
            EXPECT_EQ(icon, nullptr) << c.icons;
        } else {
            ASSERT_NE(icon, nullptr) << c.icons;
            EXPECT_EQ(icon->url, c.chosen);
        }
    }
}

} // namespace
} // namespace orvdsc::test
