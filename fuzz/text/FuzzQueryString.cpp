// Parses arbitrary text as a query string and checks what every caller relies on: the parse is
// all or nothing, nodes own copies (the text may be released at once), and a list equals itself.
#include "text/AttrList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    bool empty = text[0] == '\0';
    orvdsc::AttrListPtr list(orvdsc::ParseQueryString(text.data()));
    // The parser wrote into the text; scribbling over it now must not reach the list.
    std::memset(text.data(), 'Z', text.size());
    if (empty && list) {
        std::abort();
    }
    for (const orvdsc::AttrNode* node = list.get(); node != nullptr; node = node->next) {
        if (node->name == nullptr || node->value == nullptr) {
            std::abort();
        }
        if (orvdsc::AttrListFind(list.get(), node->name) == nullptr) {
            std::abort();
        }
    }
    if (!orvdsc::AttrListEqual(list.get(), list.get())) {
        std::abort();
    }
    return 0;
}
