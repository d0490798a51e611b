#pragma once

#include "discovery/client/WindowServices.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace orvdsc {

// The About box, "About this Program", modal over the main window and laid out as a desktop's
// About box: the program's icon, its name (the main window's title) and version, and beneath
// them the about and licence text, read-only in a scrolled view that wraps each paragraph at
// word boundaries to the box's width. One OK button, the default. The box closes only through
// OK (the button, or Enter): Escape and the close box leave it open. Showing it while it is
// open brings it to the front.
class AboutDialog : public AboutPresenter {
  public:
    explicit AboutDialog(GtkWindow* owner);
    ~AboutDialog() override;
    AboutDialog(const AboutDialog&) = delete;
    AboutDialog& operator=(const AboutDialog&) = delete;

    // `text`: paragraphs of one line each, separated by empty lines.
    void ShowAbout(const std::string& text) override;

    // The open box, or nullptr (for tests).
    GtkWidget* Dialog() const { return dialog; }

    // Handlers of the box's end (public for the C callbacks): OK was pressed; the box is gone.
    void OnClosed();
    void OnGone();

  private:
    GtkWidget* MakeHeading() const;

    GtkWindow* owner;
    GtkWidget* dialog = nullptr;
};

} // namespace orvdsc
