#pragma once

namespace orvdsc::test {

// How many descriptors (POSIX) or handles (Windows) the process holds open, so that a test can
// check that a failed operation left none behind.
int OpenHandleCount();

} // namespace orvdsc::test
