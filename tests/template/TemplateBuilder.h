#pragma once

#include <cstdint>
#include <string>

// Composes compiled template records by hand, so that tests state their templates record by
// record instead of as opaque byte arrays.
namespace orvdsc::test {

inline std::string Le16(uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline std::string Le32(uint32_t value) {
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

// A tag header; `args` NULL means no argument block.
inline std::string Header(const std::string& name, const char* args) {
    std::string header(1, static_cast<char>(name.size() | (args != nullptr ? 0x80 : 0)));
    header += name;
    if (args != nullptr) {
        header += Le16(static_cast<uint32_t>(std::string(args).size())) + args;
    }
    return header;
}

inline std::string Record(uint8_t op, const std::string& payload) {
    return std::string(1, static_cast<char>(op)) + Le16(static_cast<uint32_t>(payload.size())) +
           payload;
}

inline std::string LongRecord(uint8_t op, const std::string& payload) {
    return std::string(1, static_cast<char>(op | 0x80)) +
           Le32(static_cast<uint32_t>(payload.size())) + payload;
}

inline const std::string END(1, '\0');

inline std::string Text(const std::string& text) {
    return Record(1, text);
}

inline std::string Sub(const std::string& name, const char* args = nullptr) {
    return Record(2, Header(name, args));
}

inline std::string Loop(const std::string& name, const char* args, const std::string& body) {
    return Record(3, Header(name, args) + body + END);
}

inline std::string If(const std::string& name, const char* args, const std::string& body) {
    return Record(4, Header(name, args) + body + END);
}

// A conditional with alternative; an empty then-body has no then-part at all (T = 0).
inline std::string IfElse(const std::string& name, const char* args, const std::string& thenBody,
                          const std::string& elseBody, bool wide = false) {
    std::string thenPart = thenBody.empty() ? std::string() : thenBody + END;
    auto thenLength = static_cast<uint32_t>(thenPart.size());
    std::string payload = Header(name, args) + (wide ? Le32(thenLength) : Le16(thenLength)) +
                          thenPart + elseBody + END;
    return Record(wide ? 6 : 5, payload);
}

} // namespace orvdsc::test
