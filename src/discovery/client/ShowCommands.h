#pragma once

namespace orvdsc {

// How a window is to be shown: the show commands of the Windows window functions, with their
// values, under names of the program's own (the Windows headers define the usual ones as
// macros). A program starts with SHOW_DEFAULT; a second instance may pass its command on to the
// first one's window (InstancePolicy).
constexpr int SHOW_HIDE = 0;
constexpr int SHOW_NORMAL = 1;
constexpr int SHOW_MINIMIZED = 2;
constexpr int SHOW_MAXIMIZED = 3;
constexpr int SHOW_CURRENT = 5; // activated, at its current size and place
constexpr int SHOW_MIN_NO_ACTIVE = 7;
constexpr int SHOW_RESTORE = 9;
constexpr int SHOW_DEFAULT = 10;

} // namespace orvdsc
