#include "discovery/client/win32/InstanceFinder.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace orvdsc::test {
namespace {

constexpr DWORD START_DEADLINE_MS = 30000;
constexpr DWORD EXIT_DEADLINE_MS = 15000;
// How long each wait for the process lasts before the window is looked for again.
constexpr DWORD LOOK_INTERVAL_MS = 50;

// One started orvdsc.exe; killed if a test leaves it running.
class Program {
  public:
    Program() : child({ToolPath("orvdsc")}) {}

    bool Started() const { return child.Started(); }
    DWORD Id() const { return static_cast<DWORD>(child.Id()); }

    // This process's visible main window, waited for until the deadline; null when the process
    // ended or the deadline passed.
    HWND WaitForWindow() {
        const ULONGLONG deadline = GetTickCount64() + START_DEADLINE_MS;
        while (GetTickCount64() < deadline) {
            HWND window = nullptr;
            while ((window = FindWindowExW(nullptr, window, MAIN_WINDOW_CLASS, nullptr)) !=
                   nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == Id() && IsWindowVisible(window)) {
                    return window;
                }
            }
            if (child.WaitForExit(std::chrono::milliseconds(LOOK_INTERVAL_MS))) {
                return nullptr;
            }
        }
        return nullptr;
    }

    // The exit code once the process ended within the deadline; STILL_ACTIVE otherwise.
    DWORD WaitForExit() {
        if (!child.WaitForExit(std::chrono::milliseconds(EXIT_DEADLINE_MS))) {
            return STILL_ACTIVE;
        }
        return static_cast<DWORD>(child.ExitStatus());
    }

  private:
    ChildProcess child;
};

std::wstring TitleOf(HWND window) {
    wchar_t title[256] = {};
    const int length = GetWindowTextW(window, title, 256);
    return std::wstring(title, static_cast<std::size_t>(length > 0 ? length : 0));
}

TEST(AppWindow, ShowsTheTitledWindowAndEndsWithExitCodeZeroWhenClosed) {
    Program program;
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr) << "no visible main window";
    EXPECT_EQ(TitleOf(window), L"Embedded Webserver Discovery");
    // Top level: no parent and no owner.
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    // The hosted browser control is in place: a child window of the main window.
    EXPECT_NE(FindWindowExW(window, nullptr, nullptr, nullptr), nullptr);
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(program.WaitForExit(), 0u);
}

// The shipping policy closes the previous instance's window and runs on in its place.
TEST(AppWindow, SecondInstanceClosesTheFirstAndRunsInItsPlace) {
    Program first;
    ASSERT_TRUE(first.Started());
    ASSERT_NE(first.WaitForWindow(), nullptr);

    Program second;
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(first.WaitForExit(), 0u) << "the first instance did not close";
    HWND window = second.WaitForWindow();
    ASSERT_NE(window, nullptr) << "the second instance shows no window";
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(second.WaitForExit(), 0u);
}

} // namespace
} // namespace orvdsc::test
