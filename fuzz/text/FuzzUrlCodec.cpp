// Decodes arbitrary text (both plus modes) and checks that encoding any text decodes back to
// it: the decoder never reads past the NUL of its input, and the encoder only ever produces
// letters, digits and well-formed escapes.
#include "text/Ascii.h"
#include "text/AttrList.h"
#include "text/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* input = text.c_str();
    for (bool plusAsSpace : {false, true}) {
        orvdsc::CString decoded(orvdsc::UrlDecode(input, plusAsSpace));
        if (!decoded || std::strlen(decoded.get()) > std::strlen(input)) {
            std::abort();
        }
    }
    orvdsc::CString encoded(orvdsc::UrlEncode(input));
    if (!encoded) {
        std::abort();
    }
    for (const char* c = encoded.get(); *c != '\0'; ++c) {
        if (*c == '%') {
            if (!orvdsc::ascii::IsHexDigit(c[1]) || !orvdsc::ascii::IsHexDigit(c[2])) {
                std::abort();
            }
            c += 2;
        } else if (!orvdsc::ascii::IsAlnum(*c)) {
            std::abort();
        }
    }
    orvdsc::CString roundTrip(orvdsc::UrlDecode(encoded.get(), true));
    if (!roundTrip || std::strcmp(roundTrip.get(), input) != 0) {
        std::abort();
    }
    return 0;
}
