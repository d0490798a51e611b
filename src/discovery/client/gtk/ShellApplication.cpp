#include "discovery/client/gtk/ShellApplication.h"

#include "discovery/client/InstancePolicy.h"
#include "discovery/client/ShellSettings.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orvdsc {

namespace {

// Icon 1 of the content (a PNG image), or null when it is missing or unreadable.
GdkPixbuf* LoadIcon(const ContentStore& content) {
    uint32_t size = 0;
    const unsigned char* data = content.FindResourceData("ICON", "1", size);
    if (data == nullptr || size == 0) {
        return nullptr;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* icon = nullptr;
    if (gdk_pixbuf_loader_write(loader, data, size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        icon = gdk_pixbuf_loader_get_pixbuf(loader);
        if (icon != nullptr) {
            g_object_ref(icon);
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return icon;
}

} // namespace

ShellApplication::ShellApplication(const ProgramContent& programContent)
    : content(programContent), boxes(content, presenter), timers([this](uint32_t id) {
          if (logic) {
              static_cast<void>(logic->HandleTimer(id));
          }
      }),
      poster(nullptr, [this](WindowMessage&& message) { Deliver(std::move(message)); }),
      instance(CLASS_NAME), discovery(content, poster) {}

ShellApplication::~ShellApplication() {
    Shutdown();
    if (loop != nullptr) {
        g_main_loop_unref(loop);
    }
}

bool ShellApplication::Start(int* argc, char*** argv, int showCommand) {
    // The window belongs to its desktop entry: GTK takes the Wayland application id and the X11
    // class from these names (the class only after its own start-up, which resets it), and
    // docks match them against the entry's file name.
    g_set_prgname(ORVDSC_APP_ID);
    if (!gtk_init_check(argc, argv)) {
        // Without a display there is no window and no box to show it in.
        noDisplay = true;
        return false;
    }
    gdk_set_program_class(ORVDSC_APP_ID);
    return Startup(content, *this, *this).Run(showCommand);
}

bool ShellApplication::CheckEngineVersion() {
    const unsigned major = webkit_get_major_version();
    const unsigned minor = webkit_get_minor_version();
    if (major == 0) {
        boxes.ShowErrorMessage(false, IDS_START_FAILED, IDS_ENGINE_VERSION_UNKNOWN, BOX_OK,
                               HR_FAIL);
        return false;
    }
    if (major < MIN_ENGINE_MAJOR || (major == MIN_ENGINE_MAJOR && minor < MIN_ENGINE_MINOR)) {
        boxes.ShowMessage(false, IDS_START_FAILED, IDS_ENGINE_TOO_OLD, BOX_ICON_ERROR);
        return false;
    }
    return true;
}

bool ShellApplication::ApplyInstancePolicy(int showCommand) {
    InstanceChannel::Handlers handlers;
    handlers.hasWindow = [this] { return window != nullptr; };
    handlers.show = [this](int command) {
        if (!window) {
            return false;
        }
        window->Present(command);
        return true;
    };
    handlers.close = [this] {
        if (!window) {
            return false;
        }
        window->RequestClose();
        return true;
    };
    if (instance.Claim(handlers) || instance.ClaimFailed()) {
        // The first instance, or the marker cannot be made at all: go on.
        return true;
    }
    const InstanceChannel::Answer previous = instance.QueryPrevious();
    const InstanceDecision decision =
        DecideInstancePolicy(previous != InstanceChannel::Answer::NoPrevious,
                             previous == InstanceChannel::Answer::HasWindow,
                             content.LoadStringAlloc(IDS_INSTANCE_POLICY), showCommand);
    switch (decision.action) {
    case InstanceAction::Run:
        return true;
    case InstanceAction::ShowPreviousAndEnd:
        instance.ShowPrevious(decision.showCommand);
        return false;
    case InstanceAction::EndSilently:
        return false;
    case InstanceAction::ClosePrevious:
        break;
    }
    if (instance.ClosePrevious(INSTANCE_CLOSE_WAIT_MS) == InstanceChannel::Answer::StillRunning) {
        return false;
    }
    // The previous instance is gone: this one takes the name over when it can.
    static_cast<void>(instance.Claim(handlers));
    return true;
}

bool ShellApplication::CreateBrowserWindow() {
    const std::optional<std::string> title = content.LoadStringAlloc(IDS_TITLE);
    if (!title) {
        return false;
    }
    scheme = std::make_unique<SchemeBridge>(content, this);
    ShellWindow::Handlers handlers;
    handlers.openLink = [this](std::string url) {
        WindowMessage message = WindowMessage::OpenUrl(std::move(url));
        static_cast<void>(poster.Post(message));
    };
    handlers.about = [this] {
        if (logic) {
            logic->OnAboutCommand();
        }
    };
    handlers.newSearch = [this] {
        if (logic) {
            logic->OnNewSearchCommand();
            // Queued behind every message of the stopped worker, which are dropped before it.
            WindowMessage search = WindowMessage::NewSearch();
            static_cast<void>(poster.Post(search));
        }
    };
    handlers.destroyed = [this] {
        if (logic) {
            logic->OnDestroy();
        }
    };
    GdkPixbuf* icon = LoadIcon(content);
    window = std::make_unique<ShellWindow>(*title, icon, *scheme, urls, std::move(handlers));
    if (icon != nullptr) {
        g_object_unref(icon);
    }
    // The page is a plain document: drawn without the GPU compositor, the web process starts
    // sooner and needs less memory (no GL stack is set up in it).
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(window->View()),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    page = std::make_unique<WebPageOperations>(window->View(), [this] { OnPageLoadFinished(); });
    return true;
}

HResult ShellApplication::NavigateTo(const std::string& url) {
    return page->NavigateTo(url);
}

void ShellApplication::CreateWindowLogic(const ShellSettings& settings) {
    presenter.SetOwner(window->Window());
    about = std::make_unique<AboutDialog>(window->Window());
    logic = std::make_unique<MainWindowLogic>(
        settings, MainWindowServices{*page, timers, sound, clock, boxes, urls, *this, discovery,
                                     *about, content});
    logic->OnCreated();
}

bool ShellApplication::InitSockets() {
    return discovery.InitSockets();
}

void ShellApplication::ShowWindow(int) {
    // A new toplevel comes up as the desktop places it; the show command matters only to a
    // window that is already there (Present).
    window->Show();
}

void ShellApplication::OnPageLoadFinished() {
    // The ready poll's question is asked at once when a load has finished instead of at the
    // poll's next tick; the poll stays for the page that becomes ready otherwise.
    if (logic && timers.IsRunning(TIMER_READY_POLL)) {
        static_cast<void>(logic->HandleTimer(TIMER_READY_POLL));
    }
    // So does the not-found page's poll, so that its diagnosis comes with the page.
    if (logic && timers.IsRunning(TIMER_DIAGNOSIS_POLL)) {
        static_cast<void>(logic->HandleTimer(TIMER_DIAGNOSIS_POLL));
    }
}

void ShellApplication::OnRootPageServed() {
    if (logic) {
        logic->OnRootPageServed();
    }
}

void ShellApplication::OnResourceServed(std::string_view url) {
    if (logic) {
        logic->OnResourceServed(url);
    }
}

void ShellApplication::Deliver(WindowMessage&& message) {
    discovery.Delivered(message);
    if (logic) {
        static_cast<void>(logic->HandleMessage(message));
    }
}

int ShellApplication::Run() {
    if (!quitCode) {
        loop = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(loop);
    }
    Shutdown();
    return quitCode.value_or(0);
}

void ShellApplication::PostQuit(int code) {
    // The first quit code wins: the loop ends with the first one posted.
    if (!quitCode) {
        quitCode = code;
    }
    if (loop != nullptr) {
        g_main_loop_quit(loop);
    }
}

void ShellApplication::Shutdown() {
    if (shutDown) {
        return;
    }
    shutDown = true;
    discovery.StopDiscovery();
    poster.Close();
    timers.StopAll();
    logic.reset();
    about.reset();
    page.reset();
    window.reset();
}

} // namespace orvdsc
