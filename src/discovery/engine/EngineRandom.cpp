#include "discovery/engine/EngineRandom.h"

namespace orvdsc {

namespace {

// Per thread and seeded 1, so every worker draws the same pacing sequence.
thread_local uint32_t randomState = 1;

} // namespace

int NextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

uint32_t RandomBelow(uint32_t n) {
    // k is 1/32767 in single precision, a little below the exact value, so r = 32767 maps to
    // n - 1 and never to n.
    const float k = 1.0f / 32767.0f;
    double scaled = static_cast<double>(NextRandom()) * static_cast<double>(n) * k;
    return static_cast<uint32_t>(scaled);
}

uint32_t TimeoutForDraw(uint32_t w, uint32_t queryInterval) {
    if (w >= 5) {
        return queryInterval + (w - 5);
    }
    return w < queryInterval ? queryInterval - w : 1;
}

uint32_t DrawReceiveTimeout(uint32_t queryInterval) {
    return TimeoutForDraw(RandomBelow(10), queryInterval);
}

} // namespace orvdsc
