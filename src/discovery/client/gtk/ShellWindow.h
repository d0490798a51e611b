#pragma once

#include "discovery/client/gtk/BrowserHost.h"
#include "discovery/client/gtk/FindBar.h"
#include "discovery/client/gtk/PrintCommands.h"

#include <functional>
#include <memory>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GSimpleActionGroup GSimpleActionGroup;
typedef struct _GtkAccelGroup GtkAccelGroup;
typedef struct _GtkWindow GtkWindow;

namespace orvdsc {

class UrlOpener;

// The main window: a toplevel with the program's title and icon, the find bar over the web
// view, the commands of the context menu and their keys (Ctrl+C copy, Ctrl+A select all,
// Ctrl+F find, Ctrl+P print), Ctrl+Q and Ctrl+W to close the window and F5 for a new search.
// The keys are GTK accelerators, so they also work where the keyboard layout in use has no
// Latin letters (GTK matches them by the key's position in the layout that has them). Closing
// the window destroys it; `destroyed` then ends the program. The window is created hidden.
// Main thread only.
class ShellWindow {
  public:
    struct Handlers {
        std::function<void(std::string url)> openLink; // an "orvdsc:open," link was clicked
        std::function<void()> about;                   // the About command
        std::function<void()> newSearch;               // the New Search command (F5)
        std::function<void()> destroyed;               // the window is going away
    };

    // One key of the window: the keys as gtk_accelerator_parse reads them, the action they run,
    // and whether a text entry with the focus keeps the key for its own text instead.
    struct Accelerator {
        const char* keys;
        const char* action;
        bool entryFirst;
    };

    // `icon` may be null; the window keeps its own reference.
    ShellWindow(const std::string& title, GdkPixbuf* icon, SchemeBridge& scheme, UrlOpener& opener,
                Handlers handlers);
    ~ShellWindow();
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    GtkWindow* Window() const { return window; }
    WebKitWebView* View() const { return browser->View(); }
    FindBar& Finder() { return *finder; }
    GSimpleActionGroup* Actions() const { return actions; }

    void Show();
    // Brings the window to the front: SHOW_MAXIMIZED maximises, SHOW_RESTORE restores from
    // minimised, every other showing command just presents it.
    void Present(int showCommand);
    // Asks the window to close as the user's close box does.
    void RequestClose();

    // The commands, as the menu and the keys run them. Copy and Select All are editing
    // commands of the view; a copy without a selection copies nothing.
    void Copy();
    void SelectAll();
    void Find();
    void Print();
    void PrintPreview();
    void About();
    void NewSearch();

    // Handlers (public for the C callbacks). OnAccelerator: false leaves the key to the widget
    // that has the focus.
    [[nodiscard]] bool OnAccelerator(const Accelerator& accelerator);
    void OnDestroy();

    // The context menu's items, in order.
    static const BrowserHost::MenuItem* MenuItems();

  private:
    void AddActions();
    void AddAccelerators();

    GtkWindow* window;
    GSimpleActionGroup* actions;
    GtkAccelGroup* accelerators;
    std::unique_ptr<BrowserHost> browser;
    std::unique_ptr<FindBar> finder;
    std::unique_ptr<PrintCommands> printer;
    Handlers handlers;
    bool destroyed = false;
};

} // namespace orvdsc
