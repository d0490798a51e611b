/*
 * Runs the program on the main thread. Start hands this object, as StartupSteps, to Startup, which
 * calls back to check the browser version, apply the instance policy, create the window and
 * browser, navigate, build the MainWindowLogic and open sockets. The window procedure reaches the
 * application through a file-level pointer and routes size, command, timer, destroy and private
 * posted messages to the browser and the logic. RunMessageLoop pumps messages until WM_QUIT and
 * then shuts down; the destructor's second Shutdown does nothing.
 */
#include "discovery/client/win32/Win32Application.h"

#include "discovery/client/PageOperations.h"
#include "discovery/client/ShellSettings.h"
#include "discovery/client/win32/InstanceFinder.h"
#include "discovery/client/win32/VersionCheck.h"
#include "discovery/client/win32/WideConversion.h"

#include <windows.h>

#include <ole2.h>

namespace orvdsc {

namespace {

// This menu command opens the about box directly instead of going to the browser.
constexpr WORD ABOUT_COMMAND = 2221;
constexpr int TITLE_CAPACITY = 128;

// The one application of the process, for the window procedure.
Win32Application* current = nullptr;

} // namespace

Win32Application::Win32Application(const ProgramContent& programContent, BrowserControl& view)
    : Win32Application(programContent, view, systemUrls) {}

Win32Application::Win32Application(const ProgramContent& programContent, BrowserControl& view,
                                   UrlOpener& opener)
    : content(programContent), browser(view), boxes(content, presenter), urls(opener),
      discovery(content, poster) {
    // The most recently constructed application receives window messages. The destructor clears
    // the pointer only if it still points here.
    current = this;
}

Win32Application::~Win32Application() {
    Shutdown();
    if (current == this) {
        current = nullptr;
    }
}

// Startup is built for this call only, from the content, these steps and the quit poster.
bool Win32Application::Start(int showCommand) {
    return Startup(content, *this, quit).Run(showCommand);
}

int Win32Application::RunMessageLoop() {
    MSG message{};
    int code = 0;
    for (;;) {
        // GetMessageW returns 0 for WM_QUIT, whose wParam is the exit code. It returns -1 on
        // error, which ends the loop with code 0.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            break;
        }
        // A message that the keyboard table translated is dispatched as well; only its
        // character translation is skipped.
        if (accelerators == nullptr || mainWindow == nullptr ||
            !TranslateAcceleratorW(mainWindow, accelerators, &message)) {
            TranslateMessage(&message);
        }
        DispatchMessageW(&message);
    }
    // Discovery is stopped and OLE released here, before the caller gets the code.
    Shutdown();
    return code;
}

// Runs at most once. Clearing the poster's window makes any later Post return false, and the
// browser is closed before OLE is uninitialised.
void Win32Application::Shutdown() {
    if (shutDown) {
        return;
    }
    shutDown = true;
    discovery.StopDiscovery();
    poster.SetWindow(nullptr);
    browser.Close();
    if (oleStarted) {
        OleUninitialize();
        oleStarted = false;
    }
}

bool Win32Application::CheckEngineVersion() {
    return CheckBrowserVersion(boxes);
}

bool Win32Application::ApplyInstancePolicy(int showCommand) {
    return orvdsc::ApplyInstancePolicy(showCommand, content.LoadStringAlloc(IDS_INSTANCE_POLICY));
}

bool Win32Application::RegisterMainWindowClass() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = reinterpret_cast<WNDPROC>(&Win32Application::MainWindowProc);
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    // IDC_ARROW, in its wide form (the header's macro is the 8-bit one in this build).
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = MAIN_WINDOW_CLASS;
    if (RegisterClassW(&windowClass) == 0) {
        return false;
    }
    // OLE is started here, before the browser is created. It is recorded so that Shutdown
    // uninitialises it only when this call succeeded.
    if (FAILED(OleInitialize(nullptr))) {
        return false;
    }
    oleStarted = true;
    return true;
}

bool Win32Application::CreateBrowserWindow() {
    if (!RegisterMainWindowClass()) {
        return false;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // A missing accelerator table leaves the handle null, and the message loop then skips
    // accelerator translation.
    accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(1));
    wchar_t title[TITLE_CAPACITY] = {};
    if (LoadStringW(instance, IDS_TITLE, title, TITLE_CAPACITY) <= 0) {
        return false;
    }
    HWND window = CreateWindowExW(0, MAIN_WINDOW_CLASS, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) {
        return false;
    }
    // Destroying the window sends WM_DESTROY, which, with no logic yet, posts the window-closed
    // quit code.
    if (!browser.Create(window, *this)) {
        DestroyWindow(window);
        return false;
    }
    // mainWindow is stored only now, so WM_SIZE messages sent during window and browser creation
    // are ignored, and the timers, box owner and poster get the window only once the browser
    // exists.
    mainWindow = window;
    timers.SetWindow(window);
    presenter.SetOwner(window);
    poster.SetWindow(window);
    return true;
}

HResult Win32Application::NavigateTo(const std::string& url) {
    return browser.Page().NavigateTo(url);
}

void Win32Application::CreateWindowLogic(const ShellSettings& settings) {
    // The logic is stored before OnCreated runs, so callbacks that reach this object during
    // OnCreated already find it.
    logic = std::make_unique<MainWindowLogic>(
        settings, MainWindowServices{browser.Page(), timers, sound, clock, boxes, urls, quit,
                                     discovery, *this, content});
    logic->OnCreated();
}

bool Win32Application::InitSockets() {
    return discovery.InitSockets();
}

void Win32Application::ShowWindow(int showCommand) {
    ::ShowWindow(mainWindow, showCommand);
}

void Win32Application::OnRootPageServed() {
    // Served-page notices that arrive before the logic exists are dropped.
    if (logic) {
        logic->OnRootPageServed();
    }
}

void Win32Application::OnResourceServed(std::string_view url) {
    if (logic) {
        logic->OnResourceServed(url);
    }
}

void Win32Application::ShowAbout(const std::string&) {
    // The box shows the module's RTF document, not the plain text.
    about.Show(mainWindow);
}

intptr_t __stdcall Win32Application::MainWindowProc(HWND__* window, uint32_t message,
                                                    uintptr_t wParam, intptr_t lParam) {
    if (current == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return current->HandleMessage(window, message, wParam, lParam);
}

intptr_t Win32Application::HandleMessage(HWND__* window, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam) {
    switch (message) {
    case WM_DESTROY:
        // Before the logic exists, closing the window quits directly with the window-closed code;
        // afterwards the logic decides.
        if (logic) {
            logic->OnDestroy();
        } else {
            PostQuitMessage(QUIT_WINDOW_CLOSED);
        }
        return 0;
    case WM_SIZE:
        if (mainWindow != nullptr) {
            // The client width is in the low word of lParam and the height in the high word.
            browser.Resize(LOWORD(lParam), HIWORD(lParam));
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == ABOUT_COMMAND) {
            about.Show(window);
        } else {
            browser.ExecCommand(LOWORD(wParam));
        }
        return 0;
    case WM_TIMER:
        // Timers the logic does not claim fall through to the default procedure.
        if (logic && logic->HandleTimer(static_cast<uint32_t>(wParam))) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        break;
    }
    if (IsPrivateMessage(message)) {
        // The strings are released here whether or not the logic uses them.
        WindowMessage posted = TakePostedMessage(message, wParam, lParam);
        if (logic) {
            // The logic's result is ignored; the message counts as handled either way.
            static_cast<void>(logic->HandleMessage(posted));
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace orvdsc
