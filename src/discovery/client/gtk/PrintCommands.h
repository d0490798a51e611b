#pragma once

#include <string>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace orvdsc {

class UrlOpener;

// Print and Print Preview of the page. Print shows the toolkit's print dialog over the window.
// Print Preview prints the page as the printer would into a PDF file in a private temporary
// folder (made once, removed with this object) and opens that file with the user's default
// viewer. Neither waits for its outcome; a failure does nothing and reports nothing.
class PrintCommands {
  public:
    PrintCommands(WebKitWebView* view, UrlOpener& opener);
    ~PrintCommands();
    PrintCommands(const PrintCommands&) = delete;
    PrintCommands& operator=(const PrintCommands&) = delete;

    void Print(GtkWindow* parent);
    void PrintPreview();

    // Handler of the preview's end (public for the C callback).
    void OnPreviewWritten(const std::string& path, bool failed);

  private:
    WebKitWebView* view;
    UrlOpener& opener;
    std::string folder;
    unsigned previews = 0;
};

} // namespace orvdsc
