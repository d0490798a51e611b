#pragma once

// The program-wide integer results. Every operation inside the program returns one of these;
// 0 is success. Function comments, messages and tests state results by number ("returns 8 when
// ..."), so each value keeps its number.
namespace orvdsc {

constexpr int ST_OK = 0;
constexpr int ST_NOT_FOUND = 1;      // something asked for is not there
constexpr int ST_STOPPED = 2;        // a receive ended by the stop signal or a failed wait; EACCES
constexpr int ST_NOT_WRITABLE = 3;   // a write that cannot be done; a receive that timed out; EPIPE
constexpr int ST_NO_ROOM = 4;        // a query does not fit its buffer; size or descriptor limits
constexpr int ST_SYSTEM = 5;         // a system call failed, or a datagram or address is unusable
constexpr int ST_NO_MEMORY = 7;      // out of memory or out of system objects
constexpr int ST_BAD_ARG = 8;        // invalid or missing argument, unknown operation, out of range
constexpr int ST_MALFORMED = 9;      // malformed or truncated data
constexpr int ST_UNKNOWN_ERRNO = 99; // an error number without an entry in the mapping table

} // namespace orvdsc
