// Matches arbitrary patterns against arbitrary texts. Short inputs are checked against the
// recursive statement of the rules; long ones only have to finish quickly (the matcher must not
// take exponential time, whatever the pattern).
#include "template/GlobMatch.h"
#include "template/GlobReference.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Input: one byte selecting the depth, then the pattern, a NUL, and the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    int depth = data[0] % 18;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t split = rest.find('\0');
    std::string pattern = rest.substr(0, split);
    std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
    text = text.substr(0, text.find('\0'));
    bool matches = orvdsc::GlobMatch(pattern.c_str(), text.c_str(), depth);
    if (pattern.size() <= 12 && text.size() <= 12 &&
        matches != orvdsc::test::ReferenceGlob(pattern.c_str(), text.c_str(), depth)) {
        std::abort();
    }
    return 0;
}
