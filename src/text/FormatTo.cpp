#include "text/FormatTo.h"

#include "text/ByteSink.h"
#include "text/StringUtil.h"

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace orvdsc {

namespace {

// Writes `text` as it stands, or between double quotes when a reader would otherwise split it at
// a space or tab or misread a quote; inside the quotes '"' and '\' are escaped with '\'.
[[nodiscard]] int WriteQuoted(ByteSink& sink, const char* text) {
    if (std::strpbrk(text, " \t\"") == nullptr) {
        return WriteString(sink, text);
    }
    int status = sink.Write(1, "\"");
    if (status != 0) {
        return status;
    }
    const char* rest = text;
    for (const char* special = std::strpbrk(rest, "\"\\"); special != nullptr;
         special = std::strpbrk(rest, "\"\\")) {
        if (special > rest) {
            status = sink.Write(static_cast<uint32_t>(special - rest), rest);
            if (status != 0) {
                return status;
            }
        }
        const char escaped[2] = {'\\', *special};
        status = sink.Write(2, escaped);
        if (status != 0) {
            return status;
        }
        rest = special + 1;
    }
    status = WriteString(sink, rest);
    if (status != 0) {
        return status;
    }
    return sink.Write(1, "\"");
}

// Formats one number (decimal or lower-case hexadecimal, no padding) into a small local buffer
// and writes it with one Write.
template <class T> int WriteNumber(ByteSink& sink, T value, int base) {
    char buffer[32];
    std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    return sink.Write(static_cast<uint32_t>(end.ptr - buffer), buffer);
}

// Writes `count` copies of one byte, one Write each.
[[nodiscard]] int WriteFill(ByteSink& sink, uint32_t count, char fill) {
    for (uint32_t i = 0; i < count; ++i) {
        int status = sink.Write(1, &fill);
        if (status != 0) {
            return status;
        }
    }
    return 0;
}

// A NULL string argument is written as nothing rather than dereferenced.
const char* StringArg(va_list& args) {
    const char* text = va_arg(args, const char*);
    return text != nullptr ? text : "";
}

[[nodiscard]] int Directive(ByteSink& sink, char directive, va_list& args) {
    switch (directive) {
    case '%':
        return sink.Write(1, "%");
    case 'd':
        return WriteNumber(sink, va_arg(args, int), 10);
    case 't':
        return WriteNumber(sink, va_arg(args, unsigned), 10);
    case 'x':
        return WriteNumber(sink, va_arg(args, unsigned), 16);
    case 's':
        return WriteString(sink, StringArg(args));
    case 'f': {
        uint32_t count = va_arg(args, unsigned);
        char fill = static_cast<char>(va_arg(args, int));
        return WriteFill(sink, count, fill);
    }
    case 'q':
        return WriteQuoted(sink, StringArg(args));
    default:
        return 0;
    }
}

} // namespace

int FormatTo(ByteSink& sink, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int status = 0;
    const char* rest = format;
    for (;;) {
        const char* percent = std::strchr(rest, '%');
        if (percent == nullptr) {
            status = WriteString(sink, rest);
            break;
        }
        if (percent > rest) {
            status = sink.Write(static_cast<uint32_t>(percent - rest), rest);
            if (status != 0) {
                break;
            }
        }
        char directive = percent[1];
        if (directive == '\0') {
            break;
        }
        status = Directive(sink, directive, args);
        if (status != 0) {
            break;
        }
        rest = percent + 2;
    }
    va_end(args);
    return status;
}

} // namespace orvdsc
