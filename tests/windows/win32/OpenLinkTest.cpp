// The program's own composition in this process, with the real hosted control and a recording
// URL opener: an "orvdsc:open," navigation of the page is cancelled by the control's host,
// posted to the main window as WMU_OPEN_URL, taken back by the window procedure and handed to
// the opener with the URL behind the prefix, unchanged.
#include "discovery/client/PageOperations.h"
#include "discovery/client/ProgramContent.h"
#include "discovery/client/WindowServices.h"
#include "discovery/client/win32/HostedBrowserControl.h"
#include "discovery/client/win32/InstanceFinder.h"
#include "discovery/client/win32/Win32Application.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// Generous: Wine's control sometimes takes several seconds for its first navigations.
constexpr UINT OPEN_DEADLINE_MS = 30000;

// This process's main window, or null.
HWND OwnMainWindow() {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, MAIN_WINDOW_CLASS, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == GetCurrentProcessId()) {
            return window;
        }
    }
    return nullptr;
}

// Records the URLs and closes the main window after the first, which ends the message loop.
class ClosingOpener : public UrlOpener {
  public:
    void OpenUrl(const std::string& url) override {
        opened.push_back(url);
        PostMessageW(OwnMainWindow(), WM_CLOSE, 0, 0);
    }
    std::vector<std::string> opened;
};

// The deadline: the window is closed whether or not the open arrived.
void CALLBACK CloseAtDeadline(HWND, UINT, UINT_PTR, DWORD) {
    PostMessageW(OwnMainWindow(), WM_CLOSE, 0, 0);
}

TEST(OpenLink, AnOpenLinkOfThePageEndsInTheUrlOpenerWithItsExactUrl) {
    // The protocol's registration outlives the application: keep the control for the process.
    static HostedBrowserControl browser(GetProgramContent());
    ClosingOpener opener;
    Win32Application application(GetProgramContent(), browser, opener);
    ASSERT_TRUE(application.Start(SW_HIDE));
    ASSERT_NE(OwnMainWindow(), nullptr);

    const std::string url = "http://127.0.0.1:8080/a%20b?x=1&y=2";
    ASSERT_GE(browser.Page().NavigateTo("orvdsc:open," + url), 0);
    const UINT_PTR deadline = SetTimer(nullptr, 0, OPEN_DEADLINE_MS, CloseAtDeadline);
    ASSERT_NE(deadline, 0u);
    EXPECT_EQ(application.RunMessageLoop(), 0);
    KillTimer(nullptr, deadline);

    ASSERT_EQ(opener.opened.size(), 1u) << "the open link did not reach the opener in time";
    EXPECT_EQ(opener.opened[0], url);
    EXPECT_EQ(OwnMainWindow(), nullptr);
}

} // namespace
} // namespace orvdsc::test
