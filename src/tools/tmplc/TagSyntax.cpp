/*
 * Validates tag names and argument texts before they are encoded, and reports the first fault with
 * a byte offset into the source. CheckTagName skips the leading '^' scope prefixes and then
 * accepts only name bytes. CheckTagArgs cuts the text at each '&' and hands every piece to
 * CheckPair, which enforces the NAME=VALUE shape and the percent-escape rules. The offsets passed
 * in are where each string begins, so each error adds the position within the string.
 */
#include "tools/tmplc/TagSyntax.h"

#include "template/TemplateFormat.h"
#include "text/Ascii.h"
#include "tools/tmplc/ByteEscape.h"

#include <string>

namespace orvdsc::tmplc {

namespace {

bool IsNameByte(char c) {
    return ascii::IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == ':';
}

[[nodiscard]] bool CheckPair(std::string_view pair, size_t offset, CompileError& error) {
    if (pair.empty()) {
        error = {offset, "empty argument: an '&' at the start or end, or two in a row"};
        return false;
    }
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
        error = {offset, "argument " + QuoteForMessage(pair) + " has no '='; write " +
                             QuoteForMessage(std::string(pair) + "=") + " for a flag"};
        return false;
    }
    if (equals == 0) {
        error = {offset, "argument " + QuoteForMessage(pair) + " has no name before its '='"};
        return false;
    }
    for (size_t i = 0; i < pair.size(); ++i) {
        auto byte = static_cast<unsigned char>(pair[i]);
        if (byte < 0x20 || byte == 0x7F) {
            error = {offset + i, "control byte " + QuoteForMessage(pair.substr(i, 1)) +
                                     " in an argument; write it as %HH"};
            return false;
        }
        if (pair[i] != '%') {
            continue;
        }
        // The test i + 2 >= size catches a '%' in the last two bytes: in "a=%4" (size 4, '%' at
        // 2), 4 >= 4 rejects it.
        if (i + 2 >= pair.size() || !ascii::IsHexDigit(pair[i + 1]) ||
            !ascii::IsHexDigit(pair[i + 2])) {
            error = {offset + i, "'%' in an argument must be followed by two hex digits"};
            return false;
        }
        if (pair[i + 1] == '0' && pair[i + 2] == '0') {
            error = {offset + i, "'%00' in an argument would cut the decoded text short"};
            return false;
        }
        // Steps over the two hex digits already checked, so "%25" counts as one escape.
        i += 2;
    }
    return true;
}

} // namespace

bool CheckTagName(std::string_view name, size_t offset, CompileError& error) {
    if (name.size() > TAG_NAME_MAX) {
        error = {offset, "tag name is " + std::to_string(name.size()) +
                             " bytes long; the limit is " + std::to_string(TAG_NAME_MAX)};
        return false;
    }
    // An empty name also lands here, since find_first_not_of returns npos when no byte other than
    // '^' exists.
    size_t carets = name.find_first_not_of('^');
    if (carets == std::string_view::npos) {
        error = {offset,
                 "tag name " + QuoteForMessage(name) + " has nothing behind its '^' scope prefix"};
        return false;
    }
    for (size_t i = carets; i < name.size(); ++i) {
        if (IsNameByte(name[i])) {
            continue;
        }
        std::string message = "character " + QuoteForMessage(name.substr(i, 1));
        // A '^' behind the first non-caret byte is not a name byte, so it gets its own message.
        message += name[i] == '^' ? " may only begin a tag name" : " is not allowed in a tag name";
        error = {offset + i, message};
        return false;
    }
    return true;
}

bool CheckTagArgs(std::string_view args, size_t offset, CompileError& error) {
    if (args.size() > TAG_ARGS_MAX) {
        error = {offset, "argument text is " + std::to_string(args.size()) +
                             " bytes long; the limit is " + std::to_string(TAG_ARGS_MAX)};
        return false;
    }
    size_t start = 0;
    for (;;) {
        size_t amp = args.find('&', start);
        // Each pass checks the piece up to the next '&' or the end; "a=1&&b=2" yields an empty
        // middle piece, which CheckPair rejects.
        size_t end = amp == std::string_view::npos ? args.size() : amp;
        if (!CheckPair(args.substr(start, end - start), offset + start, error)) {
            return false;
        }
        if (amp == std::string_view::npos) {
            return true;
        }
        start = amp + 1;
    }
}

} // namespace orvdsc::tmplc
