/*
 * Tests Win32Poster against a hidden message-only window of this thread. Posted WindowMessages
 * must arrive in order, and TakePostedMessage rebuilds them with the same number and parameters. A
 * successful Post leaves the sender's message with number 0. A failed Post, with no window set or
 * with a destroyed one, leaves the message with its number and strings.
 */
#include "discovery/client/win32/Win32Poster.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace orvdsc::test {
namespace {

// A message-only window of this thread that receives the posted messages.
class MessageWindow {
  public:
    // HWND_MESSAGE makes the window message-only; STATIC is a predefined class, so nothing needs
    // registering. Creation can still fail, so the tests check Handle against null.
    MessageWindow() {
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    ~MessageWindow() {
        if (window != nullptr) {
            DestroyWindow(window);
        }
    }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND Handle() const { return window; }

    // The next private message in the queue, its strings taken back; number 0 when none is there.
    WindowMessage Take() const {
        MSG message{};
        // Only numbers from WMU_BASE to WMU_NEW_SEARCH are taken, so the private messages must lie
        // in that range and other messages stay queued.
        if (!PeekMessageW(&message, window, WMU_BASE, WMU_NEW_SEARCH, PM_REMOVE)) {
            return WindowMessage();
        }
        // Messages are never dispatched; each one is taken back exactly once here.
        return TakePostedMessage(message.message, message.wParam, message.lParam);
    }

  private:
    HWND window = nullptr;
};

TEST(Poster, MessagesArriveInOrderWithTheirStringsIntact) {
    MessageWindow target;
    ASSERT_NE(target.Handle(), nullptr);
    Win32Poster poster;
    poster.SetWindow(target.Handle());

    // Quotes, non-ASCII letters, a four-byte UTF-8 character and, below, an empty string test that
    // strings survive the round trip unchanged.
    const std::string html = "<a href=\"orvdsc:open,http://10.0.0.7/\">Gerät Ω 😀</a>";
    std::vector<WindowMessage> sent = {
        WindowMessage::EndpointAdded("ep_1", html),
        WindowMessage::EndpointChanged("ep_1", "änderung"),
        WindowMessage::EndpointRemoved("ep_1"),
        WindowMessage::OpenUrl("http://10.0.0.7/index.html?q=ü"),
        WindowMessage::NewSearch(),
        WindowMessage::EndpointAdded("ep_2", ""),
    };
    // Copied before posting, because a successful Post empties the originals.
    const std::vector<WindowMessage> expected = sent;
    for (WindowMessage& message : sent) {
        ASSERT_TRUE(poster.Post(message));
        // A posted message has handed its strings over.
        EXPECT_EQ(message.Number(), 0u);
    }
    for (const WindowMessage& want : expected) {
        const WindowMessage got = target.Take();
        EXPECT_EQ(got.Number(), want.Number());
        EXPECT_EQ(got.WParam(), want.WParam());
        EXPECT_EQ(got.LParam(), want.LParam());
    }
    // After the six messages the queue must hold nothing more, so none was posted twice.
    EXPECT_EQ(target.Take().Number(), 0u);
}

TEST(Poster, FailedPostLeavesTheMessageWithTheSender) {
    Win32Poster poster;
    WindowMessage message = WindowMessage::EndpointAdded("ep_1", "<b>x</b>");
    // The message keeps its number and strings, so the caller can post it again or drop it.
    EXPECT_FALSE(poster.Post(message)); // no window yet
    EXPECT_EQ(message.Number(), WMU_EP_ADDED);
    EXPECT_EQ(message.ElementId(), "ep_1");

    // The handle is kept after the window is destroyed at the end of the block, so the poster
    // targets a window that no longer exists.
    HWND gone = nullptr;
    {
        MessageWindow target;
        gone = target.Handle();
    }
    poster.SetWindow(gone); // destroyed: PostMessageW fails
    EXPECT_FALSE(poster.Post(message));
    EXPECT_EQ(message.Html(), "<b>x</b>");
}

} // namespace
} // namespace orvdsc::test
