/*
 * Turns the optional insert-anchor setting into an InsertPlace; the empty check runs before the
 * "END" comparison, so only a non-empty anchor can name an element.
 */
#include "discovery/client/PageOperations.h"

namespace orvdsc {

InsertPlace ClassifyInsertAnchor(const std::optional<std::string>& anchor) {
    if (!anchor || anchor->empty()) {
        return InsertPlace::BodyStart;
    }
    if (*anchor == "END") {
        return InsertPlace::BodyEnd;
    }
    return InsertPlace::AfterElement;
}

} // namespace orvdsc
