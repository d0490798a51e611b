#pragma once

#include "discovery/client/WindowServices.h"

namespace orvdsc {

// Opens a URL with the user's default handler for its scheme (the desktop's "open"), without
// waiting for the handler. A URL that nothing handles, or an empty one, is dropped silently.
class DefaultUrlOpener : public UrlOpener {
  public:
    void OpenUrl(const std::string& url) override;
};

} // namespace orvdsc
