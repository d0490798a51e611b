#pragma once

#include <cstdint>

namespace orvdsc {

// The engine's random source: the classic linear congruential generator (state * 214013 +
// 2531011, bits 16 to 30 of the new state), one state per thread, starting at 1 in every new
// thread and never reseeded, so every worker draws the same sequence.
int NextRandom();

// An integer from 0 to n - 1: the integer part of r * n * k in floating point, where r is the
// next random number and k is 1/32767 in single precision.
uint32_t RandomBelow(uint32_t n);

// The receive time-out in seconds for the draw w (0 to 9) and the query interval: w from 5 to
// 9 give interval + (w - 5); w from 0 to 4 give interval - w when w < interval, else 1.
uint32_t TimeoutForDraw(uint32_t w, uint32_t queryInterval);

// Draws w = RandomBelow(10) on the calling thread and returns TimeoutForDraw(w, queryInterval).
uint32_t DrawReceiveTimeout(uint32_t queryInterval);

} // namespace orvdsc
