/*
 * Walks the source up to the offset, counting lines and columns from one.
 */
#include "tools/tmplc/SourcePosition.h"

namespace orvdsc::tmplc {

SourcePosition LocateOffset(std::string_view source, size_t offset) {
    if (offset > source.size()) {
        offset = source.size();
    }
    SourcePosition position;
    for (size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
    }
    return position;
}

} // namespace orvdsc::tmplc
