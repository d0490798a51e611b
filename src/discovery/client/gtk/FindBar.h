#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace orvdsc {

// The Find command's small bar above the page: a search entry over the view's
// WebKitFindController. Typing searches as one types (ignoring case, wrapping around), Enter
// and the down button go to the next match, Shift+Enter and the up button to the previous
// one, Escape or the close button end the search and hide the bar. Main thread only.
class FindBar {
  public:
    explicit FindBar(WebKitWebView* view);
    ~FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    GtkWidget* Widget() const { return bar; }
    GtkWidget* Entry() const { return entry; }

    // Shows the bar and puts the focus into its entry, with the last text selected.
    void Open();
    void Close();
    bool IsOpen() const;

    // Handlers (public for the C callbacks).
    void Search();
    void Next();
    void Previous();
    void ShowCount(unsigned matches);

  private:
    WebKitWebView* view;
    GtkWidget* bar;
    GtkWidget* entry;
    GtkWidget* status;
};

} // namespace orvdsc
