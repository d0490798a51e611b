#pragma once

#include "discovery/client/ContentStore.h"
#include "discovery/client/EngineDiscoveryControl.h"
#include "discovery/client/MainWindowLogic.h"
#include "discovery/client/MessageBoxes.h"
#include "discovery/client/ResourceProtocol.h"
#include "discovery/client/Startup.h"
#include "discovery/client/WindowServices.h"
#include "discovery/client/win32/AboutBox.h"
#include "discovery/client/win32/BrowserControl.h"
#include "discovery/client/win32/Win32MessageBoxes.h"
#include "discovery/client/win32/Win32Poster.h"
#include "discovery/client/win32/Win32Services.h"
#include "discovery/client/win32/Win32Timers.h"

#include <cstdint>
#include <memory>

struct HWND__;
struct HACCEL__;

namespace orvdsc {

// The program's life on the main thread: the composition root that ties the portable window
// logic to the Win32 window, its timers and boxes, the hosted browser and the discovery engine.
// Start() runs the start-up sequence; RunMessageLoop() runs the loop and the shutdown and
// returns the quit code, the process's exit code.
class Win32Application : private StartupSteps, private AboutPresenter, private RootPageListener {
  public:
    // `content` and `browser` outlive the application. Links open with the system's handler.
    Win32Application(const ProgramContent& content, BrowserControl& browser);
    // The same with the links of the page opened by `urls`, which outlives the application.
    Win32Application(const ProgramContent& content, BrowserControl& browser, UrlOpener& urls);
    ~Win32Application() override;
    Win32Application(const Win32Application&) = delete;
    Win32Application& operator=(const Win32Application&) = delete;

    // False: the process ends at once with exit code 0.
    [[nodiscard]] bool Start(int showCommand);
    [[nodiscard]] int RunMessageLoop();

    // The main window's procedure, for the one application of the process.
    static intptr_t __stdcall MainWindowProc(HWND__* window, uint32_t message, uintptr_t wParam,
                                             intptr_t lParam);

  private:
    [[nodiscard]] bool CheckEngineVersion() override;
    [[nodiscard]] bool ApplyInstancePolicy(int showCommand) override;
    [[nodiscard]] bool CreateBrowserWindow() override;
    [[nodiscard]] HResult NavigateTo(const std::string& url) override;
    void CreateWindowLogic(const ShellSettings& settings) override;
    [[nodiscard]] bool InitSockets() override;
    void ShowWindow(int showCommand) override;
    void ShowAbout(const std::string& text) override;
    // The start page came through the browser's protocol: the logic starts its ready poll.
    void OnRootPageServed() override;
    // So did another page: the not-found page's diagnosis waits for it.
    void OnResourceServed(std::string_view url) override;

    [[nodiscard]] bool RegisterMainWindowClass();
    intptr_t HandleMessage(HWND__* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void Shutdown();

    ContentStore content;
    BrowserControl& browser;
    Win32MessageBoxes presenter;
    MessageBoxes boxes;
    Win32Clock clock;
    Win32UrlOpener systemUrls;
    UrlOpener& urls;
    Win32SoundPlayer sound;
    Win32Timers timers;
    Win32QuitPoster quit;
    Win32Poster poster;
    EngineDiscoveryControl discovery;
    AboutBox about;
    std::unique_ptr<MainWindowLogic> logic;
    HWND__* mainWindow = nullptr;
    HACCEL__* accelerators = nullptr;
    bool oleStarted = false;
    bool shutDown = false;
};

} // namespace orvdsc
