#pragma once

#include "discovery/client/ContentStore.h"
#include "discovery/client/MainWindowLogic.h"
#include "discovery/client/MessageBoxes.h"
#include "discovery/client/Startup.h"
#include "discovery/client/WindowServices.h"
#include "discovery/client/gtk/AboutDialog.h"
#include "discovery/client/gtk/DefaultUrlOpener.h"
#include "discovery/client/gtk/GstSoundPlayer.h"
#include "discovery/client/gtk/GtkMessageBoxPresenter.h"
#include "discovery/client/gtk/InstanceChannel.h"
#include "discovery/client/gtk/MainThreadPoster.h"
#include "discovery/client/gtk/SchemeBridge.h"
#include "discovery/client/gtk/ShellWindow.h"
#include "discovery/client/gtk/SystemClock.h"
#include "discovery/client/gtk/TimerSet.h"
#include "discovery/client/gtk/WebPageOperations.h"
#include "discovery/client/gtk/WindowDiscovery.h"

#include <memory>
#include <optional>

typedef struct _GMainLoop GMainLoop;

namespace orvdsc {

// The program's life on the main thread, from start-up to the exit status: the composition
// root that ties the portable window logic to GTK, WebKit, GStreamer and the discovery engine.
//
// Start-up: the toolkit (without a display the process ends with status 1), then the Startup
// sequence over this shell's steps, which ends start-up (exit status 0) at the first failing
// step and leaves the window hidden when the start page failed (quit codes -1 and -2). The
// ready poll's check also runs as soon as a load has finished. Run() runs the main loop until a
// quit code is posted, then stops discovery, closes the view and returns the quit code.
//
// Tests build the same object over a variant's content and drive the loop themselves.
class ShellApplication : public QuitPoster, public RootPageListener, private StartupSteps {
  public:
    // The least web engine version whose script calls the page operations use.
    static constexpr unsigned MIN_ENGINE_MAJOR = 2;
    static constexpr unsigned MIN_ENGINE_MINOR = 40;
    // The main window's class name; the single-instance channel is named after it.
    static constexpr const char CLASS_NAME[] =
        "Orvanta_Discovery_Client.{7C1D9A42-5E3B-4f86-A0C2-9B4E61D73F05}";

    // `content` outlives the application; discovery runs with its defaults and posts to
    // Poster().
    explicit ShellApplication(const ProgramContent& content);
    ~ShellApplication() override;
    ShellApplication(const ShellApplication&) = delete;
    ShellApplication& operator=(const ShellApplication&) = delete;

    // The start-up above. False: the process ends with status 0 (1 with NoDisplay). `argc`/`argv`
    // may hold GTK's own options; nothing else is read from them.
    [[nodiscard]] bool Start(int* argc, char*** argv, int showCommand);

    // Runs the main loop (unless a quit code is pending) and the shutdown; the quit code.
    [[nodiscard]] int Run();

    // Stops discovery, closes the view and the window. Idempotent.
    void Shutdown();

    void PostQuit(int code) override;
    void OnRootPageServed() override;
    void OnResourceServed(std::string_view url) override;

    std::optional<int> QuitCode() const { return quitCode; }
    // Start failed because no display could be opened.
    bool NoDisplay() const { return noDisplay; }
    const ContentStore& Content() const { return content; }
    ShellWindow* Window() const { return window.get(); }
    MainWindowLogic* Logic() const { return logic.get(); }
    WebPageOperations* Page() const { return page.get(); }
    MainThreadPoster& Poster() { return poster; }
    GstSoundPlayer& Sound() { return sound; }
    SchemeBridge* Scheme() const { return scheme.get(); }
    AboutDialog* About() const { return about.get(); }

  private:
    // The steps of start-up with GTK and WebKit.
    [[nodiscard]] bool CheckEngineVersion() override;
    [[nodiscard]] bool ApplyInstancePolicy(int showCommand) override;
    [[nodiscard]] bool CreateBrowserWindow() override;
    [[nodiscard]] HResult NavigateTo(const std::string& url) override;
    void CreateWindowLogic(const ShellSettings& settings) override;
    [[nodiscard]] bool InitSockets() override;
    void ShowWindow(int showCommand) override;

    void OnPageLoadFinished();
    void Deliver(WindowMessage&& message);

    ContentStore content;
    GtkMessageBoxPresenter presenter;
    MessageBoxes boxes;
    SystemClock clock;
    DefaultUrlOpener urls;
    GstSoundPlayer sound;
    TimerSet timers;
    MainThreadPoster poster;
    InstanceChannel instance;
    WindowDiscovery discovery;

    std::unique_ptr<SchemeBridge> scheme;
    std::unique_ptr<ShellWindow> window;
    std::unique_ptr<WebPageOperations> page;
    std::unique_ptr<AboutDialog> about;
    std::unique_ptr<MainWindowLogic> logic;
    std::optional<int> quitCode;
    GMainLoop* loop = nullptr;
    bool shutDown = false;
    bool noDisplay = false;
};

} // namespace orvdsc
