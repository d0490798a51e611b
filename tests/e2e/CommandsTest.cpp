#include "WindowFixture.h"

#include "Version.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

// The commands of the window as a user reaches them: the right-click menu, the keys and the
// About box, acted out with xdotool on the test's X display.
namespace orvdsc::test {
namespace {

// The labels of the popup menu that is open now ("-" for a separator), or empty.
std::vector<std::string> OpenMenuLabels() {
    std::vector<std::string> labels;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        GtkWidget* top = GTK_WIDGET(node->data);
        GtkWidget* child = GTK_IS_BIN(top) ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
        if (!gtk_widget_get_visible(top) || child == nullptr || !GTK_IS_MENU(child)) {
            continue;
        }
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* item = items; item != nullptr; item = item->next) {
            if (!gtk_widget_get_visible(GTK_WIDGET(item->data))) {
                continue;
            }
            if (GTK_IS_SEPARATOR_MENU_ITEM(item->data)) {
                labels.emplace_back("-");
            } else if (GTK_IS_MENU_ITEM(item->data)) {
                const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
                labels.emplace_back(label != nullptr ? label : "?");
            }
        }
        g_list_free(items);
    }
    g_list_free(toplevels);
    return labels;
}

// Activates the item `label` of the open popup menu, as a click on it does, and closes the
// menu; false when no open menu has that item.
bool ActivateMenuItem(const std::string& label) {
    bool found = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr && !found; node = node->next) {
        GtkWidget* top = GTK_WIDGET(node->data);
        GtkWidget* child = GTK_IS_BIN(top) ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
        if (!gtk_widget_get_visible(top) || child == nullptr || !GTK_IS_MENU(child)) {
            continue;
        }
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* item = items; item != nullptr; item = item->next) {
            const char* text = GTK_IS_MENU_ITEM(item->data)
                                   ? gtk_menu_item_get_label(GTK_MENU_ITEM(item->data))
                                   : nullptr;
            if (text != nullptr && label == text) {
                gtk_menu_shell_activate_item(GTK_MENU_SHELL(child), GTK_WIDGET(item->data), TRUE);
                found = true;
                break;
            }
        }
        g_list_free(items);
    }
    g_list_free(toplevels);
    return found;
}

std::string ClipboardText() {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

std::string Xdotool(unsigned long window, const std::string& actions) {
    return "xdotool mousemove --window " + std::to_string(window) + " 300 300 " + actions +
           " >/dev/null 2>&1";
}

class Commands : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        WaitForStartPage();
        xid = XWindowOf(app->Window()->Window());
        ASSERT_NE(xid, 0u);
        ASSERT_TRUE(RunUntil(
            [this] { return gtk_widget_get_mapped(GTK_WIDGET(app->Window()->Window())); }, 5000));
    }
    unsigned long xid = 0;
};

TEST_F(Commands, RightClickShowsExactlyTheProgramsMenu) {
    ASSERT_EQ(Shell(Xdotool(xid, "click 3")), 0);
    std::vector<std::string> labels;
    ASSERT_TRUE(RunUntil(
        [&] {
            labels = OpenMenuLabels();
            return !labels.empty();
        },
        5000));
    EXPECT_EQ(labels, (std::vector<std::string>{"Copy", "Select All", "-", "Find...", "Print...",
                                                "Print Preview...", "-", "About..."}));
    RunFor(300);
    Screenshot(std::string(ORVDSC_E2E_ARTIFACTS) + "/context-menu.png");
    Shell("xdotool key Escape >/dev/null 2>&1");
    RunUntil([] { return OpenMenuLabels().empty(); }, 3000);
}

TEST_F(Commands, MenuItemsRunTheirCommands) {
    const auto openMenu = [this] {
        Shell(Xdotool(xid, "click 3"));
        return RunUntil([] { return !OpenMenuLabels().empty(); }, 5000);
    };
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(ActivateMenuItem("Select All"));
    EXPECT_EQ(WaitForValue(View(), "String(getSelection().toString().includes('Searching'))",
                           "true", 3000),
              "true");
    ASSERT_TRUE(RunUntil([] { return OpenMenuLabels().empty(); }, 3000));
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(ActivateMenuItem("Copy"));
    EXPECT_TRUE(RunUntil(
        [] { return ClipboardText().find("Searching for endpoints...") != std::string::npos; },
        3000));
    ASSERT_TRUE(RunUntil([] { return OpenMenuLabels().empty(); }, 3000));
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(ActivateMenuItem("Find..."));
    EXPECT_TRUE(RunUntil([this] { return app->Window()->Finder().IsOpen(); }, 3000));
    ASSERT_TRUE(RunUntil([] { return OpenMenuLabels().empty(); }, 3000));
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(ActivateMenuItem("About..."));
    EXPECT_TRUE(RunUntil([this] { return app->About()->Dialog() != nullptr; }, 3000));
}

TEST_F(Commands, KeysRunCopyFindAndSelectAll) {
    // A click into the page first, as a user would; the keys come once the page has seen it.
    Evaluate(View(), "window.clicked = false;"
                     "document.addEventListener('mouseup', () => { window.clicked = true; }); 0");
    ASSERT_EQ(Shell(Xdotool(xid, "click 1")), 0);
    ASSERT_EQ(WaitForValue(View(), "String(window.clicked)", "true", 3000), "true");
    ASSERT_EQ(Shell(Xdotool(xid, "key ctrl+a")), 0);
    EXPECT_EQ(WaitForValue(View(), "String(getSelection().toString().includes('Searching'))",
                           "true", 3000),
              "true");
    ASSERT_EQ(Shell(Xdotool(xid, "key ctrl+c")), 0);
    EXPECT_TRUE(RunUntil(
        [] { return ClipboardText().find("Searching for endpoints...") != std::string::npos; },
        3000));
    ASSERT_EQ(Shell(Xdotool(xid, "key ctrl+f")), 0);
    GtkWidget* entry = app->Window()->Finder().Entry();
    ASSERT_TRUE(RunUntil(
        [this, entry] {
            return app->Window()->Finder().IsOpen() && gtk_widget_get_mapped(entry) &&
                   gtk_widget_has_focus(entry);
        },
        3000));
    ASSERT_EQ(Shell(Xdotool(xid, "type Searching")), 0);
    ASSERT_TRUE(RunUntil(
        [entry] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "Searching"; },
        3000));
    ASSERT_EQ(Shell(Xdotool(xid, "key Escape")), 0);
    EXPECT_TRUE(RunUntil([this] { return !app->Window()->Finder().IsOpen(); }, 3000));
}

// The X display's keyboard layout, switched for the life of the object and then restored.
// With "ru,us" the first (active) group has no Latin letters, as for a user typing Russian:
// the key that carries C sends Cyrillic_es, and a program that compares key values misses it.
class KeyboardLayout {
  public:
    explicit KeyboardLayout(const std::string& layout) {
        gchar* out = nullptr;
        if (g_spawn_command_line_sync("setxkbmap -query", &out, nullptr, nullptr, nullptr) &&
            out != nullptr) {
            const char* line = std::strstr(out, "layout:");
            if (line != nullptr) {
                previous = std::string(line + 7, std::strcspn(line + 7, "\n"));
                previous.erase(0, previous.find_first_not_of(' '));
            }
        }
        g_free(out);
        switched = Shell("setxkbmap -layout " + layout + " >/dev/null 2>&1") == 0;
    }
    ~KeyboardLayout() { Shell("setxkbmap -layout " + (previous.empty() ? "us" : previous)); }
    // Whether the layout is in place and the window's toolkit has seen the change: its keymap
    // knows where `keyval` is.
    bool Ready(unsigned keyval) const {
        return switched && RunUntil(
                               [keyval] {
                                   GdkKeymapKey* keys = nullptr;
                                   gint count = 0;
                                   const bool known = gdk_keymap_get_entries_for_keyval(
                                       gdk_keymap_get_for_display(gdk_display_get_default()),
                                       keyval, &keys, &count);
                                   g_free(keys);
                                   return known && count > 0;
                               },
                               5000);
    }

  private:
    std::string previous;
    bool switched = false;
};

TEST_F(Commands, CtrlFWorksWhenTheLayoutHasNoLatinLetters) {
    KeyboardLayout russian("ru,us");
    ASSERT_TRUE(russian.Ready(GDK_KEY_Cyrillic_a)) << "setxkbmap could not switch the layout";
    // Ctrl and the key that carries F in the Latin layout. (Copy and select all are not asked
    // here: the web view answers those keys itself.)
    ASSERT_EQ(Shell(Xdotool(xid, "key ctrl+Cyrillic_a")), 0);
    EXPECT_TRUE(RunUntil([this] { return app->Window()->Finder().IsOpen(); }, 3000));
}

TEST_F(Commands, CtrlQAndCtrlWCloseTheWindowInEitherLayout) {
    struct Case {
        const char* layout;
        const char* keys;
    } cases[] = {{"us", "ctrl+q"},
                 {"us", "ctrl+w"},
                 {"ru,us", "ctrl+Cyrillic_shorti"},
                 {"ru,us", "ctrl+Cyrillic_tse"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.keys);
        KeyboardLayout layout(c.layout);
        ASSERT_TRUE(
            layout.Ready(std::string(c.layout) == "us" ? GDK_KEY_q : GDK_KEY_Cyrillic_shorti));
        if (!app) {
            // The window of the case before was closed: a new one, started as the program starts.
            SetUp();
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_EQ(Shell(Xdotool(xid, "key " + std::string(c.keys))), 0);
        ASSERT_TRUE(RunUntil([this] { return app->QuitCode().has_value(); }, 5000));
        EXPECT_EQ(*app->QuitCode(), 0);
        app.reset();
    }
}

TEST_F(Commands, F5SearchesAgainFromAFreshStartPage) {
    LoopbackDevices devices(DeviceList{{"port=8080&descr=Printer", "127.0.0.4"}});
    ASSERT_EQ(devices.Start(), 0);
    WaitForEndpointCount(1, 8000);
    // A mark on the page as it is: a new start page no longer has it.
    Evaluate(View(), "document.body.dataset.before = 'yes'; 0");
    ASSERT_EQ(Shell(Xdotool(xid, "key F5")), 0);
    EXPECT_EQ(WaitForValue(View(), "String(document.body.dataset.before)", "undefined", 5000),
              "undefined");
    // Discovery started over, so the device known before is announced again, once, and the new
    // page's searching text goes with it.
    const std::string ids = WaitForEndpointCount(1, 8000);
    EXPECT_NE(ids.find("ep_"), std::string::npos) << ids;
    EXPECT_EQ(Evaluate(View(), "String(document.getElementById('intro_txt'))"), "null");
    RunFor(500);
    EXPECT_EQ(WaitForEndpointCount(1, 1000), ids) << "no copy from the old search";
}

// Answers the print dialog with Cancel as soon as it shows; counts the dialogs seen.
gboolean CancelPrintDialog(gpointer data) {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        if (g_strcmp0(G_OBJECT_TYPE_NAME(node->data), "GtkPrintUnixDialog") == 0 &&
            gtk_widget_get_mapped(GTK_WIDGET(node->data))) {
            ++*static_cast<int*>(data);
            gtk_dialog_response(GTK_DIALOG(node->data), GTK_RESPONSE_CANCEL);
        }
    }
    g_list_free(toplevels);
    return G_SOURCE_CONTINUE;
}

TEST_F(Commands, CtrlPOpensThePrintDialog) {
    int dialogs = 0;
    // The dialog runs modally, in a loop of its own; this source answers it from inside.
    const guint answer = g_timeout_add(50, CancelPrintDialog, &dialogs);
    ASSERT_EQ(Shell(Xdotool(xid, "key ctrl+p")), 0);
    EXPECT_TRUE(RunUntil([&] { return dialogs > 0; }, 10000));
    g_source_remove(answer);
}

TEST_F(Commands, AboutClosesOnlyThroughOk) {
    g_action_group_activate_action(G_ACTION_GROUP(app->Window()->Actions()), "about", nullptr);
    ASSERT_TRUE(RunUntil([this] { return app->About()->Dialog() != nullptr; }, 3000));
    GtkWidget* dialog = app->About()->Dialog();
    ASSERT_TRUE(RunUntil([dialog] { return gtk_widget_get_mapped(dialog) != FALSE; }, 3000));
    // Escape (the dialog's close key binding) and the close box leave it open.
    g_signal_emit_by_name(dialog, "close");
    gtk_window_close(GTK_WINDOW(dialog));
    RunFor(300);
    EXPECT_EQ(app->About()->Dialog(), dialog);
    // Enter presses the default button, OK, and closes it.
    const unsigned long box = XWindowOf(dialog);
    ASSERT_EQ(Shell("xdotool mousemove --window " + std::to_string(box) +
                    " 20 20 key Return >/dev/null 2>&1"),
              0);
    EXPECT_TRUE(RunUntil([this] { return app->About()->Dialog() == nullptr; }, 3000));
}

// Every widget under `widget`, depth first.
void Descendants(GtkWidget* widget, std::vector<GtkWidget*>& found) {
    found.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next) {
            Descendants(GTK_WIDGET(child->data), found);
        }
        g_list_free(children);
    }
}

TEST_F(Commands, AboutShowsNameVersionAndTheTextWrappedAtWords) {
    g_action_group_activate_action(G_ACTION_GROUP(app->Window()->Actions()), "about", nullptr);
    ASSERT_TRUE(RunUntil([this] { return app->About()->Dialog() != nullptr; }, 3000));
    GtkWidget* dialog = app->About()->Dialog();
    ASSERT_TRUE(RunUntil([dialog] { return gtk_widget_get_mapped(dialog) != FALSE; }, 3000));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "About this Program");
    std::vector<GtkWidget*> widgets;
    Descendants(dialog, widgets);
    std::vector<std::string> labels;
    GtkTextView* view = nullptr;
    for (GtkWidget* widget : widgets) {
        if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget)) {
            labels.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        } else if (GTK_IS_TEXT_VIEW(widget)) {
            view = GTK_TEXT_VIEW(widget);
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Embedded Webserver Discovery",
                                                "Version " ORVDSC_VERSION, "OK"}));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(gtk_text_view_get_editable(view));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(gtk_text_view_get_buffer(view), &start, &end);
    gchar* shown = gtk_text_buffer_get_text(gtk_text_view_get_buffer(view), &start, &end, FALSE);
    EXPECT_EQ(std::string(shown), app->Content().LoadResourceText("TEXT", "ABOUT").value_or(""));
    g_free(shown);
    // Laid out: a paragraph of several hundred letters takes several lines of the view, while
    // the one-word heading "Licence" takes one; no line is wider than the view.
    ASSERT_TRUE(
        RunUntil([view] { return gtk_widget_get_mapped(GTK_WIDGET(view)) != FALSE; }, 3000));
    RunFor(300);
    const auto heightOf = [view](const char* words) {
        GtkTextIter line;
        GtkTextIter match;
        gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(view), &line);
        if (!gtk_text_iter_forward_search(&line, words, GTK_TEXT_SEARCH_TEXT_ONLY, &match, nullptr,
                                          nullptr)) {
            return -1;
        }
        gint y = 0;
        gint height = 0;
        gtk_text_view_get_line_yrange(view, &match, &y, &height);
        return height;
    };
    const int heading = heightOf("Licence");
    const int permission = heightOf("Permission is hereby granted");
    ASSERT_GT(heading, 0);
    EXPECT_GE(permission, 3 * heading);
    GtkWidget* scroller = gtk_widget_get_parent(GTK_WIDGET(view));
    GtkPolicyType horizontal = GTK_POLICY_ALWAYS;
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(scroller), &horizontal, nullptr);
    EXPECT_EQ(horizontal, GTK_POLICY_NEVER);
    Screenshot(std::string(ORVDSC_E2E_ARTIFACTS) + "/about.png");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    EXPECT_TRUE(RunUntil([this] { return app->About()->Dialog() == nullptr; }, 3000));
}

TEST_F(Commands, PrintPreviewOpensAPdfOfThePage) {
    const std::size_t before = defaultHandler->Received().size();
    g_action_group_activate_action(G_ACTION_GROUP(app->Window()->Actions()), "print-preview",
                                   nullptr);
    ASSERT_TRUE(RunUntil([&] { return defaultHandler->Received().size() > before; }, 20000));
    const std::string uri = defaultHandler->Received().back();
    // The handler gets a local file as its path or as a file URI.
    char* path = uri.rfind('/', 0) == 0 ? g_strdup(uri.c_str())
                                        : g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    ASSERT_NE(path, nullptr) << uri;
    gchar* bytes = nullptr;
    gsize length = 0;
    EXPECT_TRUE(g_file_get_contents(path, &bytes, &length, nullptr));
    EXPECT_TRUE(length > 4 && std::string(bytes, 4) == "%PDF");
    g_free(bytes);
    g_free(path);
}

} // namespace
} // namespace orvdsc::test
