/*
 * Answers WebKit's requests for the program's scheme. Each request runs a fresh ResourceProtocol
 * whose Start reports into a CollectingSink. The body is then read in chunks into one buffer and
 * returned as a memory stream with the collected MIME type. A failure at Start or in the reported
 * result ends the request through FinishWithError instead.
 */
#include "discovery/client/gtk/SchemeBridge.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <vector>

namespace orvdsc {

namespace {

// Collects what the protocol reports during Start, in the order it reports it.
class CollectingSink : public ProtocolSink {
  public:
    HResult ReportProgress(uint32_t statusCode, const std::string& text) override {
        if (statusCode == BINDSTATUS_MIMETYPEAVAILABLE) {
            mimeType = text;
        }
        return HR_OK;
    }
    // Body bytes are pulled with Read after Start, so data notifications are ignored here.
    HResult ReportData(uint32_t, uint32_t, uint32_t) override { return HR_OK; }
    HResult ReportResult(HResult reported, uint32_t, const char*) override {
        result = reported;
        resultReported = true;
        return HR_OK;
    }

    std::string mimeType;
    // Starts as a failure so that a Start that never calls ReportResult still ends the request
    // with an error.
    HResult result = HR_FAIL;
    bool resultReported = false;
};

void FinishWithError(WebKitURISchemeRequest* request, HResult code) {
    const bool notFound = code == HR_RESOURCE_NOT_FOUND;
    char text[64];
    // Not-found maps to G_IO_ERROR_NOT_FOUND and every other code to G_IO_ERROR_INVALID_ARGUMENT;
    // a code of 0x1F prints as 0x0000001F, and the longest text, with "Resource request failed",
    // needs 37 bytes.
    std::snprintf(text, sizeof text, "%s (0x%08X)",
                  notFound ? "Resource not found" : "Resource request failed",
                  static_cast<unsigned>(code));
    GError* error = g_error_new_literal(
        G_IO_ERROR, notFound ? G_IO_ERROR_NOT_FOUND : G_IO_ERROR_INVALID_ARGUMENT, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<SchemeBridge*>(data)->Serve(request);
}

} // namespace

SchemeBridge::SchemeBridge(const ContentStore& store, RootPageListener* rootListener)
    : content(store), listener(rootListener) {}

void SchemeBridge::Register(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, SCHEME, OnSchemeRequest, this, nullptr);
}

void SchemeBridge::Serve(WebKitURISchemeRequest* request) {
    ++requests;
    ResourceProtocol protocol(content, listener);
    CollectingSink sink;
    const HResult started = protocol.Start(webkit_uri_scheme_request_get_uri(request), sink);
    // Start's own failure code is preferred; otherwise the sink's result is used, which stays
    // HR_FAIL when no result was reported.
    if (Failed(started) || !sink.resultReported || Failed(sink.result)) {
        FinishWithError(request, Failed(started) ? started : sink.result);
        return;
    }
    std::vector<unsigned char> body;
    body.reserve(protocol.BodySize());
    unsigned char chunk[16384];
    uint32_t done = 0;
    while (protocol.Read(chunk, sizeof chunk, done) == HR_OK && done > 0) {
        body.insert(body.end(), chunk, chunk + done);
    }
    const gsize length = body.size();
    // g_bytes_new copies the buffer, so the vector may go when this returns; the stream holds its
    // own reference to the bytes.
    GBytes* bytes = g_bytes_new(body.data(), length);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length),
                                     sink.mimeType.c_str());
    g_object_unref(stream);
}

} // namespace orvdsc
