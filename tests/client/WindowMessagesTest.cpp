// The window's private messages: each maker puts its values into the parameters that the
// platform's message of that number carries them in, and each reader finds them there.

#include "discovery/client/WindowMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace orvdsc::test {
namespace {

// The endpoint change and add messages carry the element id in wParam and the HTML in lParam.
// OpenUrl and EndpointRemoved put their single value in lParam and leave wParam empty. NewSearch
// carries nothing.
TEST(WindowMessage, MakersPlaceTheValuesAsThePlatformMessagesCarryThem) {
    const struct {
        WindowMessage message;
        uint32_t number;
        const char* wParam;
        const char* lParam;
    } cases[] = {
        {WindowMessage::OpenUrl("http://10.0.0.1/"), 0x400, "", "http://10.0.0.1/"},
        {WindowMessage::EndpointRemoved("ep_1"), 0x401, "", "ep_1"},
        {WindowMessage::EndpointChanged("ep_2", "<b>new</b>"), 0x402, "ep_2", "<b>new</b>"},
        {WindowMessage::EndpointAdded("ep_3", "<b>first</b>"), 0x403, "ep_3", "<b>first</b>"},
        {WindowMessage::NewSearch(), 0x410, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.Number(), c.number);
        EXPECT_EQ(c.message.WParam(), c.wParam) << c.number;
        EXPECT_EQ(c.message.LParam(), c.lParam) << c.number;
    }
}

// The element id comes from lParam for EndpointRemoved but from wParam for the change and add
// messages. Each reader returns empty for every other message, including a default-constructed
// one.
TEST(WindowMessage, ReadersFindTheirValueOnlyInTheMessagesThatCarryIt) {
    const struct {
        WindowMessage message;
        const char* elementId;
        const char* html;
        const char* url;
    } cases[] = {
        {WindowMessage::OpenUrl("http://10.0.0.1/"), "", "", "http://10.0.0.1/"},
        {WindowMessage::EndpointRemoved("ep_1"), "ep_1", "", ""},
        {WindowMessage::EndpointChanged("ep_2", "<b>new</b>"), "ep_2", "<b>new</b>", ""},
        {WindowMessage::EndpointAdded("ep_3", "<b>first</b>"), "ep_3", "<b>first</b>", ""},
        {WindowMessage::NewSearch(), "", "", ""},
        {WindowMessage(), "", "", ""},
    };
    for (const auto& c : cases) {
        // The message number is streamed with each check to name the failing case.
        EXPECT_EQ(c.message.ElementId(), c.elementId) << c.message.Number();
        EXPECT_EQ(c.message.Html(), c.html) << c.message.Number();
        EXPECT_EQ(c.message.Url(), c.url) << c.message.Number();
    }
}

} // namespace
} // namespace orvdsc::test
