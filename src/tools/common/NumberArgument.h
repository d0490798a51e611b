#pragma once

#include <cstdint>
#include <string>

namespace orvdsc {

// Reads an option value as a whole number from `least` to `most`. Only decimal digits are
// taken, all of the text: no sign, white space, base prefix or suffix, so that "-1", "0x10",
// " 5" and "16k" are refused rather than read as something else. Returns true with the number
// in `value`, or false with the reason in `why` ("not a decimal number", "at least 1",
// "at most 65535").
[[nodiscard]] bool ReadWholeNumber(const char* text, uint32_t least, uint32_t most, uint32_t& value,
                                   std::string& why);

// Reads a number of seconds from 0 to 1000000000 with an optional decimal fraction ("1.5"):
// digits, and digits behind one dot. Returns true with the value in `seconds`, or false with
// the reason in `why`.
[[nodiscard]] bool ReadSeconds(const char* text, double& seconds, std::string& why);

} // namespace orvdsc
