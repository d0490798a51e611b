#pragma once

#include "discovery/client/HResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvdsc {

class ContentStore;

constexpr uint32_t BINDSTATUS_MIMETYPEAVAILABLE = 13;
// First and last data notification, data fully available.
constexpr uint32_t BSCF_ALL_DATA = 13;
// The error value reported with HR_RESOURCE_NOT_FOUND for "orvdsc:404".
constexpr uint32_t PROTOCOL_NOT_FOUND_ERROR = 87;

// Where a protocol request reports its progress. The shell's sink turns the calls into the
// answer of its browser's scheme request. Used only during Start; never kept.
class ProtocolSink {
  public:
    virtual ~ProtocolSink() = default;
    // `text` is the MIME type with BINDSTATUS_MIMETYPEAVAILABLE.
    [[nodiscard]] virtual HResult ReportProgress(uint32_t statusCode, const std::string& text) = 0;
    [[nodiscard]] virtual HResult ReportData(uint32_t flags, uint32_t progress,
                                             uint32_t progressMax) = 0;
    // `text` is absent in every call the protocol makes.
    [[nodiscard]] virtual HResult ReportResult(HResult result, uint32_t error,
                                               const char* text) = 0;
};

// Told when the start page has been served completely. Main thread.
class RootPageListener {
  public:
    virtual ~RootPageListener() = default;
    virtual void OnRootPageServed() = 0;
    // A resource "orvdsc:res,NAME" (a page or an image) has been served completely; `url` as
    // the request named it. The not-found page is one of them.
    virtual void OnResourceServed(std::string_view url) { (void)url; }
};

// One request of the "orvdsc" URL scheme: make one object per request, call Start once, then
// Read until it returns HR_FALSE. Everything is reported during Start, synchronously:
//   "orvdsc:root"        the CONTENT and MIME resources "root", then OnRootPageServed
//   "orvdsc:res,NAME"    the CONTENT and MIME resources "lib.NAME" (NAME: letters and digits),
//                        then OnResourceServed
//   "orvdsc:404"         ReportResult(HR_RESOURCE_NOT_FOUND, 87) only
//   anything else        ReportResult(HR_INVALIDARG) only
// URLs are compared without regard to ASCII case. On success the sink sees ReportProgress
// (MIME type), ReportData (BSCF_ALL_DATA, size, size) and ReportResult(HR_OK), in this order;
// the first of them that fails ends the sequence and its result is returned. A failure to find
// the resource is reported alone: HR_INVALIDARG (bad name), HR_OUTOFMEMORY (no MIME resource),
// HR_FAIL (no CONTENT resource). The body is read in place from the program's content.
class ResourceProtocol {
  public:
    // `listener` may be null (no start-page notification). Both must outlive the object.
    ResourceProtocol(const ContentStore& content, RootPageListener* listener);

    [[nodiscard]] HResult Start(std::string_view url, ProtocolSink& sink);

    // Copies up to `count` bytes of the body from the read position into `buffer`, stores the
    // number in `done` and advances. HR_OK while bytes were copied; HR_FALSE with `done` 0 once
    // the body is exhausted (or was never found).
    [[nodiscard]] HResult Read(void* buffer, uint32_t count, uint32_t& done);

    // The MIME type reported by a successful Start, for shells that answer in one piece.
    const std::optional<std::string>& MimeType() const { return mimeType; }
    uint32_t BodySize() const { return size; }

  private:
    // Finds the MIME text and the body of resource `prefix` + `name`; sets the body on success.
    [[nodiscard]] HResult LoadProtocolResource(std::string_view name, std::string_view prefix,
                                               std::string& mime);

    const ContentStore& content;
    RootPageListener* listener;
    uint32_t position = 0;
    uint32_t size = 0;
    const unsigned char* body = nullptr;
    std::optional<std::string> mimeType;
};

} // namespace orvdsc
