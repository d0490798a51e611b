/*
 * Builds the main toplevel window around a BrowserHost, with a FindBar above it and PrintCommands
 * beside it. Every command runs through one GSimpleActionGroup inserted under the "win" prefix:
 * the context menu names actions from COMMANDS, and key accelerators activate an action by name.
 * Each command calls a member that forwards to the view, the find bar, the printer or the owner's
 * Handlers. The destroy signal marks the window destroyed, and the destructor destroys the widget
 * itself only if that has not happened.
 */
#include "discovery/client/gtk/ShellWindow.h"

#include "discovery/client/ShowCommands.h"

#include <webkit2/webkit2.h>

namespace orvdsc {

namespace {

constexpr int DEFAULT_WIDTH = 800;
constexpr int DEFAULT_HEIGHT = 600;

// Each non-null action name here is added from COMMANDS; close and new-search are reachable only
// through the accelerators.
const BrowserHost::MenuItem MENU[] = {
    {"Copy", "copy"},    {"Select All", "select-all"}, {"", nullptr},
    {"Find...", "find"}, {"Print...", "print"},        {"Print Preview...", "print-preview"},
    {"", nullptr},       {"About...", "about"},        {nullptr, nullptr},
};

struct Command {
    const char* name;
    void (ShellWindow::*run)();
};

const Command COMMANDS[] = {
    {"copy", &ShellWindow::Copy},
    {"select-all", &ShellWindow::SelectAll},
    {"find", &ShellWindow::Find},
    {"print", &ShellWindow::Print},
    {"print-preview", &ShellWindow::PrintPreview},
    {"about", &ShellWindow::About},
    {"close", &ShellWindow::RequestClose},
    {"new-search", &ShellWindow::NewSearch},
};

// In the find bar's entry, copy and select all belong to the entry's own text.
const ShellWindow::Accelerator ACCELERATORS[] = {
    {"<Control>c", "copy", true},   {"<Control>a", "select-all", true},
    {"<Control>f", "find", false},  {"<Control>p", "print", false},
    {"<Control>q", "close", false}, {"<Control>w", "close", false},
    {"F5", "new-search", false},
};

// One heap binding per action, freed by the activate handler's destroy notify when the action lets
// the handler go.
struct ActionBinding {
    ShellWindow* window;
    void (ShellWindow::*run)();
};

void OnAction(GSimpleAction*, GVariant*, gpointer data) {
    const auto* binding = static_cast<ActionBinding*>(data);
    (binding->window->*binding->run)();
}

struct AcceleratorBinding {
    ShellWindow* window;
    const ShellWindow::Accelerator* accelerator;
};

gboolean OnAcceleratorKey(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    const auto* binding = static_cast<AcceleratorBinding*>(data);
    // FALSE leaves the key unhandled, so it travels on to the focused widget, as for Ctrl+C inside
    // the find bar's entry.
    return binding->window->OnAccelerator(*binding->accelerator) ? TRUE : FALSE;
}

void OnWindowDestroy(GtkWidget*, gpointer data) {
    static_cast<ShellWindow*>(data)->OnDestroy();
}

} // namespace

const BrowserHost::MenuItem* ShellWindow::MenuItems() {
    return MENU;
}

ShellWindow::ShellWindow(const std::string& title, GdkPixbuf* icon, SchemeBridge& scheme,
                         UrlOpener& opener, Handlers windowHandlers)
    : handlers(std::move(windowHandlers)) {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // Takes our own reference to the toplevel, so the object stays valid after GTK destroys it and
    // is released only in the destructor.
    g_object_ref_sink(window);
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_default_size(window, DEFAULT_WIDTH, DEFAULT_HEIGHT);
    if (icon != nullptr) {
        gtk_window_set_icon(window, icon);
    }
    actions = g_simple_action_group_new();
    AddActions();
    // Under the "win" prefix, widgets inside the window can name these actions as win.<name>.
    gtk_widget_insert_action_group(GTK_WIDGET(window), "win", G_ACTION_GROUP(actions));
    accelerators = gtk_accel_group_new();
    AddAccelerators();
    gtk_window_add_accel_group(window, accelerators);

    browser = std::make_unique<BrowserHost>(scheme, G_ACTION_GROUP(actions), MENU,
                                            [this](std::string url) {
                                                if (handlers.openLink) {
                                                    handlers.openLink(std::move(url));
                                                }
                                            });
    finder = std::make_unique<FindBar>(browser->View());
    printer = std::make_unique<PrintCommands>(browser->View(), opener);

    // The find bar sits above the page without expanding and the page takes the remaining space;
    // only the column is shown, so the window stays hidden until Show.
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(column), finder->Widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), browser->Widget(), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);
    gtk_widget_show_all(column);

    // Connected with this as data, so the destructor can drop it by data before destroying the
    // widget.
    g_signal_connect(window, "destroy", G_CALLBACK(OnWindowDestroy), this);
}

ShellWindow::~ShellWindow() {
    browser->Close();
    // Disconnecting first keeps OnDestroy, and with it the owner's destroyed handler, from running
    // during this teardown.
    if (!destroyed) {
        // Torn down by its owner, not by the user: the program is ending already.
        g_signal_handlers_disconnect_by_data(window, this);
        gtk_widget_destroy(GTK_WIDGET(window));
    }
    // The printer and the find bar were built on the browser's view, so they go before the
    // browser, in reverse order of creation.
    printer.reset();
    finder.reset();
    browser.reset();
    g_object_unref(window);
    g_object_unref(accelerators);
    g_object_unref(actions);
}

void ShellWindow::AddActions() {
    for (const Command& command : COMMANDS) {
        GSimpleAction* action = g_simple_action_new(command.name, nullptr);
        g_signal_connect_data(
            action, "activate", G_CALLBACK(OnAction), new ActionBinding{this, command.run},
            [](gpointer data, GClosure*) { delete static_cast<ActionBinding*>(data); },
            static_cast<GConnectFlags>(0));
        g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
        g_object_unref(action);
    }
}

void ShellWindow::AddAccelerators() {
    for (const Accelerator& accelerator : ACCELERATORS) {
        guint key = 0;
        GdkModifierType modifiers = static_cast<GdkModifierType>(0);
        gtk_accelerator_parse(accelerator.keys, &key, &modifiers);
        GClosure* closure = g_cclosure_new(
            G_CALLBACK(OnAcceleratorKey), new AcceleratorBinding{this, &accelerator},
            [](gpointer data, GClosure*) { delete static_cast<AcceleratorBinding*>(data); });
        gtk_accel_group_connect(accelerators, key, modifiers, static_cast<GtkAccelFlags>(0),
                                closure);
    }
}

void ShellWindow::Show() {
    gtk_widget_show(GTK_WIDGET(window));
}

void ShellWindow::Present(int showCommand) {
    // Only maximize and restore change the state; any other show command just raises and focuses
    // the window.
    if (showCommand == SHOW_MAXIMIZED) {
        gtk_window_maximize(window);
    } else if (showCommand == SHOW_RESTORE) {
        gtk_window_deiconify(window);
    }
    gtk_window_present(window);
}

void ShellWindow::RequestClose() {
    // Closes as the window manager's close button would, so GTK's default handling destroys the
    // window and OnDestroy runs.
    gtk_window_close(window);
}

void ShellWindow::Copy() {
    webkit_web_view_execute_editing_command(browser->View(), WEBKIT_EDITING_COMMAND_COPY);
}

void ShellWindow::SelectAll() {
    webkit_web_view_execute_editing_command(browser->View(), WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void ShellWindow::Find() {
    finder->Open();
}

void ShellWindow::Print() {
    printer->Print(window);
}

void ShellWindow::PrintPreview() {
    printer->PrintPreview();
}

void ShellWindow::About() {
    if (handlers.about) {
        handlers.about();
    }
}

void ShellWindow::NewSearch() {
    if (handlers.newSearch) {
        handlers.newSearch();
    }
}

bool ShellWindow::OnAccelerator(const Accelerator& accelerator) {
    GtkWidget* focus = gtk_window_get_focus(window);
    // With entryFirst, an editable with focus, such as the find bar's entry, handles copy and
    // select all itself; other accelerators act wherever the focus is.
    if (accelerator.entryFirst && focus != nullptr && GTK_IS_EDITABLE(focus)) {
        return false;
    }
    g_action_group_activate_action(G_ACTION_GROUP(actions), accelerator.action, nullptr);
    return true;
}

void ShellWindow::OnDestroy() {
    // Set before the owner is told, so the destructor does not destroy the widget a second time.
    destroyed = true;
    if (handlers.destroyed) {
        handlers.destroyed();
    }
}

} // namespace orvdsc
