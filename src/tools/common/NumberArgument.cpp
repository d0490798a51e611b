/*
 * Turns option text into numbers for the command-line tools. ReadWholeNumber checks that the text
 * is all decimal digits and refuses values beyond 32 bits by comparing digit strings, since
 * ReadUnsigned32 would cap them. It then applies the range. ReadSeconds splits the text at the
 * first dot, reads the whole part through ReadWholeNumber and adds the fraction digit by digit.
 */
#include "tools/common/NumberArgument.h"

#include <cstring>
#include <string_view>

#include "text/Ascii.h"
#include "text/Unsigned32.h"

namespace orvdsc {

namespace {

// Upper bound for ReadSeconds; a whole part equal to it is accepted only with a zero fraction.
constexpr uint32_t MOST_SECONDS = 1000000000;

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!ascii::IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// ReadUnsigned32 gives 4294967295 for anything larger; a number is too large for 32 bits when
// it has more significant digits than 4294967295, or as many and sorts after it.
bool Overflows(std::string_view digits) {
    // Leading zeros do not count: "0004294967296" has ten significant digits and overflows,
    // "00000000001" does not; all zeros gives npos, which is 0 and fits.
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) {
        return false;
    }
    std::string_view significant = digits.substr(first);
    constexpr std::string_view LARGEST = "4294967295";
    return significant.size() > LARGEST.size() ||
           (significant.size() == LARGEST.size() && significant > LARGEST);
}

} // namespace

bool ReadWholeNumber(const char* text, uint32_t least, uint32_t most, uint32_t& value,
                     std::string& why) {
    std::string_view digits(text);
    if (!AllDigits(digits)) {
        why = "not a decimal number";
        return false;
    }
    // Checked before reading, so that "4294967296", which ReadUnsigned32 would turn into
    // 4294967295, is refused rather than passing a range that ends at 4294967295.
    if (Overflows(digits)) {
        why = "at most " + std::to_string(most);
        return false;
    }
    uint32_t number = ReadUnsigned32(text, 10);
    if (number < least) {
        why = "at least " + std::to_string(least);
        return false;
    }
    if (number > most) {
        why = "at most " + std::to_string(most);
        return false;
    }
    value = number;
    return true;
}

bool ReadSeconds(const char* text, double& seconds, std::string& why) {
    std::string_view whole(text);
    std::string_view fraction;
    // Only the first dot splits: a second dot lands in the fraction and fails AllDigits. "5."
    // leaves an empty fraction and is refused; ".5" leaves an empty whole part, which
    // ReadWholeNumber refuses.
    std::size_t dot = whole.find('.');
    if (dot != std::string_view::npos) {
        fraction = whole.substr(dot + 1);
        whole = whole.substr(0, dot);
        if (!AllDigits(fraction)) {
            why = "not a decimal number";
            return false;
        }
    }
    uint32_t wholeSeconds = 0;
    if (!ReadWholeNumber(std::string(whole).c_str(), 0, MOST_SECONDS, wholeSeconds, why)) {
        return false;
    }
    double part = 0;
    double scale = 1;
    // Example: fraction "25" adds 2 * 0.1, then 5 * 0.01, giving 0.25.
    for (char digit : fraction) {
        scale /= 10;
        part += (digit - '0') * scale;
    }
    // "1000000000.0" passes here, "1000000000.5" does not.
    if (wholeSeconds == MOST_SECONDS && part > 0) {
        why = "at most " + std::to_string(MOST_SECONDS);
        return false;
    }
    seconds = wholeSeconds + part;
    return true;
}

} // namespace orvdsc
