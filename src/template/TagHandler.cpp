/*
 * Default scope operations: each answers TAG_PASS, passing the tag to the next outer scope.
 */
#include "template/TagHandler.h"

#include "template/TagResult.h"

namespace orvdsc {

int TagHandler::Substitute(Tag&) {
    return TAG_PASS;
}

int TagHandler::Loop(Tag&) {
    return TAG_PASS;
}

int TagHandler::Test(Tag&) {
    return TAG_PASS;
}

} // namespace orvdsc
