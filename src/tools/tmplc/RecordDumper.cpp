#include "tools/tmplc/RecordDumper.h"

#include "template/TemplateFormat.h"
#include "tools/tmplc/ByteEscape.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace orvdsc::tmplc {

namespace {

// What the block being decoded belongs to, which decides where it must end.
enum class Role { Top, Body, Then, Else, Record };

struct Frame {
    Role role;
    size_t end;       // the block must be over by here (exclusive)
    size_t recordEnd; // end of the record the block belongs to (Then: the record's, not T's)
};

constexpr int LEADING_BYTES_MAX = 6;

// A record whose header has been read: where it starts, how many of its first bytes its listing
// line shows, where its header and the whole record end, and its length and tag as listed.
struct RecordHeader {
    size_t start;
    size_t leading;
    size_t headerEnd;
    size_t recordEnd;
    std::string len;
    std::string tag;
};

std::string Hex(size_t value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%0*zX", width, value);
    return buffer;
}

std::string Limit(const Frame& frame) {
    switch (frame.role) {
    case Role::Top:
        return "the end of the data";
    case Role::Then:
        return "the end of the then-part at " + Hex(frame.end, 3);
    case Role::Record:
        return "the end of its record at " + Hex(frame.end, 3);
    case Role::Body:
    case Role::Else:
        break;
    }
    return "the end of the enclosing record at " + Hex(frame.end, 3);
}

class Dumper {
  public:
    Dumper(std::span<const uint8_t> data, std::string& out, DumpError& error)
        : data_(data), out_(out), error_(error) {
        int digits = 3;
        for (size_t rest = data.size() >> 12; rest != 0; rest >>= 4) {
            ++digits;
        }
        offsetWidth_ = digits;
    }

    [[nodiscard]] bool Run() {
        stack_.push_back({Role::Top, data_.size(), data_.size()});
        size_t pos = 0;
        for (;;) {
            const Frame frame = stack_.back();
            if (pos >= frame.end) {
                if (frame.role == Role::Top) {
                    Line(pos, 0, "(end of data without an end marker)");
                    return true;
                }
                return Fail(pos, "the block has no end marker before " + Limit(frame));
            }
            if (data_[pos] == OP_END) {
                Line(pos, 1, "end");
                ++pos;
                if (!EndBlock(pos)) {
                    return false;
                }
                if (stack_.empty()) {
                    if (pos < data_.size()) {
                        Line(pos, 0,
                             "(" + std::to_string(data_.size() - pos) +
                                 " bytes behind the end marker are never read)");
                    }
                    return true;
                }
                continue;
            }
            if (!Record(pos, frame)) {
                return false;
            }
        }
    }

  private:
    // Checks that the block just ended where its record says and opens the else-part behind a
    // then-part.
    [[nodiscard]] bool EndBlock(size_t pos) {
        const Frame frame = stack_.back();
        stack_.pop_back();
        if (frame.role == Role::Top) {
            return true;
        }
        if (pos != frame.end) {
            return Fail(pos - 1, "the end marker closes the block before " + Limit(frame));
        }
        if (frame.role == Role::Then) {
            OpenElse(pos, frame.recordEnd);
        }
        return true;
    }

    void OpenElse(size_t pos, size_t recordEnd) {
        Line(pos, 0, "else", stack_.size() - 1);
        stack_.push_back({Role::Else, recordEnd, recordEnd});
    }

    [[nodiscard]] bool Record(size_t& pos, const Frame& frame) {
        uint8_t op = data_[pos];
        unsigned kind = op & OP_KIND_MASK;
        if (kind < OP_TEXT || kind > OP_IF_ELSE_LONG) {
            return Fail(pos, "unknown record kind " + std::to_string(kind) + " in op byte " +
                                 Hex(op, 2));
        }
        size_t width = (op & OP_LONG_LENGTH) != 0 ? 4 : 2;
        uint64_t length = 0;
        if (!ReadNumber(pos + 1, width, frame, length, "the length field")) {
            return false;
        }
        size_t payload = pos + 1 + width;
        // A substitution's length is never used to skip, so only the other kinds must fit.
        if (kind != OP_TAG && length > frame.end - payload) {
            return Fail(pos,
                        "record length " + std::to_string(length) + " runs past " + Limit(frame));
        }
        size_t recordEnd = kind == OP_TAG ? 0 : payload + static_cast<size_t>(length);
        std::string len = " L=" + std::to_string(length);
        if (kind == OP_TEXT) {
            auto text = std::string_view(reinterpret_cast<const char*>(data_.data()) + payload,
                                         static_cast<size_t>(length));
            Line(pos, 1 + width, "text" + len + " \"" + EscapeBytes(text) + "\"");
            pos = recordEnd;
            return true;
        }
        // A substitution's header ends its record whatever its length says, as the evaluator
        // reads it; the other kinds must hold their header.
        Frame headerLimit = kind == OP_TAG ? frame : Frame{Role::Record, recordEnd, recordEnd};
        std::string tag;
        size_t headerEnd = 0;
        if (!TagHeader(payload, headerLimit, tag, headerEnd)) {
            return false;
        }
        size_t leading = 2 + width;
        switch (kind) {
        case OP_TAG:
            if (headerEnd - payload != length) {
                tag += " (the header is " + std::to_string(headerEnd - payload) + " bytes)";
            }
            Line(pos, leading, "tag" + len + tag);
            pos = headerEnd;
            return true;
        case OP_LOOP:
        case OP_IF:
            Line(pos, leading, (kind == OP_LOOP ? "loop" : "if") + len + tag);
            stack_.push_back({Role::Body, recordEnd, recordEnd});
            pos = headerEnd;
            return true;
        default:
            break;
        }
        return IfElse({pos, leading, headerEnd, recordEnd, len, tag}, kind == OP_IF_ELSE ? 2 : 4,
                      pos);
    }

    // Reads the then-length (`thenWidth` bytes) behind the header of an if-else record and opens
    // its then-part, or its else-part when the then-part is empty; `pos` moves to the then-part.
    [[nodiscard]] bool IfElse(const RecordHeader& header, size_t thenWidth, size_t& pos) {
        Frame record{Role::Record, header.recordEnd, header.recordEnd};
        uint64_t thenLength = 0;
        if (!ReadNumber(header.headerEnd, thenWidth, record, thenLength, "the then-length")) {
            return false;
        }
        size_t thenStart = header.headerEnd + thenWidth;
        if (thenLength > header.recordEnd - thenStart) {
            return Fail(header.headerEnd, "then-length " + std::to_string(thenLength) +
                                              " runs past " + Limit(record));
        }
        Line(header.start, header.leading,
             "if-else" + header.len + " T=" + std::to_string(thenLength) + header.tag);
        pos = thenStart;
        if (thenLength == 0) {
            OpenElse(pos, header.recordEnd);
        } else {
            stack_.push_back(
                {Role::Then, thenStart + static_cast<size_t>(thenLength), header.recordEnd});
        }
        return true;
    }

    // Reads the name byte, the name and the argument block that begin at pos; describes them in
    // tag (a leading space, the quoted name, the quoted arguments).
    [[nodiscard]] bool TagHeader(size_t pos, const Frame& limit, std::string& tag, size_t& end) {
        if (pos >= limit.end) {
            return Fail(pos, "the tag header runs past " + Limit(limit));
        }
        uint8_t nameByte = data_[pos];
        size_t nameLength = nameByte & TAG_NAME_MASK;
        if (nameLength > TAG_NAME_MAX) {
            return Fail(pos, "tag name length " + std::to_string(nameLength) +
                                 " is over the limit of " + std::to_string(TAG_NAME_MAX));
        }
        if (nameLength > limit.end - pos - 1) {
            return Fail(pos, "the tag name runs past " + Limit(limit));
        }
        tag = " \"" + EscapeBytes(Bytes(pos + 1, nameLength)) + "\"";
        end = pos + 1 + nameLength;
        if ((nameByte & TAG_HAS_ARGS) == 0) {
            return true;
        }
        uint64_t argsLength = 0;
        if (!ReadNumber(end, 2, limit, argsLength, "the argument length")) {
            return false;
        }
        if (argsLength > limit.end - end - 2) {
            return Fail(end, "argument length " + std::to_string(argsLength) + " runs past " +
                                 Limit(limit));
        }
        tag += " args \"" + EscapeBytes(Bytes(end + 2, static_cast<size_t>(argsLength))) + "\"";
        end += 2 + static_cast<size_t>(argsLength);
        return true;
    }

    [[nodiscard]] bool ReadNumber(size_t pos, size_t width, const Frame& limit, uint64_t& value,
                                  const char* what) {
        if (pos > limit.end || width > limit.end - pos) {
            return Fail(pos, std::string(what) + " runs past " + Limit(limit));
        }
        value = 0;
        for (size_t i = 0; i < width; ++i) {
            value |= static_cast<uint64_t>(data_[pos + i]) << (8 * i);
        }
        return true;
    }

    std::string_view Bytes(size_t pos, size_t count) const {
        return {reinterpret_cast<const char*>(data_.data()) + pos, count};
    }

    // One listing line; depth defaults to the nesting of the block being decoded.
    void Line(size_t offset, size_t leading, const std::string& text,
              size_t depth = static_cast<size_t>(-1)) {
        if (depth == static_cast<size_t>(-1)) {
            depth = stack_.empty() ? 0 : stack_.size() - 1;
        }
        std::string bytes;
        for (size_t i = 0; i < leading && offset + i < data_.size(); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", data_[offset + i]);
            bytes += i == 0 ? "" : " ";
            bytes += hex;
        }
        bytes.resize(LEADING_BYTES_MAX * 3 + 1, ' ');
        out_ +=
            Hex(offset, offsetWidth_) + "  " + bytes + std::string(2 * depth, ' ') + text + "\n";
    }

    [[nodiscard]] bool Fail(size_t offset, std::string message) {
        error_ = {offset, std::move(message)};
        return false;
    }

    std::span<const uint8_t> data_;
    std::string& out_;
    DumpError& error_;
    std::vector<Frame> stack_;
    int offsetWidth_ = 3;
};

} // namespace

bool DumpTemplate(std::span<const uint8_t> data, std::string& out, DumpError& error) {
    return Dumper(data, out, error).Run();
}

} // namespace orvdsc::tmplc
