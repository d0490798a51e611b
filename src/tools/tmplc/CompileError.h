#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace orvdsc::tmplc {

// The first problem found in a template source. Offsets are byte offsets into the source, so
// every stage can report where it stopped without tracking lines; the front end turns them into
// lines and columns (SourcePosition) only when it prints the message. A note points at a second
// place that explains the first, such as the opening of a block that a wrong end tag meets.
struct CompileError {
    CompileError() = default;
    CompileError(size_t at, std::string text) : offset(at), message(std::move(text)) {}

    size_t offset = 0;
    std::string message;
    bool hasNote = false;
    size_t noteOffset = 0;
    std::string note;
};

} // namespace orvdsc::tmplc
