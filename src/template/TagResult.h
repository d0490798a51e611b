#pragma once

// Results that pass only between the template evaluator and its scopes. Every other non-zero
// result (the ST_ codes, or a handler's own) ends the whole evaluation and is passed on.
namespace orvdsc {

constexpr int TAG_PASS = 100;      // this scope does not answer the name; ask the next outer one
constexpr int TAG_UNKNOWN = 101;   // no scope answered the name
constexpr int TAG_BAD_SCOPE = 102; // the chain is empty, or '^' climbs beyond the outermost scope
constexpr int TAG_FALSE = 103;     // a test is false
constexpr int TAG_TRUE = 104;      // a test is true

// The answer of a Test for a truth value.
constexpr int BoolResult(bool value) {
    return value ? TAG_TRUE : TAG_FALSE;
}

} // namespace orvdsc
