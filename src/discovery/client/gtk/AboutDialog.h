#pragma once

#include "discovery/client/WindowServices.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace orvdsc {

// The About box: "About this Program", modal over the main window, the program's about and
// licence text read-only in a scrolled view, and one OK button, which is the default. It
// closes only through OK (the button, or Enter): Escape and the close box leave it open.
// Showing it while it is open brings it to the front.
class AboutDialog : public AboutPresenter {
  public:
    explicit AboutDialog(GtkWindow* owner);
    ~AboutDialog() override;
    AboutDialog(const AboutDialog&) = delete;
    AboutDialog& operator=(const AboutDialog&) = delete;

    void ShowAbout(const std::string& text) override;

    // The open box, or nullptr (for tests).
    GtkWidget* Dialog() const { return dialog; }

    // Handlers of the box's end (public for the C callbacks): OK was pressed; the box is gone.
    void OnClosed();
    void OnGone();

  private:
    GtkWindow* owner;
    GtkWidget* dialog = nullptr;
};

} // namespace orvdsc
