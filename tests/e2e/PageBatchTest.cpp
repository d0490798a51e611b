#include "WindowFixture.h"

#include "discovery/client/WindowMessages.h"

#include <webkit2/webkit2.h>

#include <memory>

// The window's page operations over the loopback content (new endpoints before the body's first
// child): what they add to the page for assistive technology, the place of elements inserted
// behind an anchor that goes away in the same batch, and changes asked for while a page loads.
namespace orvdsc::test {
namespace {

using PageBatch = WindowFixture;

std::string Ids(WebKitWebView* view) {
    return BodyChildIds(view);
}

void Insert(WebPageOperations& page, const std::string& id, const std::string& html,
            const std::optional<std::string>& anchor) {
    std::unique_ptr<EndpointElement> element;
    ASSERT_EQ(page.CreateEndpointElement(id, html, element), HR_OK);
    ASSERT_EQ(page.InsertEndpointElement(*element, anchor), HR_OK);
}

bool Settled(WebPageOperations& page) {
    return RunUntil([&] { return page.QueuedChanges() == 0 && page.CallsInFlight() == 0; }, 5000);
}

TEST_F(PageBatch, NewDevicesAreAnnouncedAndTheirImagesDescribed) {
    WaitForStartPage();
    EXPECT_EQ(Evaluate(View(), "String(document.body.getAttribute('aria-live'))"), "null")
        << "nothing is marked before the first change";
    WindowMessage added = WindowMessage::EndpointAdded(
        "ep_icons", "<img src=\"orvdsc:404\"><img src=\"orvdsc:404\" alt=\"own\">");
    static_cast<void>(app->Poster().Post(added));
    WaitForEndpointCount(1, 5000);
    EXPECT_EQ(Evaluate(View(), "String(document.body.getAttribute('aria-live'))"), "polite");
    constexpr char ALTS[] = "JSON.stringify(Array.from(document.querySelectorAll('#ep_icons img'))"
                            ".map(i => i.getAttribute('alt')))";
    EXPECT_EQ(Evaluate(View(), ALTS), R"(["Device icon","own"])");
    // A change brings new images; they are described as well.
    WindowMessage changed =
        WindowMessage::EndpointChanged("ep_icons", "<p><img src=\"orvdsc:404\"></p>");
    static_cast<void>(app->Poster().Post(changed));
    EXPECT_EQ(WaitForValue(View(), ALTS, R"(["Device icon"])", 5000), R"(["Device icon"])");
}

TEST_F(PageBatch, ElementsBehindAnAnchorStayWhereItWasWhenItGoesInTheSameBatch) {
    WaitForStartPage();
    WebPageOperations& page = *app->Page();
    Insert(page, "ep_a", "a", std::string("intro_txt"));
    Insert(page, "ep_b", "b", std::string("intro_txt"));
    ASSERT_EQ(page.RemoveElementById("intro_txt"), HR_OK);
    // Its anchor is gone now: this one is not inserted at all.
    Insert(page, "ep_c", "c", std::string("intro_txt"));
    Insert(page, "ep_d", "d", std::string("END"));
    ASSERT_TRUE(Settled(page));
    EXPECT_EQ(Ids(View()), R"(["ep_b","ep_a","ep_d"])");
}

struct LoadWatch {
    WebPageOperations* page;
    std::optional<std::size_t> queuedAtCommit;
};

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* watch = static_cast<LoadWatch*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        watch->queuedAtCommit = watch->page->QueuedChanges();
    }
}

TEST_F(PageBatch, ChangesAskedForWhileAPageLoadsReachThatPage) {
    WaitForStartPage();
    WebPageOperations& page = *app->Page();
    Insert(page, "ep_old", "old", std::nullopt);
    ASSERT_TRUE(Settled(page));
    // More than a frame since the last call, so that the pacing of calls does not hold the
    // changes below anyway: only the load may.
    RunFor(50);
    LoadWatch watch{&page, std::nullopt};
    const gulong handler =
        g_signal_connect(View(), "load-changed", G_CALLBACK(OnLoadChanged), &watch);
    ASSERT_EQ(page.NavigateTo("orvdsc:root"), HR_OK);
    Insert(page, "ep_new", "new", std::nullopt);
    ASSERT_EQ(page.RemoveElementById("intro_txt"), HR_OK);
    ASSERT_TRUE(RunUntil([&] { return !webkit_web_view_is_loading(View()); }, 10000));
    g_signal_handler_disconnect(View(), handler);
    // Neither went to the page being left nor to the new one before it was there.
    EXPECT_EQ(watch.queuedAtCommit, std::optional<std::size_t>(2));
    ASSERT_TRUE(Settled(page));
    EXPECT_EQ(Ids(View()), R"(["ep_new"])");
}

} // namespace
} // namespace orvdsc::test
