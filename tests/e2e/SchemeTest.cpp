#include "WindowFixture.h"

#include <webkit2/webkit2.h>

#include <cstring>

// The "orvdsc" scheme as the live view sees it: what the program's content serves arrives with
// its type and bytes; what the protocol refuses fails visibly as a failed load (the engine's
// error page), never as an empty page that looks like success.
namespace orvdsc::test {
namespace {

struct LoadOutcome {
    bool finished = false;
    bool failed = false;
    std::string error;
};

void OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    auto* outcome = static_cast<LoadOutcome*>(data);
    // Only the first failure is the navigation's own; what follows belongs to the error page.
    if (!outcome->failed) {
        outcome->failed = true;
        outcome->error = error != nullptr ? error->message : "";
    }
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) {
        static_cast<LoadOutcome*>(data)->finished = true;
    }
}

class Scheme : public WindowFixture {
  protected:
    LoadOutcome Load(const std::string& url) {
        // The previous load (or the error page that a failed load brings) has ended first.
        RunUntil([this] { return !webkit_web_view_is_loading(View()); }, 5000);
        LoadOutcome outcome;
        const gulong failed =
            g_signal_connect(View(), "load-failed", G_CALLBACK(OnLoadFailed), &outcome);
        const gulong changed =
            g_signal_connect(View(), "load-changed", G_CALLBACK(OnLoadChanged), &outcome);
        EXPECT_EQ(app->Page()->NavigateTo(url), HR_OK) << url;
        RunUntil([&] { return outcome.finished && !webkit_web_view_is_loading(View()); }, 5000);
        g_signal_handler_disconnect(View(), failed);
        g_signal_handler_disconnect(View(), changed);
        return outcome;
    }
};

TEST_F(Scheme, RefusedRequestsFailVisiblyAndServedOnesLoad) {
    WaitForStartPage();
    const struct {
        const char* url;
        const char* error; // empty: the load succeeds
    } cases[] = {
        {"orvdsc:404", "Resource not found (0x800C0005)"},
        {"orvdsc:res,spin-ner", "Resource request failed (0x80070057)"},
        {"orvdsc:res,nothing", "Resource request failed (0x8007000E)"},
        {"orvdsc:rootx", "Resource request failed (0x80070057)"},
        {"orvdsc:res,NOTFOUND", ""},
        {"ORVDSC:ROOT", ""},
    };
    for (const auto& c : cases) {
        const LoadOutcome outcome = Load(c.url);
        EXPECT_TRUE(outcome.finished) << c.url;
        EXPECT_EQ(outcome.failed, c.error[0] != '\0') << c.url;
        EXPECT_EQ(outcome.error, c.error) << c.url;
    }
    // The last page is the start page again, with its spinner served as an image.
    EXPECT_EQ(WaitForValue(View(), "String(document.querySelector('#intro_txt img').naturalWidth)",
                           "66", 3000),
              "66");
    // A refused image inside the page stays a broken image.
    Evaluate(View(), "const img = document.createElement('img'); img.id = 'probe';"
                     "img.src = 'orvdsc:404'; document.body.appendChild(img); 'added'");
    EXPECT_EQ(WaitForValue(View(),
                           "const p = document.getElementById('probe');"
                           "p.complete ? String(p.naturalWidth) : 'pending'",
                           "0", 3000),
              "0");
}

TEST_F(Scheme, NavigationToWhatIsNoUrlIsRefused) {
    WaitForStartPage();
    EXPECT_EQ(app->Page()->NavigateTo(""), HR_INVALIDARG);
    EXPECT_EQ(app->Page()->NavigateTo("not a url"), HR_INVALIDARG);
    EXPECT_STREQ(webkit_web_view_get_uri(View()), "orvdsc:root");
}

} // namespace
} // namespace orvdsc::test
