#pragma once

#include "discovery/client/gtk/BrowserHost.h"
#include "discovery/client/gtk/FindBar.h"
#include "discovery/client/gtk/PrintCommands.h"

#include <functional>
#include <memory>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GSimpleActionGroup GSimpleActionGroup;
typedef struct _GtkWindow GtkWindow;

namespace orvdsc {

class UrlOpener;

// The main window: a toplevel with the program's title and icon, the find bar over the web
// view, the commands of the context menu and their keys (Ctrl+C copy, Ctrl+A select all,
// Ctrl+F find, Ctrl+P print). Closing the window destroys it; `onDestroy` then ends the
// program. The window is created hidden. Main thread only.
class ShellWindow {
  public:
    struct Handlers {
        std::function<void(std::string url)> openLink; // an "orvdsc:open," link was clicked
        std::function<void()> about;                   // the About command
        std::function<void()> destroyed;               // the window is going away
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
    // Brings the window to the front: 3 maximises, 9 restores from minimised, every other
    // showing command just presents it.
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

    // Handlers (public for the C callbacks).
    bool OnKey(unsigned keyval, unsigned modifiers);
    void OnDestroy();

    // The context menu's items, in order.
    static const BrowserHost::MenuItem* MenuItems();

  private:
    void AddActions();

    GtkWindow* window;
    GSimpleActionGroup* actions;
    std::unique_ptr<BrowserHost> browser;
    std::unique_ptr<FindBar> finder;
    std::unique_ptr<PrintCommands> printer;
    Handlers handlers;
    bool destroyed = false;
};

} // namespace orvdsc
