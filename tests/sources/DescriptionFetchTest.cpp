// The bounded fetch of device descriptions against a small HTTP server on loopback: size and
// time bounds, no redirects, and no callback after the fetch is gone.

#include "discovery/sources/glib/DescriptionFetch.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "discovery/sources/glib/GlibHandles.h"
#include "sources/LoopWait.h"

namespace orvdsc::test {
namespace {

// Gives each path one kind of answer: /ok is a 7-byte document; /big sends 100000 bytes with the
// length announced; /chunked sends the same 100000 bytes as ten chunks of 10000 with no length
// given in advance; /redirect is a 302 to /ok; /stall is never answered; any other path gets a
// 404.
void Serve(SoupServer* /*server*/, SoupServerMessage* message, const char* path,
           GHashTable* /*query*/, gpointer /*data*/) {
    std::string where = path;
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    if (where == "/ok") {
        soup_server_message_set_response(message, "text/xml", SOUP_MEMORY_COPY, "<root/>", 7);
        soup_server_message_set_status(message, 200, nullptr);
    } else if (where == "/big") {
        std::string body(100000, 'x');
        soup_server_message_set_response(message, "text/xml", SOUP_MEMORY_COPY, body.data(),
                                         body.size());
        soup_server_message_set_status(message, 200, nullptr);
    } else if (where == "/chunked") {
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        std::string chunk(10000, 'y');
        for (int i = 0; i < 10; ++i) {
            soup_message_body_append(body, SOUP_MEMORY_COPY, chunk.data(), chunk.size());
        }
        soup_message_body_complete(body);
        soup_server_message_set_status(message, 200, nullptr);
    } else if (where == "/redirect") {
        soup_message_headers_replace(headers, "Location", "/ok");
        soup_server_message_set_status(message, 302, nullptr);
    } else if (where == "/stall") {
        soup_server_message_pause(message); // never answered
    } else {
        soup_server_message_set_status(message, 404, nullptr);
    }
}

// Each test gets a fresh main context, made the thread default before the server and session are
// created so that both attach their sources to it.
class DescriptionFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context = g_main_context_new();
        g_main_context_push_thread_default(context);
        server.reset(soup_server_new(nullptr, nullptr));
        soup_server_add_handler(server.get(), nullptr, Serve, nullptr, nullptr);
        GError* error = nullptr;
        // Port 0 lets the system pick a free loopback port, and the real URI is read back below.
        ASSERT_TRUE(soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
            << (error != nullptr ? error->message : "");
        GSList* uris = soup_server_get_uris(server.get());
        ASSERT_NE(uris, nullptr);
        GCharPtr text(g_uri_to_string(static_cast<GUri*>(uris->data)));
        base = text.get();
        // The trailing slash is dropped so that `base + "/ok"` gives a single slash.
        if (!base.empty() && base.back() == '/') {
            base.pop_back();
        }
        // The URIs and the list are owned by the caller and are released here.
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        // I/O time-outs far beyond every fetch's deadline: a fetch that ends in time ended by its
        // deadline.
        session.reset(DescriptionFetch::NewSession(60));
    }

    // The session and server go first; the loop then runs without blocking until nothing is left
    // to dispatch, so their pending sources run before the context is popped and released.
    void TearDown() override {
        session.reset();
        server.reset();
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    struct Result {
        bool called = false;
        bool ok = false;
        std::string body;
    };

    // Runs a single fetch. The fetch lives on the stack for the whole wait, and its callback
    // writes into `result` by reference. The wait allows the deadline plus 5 s, so a deadline of 5
    // waits at most 10 s before the missing call is reported.
    Result Fetch(const std::string& path, std::size_t maxBytes, unsigned deadline) {
        Result result;
        DescriptionFetch fetch(session.get(), context, base + path, maxBytes, deadline,
                               [&](bool ok, std::string body) {
                                   result.called = true;
                                   result.ok = ok;
                                   result.body = std::move(body);
                               });
        EXPECT_TRUE(test::RunUntil(
            context, [&] { return result.called; }, deadline + 5.0))
            << path;
        return result;
    }

    GMainContext* context = nullptr;
    GObjectPtr<SoupServer> server;
    GObjectPtr<SoupSession> session;
    std::string base;
};

TEST_F(DescriptionFetchTest, OnlyABoundedDirectAnswerIsRead) {
    struct Case {
        const char* path;
        std::size_t maxBytes;
        bool ok;
        std::size_t size;
    };
    // The limit is inclusive: the 100000-byte body passes with maxBytes 100000 and fails with
    // 65536, whether the size is announced or only found while reading.
    const Case cases[] = {
        {"/ok", 65536, true, 7},
        {"/big", 100000, true, 100000},
        {"/big", 65536, false, 0},     // announced too large
        {"/chunked", 65536, false, 0}, // grows too large while read
        {"/chunked", 100000, true, 100000},
        {"/redirect", 65536, false, 0},
        {"/missing", 65536, false, 0},
    };
    for (const Case& c : cases) {
        Result result = Fetch(c.path, c.maxBytes, 5);
        EXPECT_TRUE(result.called) << c.path;
        EXPECT_EQ(result.ok, c.ok) << c.path << " " << c.maxBytes;
        EXPECT_EQ(result.body.size(), c.size) << c.path << " " << c.maxBytes;
    }
    Result invalid;
    // An unparsable URL still reports its failure through the loop, never during construction.
    DescriptionFetch fetch(session.get(), context, "not a url", 100, 5, [&](bool ok, std::string) {
        invalid.called = true;
        invalid.ok = ok;
    });
    EXPECT_FALSE(invalid.called); // never from inside the constructor
    EXPECT_TRUE(test::RunUntil(
        context, [&] { return invalid.called; }, 5));
    EXPECT_FALSE(invalid.ok);
}

TEST_F(DescriptionFetchTest, AStalledServerMeetsTheDeadline) {
    Result result = Fetch("/stall", 65536, 1); // waits at most the deadline and 5 s
    EXPECT_TRUE(result.called);
    EXPECT_FALSE(result.ok);
}

// The early fetch is destroyed before the loop ever runs. The later fetch then runs the loop,
// which gives any leftover callback a chance to fire.
TEST_F(DescriptionFetchTest, AFetchDestroyedEarlyNeverCallsBack) {
    bool lateCall = false;
    auto early = std::make_unique<DescriptionFetch>(session.get(), context, base + "/ok", 100, 5,
                                                    [&](bool, std::string) { lateCall = true; });
    early.reset();
    Result later = Fetch("/ok", 100, 5);
    EXPECT_TRUE(later.ok);
    EXPECT_FALSE(lateCall);
}

} // namespace
} // namespace orvdsc::test
