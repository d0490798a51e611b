#pragma once

#include "discovery/client/MessageBoxes.h"

#include <optional>
#include <string>
#include <vector>

struct HWND__;

namespace orvdsc {

// `pattern` with "%n" and "%1".."%99" expanded by the system's FormatMessageW, the inserts as
// strings; nothing when the system refuses the pattern.
[[nodiscard]] std::optional<std::wstring>
FormatWithInserts(const std::wstring& pattern, const std::vector<std::wstring>& inserts);

// Message boxes with MessageBoxW, owned by the main window once it exists; the system's text
// for an error code from FormatMessageW (its trailing line break removed).
class Win32MessageBoxes : public MessageBoxPresenter {
  public:
    void SetOwner(HWND__* window) { owner = window; }
    int ShowMessageBox(bool owned, const std::string& text, const std::string& caption,
                       uint32_t boxType) override;
    [[nodiscard]] std::optional<std::string> SystemErrorText(HResult code) override;

  private:
    HWND__* owner = nullptr;
};

} // namespace orvdsc
