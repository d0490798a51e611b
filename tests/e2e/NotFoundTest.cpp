#include "WindowFixture.h"

#include "discovery/client/WindowMessages.h"

#include <webkit2/webkit2.h>

#include <cstring>

// Over a content whose not-found page comes 3 seconds after discovery started.
namespace orvdsc::test {
namespace {

bool ShowsUri(WebKitWebView* view, const char* uri) {
    const char* current = webkit_web_view_get_uri(view);
    return current != nullptr && std::strcmp(current, uri) == 0 &&
           !webkit_web_view_is_loading(view);
}

using NotFound = WindowFixture;

TEST_F(NotFound, PageComesWhenNobodyAnswersAndRetryStartsAgain) {
    WaitForStartPage();
    ASSERT_TRUE(RunUntil([this] { return ShowsUri(View(), "orvdsc:res,notfound"); }, 8000));
    EXPECT_EQ(Evaluate(View(), "String(document.body.textContent.includes('No Endpoints Found!'))"),
              "true");

    // Endpoint messages that still arrive change nothing.
    WindowMessage late = WindowMessage::EndpointAdded("ep_late_0", "<p>late</p>");
    ASSERT_TRUE(app->Poster().Post(late));
    // Time for the message to be delivered and for a page change, were one made, to land.
    RunFor(500);
    EXPECT_EQ(EndpointIds(), "[]");
    EXPECT_TRUE(ShowsUri(View(), "orvdsc:res,notfound"));

    // "Retry" leads back to the start page, which starts discovery anew.
    LoopbackDevices devices(DeviceList{{"port=8080&descr=Late%20device", "127.0.0.7"}});
    ASSERT_EQ(devices.Start(), 0);
    Evaluate(View(), "document.querySelector('a[href=\"orvdsc:root\"]').click(); 'clicked'");
    ASSERT_TRUE(RunUntil([this] { return ShowsUri(View(), "orvdsc:root"); }, 5000));
    EXPECT_EQ(WaitForEndpointCount(1, 8000).find("ep_") != std::string::npos, true);
    // Once an endpoint is shown, the not-found page does not come any more.
    RunFor(4000);
    EXPECT_TRUE(ShowsUri(View(), "orvdsc:root"));
}

} // namespace
} // namespace orvdsc::test
