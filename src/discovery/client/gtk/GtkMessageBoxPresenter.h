#pragma once

#include "discovery/client/MessageBoxes.h"

typedef struct _GtkWindow GtkWindow;

namespace orvdsc {

// Message boxes as modal GtkMessageDialogs. A box owned by the main window is transient for it;
// one without owner (start-up failures before the window exists) stands alone. The call
// returns when the box is closed, with 1 (the OK button's id) or 0 when no box was shown.
// Each box's caption and text also go to standard error, as one line, also when no box can be
// shown.
class GtkMessageBoxPresenter : public MessageBoxPresenter {
  public:
    // Sets the window that owned boxes belong to (nullptr: none yet).
    void SetOwner(GtkWindow* window) { owner = window; }

    int ShowMessageBox(bool owned, const std::string& text, const std::string& caption,
                       uint32_t boxType) override;
    [[nodiscard]] std::optional<std::string> SystemErrorText(HResult code) override;

  private:
    GtkWindow* owner = nullptr;
};

} // namespace orvdsc
