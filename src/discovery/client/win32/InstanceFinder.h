#pragma once

#include <optional>
#include <string>

namespace orvdsc {

// The main window's class name; the single-instance event is named after it.
inline constexpr wchar_t MAIN_WINDOW_CLASS[] =
    L"Orvanta_Discovery_Client.{7C1D9A42-5E3B-4f86-A0C2-9B4E61D73F05}";
inline constexpr wchar_t INSTANCE_EVENT_NAME[] =
    L"Local\\Orvanta_Discovery_Client.{7C1D9A42-5E3B-4f86-A0C2-9B4E61D73F05}";

// The single-instance policy with the named event that marks a running instance for the life
// of its process and FindWindowW by the class name. `policy` is string 23. True when this
// instance may go on; false when it is to end silently (the previous window was shown, or did
// not close within a second).
[[nodiscard]] bool ApplyInstancePolicy(int showCommand, const std::optional<std::string>& policy);

} // namespace orvdsc
