#pragma once

#include <optional>
#include <string_view>

namespace orvdsc {

class ContentStore;

// The URL schemes that the program shows and opens: the resource LIST SCHEME, whose entries are
// byte strings each ended by a NUL (the last one may end with the resource instead). A scheme is
// listed when an entry equals it byte for byte, case included. Without the resource every scheme
// passes; with an empty one none does. Endpoint views ask it on every render, the page's link
// interception on every "orvdsc:open," link, so both always agree.
class SchemeList {
  public:
    // The list of `content`, read where it lies (the content outlives the list).
    explicit SchemeList(const ContentStore& content);
    // A list over `entries`; std::nullopt stands for a build without the resource.
    explicit SchemeList(std::optional<std::string_view> entries);

    bool Allows(std::string_view scheme) const;

  private:
    std::optional<std::string_view> entries;
};

} // namespace orvdsc
